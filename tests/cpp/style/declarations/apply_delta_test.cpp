// Merging style deltas into computed styles: keywords, font sizes, letter spacing, colours, edges, custom maps,
// the border style mask and the initial style.
#include <gtest/gtest.h>

#include <limits>

#include "style/computed_style.h"
#include "style/declarations/apply_delta.h"
#include "style/style_delta.h"

namespace {

using namespace vellora::style;
using vellora::flowable::BreakInside;
using vellora::flowable::LengthSpec;
using vellora::types::Color;
using vellora::types::Pt;

// Shorthand for a Pt built from a float in points.
Pt pt(float v) { return Pt::from_f32(v); }
const Color kRed{1, 0, 0};
const Color kBlue{0, 0, 1};
const Color kGreen{0, 1, 0};

// One cascade step: the child starts from the initial values and merges `d` under `parent`.
ComputedStyle child_of(const ComputedStyle& parent, const StyleDelta& d) {
  // The child starts from the initial values at the parent's root size and carries the parent's
  // font size, colour and letter spacing before the merge. The last two arguments are an 800 by
  // 600 viewport, which the calc row uses for vw.
  ComputedStyle s = default_style(parent.root_font_size);
  s.font_size = parent.font_size;
  s.color = parent.color;
  s.letter_spacing = parent.letter_spacing;
  apply_delta(s, d, parent, parent.font_size, parent.line_height, parent.root_font_size, pt(800), pt(600));
  return s;
}

ComputedStyle root() { return default_style(pt(12)); }

// The default style at a 12pt root: inline display, Helvetica as the only font, weight 400,
// default colour, no background, zero margins and auto width.
TEST(DefaultStyle, InitialValues) {
  ComputedStyle s = default_style(pt(12));
  EXPECT_EQ(s.display, DisplayMode::Inline);
  EXPECT_EQ(s.border_collapse, vellora::flowable::BorderCollapseMode::Separate);
  EXPECT_EQ(s.align_items, AlignItemsMode::Stretch);
  EXPECT_EQ(s.flex_shrink, 1.0f);
  EXPECT_EQ(s.transform_origin.x, LengthSpec::Percent(0.5f));
  EXPECT_EQ(s.transform_origin.y, LengthSpec::Percent(0.5f));
  EXPECT_EQ(s.pagination.orphans, 2u);
  EXPECT_EQ(s.pagination.widows, 2u);
  EXPECT_EQ(*s.font_name, "Helvetica");
  ASSERT_EQ(s.font_stack.size(), 1u);
  EXPECT_EQ(*s.font_stack[0], "Helvetica");
  EXPECT_EQ(s.font_size, pt(12));
  EXPECT_EQ(s.root_font_size, pt(12));
  EXPECT_EQ(s.font_weight, 400);
  EXPECT_EQ(s.color, Color{});
  EXPECT_FALSE(s.background);
  EXPECT_EQ(s.margin.top, LengthSpec::Points({}));
  EXPECT_EQ(s.width, LengthSpec::Auto());
}

// is_empty looks at every slot and map, so a custom raw text, an edge reference, or a font weight
// equal to its initial 400 each make the delta non-empty. A copy keeps the edge reference.
TEST(StyleDelta, EmptinessCountsEverySlotAndMap) {
  StyleDelta d;
  EXPECT_TRUE(d.is_empty());
  StyleDelta custom;
  custom.custom_raw_texts["--x"] = "1px";
  EXPECT_FALSE(custom.is_empty());
  StyleDelta edge;
  edge.margin.sides[kTop].reference = EdgeVar{"--m", 1.0f};
  EXPECT_FALSE(edge.is_empty());
  StyleDelta copy = edge;
  EXPECT_FALSE(copy.is_empty());
  StyleDelta weight;
  weight.font_weight = 400;
  EXPECT_FALSE(weight.is_empty());
}

// The expected font size is given in thousandths of a point, matching to_milli().
struct FontSizeCase {
  const char* name;
  FontSizeSpec spec;
  float parent;
  int64_t expected_milli;
};

class FontSize : public ::testing::TestWithParam<FontSizeCase> {};

TEST_P(FontSize, Resolves) {
  ComputedStyle parent = root();
  parent.font_size = pt(GetParam().parent);
  StyleDelta d;
  d.font_size = GetParam().spec;
  EXPECT_EQ(child_of(parent, d).font_size.to_milli(), GetParam().expected_milli) << GetParam().name;
}

// The em and vw parts go through fixed_from_f32, which returns an optional; the values used here
// are all accepted.
FontCalc calc_with(float p, float em, float vw) {
  FontCalc c;
  c.pt = pt(p);
  c.em = *fixed_from_f32(em);
  c.vw = *fixed_from_f32(vw);
  return c;
}

// Percent gives 1.5 × 12 = 18pt, so 18000. Inherit takes the parent's 20. Initial, zero and
// negative sizes all end at the 12pt root size, not the parent's. Calc gives 7.5 + 2em × 10 +
// 0.1vw × 800 = 7.5 + 20 + 80 = 107.5pt.
INSTANTIATE_TEST_SUITE_P(
    Table, FontSize,
    ::testing::Values(FontSizeCase{"percent", FontSizeSpec::Scale(*fixed_from_f32(1.5f)), 12, 18000},
                      FontSizeCase{"inherit", FontSizeSpec::Inherit(), 20, 20000},
                      FontSizeCase{"initial is the rem base", FontSizeSpec::Initial(), 20, 12000},
                      FontSizeCase{"zero ends as the rem base", FontSizeSpec::Points(Pt()), 20, 12000},
                      FontSizeCase{"negative ends as the rem base", FontSizeSpec::Points(pt(-3)), 20, 12000},
                      FontSizeCase{"calc", FontSizeSpec::Calc(calc_with(7.5f, 2, 0.1f)), 10, 7500 + 20000 + 80000}),
    [](const auto& info) {
      // Test parameter names may hold only letters, digits and underscores, so every other
      // character becomes '_'.
      std::string n = info.param.name;
      for (char& ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return n;
    });

// Each generation multiplies by 10000, from 12pt to 120000pt, then 1.2e9pt, then 1.2e13pt. The raw
// value stops at the largest int64 rather than wrapping.
TEST(FontSize, HugePercentagesSaturateAcrossGenerations) {
  StyleDelta d;
  d.font_size = FontSizeSpec::Scale(*fixed_from_f32(10000.0f));  // 1000000%
  ComputedStyle s = root();
  for (int i = 0; i < 3; ++i) s = child_of(s, d);
  EXPECT_EQ(s.font_size.raw(), std::numeric_limits<int64_t>::max());
  EXPECT_FALSE(fixed_from_f32(1e12f));  // 1e12% is refused before it gets here
  EXPECT_FALSE(fixed_from_f32(-2147483648.0f));
  EXPECT_FALSE(fixed_from_f32(std::numeric_limits<float>::quiet_NaN()));
}

// Em and the calc em part use the parent's 20pt, not the element's own 10pt: 0.1em gives 2pt, and
// 1pt + 0.5em gives 11pt. Rem uses the 12pt root, so 0.5rem gives 6pt. An infinite em ends at
// zero.
TEST(LetterSpacing, UsesTheParentFontSize) {
  ComputedStyle parent = root();
  parent.font_size = pt(20);
  StyleDelta d;
  d.font_size = FontSizeSpec::Points(pt(10));
  d.letter_spacing = LengthSpec::Em(0.1f);
  EXPECT_EQ(child_of(parent, d).letter_spacing, pt(2));
  d.letter_spacing = LengthSpec::Rem(0.5f);
  EXPECT_EQ(child_of(parent, d).letter_spacing, pt(6));
  d.letter_spacing = LengthSpec::Calc({pt(1), 0.0f, 0.5f, 0.0f});
  EXPECT_EQ(child_of(parent, d).letter_spacing, pt(11));
  parent.letter_spacing = pt(4);
  d.letter_spacing = LengthSpec::Inherit();
  EXPECT_EQ(child_of(parent, d).letter_spacing, pt(4));
  d.letter_spacing = LengthSpec::Initial();
  EXPECT_EQ(child_of(parent, d).letter_spacing, Pt());
  d.letter_spacing = LengthSpec::Em(std::numeric_limits<float>::infinity());
  EXPECT_EQ(child_of(parent, d).letter_spacing, Pt());
}

// A currentColor border follows the element's own new colour, red. A currentColor background takes
// the parent's colour, blue, and currentColor for color keeps the carried blue.
TEST(Colors, CurrentColorRules) {
  ComputedStyle parent = root();
  parent.color = kBlue;
  StyleDelta d;
  d.color = ColorSpec::Value(kRed);
  d.border_color = ColorSpec::CurrentColor();
  d.background = ColorSpec::CurrentColor();
  ComputedStyle s = child_of(parent, d);
  EXPECT_EQ(s.color, kRed);
  EXPECT_EQ(s.border_top_color, kRed);
  EXPECT_EQ(s.border_left_color, kRed);
  EXPECT_EQ(s.border_color, kRed);
  EXPECT_EQ(s.background, kBlue);  // the parent's colour, not the element's

  StyleDelta keep;
  keep.color = ColorSpec::CurrentColor();
  EXPECT_EQ(child_of(parent, keep).color, kBlue);  // unchanged from the carried value
}

// An inherited border colour with no colour set on the parent falls back to the parent's text
// colour. An inherited side colour takes the parent's shorthand, and the parent's own side colour
// once that is set.
TEST(Colors, InheritedBorderColorFallsBackToTextColor) {
  ComputedStyle parent = root();
  parent.color = kGreen;
  StyleDelta d;
  d.border_color = ColorSpec::Inherit();
  ComputedStyle s = child_of(parent, d);
  EXPECT_EQ(s.border_color, kGreen);
  EXPECT_EQ(s.border_bottom_color, kGreen);

  StyleDelta side;
  side.border_top_color = ColorSpec::Inherit();
  parent.border_color = kBlue;
  EXPECT_EQ(child_of(parent, side).border_top_color, kBlue);
  parent.border_top_color = kRed;
  EXPECT_EQ(child_of(parent, side).border_top_color, kRed);
}

// Inherit copies the parent's background; initial clears it to none.
TEST(Colors, BackgroundKeywords) {
  ComputedStyle parent = root();
  parent.background = kBlue;
  StyleDelta d;
  d.background = ColorSpec::Inherit();
  EXPECT_EQ(child_of(parent, d).background, kBlue);
  d.background = ColorSpec::Initial();
  EXPECT_FALSE(child_of(parent, d).background);
}

// A concrete value clears the matching pending var() text. The border colour var spreads to each
// side, so setting only the left colour clears only the left var and the top var stays.
TEST(PendingSlots, LaterValuesClearEarlierExpressions) {
  ComputedStyle s = root();
  StyleDelta first;
  first.width_var = "var(--w)";
  first.color_var = "var(--c)";
  first.border_color_var = "var(--b)";
  // Called directly with font and root sizes of 12pt, a default line height and a zero viewport.
  apply_delta(s, first, root(), pt(12), {}, pt(12), Pt(), Pt());
  EXPECT_EQ(s.width_var, "var(--w)");
  EXPECT_EQ(s.border_left_color_var, "var(--b)");
  StyleDelta second;
  second.width = LengthSpec::Points(pt(10));
  second.color = ColorSpec::Value(kRed);
  second.border_left_color = ColorSpec::Value(kRed);
  apply_delta(s, second, root(), pt(12), {}, pt(12), Pt(), Pt());
  EXPECT_FALSE(s.width_var);
  EXPECT_FALSE(s.color_var);
  EXPECT_FALSE(s.border_left_color_var);
  EXPECT_EQ(s.border_top_color_var, "var(--b)");
  EXPECT_EQ(s.width, LengthSpec::Points(pt(10)));
}

// Inherit copies the parent's value and initial gives the default (auto height, zero margin), per
// property and per edge side. Sides the delta does not touch keep their initial zero.
TEST(Sizes, KeywordsAgainstParent) {
  ComputedStyle parent = root();
  parent.width = LengthSpec::Percent(0.5f);
  parent.gap = LengthSpec::Em(1);
  parent.margin.top = LengthSpec::Points(pt(3));
  StyleDelta d;
  d.width = LengthSpec::Inherit();
  d.height = LengthSpec::Initial();
  d.gap = LengthSpec::Inherit();
  d.margin.sides[kTop].length = LengthSpec::Inherit();
  d.margin.sides[kLeft].length = LengthSpec::Initial();
  d.padding.sides[kRight].length = LengthSpec::Em(2);
  ComputedStyle s = child_of(parent, d);
  EXPECT_EQ(s.width, LengthSpec::Percent(0.5f));
  EXPECT_EQ(s.height, LengthSpec::Auto());
  EXPECT_EQ(s.gap, LengthSpec::Em(1));
  EXPECT_EQ(s.margin.top, LengthSpec::Points(pt(3)));
  EXPECT_EQ(s.margin.left, LengthSpec::Points({}));
  EXPECT_EQ(s.padding.right, LengthSpec::Em(2));
  EXPECT_EQ(s.padding.left, LengthSpec::Points({}));
}

// Decoration lines replace the parent's set instead of adding to it, so the carried line-through
// is gone. Content and white-space inherit from the parent.
TEST(TextKeywords, DecorationContentAndModes) {
  ComputedStyle parent = root();
  parent.text_decoration.line_through = true;
  parent.content = "x";
  parent.white_space = WhiteSpaceMode::Pre;
  StyleDelta d;
  d.text_decoration = TextDecorationSpec::Lines({true, false, false});
  d.content = ContentSpec::Inherit();
  d.white_space = KeywordOr<WhiteSpaceMode>::Inherit();
  d.display = KeywordOr<DisplayMode>::Of(DisplayMode::Flex);
  ComputedStyle s = child_of(parent, d);
  EXPECT_TRUE(s.text_decoration.underline);
  EXPECT_FALSE(s.text_decoration.line_through);
  EXPECT_EQ(s.content, "x");
  EXPECT_EQ(s.white_space, WhiteSpaceMode::Pre);
  EXPECT_EQ(s.display, DisplayMode::Flex);

  // Applied on top of the first result: ContentSpec::None clears content and the initial display
  // is inline.
  StyleDelta later;
  later.content = ContentSpec::None();
  later.display = KeywordOr<DisplayMode>::Initial();
  apply_delta(s, later, parent, pt(12), {}, pt(12), Pt(), Pt());
  EXPECT_FALSE(s.content);
  EXPECT_EQ(s.display, DisplayMode::Inline);
}

// The final transform is built as translate, then scale, then rotate, whatever the order the delta
// sets them; here scale is inherited from the parent's scale_ops. The pending rotate var is kept.
// Clearing translate leaves two ops.
TEST(Transforms, ListsAreConcatenatedInFixedOrder) {
  TransformOp rotate{TransformOp::Rotate{1.0f}};
  TransformOp scale{TransformOp::Scale{2.0f, 2.0f}};
  TransformOp translate{TransformOp::Translate{LengthSpec::Points(pt(1)), LengthSpec::Points({})}};
  ComputedStyle parent = root();
  parent.scale_ops = {scale};
  StyleDelta d;
  d.transform = TransformListSpec::Ops({rotate});
  d.translate = TransformListSpec::Ops({translate});
  d.scale = TransformListSpec::Inherit();
  d.rotate_var = "var(--r)";
  ComputedStyle s = child_of(parent, d);
  ASSERT_EQ(s.transform.size(), 3u);
  EXPECT_EQ(s.transform[0], translate);
  EXPECT_EQ(s.transform[1], scale);
  EXPECT_EQ(s.transform[2], rotate);
  EXPECT_EQ(s.rotate_var, "var(--r)");
  StyleDelta clear;
  clear.translate = TransformListSpec::Initial();
  apply_delta(s, clear, parent, pt(12), {}, pt(12), Pt(), Pt());
  EXPECT_EQ(s.transform.size(), 2u);
}

// Zero orphans and widows are raised to 1, AvoidPage is stored as Avoid, inherit copies the
// parent's number line height, and initial gives the normal one.
TEST(Normalise, PaginationAndLineHeight) {
  ComputedStyle parent = root();
  parent.line_height = LineHeightSpec::Number(1.5f);
  StyleDelta d;
  d.orphans = 0;
  d.widows = 0;
  d.break_inside = BreakInside::AvoidPage;
  d.line_height = LineHeightSpec::Inherit();
  ComputedStyle s = child_of(parent, d);
  EXPECT_EQ(s.pagination.orphans, 1u);
  EXPECT_EQ(s.pagination.widows, 1u);
  EXPECT_EQ(s.pagination.break_inside, BreakInside::Avoid);
  EXPECT_EQ(s.line_height, LineHeightSpec::Number(1.5f));
  d.line_height = LineHeightSpec::Initial();
  EXPECT_EQ(child_of(parent, d).line_height, LineHeightSpec::Normal());
}

// A custom name lives in at most one typed map: setting it as a colour removes its length, and
// setting it as a var() reference removes both its colour and its alpha. The raw text is replaced.
TEST(CustomMaps, ANameLivesInOneTypedMap) {
  ComputedStyle s = root();
  StyleDelta as_length;
  as_length.custom_lengths["--x"] = LengthSpec::Points(pt(6));
  as_length.custom_raw_texts["--x"] = "8px";
  apply_delta(s, as_length, root(), pt(12), {}, pt(12), Pt(), Pt());
  StyleDelta as_color;
  as_color.custom_colors["--x"] = kRed;
  as_color.custom_color_alphas["--x"] = 1.0f;
  as_color.custom_raw_texts["--x"] = "red";
  apply_delta(s, as_color, root(), pt(12), {}, pt(12), Pt(), Pt());
  EXPECT_FALSE(s.custom_lengths.count("--x"));
  EXPECT_EQ(s.custom_colors.at("--x"), kRed);
  EXPECT_EQ(s.custom_color_alphas.at("--x"), 1.0f);
  EXPECT_EQ(s.custom_raw_texts.at("--x"), "red");
  StyleDelta as_ref;
  as_ref.custom_var_refs["--x"] = "var(--y)";
  apply_delta(s, as_ref, root(), pt(12), {}, pt(12), Pt(), Pt());
  EXPECT_FALSE(s.custom_colors.count("--x"));
  EXPECT_FALSE(s.custom_color_alphas.count("--x"));
  EXPECT_EQ(s.custom_var_refs.at("--x"), "var(--y)");
}

// Edge references resolve against custom lengths merged by the same delta: --m is 6pt × 2 = 12pt.
// An unknown name leaves the side as it was. When a side has both a length and a reference, the
// reference wins.
TEST(EdgeReferences, ResolveThroughTheMapsJustMerged) {
  ComputedStyle s = root();
  s.margin.right = LengthSpec::Points(pt(1));
  StyleDelta d;
  d.custom_lengths["--m"] = LengthSpec::Points(pt(6));
  d.margin.sides[kTop].reference = EdgeVar{"--m", 2.0f};
  d.margin.sides[kRight].reference = EdgeVar{"--undefined", 1.0f};
  d.padding.sides[kLeft].length = LengthSpec::Points(pt(9));
  d.padding.sides[kLeft].reference = EdgeVar{"--m", 1.0f};
  apply_delta(s, d, root(), pt(12), {}, pt(12), Pt(), Pt());
  EXPECT_EQ(s.margin.top, LengthSpec::Points(pt(12)));
  EXPECT_EQ(s.margin.right, LengthSpec::Points(pt(1)));  // unresolved: left alone
  EXPECT_EQ(s.padding.left, LengthSpec::Points(pt(6)));  // the reference is applied after the length
}

// The lookup ignores case, as "--P" finds "--p", giving a percent of 0.25 × 2. A factor of -1
// negates every calc part, zero ones too. Inherit takes the parent side, Em(3), without the
// factor, and auto stays auto.
TEST(EdgeReferences, ScaledVariants) {
  BoxEdges edges = BoxEdges::all(LengthSpec::Points({}));
  BoxEdges parent = BoxEdges::all(LengthSpec::Em(3));
  CustomLengthMap lengths{{"--p", LengthSpec::Percent(0.25f)},
                          {"--c", LengthSpec::Calc({pt(2), 0.5f, 1.0f, 0.0f})},
                          {"--i", LengthSpec::Inherit()},
                          {"--a", LengthSpec::Auto()}};
  EdgeDelta d;
  d.sides[kTop].reference = EdgeVar{"--P", 2.0f};
  d.sides[kRight].reference = EdgeVar{"--c", -1.0f};
  d.sides[kBottom].reference = EdgeVar{"--i", 5.0f};
  d.sides[kLeft].reference = EdgeVar{"--a", 5.0f};
  apply_edge_var_delta(edges, d, parent, lengths, {});
  EXPECT_EQ(edges.top, LengthSpec::Percent(0.5f));
  EXPECT_EQ(edges.right, LengthSpec::Calc({pt(-2), -0.5f, -1.0f, -0.0f}));
  EXPECT_EQ(edges.bottom, LengthSpec::Em(3));
  EXPECT_EQ(edges.left, LengthSpec::Auto());
}

// One row: per-side style visibility, widths and colours, and the border_color shorthand expected
// afterwards.
struct MaskCase {
  const char* name;
  std::array<bool, 4> visible;
  std::array<float, 4> widths;
  std::array<std::optional<Color>, 4> colors;
  std::optional<Color> expected_shorthand;
};

class BorderMask : public ::testing::TestWithParam<MaskCase> {};

// apply_border_style_mask zeroes the width of each invisible side. The shorthand becomes the
// common colour of the visible sides with a non-zero width, or none when those sides differ, one
// lacks a colour, or no side qualifies.
TEST_P(BorderMask, SettlesWidthsAndShorthand) {
  const MaskCase& c = GetParam();
  ComputedStyle s = root();
  s.border_style_visible = c.visible;
  for (size_t i = 0; i < 4; ++i) s.border_width[i] = LengthSpec::Points(pt(c.widths[i]));
  s.border_top_color = c.colors[0];
  s.border_right_color = c.colors[1];
  s.border_bottom_color = c.colors[2];
  s.border_left_color = c.colors[3];
  apply_border_style_mask(s);
  EXPECT_EQ(s.border_color, c.expected_shorthand) << c.name;
  for (size_t i = 0; i < 4; ++i) {
    if (!c.visible[i]) {
      EXPECT_EQ(s.border_width[i], LengthSpec::Points({})) << c.name;
    }
  }
}

// In "zero width ignored" only the top side keeps a width, so its green becomes the shorthand even
// though the other sides' colours differ.
INSTANTIATE_TEST_SUITE_P(
    Table, BorderMask,
    ::testing::Values(
        MaskCase{"all equal", {true, true, true, true}, {1, 2, 3, 4}, {kRed, kRed, kRed, kRed}, kRed},
        MaskCase{"one differs", {true, true, true, true}, {1, 1, 1, 1}, {kRed, kRed, kRed, kBlue}, std::nullopt},
        MaskCase{"side without colour", {true, true, true, true}, {1, 1, 1, 1}, {kRed, kRed, kRed, std::nullopt},
                 std::nullopt},
        MaskCase{"invisible side ignored", {true, true, true, false}, {1, 1, 1, 5}, {kRed, kRed, kRed, kBlue},
                 kRed},
        MaskCase{"zero width ignored", {true, true, true, true}, {1, 0, 0, 0}, {kGreen, std::nullopt, kRed, kBlue},
                 kGreen},
        MaskCase{"no widths", {false, false, false, false}, {5, 5, 5, 5}, {kRed, kRed, kRed, kRed}, std::nullopt}),
    [](const auto& info) {
      // Same sanitising of row names into letters, digits and underscores as in the font-size
      // table.
      std::string n = info.param.name;
      for (char& ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return n;
    });

}  // namespace
