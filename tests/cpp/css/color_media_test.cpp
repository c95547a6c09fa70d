// Colours (text to RGBA bytes, floats or none), length helpers, and media query structures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "css/stylesheet.h"
#include "css/values.h"

namespace vellora::css {
namespace {

// One row of the byte table. A negative `r` marks text that must be refused, and the other numbers
// are then ignored.
struct ColorCase {
  const char* text;
  int r, g, b, a;  // -1: no colour
};

class ColorTest : public ::testing::TestWithParam<ColorCase> {};

// Refused text must yield no colour. Accepted text must come back as `Rgba8` with exactly these
// four bytes, so any rounding change shows up here.
TEST_P(ColorTest, ParsesToBytes) {
  const ColorCase& c = GetParam();
  auto color = parse_color(c.text);
  if (c.r < 0) {
    EXPECT_FALSE(color.has_value()) << c.text;
    return;
  }
  ASSERT_TRUE(color.has_value()) << c.text;
  ASSERT_EQ(color->kind, Color::Kind::Rgba8) << c.text;
  EXPECT_EQ(color->rgba, (std::array<uint8_t, 4>{uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), uint8_t(c.a)}))
      << c.text;
}

// Names are case-insensitive and trimmed, and 3-, 4-, 6- and 8-digit hex are accepted ("#ff80"
// doubles each digit to 255,255,136,0). Percentages scale to 255 and round (50% gives 128).
// Out-of-range channels clamp (300→255, -5→0, alpha 2→255), fractions round (10.4→10), and `none`
// reads as 0. 0.5turn is 180 degrees, giving cyan. In hwb, white 60% plus black 60% totals 120%,
// so both are scaled to 50% and give grey 128. Mixing comma and space syntax, or numbers with
// percentages, is refused, as is hwb with commas.
INSTANTIATE_TEST_SUITE_P(
    Rgba8, ColorTest,
    ::testing::Values(
        ColorCase{"red", 255, 0, 0, 255}, ColorCase{"  RebeccaPurple ", 102, 51, 153, 255},
        ColorCase{"transparent", 0, 0, 0, 0}, ColorCase{"#abc", 0xaa, 0xbb, 0xcc, 255},
        ColorCase{"#abcd", 0xaa, 0xbb, 0xcc, 0xdd}, ColorCase{"#FF8000", 255, 128, 0, 255},
        ColorCase{"#ff800080", 255, 128, 0, 128}, ColorCase{"#ff80", 255, 255, 136, 0},
        ColorCase{"rgb(255,0,0)", 255, 0, 0, 255}, ColorCase{"rgba(0,0,0,0.5)", 0, 0, 0, 128},
        ColorCase{"rgb(100% 50% 0% / 25%)", 255, 128, 0, 64}, ColorCase{"RGB(300, -5, 10.4)", 255, 0, 10, 255},
        ColorCase{"rgb(0 0 0 / 2)", 0, 0, 0, 255}, ColorCase{"rgb(none 0 0)", 0, 0, 0, 255},
        ColorCase{"hsl(120, 100%, 50%)", 0, 255, 0, 255}, ColorCase{"hsl(120deg 100% 25% / .5)", 0, 128, 0, 128},
        ColorCase{"hsla(0.5turn, 100%, 50%, 1)", 0, 255, 255, 255}, ColorCase{"hwb(0 0% 0%)", 255, 0, 0, 255},
        ColorCase{"hwb(0 60% 60%)", 128, 128, 128, 255},
        // Ties are judged on the written decimals in double: 70% and 0.7 of 255 are 178.5.
        ColorCase{"rgb(70% 0% 0% / 0.7)", 179, 0, 0, 179}, ColorCase{"rgba(0, 0, 0, 70%)", 0, 0, 0, 179},
        // Refused: malformed or mixed syntax, unknown names, color-mix and relative colours, extra tokens.
        ColorCase{"rgb(255, 0 0)", -1, 0, 0, 0}, ColorCase{"rgb(100%, 0, 0)", -1, 0, 0, 0},
        ColorCase{"rgb(1,2)", -1, 0, 0, 0}, ColorCase{"#abcde", -1, 0, 0, 0}, ColorCase{"#ggg", -1, 0, 0, 0},
        ColorCase{"blurple", -1, 0, 0, 0}, ColorCase{"color-mix(in srgb, red, blue)", -1, 0, 0, 0},
        ColorCase{"rgb(from red r g b)", -1, 0, 0, 0}, ColorCase{"red blue", -1, 0, 0, 0},
        ColorCase{"rgb(var(--r), 0, 0)", -1, 0, 0, 0}, ColorCase{"", -1, 0, 0, 0},
        ColorCase{"hwb(0, 0%, 0%)", -1, 0, 0, 0}));

// Each non-sRGB form must parse as `Kind::Float` and convert through `to_srgb` to the listed
// channels within 2e-3, with alpha exactly 1. The inputs are chosen to land on red, orange or
// white.
TEST(Colors, FloatFormsConvertToSrgb) {
  struct Case {
    const char* text;
    float r, g, b;
  };
  const Case cases[] = {{"lab(54.2905 80.8049 69.891)", 1.0f, 0.0f, 0.0f},
                        {"lch(54.2905 106.839 40.8526)", 1.0f, 0.0f, 0.0f},
                        {"oklab(0.62796 0.22486 0.12585)", 1.0f, 0.0f, 0.0f},
                        {"oklch(0.62796 0.25768 29.234)", 1.0f, 0.0f, 0.0f},
                        {"color(srgb 1 0.5 0)", 1.0f, 0.5f, 0.0f},
                        {"color(srgb-linear 1 0.214041 0)", 1.0f, 0.5f, 0.0f},
                        {"color(display-p3 0.91749 0.20029 0.13856)", 1.0f, 0.0f, 0.0f},
                        {"color(xyz-d65 0.4124 0.2126 0.0193)", 1.0f, 0.0f, 0.0f},
                        {"color(rec2020 1 1 1)", 1.0f, 1.0f, 1.0f},
                        {"color(a98-rgb 1 1 1)", 1.0f, 1.0f, 1.0f},
                        {"color(prophoto-rgb 1 1 1)", 1.0f, 1.0f, 1.0f},
                        {"color(xyz-d50 0.9642 1 0.8251)", 1.0f, 1.0f, 1.0f}};
  for (const Case& c : cases) {
    auto color = parse_color(c.text);
    ASSERT_TRUE(color.has_value()) << c.text;
    EXPECT_EQ(color->kind, Color::Kind::Float) << c.text;
    auto rgba = color->to_srgb();
    ASSERT_TRUE(rgba.has_value());
    EXPECT_NEAR((*rgba)[0], c.r, 2e-3) << c.text;
    EXPECT_NEAR((*rgba)[1], c.g, 2e-3) << c.text;
    EXPECT_NEAR((*rgba)[2], c.b, 2e-3) << c.text;
    EXPECT_EQ((*rgba)[3], 1.0f);
  }
  // For lab, a 50% lightness is stored as 50 on the 0–100 scale, and alpha is kept as a float.
  EXPECT_EQ(parse_color("lab(50% 0 0 / 0.25)")->alpha, 0.25f);
  EXPECT_EQ(parse_color("lab(50% 0 0)")->channels[0], 50.0f);
  // Lightness is clamped when parsed, and a negative chroma in the polar forms reads as 0.
  EXPECT_EQ(parse_color("lab(150 0 0)")->channels[0], 100.0f);
  // lch(-5 -3 10) clamps lightness to 0, reads the negative chroma as 0, and keeps the hue of 10.
  EXPECT_EQ(parse_color("lch(-5 -3 10)")->channels, (std::array<float, 3>{0.0f, 0.0f, 10.0f}));
  // oklch lightness is on a 0–1 scale, so 2 clamps to 1.
  EXPECT_EQ(parse_color("oklch(2 0.1 10)")->channels[0], 1.0f);
}

// `CurrentColor` and system colours parse with their own kinds but have no sRGB value, since they
// depend on context the parser does not have.
TEST(Colors, CurrentColorAndSystemColorsDoNotConvert) {
  auto cc = parse_color("CurrentColor");
  ASSERT_TRUE(cc.has_value());
  EXPECT_EQ(cc->kind, Color::Kind::CurrentColor);
  EXPECT_FALSE(cc->to_srgb().has_value());
  auto canvas = parse_color("CanvasText");
  ASSERT_TRUE(canvas.has_value());
  EXPECT_EQ(canvas->kind, Color::Kind::System);
  EXPECT_FALSE(canvas->to_srgb().has_value());
}

TEST(Lengths, ParseAndConvert) {
  // Yields px only for an absolute length. Percentages and calc fail the kind check, and relative
  // units such as em make `to_css_px` return none.
  auto px = [](const char* text) -> std::optional<float> {
    auto lp = parse_length_percentage(text);
    if (!lp || lp->kind != LengthPercentage::Kind::Length) return std::nullopt;
    return to_css_px(lp->length);
  };
  EXPECT_EQ(px("10px"), 10.0f);
  EXPECT_EQ(px("1in"), 96.0f);
  // Each expected value is written as count times the per-unit factor in float, so the comparison
  // must match `to_css_px`'s arithmetic exactly.
  EXPECT_EQ(px("2cm"), 2.0f * 37.795277f);
  EXPECT_EQ(px("3mm"), 3.0f * 3.7795277f);
  EXPECT_EQ(px("4Q"), 4.0f * 0.9448819f);
  EXPECT_EQ(px("12pt"), 12.0f * 1.3333334f);
  EXPECT_EQ(px("1pc"), 16.0f);
  // A unitless 0 is accepted as a length, but any other bare number ("5") is refused, and so is
  // whitespace between the number and its unit.
  EXPECT_EQ(px("0"), 0.0f);
  EXPECT_FALSE(px("2em").has_value());
  EXPECT_FALSE(px("calc(1px + 1px)").has_value());
  EXPECT_FALSE(parse_length_percentage("5").has_value());
  EXPECT_FALSE(parse_length_percentage("5 px").has_value());
  EXPECT_FALSE(parse_length_percentage("").has_value());
  auto pct = parse_length_percentage("50%");
  ASSERT_TRUE(pct.has_value());
  // Percentages are stored as fractions, so 50% is 0.5.
  EXPECT_EQ(pct->percentage, 0.5f);
  // `is_zero` holds for a zero in a relative unit with a negative sign, but not for calc(0px),
  // which is kept as a tree rather than folded.
  EXPECT_TRUE(is_zero(*parse_length_percentage("-0em")));
  EXPECT_FALSE(is_zero(*parse_length_percentage("calc(0px)")));
  EXPECT_EQ(parse_length_percentage("calc(10px + 5%)")->kind, LengthPercentage::Kind::Calc);
}

// `reduce_matrix3d` returns the six 2D terms (a, b, c, d, e, f) only when the 4x4 matrix has no 3D
// component. A z translation at index 14 or a perspective term at index 11 makes it return none.
TEST(Lengths, ReduceMatrix3d) {
  std::array<float, 16> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  EXPECT_EQ(reduce_matrix3d(identity), (std::array<float, 6>{1, 0, 0, 1, 0, 0}));
  auto z = identity;
  z[14] = 3;  // m43, a z translation
  EXPECT_FALSE(reduce_matrix3d(z).has_value());
  auto persp = identity;
  persp[11] = -0.01f;  // m34
  EXPECT_FALSE(reduce_matrix3d(persp).has_value());
}

// A compact text of a condition tree, for table comparisons.
std::string show(const MediaValue& v) {
  // Lengths print as a truncated integer plus the unit name (or "calc"). Ratios and resolutions
  // also truncate, while `std::to_string` prints plain numbers with six decimals.
  switch (v.kind) {
    case MediaValue::Kind::Length:
      return v.length.calc ? "calc" : std::to_string(static_cast<int>(v.length.value)) +
                                          std::string(length_unit_name(v.length.unit));
    case MediaValue::Kind::Number: return std::to_string(v.number);
    case MediaValue::Kind::Integer: return std::to_string(v.integer);
    case MediaValue::Kind::Ratio:
      return std::to_string(static_cast<int>(v.number)) + "/" + std::to_string(static_cast<int>(v.denominator));
    case MediaValue::Kind::Resolution: return std::to_string(static_cast<int>(v.number)) + v.unit;
    case MediaValue::Kind::Ident: return v.ident;
  }
  return "?";
}

std::string show(MediaOp op) {
  switch (op) {
    case MediaOp::Lt: return "<";
    case MediaOp::Le: return "<=";
    case MediaOp::Gt: return ">";
    case MediaOp::Ge: return ">=";
    case MediaOp::Eq: return "=";
  }
  return "?";
}

// Features print with "?" after non-standard names. An interval prints lower value, operator,
// name, operator, upper value, and and/or lists are bracketed. `Not` prints only its first child.
std::string show(const MediaCondition& c) {
  switch (c.kind) {
    case MediaCondition::Kind::Feature: {
      const MediaFeature& f = c.feature;
      std::string name = f.name + (f.standard ? "" : "?");
      switch (f.kind) {
        case MediaFeature::Kind::Boolean: return "(" + name + ")";
        case MediaFeature::Kind::Plain: return "(" + name + ": " + show(f.value) + ")";
        case MediaFeature::Kind::Range: return "(" + name + " " + show(f.op) + " " + show(f.value) + ")";
        case MediaFeature::Kind::Interval:
          return "(" + show(f.value) + " " + show(f.op) + " " + name + " " + show(f.op2) + " " + show(f.end) + ")";
      }
      return "?";
    }
    case MediaCondition::Kind::Not: return "not " + show(c.children[0]);
    case MediaCondition::Kind::And:
    case MediaCondition::Kind::Or: {
      std::string out = "[";
      for (std::size_t i = 0; i < c.children.size(); ++i) {
        if (i) out += c.kind == MediaCondition::Kind::And ? " and " : " or ";
        out += show(c.children[i]);
      }
      return out + "]";
    }
    case MediaCondition::Kind::Raw: return "raw";
  }
  return "?";
}

// Prints the qualifier, the media type and then the condition. The condition is not preceded by
// "and", which keeps the table rows short.
std::string show(const MediaQuery& q) {
  std::string out = q.qualifier == MediaQuery::Qualifier::Only ? "only "
                    : q.qualifier == MediaQuery::Qualifier::Not ? "not "
                                                                : "";
  out += q.type;
  if (q.condition) out += " " + show(*q.condition);
  return out;
}

// Each prelude maps to the printed queries. min-/max- become >= and <=, a reversed range is turned
// around, a condition-only query gets type "all", and types are lowercased. Unknown features are
// kept but marked non-standard. Mixing and/or without parentheses, two types, or extra value
// tokens give one raw condition. An empty entry between commas becomes "all raw" without losing
// its neighbours.
TEST(MediaQueries, Structures) {
  struct Case {
    const char* prelude;
    std::vector<std::string> queries;
  };
  const Case cases[] = {
      {"", {}},
      {"print", {"print"}},
      {"screen, print", {"screen", "print"}},
      {"not print", {"not print"}},
      {"only SCREEN and (min-width: 100px)", {"only screen (width >= 100px)"}},
      {"(min-width: 700px)", {"all (width >= 700px)"}},
      {"(max-height: 11in)", {"all (height <= 11in)"}},
      {"(width: 800px)", {"all (width: 800px)"}},
      {"(width: 0)", {"all (width: 0px)"}},
      {"(400px <= width <= 900px)", {"all (400px <= width <= 900px)"}},
      {"(400px < width)", {"all (width > 400px)"}},
      {"(width >= calc(1px + 2px))", {"all (width >= calc)"}},
      {"(orientation: landscape)", {"all (orientation: landscape)"}},
      {"(hover)", {"all (hover)"}},
      {"(min-width: 40em)", {"all (width >= 40em)"}},
      {"(min-resolution: 2dppx)", {"all (resolution >= 2dppx)"}},
      {"(aspect-ratio: 16/9)", {"all (aspect-ratio: 16/9)"}},
      {"(color: 8)", {"all (color: 8)"}},
      {"(--x: 1)", {"all (--x?: 1)"}},
      {"(foo)", {"all (foo?)"}},
      {"(device-width > 10px)", {"all (device-width > 10px)"}},
      {"(min-width: 100px) and (color)", {"all [(width >= 100px) and (color)]"}},
      {"(color) or (min-width: 1px)", {"all [(color) or (width >= 1px)]"}},
      {"not (color)", {"all not (color)"}},
      {"((color) and (hover))", {"all [(color) and (hover)]"}},
      {"screen and (color) or (hover)", {"all raw"}},
      {"(color) and (hover) or (grid)", {"all raw"}},
      {"screen print", {"all raw"}},
      {"(foo: bar baz)", {"all raw"}},
      {"foo(x)", {"all raw"}},
      {"print, , screen", {"print", "all raw", "screen"}},
  };
  for (const Case& c : cases) {
    // Each prelude is wrapped in an `@media` rule with an empty block. The parse must succeed even
    // for raw conditions, and the query list is read from `rules[0]`.
    auto r = parse_stylesheet("@media " + std::string(c.prelude) + " { }");
    ASSERT_TRUE(r.ok()) << c.prelude;
    std::vector<std::string> got;
    for (const MediaQuery& q : r->rules[0].media->queries) got.push_back(show(q));
    EXPECT_EQ(got, c.queries) << c.prelude;
  }
}

TEST(MediaQueries, DeepConditionsStayRaw) {
  std::string deep;
  // Forty nested parentheses around one feature.
  for (int i = 0; i < 40; ++i) deep += "(";
  deep += "color";
  for (int i = 0; i < 40; ++i) deep += ")";
  auto r = parse_stylesheet("@media " + deep + " { a { } }");
  ASSERT_TRUE(r.ok());
  const MediaQuery& q = r->rules[0].media->queries.at(0);
  ASSERT_TRUE(q.condition.has_value());
  // Somewhere down the chain of groups the condition is kept raw.
  const MediaCondition* c = &*q.condition;
  int depth = 0;
  // The walk follows the first child until it reaches a leaf. The leaf must be `Raw`, not the
  // `color` feature, so nesting is cut off before full depth.
  while (c->kind != MediaCondition::Kind::Raw && c->kind != MediaCondition::Kind::Feature) {
    ASSERT_FALSE(c->children.empty());
    c = &c->children[0];
    ++depth;
  }
  EXPECT_EQ(c->kind, MediaCondition::Kind::Raw);
  // The rule inside the block is still parsed even though its condition became raw.
  EXPECT_EQ(r->rules[0].media->rules.size(), 1u);
}

}  // namespace
}  // namespace vellora::css
