// Value readers: lengths and calc(), colours, gradients, edges, font sizes and stacks, var() references.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "css/items.h"
#include "css/values.h"
#include "style/values/value_color.h"
#include "style/values/value_edges.h"
#include "style/values/value_font.h"
#include "style/values/value_gradient.h"
#include "style/values/value_length.h"
#include "style/values/var_expr.h"

namespace {

using namespace vellora::style;
using vellora::flowable::BackgroundPaint;
using vellora::flowable::CalcLength;
using vellora::flowable::ConicGradient;
using vellora::flowable::LengthSpec;
using vellora::flowable::LinearGradient;
using vellora::flowable::RadialGradient;
using vellora::types::Color;
using vellora::types::Pt;

Pt pt(float v) { return Pt::from_f32(v); }
Pt milli(int64_t m) { return Pt::from_milli(m); }
// Typed nullopt so the table's braces deduce LengthSpec.
std::optional<LengthSpec> none() { return std::nullopt; }

struct LengthCase {
  const char* text;
  std::optional<LengthSpec> expected;
};

class LengthText : public ::testing::TestWithParam<LengthCase> {};

// calc() gathers points, percent, em and rem into one CalcLength and becomes a plain length when
// one kind remains; a bare number, round() and abs(0px) reject, abs(-4px) gives 3pt. min, max and
// clamp compare lengths of one kind: clamp(10px, 5px, 20px) gives 7.5pt, clamp(10px, 30px, 20px)
// gives 15pt, crossed bounds in clamp(30px, 25px, 20px) give 22.5pt, and mixing % with px rejects.
TEST_P(LengthText, Reads) { EXPECT_EQ(length_spec_from_string(GetParam().text), GetParam().expected) << GetParam().text; }

// Absolute units go through points: 1cm is 28.346pt, 1mm 2.835pt and 1q 0.709pt, held as
// thousandths; a bare number reads as px, so 12 gives 9pt, and a space before the unit is allowed.
// vw and ex reject, while infpx reads as zero points.
INSTANTIATE_TEST_SUITE_P(
    Table, LengthText,
    ::testing::Values(LengthCase{"16px", LengthSpec::Points(pt(12))}, LengthCase{"1in", LengthSpec::Points(pt(72))},
                      LengthCase{"1cm", LengthSpec::Points(milli(28346))},
                      LengthCase{"1mm", LengthSpec::Points(milli(2835))},
                      LengthCase{"1q", LengthSpec::Points(milli(709))}, LengthCase{"1pc", LengthSpec::Points(pt(12))},
                      LengthCase{"12pt", LengthSpec::Points(pt(12))}, LengthCase{"50%", LengthSpec::Percent(0.5f)},
                      LengthCase{"2em", LengthSpec::Em(2)}, LengthCase{"1.5rem", LengthSpec::Rem(1.5f)},
                      LengthCase{"3vw", none()}, LengthCase{"2ex", none()},
                      LengthCase{"12", LengthSpec::Points(pt(9))}, LengthCase{"5 px", LengthSpec::Points(pt(3.75f))},
                      LengthCase{"50 %", LengthSpec::Percent(0.5f)}, LengthCase{"2 rem", LengthSpec::Rem(2)},
                      LengthCase{"", none()}, LengthCase{"   ", none()}, LengthCase{"abc", none()},
                      LengthCase{"infpx", LengthSpec::Points(Pt())},
                      LengthCase{"calc(10px + 5%)", LengthSpec::Calc({pt(7.5f), 0.05f, 0, 0})},
                      LengthCase{"calc(2 * 1em)", LengthSpec::Em(2)},
                      LengthCase{"calc(10px - 10px)", LengthSpec::Points(Pt())},
                      LengthCase{"calc(50%)", LengthSpec::Percent(0.5f)},
                      LengthCase{"calc(3)", none()}, LengthCase{"round(10px, 3px)", none()},
                      LengthCase{"abs(0px)", none()}, LengthCase{"abs(-4px)", LengthSpec::Points(pt(3))},
                      LengthCase{"min(10px, 20px)", LengthSpec::Points(pt(7.5f))},
                      LengthCase{"max(1em, 2em)", LengthSpec::Em(2)},
                      LengthCase{"min(10%, 10px)", none()},
                      LengthCase{"min(10px + 1em, 20px + 1em)", LengthSpec::Calc({pt(7.5f), 0, 1, 0})},
                      LengthCase{"min(10%, 20%)", LengthSpec::Percent(0.1f)},
                      LengthCase{"clamp(10px, 5px, 20px)", LengthSpec::Points(pt(7.5f))},
                      LengthCase{"clamp(10px, 30px, 20px)", LengthSpec::Points(pt(15))},
                      LengthCase{"clamp(30px, 25px, 20px)", LengthSpec::Points(pt(22.5f))},
                      LengthCase{"clamp(10%, 50%, 20%)", LengthSpec::Percent(0.2f)},
                      LengthCase{"clamp(10px, 50%, 20px)", none()}));

// Two candidates whose percents differ by only 5e-7 count as equal, and both min and max keep the
// first; an empty candidate list gives nullopt.
TEST(LengthReaders, MinMaxKeepsTheFirstOfEqualPoints) {
  CalcLength a{pt(5), 0.1f, 0, 0};
  CalcLength b{pt(5), 0.1f + 5e-7f, 0, 0};
  EXPECT_EQ(calc_length_from_min_max({a, b}, false), a);
  EXPECT_EQ(calc_length_from_min_max({a, b}, true), a);
  EXPECT_FALSE(calc_length_from_min_max({}, true));
}

// Words split on runs of whitespace and unreadable words are skipped; when no word reads, the list
// is empty.
TEST(LengthReaders, Words) {
  auto v = length_specs_from_words("10px  foo\t2em");
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0], LengthSpec::Points(pt(7.5f)));
  EXPECT_EQ(v[1], LengthSpec::Em(2));
  EXPECT_TRUE(length_specs_from_words("foo").empty());
}

// Non-length identifiers are passed over, a bare number reads as px and unit case is ignored; in
// "x 3vw 10px" the unsupported vw leaves the result empty even with 10px after it.
TEST(LengthReaders, RawTokens) {
  using vellora::css::parse_raw_list;
  EXPECT_EQ(length_spec_from_custom_tokens(parse_raw_list("a 12")), LengthSpec::Points(pt(9)));
  EXPECT_EQ(length_spec_from_custom_tokens(parse_raw_list("x 4PX")), LengthSpec::Points(pt(3)));
  EXPECT_EQ(length_spec_from_custom_tokens(parse_raw_list("x 3vw 10px")), none());
  EXPECT_EQ(length_spec_from_custom_tokens(parse_raw_list("x 25%")), LengthSpec::Percent(0.25f));
  EXPECT_EQ(length_spec_from_custom_tokens(parse_raw_list("")), none());
}

struct ColorCase {
  const char* text;
  std::optional<ColorWithAlpha> expected;
};

class ColorText : public ::testing::TestWithParam<ColorCase> {};

TEST_P(ColorText, Reads) { EXPECT_EQ(parse_color_string(GetParam().text), GetParam().expected) << GetParam().text; }

// Hex works without '#', a trailing comma is ignored and transparent is white at alpha 0. rgba
// alpha is held in 0..1 with NaN as 0, but rgb channels are not capped, so 300 gives 300/255.
// Space-separated rgb, an empty component and currentcolor reject; #f008 has alpha 0x88 = 136.
INSTANTIATE_TEST_SUITE_P(
    Table, ColorText,
    ::testing::Values(ColorCase{"abc", ColorWithAlpha{{0xaa / 255.0f, 0xbb / 255.0f, 0xcc / 255.0f}, 1}},
                      ColorCase{"red,", ColorWithAlpha{{1, 0, 0}, 1}},
                      ColorCase{"transparent", ColorWithAlpha{{1, 1, 1}, 0}},
                      ColorCase{"rgba(255, 0, 0, 0.5)", ColorWithAlpha{{1, 0, 0}, 0.5f}},
                      ColorCase{"rgba(0,0,0,2)", ColorWithAlpha{{0, 0, 0}, 1}},
                      ColorCase{"rgba(0,0,0,-1)", ColorWithAlpha{{0, 0, 0}, 0}},
                      ColorCase{"rgba(0,0,0,nan)", ColorWithAlpha{{0, 0, 0}, 0}},
                      ColorCase{"rgb(300, 0, 0)", ColorWithAlpha{{300 / 255.0f, 0, 0}, 1}},
                      ColorCase{"rgb(255 0 0)", std::nullopt}, ColorCase{"rgb(1,,2,3)", std::nullopt},
                      ColorCase{"currentcolor", std::nullopt}, ColorCase{"", std::nullopt},
                      ColorCase{"#f008", ColorWithAlpha{{1, 0, 0}, 136 / 255.0f}}));

// Three or six digits are read with or without '#'; four and eight digit forms, non-hex letters
// and non-ASCII bytes reject.
TEST(ColorReaders, Hex) {
  EXPECT_EQ(parse_hex_color("#fff"), (Color{1, 1, 1}));
  EXPECT_EQ(parse_hex_color("FF8000"), (Color{1, 128 / 255.0f, 0}));
  EXPECT_FALSE(parse_hex_color("#ffff"));
  EXPECT_FALSE(parse_hex_color("#ff00ff80"));
  EXPECT_FALSE(parse_hex_color("#ggg"));
  EXPECT_FALSE(parse_hex_color("a\xc3\xa9"));
}

TEST(ColorReaders, Tokens) {
  using vellora::css::parse_raw_list;
  // Leading spaces are skipped; transparent followed by another colour, and a four-digit hex,
  // reject.
  EXPECT_EQ(color_from_tokens(parse_raw_list(" white")), (Color{1, 1, 1}));
  EXPECT_FALSE(color_from_tokens(parse_raw_list("red")));  // a bare colour name is skipped
  EXPECT_FALSE(color_from_tokens(parse_raw_list("transparent #fff")));
  EXPECT_FALSE(color_from_tokens(parse_raw_list("#ffff")));
  // A parsed colour carries 8-bit alpha: 128/255, composited over white.
  const float a = 128 / 255.0f;
  // Each channel is 1 − 128/255, about 0.498.
  EXPECT_EQ(color_from_tokens(parse_raw_list("x rgba(0, 0, 0, 0.5)")), (Color{1 - a, 1 - a, 1 - a}));
  // An rgba() with a var() alpha does not make the list fail; the result is black.
  EXPECT_EQ(color_from_tokens(parse_raw_list("RGBA(0, 0, 0, var(--a)) black")), (Color{0, 0, 0}));
}

// Three comma-separated channel numbers, with one trailing comma allowed; space separation or a
// fourth value rejects.
TEST(ColorReaders, Triplets) {
  EXPECT_EQ(parse_rgb_triplet_string("255, 128, 0"), (Color{1, 128 / 255.0f, 0}));
  EXPECT_EQ(parse_rgb_triplet_string("255, 128, 0,"), (Color{1, 128 / 255.0f, 0}));
  EXPECT_FALSE(parse_rgb_triplet_string("255 128 0"));
  EXPECT_FALSE(parse_rgb_triplet_string("1, 2, 3, 4"));
}

// Collects each stop's offset in order so gradients compare as plain lists.
std::vector<float> offsets(const BackgroundPaint& p) {
  std::vector<float> out;
  for (const auto& s : p.stops()) out.push_back(s.offset);
  return out;
}

// With no direction the angle is 180°; to top right gives 45° and to left 270°, and 0.25turn also
// yields 180. A single stop rejects.
TEST(GradientReaders, Linear) {
  auto p = parse_background_paint_str("linear-gradient(red, blue)");
  ASSERT_TRUE(p);
  EXPECT_EQ(std::get<LinearGradient>(p->kind).angle_deg, 180.0f);
  EXPECT_EQ(offsets(*p), (std::vector<float>{0, 1}));
  EXPECT_EQ(std::get<LinearGradient>(parse_background_paint_str("linear-gradient(to top right, red, blue)")->kind).angle_deg, 45.0f);
  EXPECT_EQ(std::get<LinearGradient>(parse_background_paint_str("linear-gradient(to left, red, blue)")->kind).angle_deg, 270.0f);
  auto turn = parse_background_paint_str("linear-gradient(0.25turn, red, blue)");
  EXPECT_EQ(std::get<LinearGradient>(turn->kind).angle_deg, 180.0f);
  EXPECT_FALSE(parse_background_paint_str("linear-gradient(45deg, red)"));
  EXPECT_FALSE(parse_background_paint_str("linear-gradient(red)"));
  // A px stop position is not used and the stops spread evenly; a position lower than the one
  // before is raised to it, so 50%, 20% become 0.5, 0.5; a missing middle offset is interpolated,
  // giving 0, 0.4, 0.8.
  EXPECT_EQ(offsets(*parse_background_paint_str("linear-gradient(red 20px, blue)")), (std::vector<float>{0, 1}));
  EXPECT_EQ(offsets(*parse_background_paint_str("linear-gradient(red 50%, blue 20%)")), (std::vector<float>{0.5f, 0.5f}));
  EXPECT_EQ(offsets(*parse_background_paint_str("linear-gradient(red, green, blue 80%)")),
            (std::vector<float>{0, 0.4f, 0.8f}));
  EXPECT_EQ(offsets(*parse_background_paint_str("repeating-linear-gradient(red 0%, blue 10%)")),
            (std::vector<float>{0, 0.1f}));
  // Stop colours drop their alpha: half-red reads as pure red and transparent as white.
  auto alpha = parse_background_paint_str("linear-gradient(rgba(255, 0, 0, 0.5), transparent)");
  EXPECT_EQ(alpha->stops()[0].color, (Color{1, 0, 0}));
  EXPECT_EQ(alpha->stops()[1].color, (Color{1, 1, 1}));
  // With several layers the url() layer is passed over and the gradient layer is returned.
  auto layers = parse_background_paint_str("url(a.png), linear-gradient(red, blue)");
  ASSERT_TRUE(layers);
  EXPECT_TRUE(std::holds_alternative<LinearGradient>(layers->kind));
}

// The centre comes from the at clause as fractions and defaults to 0.5; two percentages with no at
// are also read as the centre.
TEST(GradientReaders, RadialAndConic) {
  auto r = std::get<RadialGradient>(parse_background_paint_str("radial-gradient(circle at 25% 75%, red, blue)")->kind);
  EXPECT_EQ(r.center_x_pct, 0.25f);
  EXPECT_EQ(r.center_y_pct, 0.75f);
  EXPECT_EQ(r.stops.size(), 2u);
  auto c = std::get<RadialGradient>(parse_background_paint_str("radial-gradient(circle, red, blue)")->kind);
  EXPECT_EQ(c.center_x_pct, 0.5f);
  EXPECT_EQ(c.stops.size(), 2u);
  auto p = std::get<RadialGradient>(parse_background_paint_str("radial-gradient(50% 20%, red, blue)")->kind);
  EXPECT_EQ(p.center_y_pct, 0.2f);
  // from and at are both read; a from angle with no unit gives 0, and stops at 0deg and 360deg map
  // to offsets 0 and 1.
  auto k = std::get<ConicGradient>(
      parse_background_paint_str("conic-gradient(from 90deg at 0% 100%, red, blue)")->kind);
  EXPECT_EQ(k.start_angle_deg, 90.0f);
  EXPECT_EQ(k.center_x_pct, 0.0f);
  EXPECT_EQ(k.center_y_pct, 1.0f);
  auto bare = std::get<ConicGradient>(parse_background_paint_str("conic-gradient(from 45, red, blue)")->kind);
  EXPECT_EQ(bare.start_angle_deg, 0.0f);
  auto turn = parse_background_paint_str("conic-gradient(red 0deg, blue 360deg)");
  EXPECT_EQ(offsets(*turn), (std::vector<float>{0, 1}));
  // Conic stop offsets are fractions of a turn: -90deg wraps to 0.75 and 1.25turn to 0.25, yet
  // 720deg gives 1, and a bare number above 1 rejects.
  EXPECT_EQ(parse_conic_stop_offset("-90deg"), 0.75f);
  EXPECT_EQ(parse_conic_stop_offset("0.5"), 0.5f);
  EXPECT_EQ(parse_conic_stop_offset("1.25turn"), 0.25f);
  EXPECT_EQ(parse_conic_stop_offset("720deg"), 1.0f);
  EXPECT_FALSE(parse_conic_stop_offset("1.5"));
  // The check ignores case and needs the full conic-gradient name.
  EXPECT_TRUE(has_conic_gradient_function("Conic-Gradient(red, blue)"));
  EXPECT_FALSE(has_conic_gradient_function("gradient(red)"));
}

TEST(GradientReaders, PositionsAndAngles) {
  // 25% top gives (0.25, 0) and left 30% gives (0.3, 0.5); a third word is not read and a length
  // such as 10px rejects.
  EXPECT_EQ(parse_conic_position("25% top"), (std::pair{0.25f, 0.0f}));
  EXPECT_EQ(parse_conic_position("left 30%"), (std::pair{0.3f, 0.5f}));
  EXPECT_EQ(parse_conic_position("left 30% 40%"), (std::pair{0.3f, 0.5f}));
  EXPECT_FALSE(parse_conic_position("10px"));
  // A unitless 0 is accepted but 0.0 is not; degrees scale by 0.017453292, 1turn is 2π and a
  // non-finite value rejects.
  EXPECT_EQ(parse_angle_radians("0"), 0.0f);
  EXPECT_EQ(parse_angle_radians("0deg"), 0.0f);
  EXPECT_FALSE(parse_angle_radians("0.0"));
  EXPECT_EQ(parse_angle_radians("90deg"), 90.0f * 0.017453292f);
  EXPECT_EQ(parse_angle_radians("1turn"), 6.2831855f);
  EXPECT_FALSE(parse_angle_radians("infdeg"));
  // to with no side or with an unknown side rejects, and grad converts at 0.9 degrees each.
  EXPECT_FALSE(parse_gradient_angle("to"));
  EXPECT_FALSE(parse_gradient_angle("to middle"));
  EXPECT_EQ(parse_angle_to_degrees("100grad"), 100.0f * 0.9f);
}

TEST(EdgeReaders, ShorthandsRadiiSpacing) {
  auto p = [](float v) { return LengthSpec::Points(pt(v)); };
  using Four = std::array<LengthSpec, 4>;
  using Two = std::array<LengthSpec, 2>;
  // Inset shorthands spread one to four values like margins, with auto and percent allowed; five
  // values, a stray word or empty text reject.
  EXPECT_EQ(parse_inset_shorthand_components("10px"), (Four{p(7.5f), p(7.5f), p(7.5f), p(7.5f)}));
  EXPECT_EQ(parse_inset_shorthand_components("1px 2px"), (Four{p(0.75f), p(1.5f), p(0.75f), p(1.5f)}));
  EXPECT_EQ(parse_inset_shorthand_components("AUTO 5%"),
            (Four{LengthSpec::Auto(), LengthSpec::Percent(0.05f), LengthSpec::Auto(), LengthSpec::Percent(0.05f)}));
  EXPECT_FALSE(parse_inset_shorthand_components("1px 1px 1px 1px 1px"));
  EXPECT_FALSE(parse_inset_shorthand_components("10px foo"));
  EXPECT_FALSE(parse_inset_shorthand_components(""));
  // A logical pair copies one value to both ends and takes auto only when the second argument is
  // true.
  EXPECT_EQ(parse_logical_edge_pair_components("4px", false), (Two{p(3), p(3)}));
  EXPECT_EQ(parse_logical_edge_pair_components("auto 1em", true), (Two{LengthSpec::Auto(), LengthSpec::Em(1)}));
  EXPECT_FALSE(parse_logical_edge_pair_components("auto 1em", false));
  EXPECT_FALSE(parse_logical_edge_pair_components("1px 2px 3px", true));
  // Border radius keeps only the part before a slash and skips unknown words, so 10px foo 20px
  // reads as two values; with three values the second is copied into the fourth.
  EXPECT_EQ(parse_border_radius_str("1px 2px 3px"), (Four{p(0.75f), p(1.5f), p(2.25f), p(1.5f)}));
  EXPECT_EQ(parse_border_radius_str("10px / 20px"), (Four{p(7.5f), p(7.5f), p(7.5f), p(7.5f)}));
  EXPECT_EQ(parse_border_radius_str("10px foo 20px"), (Four{p(7.5f), p(15), p(7.5f), p(15)}));
  EXPECT_FALSE(parse_border_radius_str("foo"));
  // Border spacing takes the first two lengths and leaves the rest; none rejects.
  EXPECT_EQ(parse_border_spacing_str("2px 4px 6px"), (Two{p(1.5f), p(3)}));
  EXPECT_FALSE(parse_border_spacing_str("none"));
}

TEST(EdgeReaders, LineStylesAndDecorations) {
  using vellora::css::parse_raw_list;
  // true for a visible style, false for hidden, nullopt with no style keyword; case is ignored and
  // solid none reads as true.
  EXPECT_EQ(border_line_style_from_tokens(parse_raw_list("1px DASHED red")), true);
  EXPECT_EQ(border_line_style_from_tokens(parse_raw_list("hidden")), false);
  EXPECT_EQ(border_line_style_from_tokens(parse_raw_list("2px #f00")), std::nullopt);
  EXPECT_EQ(border_line_style_from_tokens(parse_raw_list("solid none")), true);
  // Each line flag is set by its keyword with case ignored; none clears them, an unknown word
  // alone or empty text rejects, and beside a known word it is skipped.
  EXPECT_EQ(parse_text_decoration_str("underline overline"), (TextDecorationLines{true, true, false}));
  EXPECT_EQ(parse_text_decoration_str("LINE-THROUGH"), (TextDecorationLines{false, false, true}));
  EXPECT_EQ(parse_text_decoration_str("underline none"), TextDecorationLines{});
  EXPECT_FALSE(parse_text_decoration_str("blink"));
  EXPECT_EQ(parse_text_decoration_str("underline blink"), (TextDecorationLines{true, false, false}));
  EXPECT_FALSE(parse_text_decoration_str(""));
}

// Lists a stack's names by dereferencing each entry.
std::vector<std::string> names(const FontStack& s) {
  std::vector<std::string> out;
  for (const auto& n : s) out.push_back(*n);
  return out;
}

TEST(FontReaders, CalcFromLengths) {
  using U = vellora::css::LengthUnit;
  EXPECT_EQ(font_calc_from_length_value(U::Px, 16)->pt, pt(12));
  EXPECT_EQ(font_calc_from_length_value(U::Cm, 2.54f)->pt, pt(72));
  EXPECT_EQ(font_calc_from_length_value(U::Pt, 12)->pt, pt(12));
  EXPECT_EQ(font_calc_from_length_value(U::Em, 1.5f)->em, int64_t(3) << 31);
  EXPECT_EQ(font_calc_from_length_value(U::Vw, 10)->vw, *fixed_from_f32(0.1f));
  EXPECT_EQ(font_calc_from_length_value(U::Vmax, 50)->vmax, int64_t(1) << 31);
  EXPECT_FALSE(font_calc_from_length_value(U::Ex, 2));
  EXPECT_FALSE(font_calc_from_length_value(U::Ch, 1));
  EXPECT_FALSE(font_calc_from_length_value(U::Em, std::nanf("")));
}

// Generic families map to built-in names: sans-serif to Helvetica, monospace to Courier and quoted
// serif to Times-Roman. cursive is kept as written with Helvetica after it, runs of spaces inside
// a name collapse to one, and empty or comma-only lists reject.
TEST(FontReaders, StacksAndNames) {
  using vellora::css::parse_raw_list;
  EXPECT_EQ(names(*font_stack_from_tokens(parse_raw_list("Inter, sans-serif"))),
            (std::vector<std::string>{"Inter", "Helvetica"}));
  EXPECT_EQ(names(*font_stack_from_tokens(parse_raw_list("\"My Font\", cursive"))),
            (std::vector<std::string>{"My Font", "cursive", "Helvetica"}));
  EXPECT_EQ(names(*font_stack_from_tokens(parse_raw_list("Times   New Roman, monospace"))),
            (std::vector<std::string>{"Times New Roman", "Courier"}));
  EXPECT_EQ(names(*font_stack_from_tokens(parse_raw_list("\"serif\""))), (std::vector<std::string>{"Times-Roman"}));
  EXPECT_FALSE(font_stack_from_tokens(parse_raw_list("")));
  EXPECT_FALSE(font_stack_from_tokens(parse_raw_list(" , ,")));
  // Surrounding single or double quotes are stripped, a quoted space survives as a name, and an
  // empty quoted name gives nullopt.
  EXPECT_EQ(**map_font_family_name("'Arial'"), "Arial");
  EXPECT_EQ(**map_font_family_name("\"Arial\""), "Arial");
  EXPECT_EQ(**map_font_family_name("\" \""), " ");
  EXPECT_FALSE(map_font_family_name("''"));
}

TEST(VarReaders, Names) {
  using vellora::css::parse_raw_list;
  // Names are lowercased; inside var() the first dashed name is taken even after a plain word, a
  // var() nested in calc() is not found from text, and an unclosed call rejects.
  EXPECT_EQ(var_name_from_string("VAR(--Main-Color)"), "--main-color");
  EXPECT_EQ(var_name_from_string("var(x, --b)"), "--b");
  EXPECT_FALSE(var_name_from_string("calc(var(x) + var(--y))"));
  EXPECT_FALSE(var_name_from_string("var(--a"));
  EXPECT_FALSE(var_name_from_tokens(parse_raw_list("")));
  // Token lists find a var() after other tokens, lowercase its name and leave out the fallback.
  EXPECT_EQ(var_name_from_tokens(parse_raw_list("1px var(--A, 2px)")), "--a");
  // A bare "--x" identifier token counts only in hand-built lists; parsed text carries it as a dashed ident.
  vellora::css::Item bare;
  bare.token = vellora::css::TokenKind::Ident;
  bare.text = "--X";
  EXPECT_FALSE(var_name_from_tokens({bare}));
  EXPECT_EQ(last_var_name_from_tokens({bare}), "--x");
  EXPECT_FALSE(last_var_name_from_tokens(parse_raw_list("--x")));
  // The last var() wins, including one nested in calc().
  EXPECT_EQ(last_var_name_from_tokens(parse_raw_list("var(--a) calc(var(--b) * 2)")), "--b");
  EXPECT_FALSE(last_var_name_from_tokens(parse_raw_list("")));
}

TEST(VarReaders, Calls) {
  // The call must be the whole trimmed text with a -- name, which is lowercased. The fallback
  // keeps its text, several comma pieces are joined by a bare comma, and an empty fallback gives
  // nullopt.
  EXPECT_EQ(parse_var_function(" var( --A ) "), (VarCall{"--a", std::nullopt}));
  EXPECT_EQ(parse_var_function("var(--a, 1px 2px)"), (VarCall{"--a", "1px 2px"}));
  EXPECT_EQ(parse_var_function("var(--a, a, b)"), (VarCall{"--a", "a,b"}));
  EXPECT_EQ(parse_var_function("var(--a,)"), (VarCall{"--a", std::nullopt}));
  EXPECT_EQ(parse_var_function("var(--a, rgb(1, 2, 3))"), (VarCall{"--a", "rgb(1, 2, 3)"}));
  EXPECT_FALSE(parse_var_function("var(a)"));
  EXPECT_FALSE(parse_var_function("var()"));
  EXPECT_FALSE(parse_var_function("calc(var(--a))"));
  EXPECT_FALSE(parse_var_function("var(--a"));
}

struct ExprCase {
  const char* text;
  std::optional<LengthVarExpr> expected;
};

class LengthVarExprs : public ::testing::TestWithParam<ExprCase> {};

TEST_P(LengthVarExprs, Reduce) {
  EXPECT_EQ(length_var_expr_from_tokens(vellora::css::parse_raw_list(GetParam().text)), GetParam().expected)
      << GetParam().text;
}

// The result is the factor on var(): added terms are dropped, division by 2 gives 0.5, subtraction
// or unary minus gives -1, and factors multiply, 2 × 3 = 6. Division by zero leaves 1, and without
// calc() the minus in 5 - var(--a) is not applied.
INSTANTIATE_TEST_SUITE_P(Table, LengthVarExprs,
                         ::testing::Values(ExprCase{"calc(var(--a) + 10px)", LengthVarExpr{"--a", 1}},
                                           ExprCase{"calc(--a * 2)", std::nullopt},  // a bare name is no reference
                                           ExprCase{"calc(var(--a) / 2)", LengthVarExpr{"--a", 0.5f}},
                                           ExprCase{"calc(-1 * var(--a))", LengthVarExpr{"--a", -1}},
                                           ExprCase{"calc(10px - var(--a))", LengthVarExpr{"--a", -1}},
                                           ExprCase{"calc(2 * var(--a) * 3)", LengthVarExpr{"--a", 6}},
                                           ExprCase{"calc(2 * var(--a) + 5)", LengthVarExpr{"--a", 2}},
                                           ExprCase{"calc(var(--a) / 0)", LengthVarExpr{"--a", 1}},
                                           ExprCase{"calc(- var(--a))", LengthVarExpr{"--a", -1}},
                                           ExprCase{"5 - var(--a)", LengthVarExpr{"--a", 1}},
                                           ExprCase{"calc(10px + 2px)", std::nullopt},
                                           ExprCase{"", std::nullopt}));

}  // namespace
