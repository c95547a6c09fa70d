// Text decorations.
#include "flowable/decorations.h"

#include <algorithm>

#include "canvas/canvas.h"
#include "flowable/font_stack.h"
#include "font/registry.h"

namespace vellora::flowable {

namespace {

// The thinnest default decoration.
constexpr int64_t kMinThicknessMilli = 500;

// Sets the line width only when it differs from the tracked state, then strokes a single
// horizontal segment from x to x + width.
void stroke_line(canvas::Canvas& canvas, types::Pt x, types::Pt y, types::Pt width, types::Pt line_width) {
  if (canvas.state.line_width != line_width) {
    canvas.state.line_width = line_width;
    canvas.commands.emplace_back(canvas::SetLineWidth{line_width});
  }
  canvas.commands.emplace_back(canvas::MoveTo{x, y});
  canvas.commands.emplace_back(canvas::LineTo{x + width, y});
  canvas.commands.emplace_back(canvas::Stroke{});
}

}  // namespace

types::Pt LineTextPlace::text_y(types::Pt line_top) const {
  // With a drop of zero the text starts at the line top. Otherwise, with lowest = 830, a line at
  // 820 with drop 20 gives min(840, 830) = 830, and the max keeps the result at or below the line
  // top.
  if (drop == types::Pt::zero()) return line_top;
  return std::max(line_top, std::min(line_top + drop, lowest));
}

LineTextPlace line_text_place(const canvas::Canvas& canvas, types::Pt line_height, types::Pt font_size) {
  // With a line height of 20 and a font size of 10, the text height is 12 and extra is 8000 milli,
  // so drop is (8000 + 1) / 2 = 4000; an extra of 7 gives 4. The 128-bit sum cannot overflow.
  const types::Pt text_height = font_size.mul_ratio(6, 5);
  const int64_t extra = (line_height - text_height).to_milli();
  if (extra <= 0) return {};
  return {types::Pt::from_milli((__int128{extra} + 1) / 2), canvas.page_size().height - text_height};
}

void draw_text_decorations(canvas::Canvas& canvas, const TextStyle& style, const font::FontRegistry* registry,
                           types::Pt x, types::Pt y, types::Pt width) {
  if (width <= types::Pt::zero() || !(style.underline || style.overline || style.line_through)) return;
  const types::Pt size = style.font_size;
  const types::Pt baseline = y + size;
  // The default thickness is 5% of the font size but at least 0.5 pt: a size of 8 gives 0.4,
  // raised to 0.5.
  const types::Pt t0 = std::max(size * 0.05f, types::Pt::from_milli(kMinThicknessMilli));
  types::Pt overline_y = baseline - size.mul_ratio(9, 10);
  types::Pt through_y = baseline - size.mul_ratio(3, 10);
  types::Pt under_y = baseline + size.mul_ratio(1, 10);
  types::Pt through_t = t0;
  types::Pt under_t = t0;
  if (registry != nullptr) {
    const ResolvedFontStack stack = resolve_font_stack(registry, style);
    if (const font::RegisteredFont* f = stack.first ? registry->resolve(*stack.first) : nullptr) {
      const font::FontMetrics& m = f->metrics;
      // The metrics are in thousandths of the size and measured upward, so a position is
      // subtracted from the baseline: -100 at size 10 puts the underline 1 pt below it. Only a
      // positive thickness replaces the default.
      if (m.underline) {
        if (m.underline->second > 0) under_t = size.mul_ratio(m.underline->second, 1000);
        under_y = baseline - size.mul_ratio(m.underline->first, 1000);
      }
      if (m.strikeout) {
        if (m.strikeout->second > 0) through_t = size.mul_ratio(m.strikeout->second, 1000);
        through_y = baseline - size.mul_ratio(m.strikeout->first, 1000);
      }
      const int16_t h = m.cap_height > 0 ? m.cap_height : m.ascent;
      if (h > 0) overline_y = baseline - size.mul_ratio(h, 1000);
    }
  }
  // Saving the state lets the stroke color change revert on restore.
  canvas.save_state();
  if (canvas.state.stroke_color != style.color) {
    canvas.state.stroke_color = style.color;
    canvas.commands.emplace_back(canvas::SetStrokeColor{style.color});
  }
  const types::Pt zero = types::Pt::zero();
  // The overline always uses the default thickness t0, never the font's metrics.
  if (style.overline) stroke_line(canvas, x, overline_y, width, t0);
  if (style.line_through) stroke_line(canvas, x, through_y, width, std::max(through_t, zero));
  if (style.underline) stroke_line(canvas, x, under_y, width, std::max(under_t, zero));
  canvas.restore_state();
}

}  // namespace vellora::flowable
