// The text settings and the border colours a computed style hands to text flowables and boxes.
#include <cstdint>

#include "layout_values/length.h"
#include "style/computed_style.h"

namespace vellora::style {

namespace {

// 1.2 times the font size on the milli-point grid: 6m/5, rounded half away from zero.
types::Pt normal_line_height(types::Pt font_size) {
  // Widened to 128 bits so that six times any milli-point value cannot overflow before the
  // division.
  const __int128 n = static_cast<__int128>(font_size.to_milli()) * 6;
  __int128 q = n / 5;
  const __int128 r = n % 5;
  // C++ division truncates towards zero and the remainder takes the sign of n, so these two tests
  // round half away from zero for either sign. For example, 3 milli gives 18 / 5 = 3 remainder 3;
  // 6 >= 5, so the result is 4. For -3 milli the result is -3 remainder -3, which gives -4.
  if (r * 2 >= 5) ++q;
  if (r * 2 <= -5) --q;
  return types::Pt::from_milli(q);
}

}  // namespace

flowable::TextStyle ComputedStyle::to_text_style() const {
  flowable::TextStyle t;
  // With an empty stack, the TextStyle keeps its own default font. Otherwise the first family is
  // the font and the rest, in order, are fallbacks.
  if (!font_stack.empty()) {
    t.font_name = font_stack.front();
    t.fallback_families.assign(font_stack.begin() + 1, font_stack.end());
  }
  t.font_size = font_size;
  // A Number is a factor of this style's font size. Inherit and Initial are treated like Normal
  // here: each gets 1.2 times the font size, flagged by line_height_normal.
  switch (line_height.kind) {
    case LineHeightSpec::Kind::Number:
      t.line_height = flowable::scaled_term(line_height.number, font_size);
      t.line_height_normal = false;
      break;
    case LineHeightSpec::Kind::Length:
      t.line_height = line_height.length;
      t.line_height_normal = false;
      break;
    case LineHeightSpec::Kind::Normal:
    case LineHeightSpec::Kind::Inherit:
    case LineHeightSpec::Kind::Initial:
      t.line_height = normal_line_height(font_size);
      t.line_height_normal = true;
      break;
  }
  t.letter_spacing = letter_spacing;
  t.color = color;
  t.font_weight = font_weight;
  t.font_style = font_style;
  t.underline = text_decoration.underline;
  t.overline = text_decoration.overline;
  t.line_through = text_decoration.line_through;
  t.text_overflow = text_overflow;
  t.word_break = word_break;
  return t;
}

std::array<types::Color, 4> ComputedStyle::resolved_border_colors(types::Color fallback) const {
  // For each side, the side's own colour wins, then the border_color shorthand, then the caller's
  // fallback.
  const types::Color base = border_color.value_or(fallback);
  return {border_top_color.value_or(base), border_right_color.value_or(base), border_bottom_color.value_or(base),
          border_left_color.value_or(base)};
}

}  // namespace vellora::style
