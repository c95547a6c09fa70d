// Colours, references and paints; the style cascade (attributes, rules, style attributes, importance),
// opacities and dashes; selectors; gradient stops and the gradient table.
#include <gtest/gtest.h>

#include "css/stylesheet.h"
#include "svg/detail/gradients.h"
#include "svg/detail/paint.h"
#include "svg/detail/style.h"
#include "svg_test_support.h"

namespace {

using namespace vellora;
using namespace vellora::svg;
using svgtest::only_style;
using types::Color;

struct ColorCase {
  const char* text;
  std::optional<Color> want;
};

class Colors : public ::testing::TestWithParam<ColorCase> {};

// parse_color returns nullopt for any text it does not accept.
TEST_P(Colors, Read) { EXPECT_EQ(parse_color(GetParam().text), GetParam().want) << GetParam().text; }

// Six-digit hex is read in either case. Names are read in any case and with surrounding spaces,
// and the name green gives 0.5. Three-digit hex, seven digits, rgb(), currentColor, yellow, none
// and empty text are all rejected. The last two strings are six bytes long after the hash, so they
// fail on the digits and not on the length.
INSTANTIATE_TEST_SUITE_P(
    Cases, Colors,
    ::testing::Values(ColorCase{"#FF8000", Color{1, 128.0f / 255.0f, 0}}, ColorCase{"#ff8000", Color{1, 128.0f / 255.0f, 0}},
                      ColorCase{"green", Color{0, 0.5f, 0}}, ColorCase{"RED", Color{1, 0, 0}},
                      ColorCase{" white ", Color{1, 1, 1}}, ColorCase{"Blue", Color{0, 0, 1}},
                      ColorCase{"black", Color{0, 0, 0}}, ColorCase{"#abc", std::nullopt},
                      ColorCase{"#ff80g0", std::nullopt}, ColorCase{"#ff80000", std::nullopt},
                      ColorCase{"rgb(255,0,0)", std::nullopt}, ColorCase{"currentColor", std::nullopt},
                      ColorCase{"yellow", std::nullopt}, ColorCase{"none", std::nullopt}, ColorCase{"", std::nullopt},
                      ColorCase{"#\xC3\xA9\xC3\xA9\xC3\xA9", std::nullopt}, ColorCase{"#\xC3\xA9" "abcd", std::nullopt}));

struct UrlCase {
  const char* text;
  std::optional<std::string> want;
};

class UrlRefs : public ::testing::TestWithParam<UrlCase> {};

// parse_url_ref returns the fragment id without the hash.
TEST_P(UrlRefs, Read) { EXPECT_EQ(parse_url_ref(GetParam().text), GetParam().want) << GetParam().text; }

// The url keyword is read in any case, and the quotes and spaces around it are dropped. An empty
// fragment, a missing closing bracket, a reference to another file and a bare #a all give nothing.
INSTANTIATE_TEST_SUITE_P(Cases, UrlRefs,
                         ::testing::Values(UrlCase{"URL( '#grad' )", "grad"}, UrlCase{"url(\"#a\")", "a"},
                                           UrlCase{" url(#g) ", "g"}, UrlCase{"url(#)", std::nullopt},
                                           UrlCase{"url()", std::nullopt}, UrlCase{"url(#a", std::nullopt},
                                           UrlCase{"url(other.svg#a)", std::nullopt},
                                           UrlCase{"#a", std::nullopt}));

TEST(Paints, TextAndTypedForms) {
  SvgPaint p{std::nullopt, Color{1, 0, 0}};
  // currentColor keeps the colour already in the paint, so red stays.
  parse_paint_into("currentColor", p);
  EXPECT_EQ(p.color, (Color{1, 0, 0}));
  // A url sets the reference and clears the colour, and none in any case resets both.
  parse_paint_into("url(#g)", p);
  EXPECT_EQ(p, (SvgPaint{"g", std::nullopt}));
  parse_paint_into("NONE", p);
  EXPECT_EQ(p, SvgPaint{});

  // Parses one declaration and requires the CSS parser to have typed it, then returns that typed
  // value.
  auto typed = [](const char* decl) {
    auto block = css::parse_declaration_list(decl);
    EXPECT_TRUE(block && block->normal.size() == 1 && block->normal[0].form == css::DeclarationForm::Typed) << decl;
    return block->normal[0].typed;
  };
  SvgPaint q;
  // apply_svg_paint stores the colour without its alpha and returns the alpha, quantised to 8
  // bits: 0.5 becomes 128/255.
  auto a = apply_svg_paint(typed("fill: rgba(255, 0, 0, 0.5)"), q);
  ASSERT_TRUE(a);
  EXPECT_EQ(*a, 128.0f / 255.0f);
  EXPECT_EQ(q.color, (Color{1, 0, 0}));
  // A local url with a fallback colour keeps only the url and returns 1.
  EXPECT_EQ(apply_svg_paint(typed("fill: url(#g) red"), q), 1.0f);
  EXPECT_EQ(q, (SvgPaint{"g", std::nullopt}));
  // A paint that cannot be used returns nullopt and leaves q as it was, still pointing at g.
  EXPECT_EQ(apply_svg_paint(typed("fill: context-fill"), q), std::nullopt);
  EXPECT_EQ(apply_svg_paint(typed("fill: url(x.svg#g)"), q), std::nullopt);
  EXPECT_EQ(q, (SvgPaint{"g", std::nullopt}));
  // With a reference to another file the fallback is used instead: blue sets the colour, and none
  // clears everything.
  EXPECT_EQ(apply_svg_paint(typed("fill: url(x.svg#g) blue"), q), 1.0f);
  EXPECT_EQ(q, (SvgPaint{std::nullopt, Color{0, 0, 1}}));
  EXPECT_EQ(apply_svg_paint(typed("fill: url(x.svg#g) none"), q), 1.0f);
  EXPECT_EQ(q, SvgPaint{});
  EXPECT_EQ(apply_svg_paint(typed("fill: currentcolor"), q), std::nullopt);
}

TEST(Cascade, OpacitiesCompound) {
  // Group and element opacities multiply: 0.5*0.5 gives 0.25.
  auto s = only_style("<g fill-opacity='0.5'><rect width='1' height='1' fill-opacity='0.5'/></g>");
  EXPECT_EQ(s.fill_opacity, 0.25f);
  // The group's opacity multiplies into both paints: 0.5*0.5*0.5 gives 0.125 for fill and 0.5 for
  // stroke.
  s = only_style("<g opacity='0.5' fill-opacity='0.5'><rect width='1' height='1' fill-opacity='0.5'/></g>");
  EXPECT_EQ(s.fill_opacity, 0.125f);
  EXPECT_EQ(s.stroke_opacity, 0.5f);
  // Values are clamped to 0..1, so 7 acts as 1 and -1 as 0, and 50% reads as 0.5.
  s = only_style("<rect width='1' height='1' opacity='7' fill-opacity='-1' style='stroke-opacity: 50%'/>");
  EXPECT_EQ(s.fill_opacity, 0.0f);
  EXPECT_EQ(s.stroke_opacity, 0.5f);
  // A nan opacity becomes 0.
  s = only_style("<rect width='1' height='1' fill-opacity='nan'/>");
  EXPECT_EQ(s.fill_opacity, 0.0f);
}

struct DashCase {
  const char* attr;
  std::vector<float> want;
};

class Dashes : public ::testing::TestWithParam<DashCase> {};

// The same dash text must give the same list whether it comes from a presentation attribute or
// from a style declaration.
TEST_P(Dashes, ReadAsAttributeAndDeclaration) {
  const std::string a = std::string("<rect width='1' height='1' stroke-dasharray='") + GetParam().attr + "'/>";
  EXPECT_EQ(only_style(a).dash_array, GetParam().want) << a;
  const std::string s = std::string("<rect width='1' height='1' style='stroke-dasharray: ") + GetParam().attr + "'/>";
  EXPECT_EQ(only_style(s).dash_array, GetParam().want) << s;
}

// An odd-length list is repeated to even length, so 5,3,2 gives six entries. none and unreadable
// text give an empty list. Units are dropped without conversion, so 2mm reads as 2.
INSTANTIATE_TEST_SUITE_P(Cases, Dashes,
                         ::testing::Values(DashCase{"5,3,2", {5, 3, 2, 5, 3, 2}}, DashCase{"5 3", {5, 3}},
                                           DashCase{"none", {}}, DashCase{"a b", {}},
                                           DashCase{"4px 2mm", {4, 2}}));

TEST(Cascade, AttributeKeywordsAndUnits) {
  auto s = only_style("<rect width='1' height='1' stroke-linecap='ROUND' stroke-linejoin='miter-clip' "
                      "stroke-width='3in' fill-rule=' EvenOdd ' stroke-miterlimit='-2'/>");
  // The attribute reader leaves ROUND and miter-clip at 0, yet it trims ' EvenOdd ' and accepts
  // it.
  EXPECT_EQ(s.line_cap, 0);
  EXPECT_EQ(s.line_join, 0);
  // The unit is dropped, so 3in reads as 3.
  EXPECT_EQ(s.stroke_width, 3.0f);
  EXPECT_TRUE(s.fill_evenodd);
  // A negative miter limit is clamped to 0.
  EXPECT_EQ(s.miter_limit, 0.0f);
  // The same properties typed by the CSS parser.
  s = only_style("<rect width='1' height='1' style='stroke-linecap: round; stroke-linejoin: bevel; "
                 "fill-rule: evenodd; stroke-miterlimit: 7'/>");
  // Through the CSS parser, round gives cap 1 and bevel gives join 2.
  EXPECT_EQ(s.line_cap, 1);
  EXPECT_EQ(s.line_join, 2);
  EXPECT_TRUE(s.fill_evenodd);
  EXPECT_EQ(s.miter_limit, 7.0f);
}

TEST(Cascade, BothReadersOfAStyleAttributeAgree) {
  // Accepted by the CSS parser, and rejected (an unbalanced bracket) so that the own splitter reads it.
  for (const char* style : {"fill:#ff0000; stroke-width: 3px", "fill:#ff0000; stroke-width: 3px; x: ("}) {
    auto s = only_style(std::string("<rect width='1' height='1' style='") + style + "'/>");
    EXPECT_EQ(s.fill.color, (Color{1, 0, 0})) << style;
    // 3px reads as 3 on both paths.
    EXPECT_EQ(s.stroke_width, 3.0f) << style;
  }
}

struct SheetCase {
  const char* css;
  const char* element;
  std::optional<Color> want_stroke;
};

class Sheets : public ::testing::TestWithParam<SheetCase> {};

// The element sits inside g.outer, whose parent is the svg root, so descendant selectors have two
// ancestors to match.
TEST_P(Sheets, DecideTheStroke) {
  const std::string body = std::string("<style>") + GetParam().css + "</style><g class='outer'>" +
                           GetParam().element + "</g>";
  EXPECT_EQ(only_style(body).stroke.color, GetParam().want_stroke) << body;
}

// kGreen holds 0.5, the value from the raw colour reader.
const Color kRed{1, 0, 0}, kBlue{0, 0, 1}, kGreen{0, 0.5f, 0};
const char* kRect = "<rect id='r' class='a b c' width='1' height='1'/>";

// An unsupported selector in a list drops only itself, so .a still applies. Rules with a child
// combinator, a bare *, a repeated id or an unclosed block are dropped. Tags match in any case. At
// equal specificity the later rule wins, and an id beats three classes. Rules inside @media still
// apply. !important beats the style attribute and ids, and any sheet rule beats a presentation
// attribute.
INSTANTIATE_TEST_SUITE_P(
    Cases, Sheets,
    ::testing::Values(
        SheetCase{"rect:hover, .a { stroke: blue }", kRect, kBlue}, SheetCase{"svg > rect { stroke: blue }", kRect, std::nullopt},
        SheetCase{"* { stroke: blue }", kRect, std::nullopt}, SheetCase{"*.a { stroke: blue }", kRect, kBlue},
        SheetCase{"#r#r { stroke: blue }", kRect, std::nullopt}, SheetCase{"svg rect { stroke: blue }", kRect, kBlue},
        SheetCase{"g.a rect { stroke: blue }", kRect, std::nullopt},
        SheetCase{"g.outer rect { stroke: blue }", kRect, kBlue},
        SheetCase{"RECT { stroke: blue }", kRect, kBlue},
        SheetCase{".a { stroke: red } .b { stroke: blue }", kRect, kBlue},
        SheetCase{"#r { stroke: blue } .a.b.c { stroke: red }", kRect, kBlue},
        SheetCase{"@media print { .a { stroke: blue } }", kRect, kBlue},
        SheetCase{".a { stroke: blue !important }", "<rect class='a' width='1' height='1' style='stroke: red'/>", kRed},
        SheetCase{".a { stroke: blue !important } #r { stroke: red }", kRect, kBlue},
        SheetCase{".a { stroke: blue }", "<rect class='a' width='1' height='1' stroke='red'/>", kBlue},
        // Typed by the CSS parser, green is 8-bit (0, 128, 0); only the raw reader knows green as 0.5.
        SheetCase{".a { stroke: green; }", kRect, Color{0, 128.0f / 255.0f, 0}},
        SheetCase{".a { }  .b { stroke: blue }", kRect, kBlue},
        SheetCase{"rect { stroke: red", kRect, std::nullopt}));

TEST(Selectors, SubsetAndSpecificity) {
  // Specificity counts ids, classes and tags: one id, three classes and one tag give {1,3,1}.
  auto s = parse_svg_selector("g.a #x.b.c");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->parts.size(), 2u);
  EXPECT_EQ(s->specificity, (std::array<uint16_t, 3>{1, 3, 1}));
  EXPECT_EQ(s->parts[0].tag, "g");
  for (const char* bad : {"a:hover", "[x]", "a > b", "a + b", "a ~ b", "*", "#a#b", "a.", "1a", "a..b", "a#", "a$"}) {
    EXPECT_FALSE(parse_svg_selector(bad)) << bad;
  }
  // Tag names are lowercased.
  EXPECT_EQ(parse_svg_selector("_X-1")->parts[0].tag, "_x-1");
}

// Each selector gets its own rule, and all selectors of one rule share one parsed block. Rules are
// numbered in source order: .a, .b and #c get 0, .d inside @media gets 1, and the empty .e takes 2
// but makes no rule. .f gets 3, so five rules result and the counter ends at 4.
TEST(Rules, EachDeclarationTextIsParsedOncePerRule) {
  auto sheet = css::parse_stylesheet(".a, .b, #c { fill: red } @media print { .d { fill: blue } } .e { } .f { x: y }");
  ASSERT_TRUE(sheet);
  SvgStylesheet out;
  uint32_t order = 0;
  collect_svg_style_rules(*sheet, out, order);
  ASSERT_EQ(out.rules.size(), 5u);
  EXPECT_EQ(order, 4u);
  EXPECT_EQ(out.rules[0].parsed.get(), out.rules[2].parsed.get());
  EXPECT_EQ(out.rules[3].order, 1u);
  EXPECT_EQ(out.rules[4].order, 3u);  // the empty rule used up one number
  EXPECT_EQ(out.rules[3].declarations, "fill: blue");
}

TEST(StopColors, NamedDeclarations) {
  // The later declaration wins, and property names match in any case.
  EXPECT_EQ(parse_named_stop_color_decl("stop-color: red; STOP-COLOR: blue", false), kBlue);
  // When the flag is true only !important declarations count; when it is false they are skipped.
  EXPECT_EQ(parse_named_stop_color_decl("stop-color: red !important; stop-color: blue", true), kRed);
  EXPECT_EQ(parse_named_stop_color_decl("stop-color: red !important", false), std::nullopt);
  // An unknown colour gives nullopt.
  EXPECT_EQ(parse_named_stop_color_decl("stop-color: bogus; fill: red", false), std::nullopt);
}

struct GradientFixture {
  std::optional<xml::Document> doc;
  SvgStylesheet sheet;
  GradientTable table;

  // The stylesheet rules are collected and indexed before the table is built, so stop colours can
  // come from the sheet.
  explicit GradientFixture(const std::string& body, const std::string& css = "") {
    doc = xml::Document::parse(svgtest::doc(body));
    EXPECT_TRUE(doc);
    if (!css.empty()) {
      uint32_t order = 0;
      collect_svg_style_rules(*css::parse_stylesheet(css), sheet, order);
      sheet.index();
    }
    table = build_gradient_table(*doc, sheet);
  }
};

TEST(Gradients, StopOffsetsAndColours) {
  GradientFixture f(
      "<linearGradient id='g'>"
      "<stop offset='50%' stop-color='#ff0000'/><stop offset='150%' stop-color='red'/>"
      "<stop offset='-1' stop-color='red'/><stop offset='0.5px' stop-color='red'/><stop stop-color='red'/>"
      "<stop offset='0.2'/><stop offset='nan' stop-color='blue'/></linearGradient>");
  // Seven stops give four, kept in document order. 50% reads as 0.5 and 150% is clamped to 1, and
  // the nan offset comes out as 0 with its blue colour.
  const auto& stops = f.table.at("g").stops;
  const std::vector<types::ShadingStop> want = {{0.5f, kRed}, {1.0f, kRed}, {0.0f, kRed}, {0.0f, kBlue}};
  EXPECT_EQ(stops, want);
}

TEST(Gradients, StopColourPrecedence) {
  const std::string stops =
      "<linearGradient id='g'><stop offset='0' stop-color='red'/>"
      "<stop offset='1' stop-color='red' style='stop-color: green'/>"
      "<stop offset='1' stop-color='red' style='stop-color: unknown'/></linearGradient>";
  // The sheet's blue overrides the first stop's attribute, and the style attribute's green beats
  // the sheet. The third stop, whose style colour is unknown, is dropped rather than falling back.
  GradientFixture f(stops, "stop { stop-color: blue }");
  const std::vector<types::ShadingStop> want = {{0, kBlue}, {1, kGreen}};
  EXPECT_EQ(f.table.at("g").stops, want);
  // An !important sheet rule beats a later normal rule.
  GradientFixture important(stops, "stop { stop-color: red !important } stop { stop-color: blue }");
  EXPECT_EQ(important.table.at("g").stops[0].color, kRed);
}

TEST(Gradients, LinksIdsUnitsAndCoordinates) {
  GradientFixture f(
      "<linearGradient id='base'><stop offset='0' stop-color='red'/></linearGradient>"
      "<linearGradient id='a' href='#base' x2='30%'/>"
      "<linearGradient id='b' xlink:href=' \"#base\" ' gradientUnits=' userSpaceOnUse'/>"
      "<linearGradient id='d' gradientUnits='userSpaceOnUse'/>"
      "<radialGradient id='r' cx='25%' cy='10' gradientTransform='scale(2)'/>"
      "<radialGradient id='dup'/><linearGradient id='dup'/>"
      "<linearGradient href='#base'/>");
  // Six entries result: base, a, b, d, r and dup. The gradient without an id is not stored.
  EXPECT_EQ(f.table.size(), 6u);
  EXPECT_EQ(f.table.at("a").stops.size(), 1u);
  // The flag is set for percentage and bounding-box values, so 30% is 0.3 with the flag set, and
  // the default x1 is 0 with the flag set.
  EXPECT_EQ(f.table.at("a").x2, (Coord{true, 0.3f}));
  EXPECT_EQ(f.table.at("a").x1, (Coord{true, 0.0f}));
  EXPECT_EQ(f.table.at("b").stops.size(), 1u);
  // The quoted, padded href still links b to base's stops, but ' userSpaceOnUse' with a leading
  // space is not recognised as user space.
  EXPECT_FALSE(f.table.at("b").user_space);
  EXPECT_TRUE(f.table.at("d").user_space);
  const GradientDef& r = f.table.at("r");
  EXPECT_TRUE(r.radial);
  EXPECT_EQ(r.cx, (Coord{true, 0.25f}));
  EXPECT_EQ(r.cy, (Coord{false, 10.0f}));
  EXPECT_EQ(r.transform, (Matrix{2, 0, 0, 2, 0, 0}));
  EXPECT_FALSE(f.table.at("dup").radial);  // the later one counts
}

}  // namespace
