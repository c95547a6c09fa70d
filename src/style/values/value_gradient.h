// Gradient readers: background text into linear, radial or conic paints, their stops, positions and angles.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "layout_values/background.h"
#include "types/values.h"

namespace vellora::style {

// One gradient stop as read: a colour and an optional position (a fraction 0..1).
struct GradientStop {
  types::Color color;
  std::optional<float> position;
  bool operator==(const GradientStop&) const = default;
};

// The first layer of a background value that holds a readable gradient.
std::optional<flowable::BackgroundPaint> parse_background_paint_str(std::string_view text);
std::optional<flowable::BackgroundPaint> parse_linear_gradient_str(std::string_view layer);
std::optional<flowable::BackgroundPaint> parse_radial_gradient_str(std::string_view layer);
std::optional<flowable::BackgroundPaint> parse_conic_gradient_str(std::string_view layer);

// The centre (x, y fractions) named by the first argument of a radial gradient.
std::optional<std::pair<float, float>> parse_radial_gradient_preamble(std::string_view text);

// Start angle in degrees and centre of the first argument of a conic gradient.
struct ConicPreamble {
  float start_angle_deg = 0.0f;
  float center_x = 0.5f;
  float center_y = 0.5f;
};
std::optional<ConicPreamble> parse_conic_gradient_preamble(std::string_view text);

// A position of keywords and percentages as (x, y) fractions clamped to 0..1.
std::optional<std::pair<float, float>> parse_conic_position(std::string_view text);

// A conic stop position as a fraction of a turn.
std::optional<float> parse_conic_stop_offset(std::string_view text);

// The argument pieces of the first `name` function ("linear-gradient(") of a layer; none below two pieces.
std::optional<std::vector<std::string>> gradient_pieces(std::string_view layer, std::string_view name);

// A stop cut at its first blank outside parentheses: (colour text, trimmed remainder).
std::pair<std::string_view, std::string_view> split_gradient_stop(std::string_view stop);

// The first word of a stop remainder (between Unicode white space), trimmed; empty when there is none.
std::string_view gradient_position_word(std::string_view text);

// One "colour [position]" stop; the colour's alpha is dropped.
std::optional<GradientStop> parse_gradient_stop(std::string_view text);

// Offsets filled in, clamped and made non-decreasing; empty for fewer than two stops.
std::vector<types::ShadingStop> normalize_gradient_stops(const std::vector<GradientStop>& stops);

// Linear-gradient angles: "Ndeg" or "to <sides>".
std::optional<float> parse_gradient_angle(std::string_view text);
// deg, turn, grad or rad, in degrees.
std::optional<float> parse_angle_to_degrees(std::string_view text);
// "0", or deg, grad, rad or turn, in radians; the number must be finite.
std::optional<float> parse_angle_radians(std::string_view text);

// True when the text names a conic gradient function, in any letter case.
bool has_conic_gradient_function(std::string_view text);

}  // namespace vellora::style
