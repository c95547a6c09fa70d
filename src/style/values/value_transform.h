// Transform readers: transform lists reduced to 2D operations, the translate, rotate and scale properties, and
// the transform origin.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "layout_values/length.h"
#include "layout_values/style_values.h"

namespace vellora::style {

// The signature the compute-time resolver takes a list parser by.
using TransformListParser = std::optional<std::vector<TransformOp>> (*)(std::string_view text);

// A transform value: "none" is the empty list; any function that is not a 2D transform makes it absent.
std::optional<std::vector<TransformOp>> transform_ops_from_string(std::string_view text);
// A translate value: empty for none, else one Translate.
std::optional<std::vector<TransformOp>> transform_ops_from_translate_string(std::string_view text);
// A scale value: empty for none, else one Scale.
std::optional<std::vector<TransformOp>> transform_ops_from_scale_string(std::string_view text);
// A rotate value: empty for none, else one Rotate of a bare angle.
std::optional<std::vector<TransformOp>> transform_ops_from_rotate_string(std::string_view text);

// One or two positions (keywords or lengths); a missing part is the centre.
std::optional<TransformOrigin> transform_origin_from_string(std::string_view text);

// One or two lengths (comma- or blank-separated); one gives y = 0 pt.
std::optional<std::pair<flowable::LengthSpec, flowable::LengthSpec>> parse_translate_components(
    std::string_view text);
// One or two scale factors; one gives (f, f).
std::optional<std::pair<float, float>> parse_scale_components(std::string_view text);
// A finite number, or a percentage as its fraction.
std::optional<float> parse_single_scale_factor(std::string_view text);
// Exactly `count` finite numbers, comma-separated or else blank-separated.
std::optional<std::vector<float>> parse_numeric_components(std::string_view text, std::size_t count);

}  // namespace vellora::style
