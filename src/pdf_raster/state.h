// The interpreter's graphics and text state, and the rule that maps PDF user space onto the page's commands.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "pdf_raster/color.h"
#include "pdf_raster/objects.h"
#include "types/pt.h"

namespace vellora::pdf_raster {

struct ParseState {
  std::string font_name = "Helvetica";
  std::optional<std::string> font_resource;
  std::optional<RasterColorSpace> fill_space = RasterColorSpace::direct(RasterDirectColor::Gray);
  std::optional<RasterColorSpace> stroke_space = RasterColorSpace::direct(RasterDirectColor::Gray);
  Matrix ctm;
  types::Pt font_size = types::Pt::one() * int64_t(12);
  Matrix text_matrix;
  Matrix line_matrix;
  int64_t render_mode = 0;
  float leading = 0;
  float char_spacing = 0;
  float word_spacing = 0;
  float horizontal_scale = 1;
  float rise = 0;
  float fill_alpha = 1;
  float stroke_alpha = 1;
  float group_fill_alpha = 1;
  float group_stroke_alpha = 1;
  // The page's width, set by the driver: text wholly beyond it is left out.
  float page_width = std::numeric_limits<float>::infinity();
};

// Tm := [1 0 0 1 tx 0] × Tm; the line matrix stays.
inline void advance_text_matrix(ParseState& s, float tx) {
  s.text_matrix.e += tx * s.text_matrix.a;
  s.text_matrix.f += tx * s.text_matrix.b;
}

// A user-space point through the ctm, then flipped against the page height.
inline std::pair<types::Pt, types::Pt> map_point(const ParseState& s, float x, float y, float page_height) {
  const Matrix& m = s.ctm;
  const float X = m.a * x + m.c * y + m.e;
  const float Y = m.b * x + m.d * y + m.f;
  return {types::Pt::from_f32(X), types::Pt::from_f32(page_height - Y)};
}

}  // namespace vellora::pdf_raster
