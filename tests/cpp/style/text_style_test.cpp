// The text settings of a computed style and its resolved border colours.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "style/computed_style.h"

namespace {

using namespace vellora;
using style::ComputedStyle;
using style::LineHeightSpec;
using types::Pt;

// 12000 milli-points is a 12 pt font size.
ComputedStyle base() { return style::default_style(Pt::from_milli(12000)); }

TEST(TextStyle, FamiliesFromTheStack) {
  ComputedStyle s = base();
  // With a non-empty stack, its first entry becomes the font name and font_name is not used. The
  // other entries become fallback families, in order.
  s.font_stack = {style::make_shared_name("A"), style::make_shared_name("B"), style::make_shared_name("C")};
  s.font_name = style::make_shared_name("ignored");
  auto t = s.to_text_style();
  EXPECT_EQ(*t.font_name, "A");
  ASSERT_EQ(t.fallback_families.size(), 2u);
  EXPECT_EQ(*t.fallback_families[0], "B");
  EXPECT_EQ(*t.fallback_families[1], "C");
  // Comparing the shared pointers, rather than the strings, shows the fallback is the same object
  // held in the stack.
  EXPECT_EQ(t.fallback_families[0], s.font_stack[1]);  // shared, not copied

  // With the stack empty the text style falls back to Helvetica, even though font_name is set to
  // "ignored".
  s.font_stack.clear();
  t = s.to_text_style();
  EXPECT_EQ(*t.font_name, "Helvetica");
  EXPECT_TRUE(t.fallback_families.empty());
}

TEST(TextStyle, LineHeights) {
  struct Case {
    int64_t font_milli;
    LineHeightSpec line_height;
    int64_t expected_milli;
    bool normal;
  };
  // Normal line height is 1.2 times the font size, rounded to the nearest milli-point: 16000 gives
  // 19200 and 10004 gives 12004.8, which rounds to 12005. Inherit and Initial behave as Normal and
  // set the normal flag. A product that overflows, or is NaN, gives 0.
  const Case cases[] = {
      {10000, LineHeightSpec::Number(1.5f), 15000, false},
      {10000, LineHeightSpec::Length(Pt::from_milli(18000)), 18000, false},
      {16000, LineHeightSpec::Normal(), 19200, true},
      {10001, LineHeightSpec::Normal(), 12001, true},  // 12001.2 rounds down
      {10004, LineHeightSpec::Normal(), 12005, true},  // 12004.8 rounds up
      {16000, LineHeightSpec::Inherit(), 19200, true},
      {16000, LineHeightSpec::Initial(), 19200, true},
      {16000, LineHeightSpec::Number(std::numeric_limits<float>::max()), 0, false},  // infinite product
      {16000, LineHeightSpec::Number(std::numeric_limits<float>::quiet_NaN()), 0, false},
  };
  // Each case also checks that the font size passes through unchanged.
  for (const Case& c : cases) {
    ComputedStyle s = base();
    s.font_size = Pt::from_milli(c.font_milli);
    s.line_height = c.line_height;
    const auto t = s.to_text_style();
    EXPECT_EQ(t.line_height.to_milli(), c.expected_milli) << c.font_milli;
    EXPECT_EQ(t.line_height_normal, c.normal) << c.font_milli;
    EXPECT_EQ(t.font_size, s.font_size);
  }
}

TEST(TextStyle, CopiedFields) {
  ComputedStyle s = base();
  s.letter_spacing = Pt::from_milli(-500);
  s.color = {0.1f, 0.2f, 0.3f};
  s.font_weight = 700;
  s.font_style = style::FontStyleMode::Italic;
  // The three flags map, in order, to underline, overline and line-through.
  s.text_decoration = {true, false, true};
  s.text_overflow = style::TextOverflowMode::Ellipsis;
  s.word_break = flowable::WordBreakMode::Anywhere;
  const auto t = s.to_text_style();
  EXPECT_EQ(t.letter_spacing, s.letter_spacing);
  EXPECT_EQ(t.color, s.color);
  EXPECT_EQ(t.font_weight, 700);
  EXPECT_EQ(t.font_style, style::FontStyleMode::Italic);
  EXPECT_TRUE(t.underline);
  EXPECT_FALSE(t.overline);
  EXPECT_TRUE(t.line_through);
  EXPECT_EQ(t.text_overflow, style::TextOverflowMode::Ellipsis);
  EXPECT_EQ(t.word_break, flowable::WordBreakMode::Anywhere);
}

// A default-built TextStyle uses 12 pt, and 14400 is 1.2 times 12000 with the normal flag set,
// matching the computed-style rule.
TEST(TextStyle, ParagraphDefaults) {
  const flowable::TextStyle t;
  EXPECT_EQ(*t.font_name, "Helvetica");
  EXPECT_EQ(t.font_size.to_milli(), 12000);
  EXPECT_EQ(t.line_height.to_milli(), 14400);
  EXPECT_TRUE(t.line_height_normal);
  EXPECT_EQ(t.font_weight, 400);
}

// Each side takes its own colour, else border_color, else the fallback. Index 0 is top and index 3
// is left: top is y, and the other three sides take x.
TEST(BorderColors, SidesFallBackToTheBorderColourThenTheFallback) {
  const types::Color f{0.5f, 0.5f, 0.5f};
  const types::Color x{1.0f, 0.0f, 0.0f};
  const types::Color y{0.0f, 1.0f, 0.0f};
  const types::Color left{0.0f, 0.0f, 1.0f};
  ComputedStyle s = base();
  s.border_left_color = left;
  EXPECT_EQ(s.resolved_border_colors(f), (std::array<types::Color, 4>{f, f, f, left}));
  s = base();
  s.border_color = x;
  s.border_top_color = y;
  EXPECT_EQ(s.resolved_border_colors(f), (std::array<types::Color, 4>{y, x, x, x}));
}

}  // namespace
