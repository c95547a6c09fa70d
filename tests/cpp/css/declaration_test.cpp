// Declaration classification (custom, raw, typed), typed values, the property table and the built-in sheet.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "css/properties.h"
#include "css/stylesheet.h"

namespace vellora::css {
namespace {

// Parses `text` as a declaration list, expects exactly one declaration (normal or !important) and
// returns it. On a parse failure it records the failure and returns a default `Declaration`.
Declaration one(const std::string& text) {
  auto r = parse_declaration_list(text);
  EXPECT_TRUE(r.ok()) << text;
  if (!r.ok()) return {};
  EXPECT_EQ(r->normal.size() + r->important.size(), 1u) << text;
  return r->normal.empty() ? r->important.at(0) : r->normal.at(0);
}

struct FormCase {
  const char* text;
  DeclarationForm form;
};

class FormTest : public ::testing::TestWithParam<FormCase> {};

// Checks only the form (Typed, Raw or Custom) that the classifier assigns to each declaration.
TEST_P(FormTest, Classifies) {
  EXPECT_EQ(one(GetParam().text).form, GetParam().form) << GetParam().text;
}

// One-letter aliases keep the parameter table below readable.
constexpr auto T = DeclarationForm::Typed;
constexpr auto R = DeclarationForm::Raw;
constexpr auto C = DeclarationForm::Custom;

// Typed means the value matched the property's grammar. Raw means a known property whose value did
// not match: negatives, bare numbers other than 0, `inherit`, `var()` in any case, unknown
// functions, or too many components. Custom covers custom properties and names missing from the
// property table. Prefixed names of table entries (-webkit-transform, -ms-flex-order) are typed,
// but `-webkit-mask-image` is Custom. Some cases differ by property, for example `font-family:
// inherit` is Typed but `width: inherit` is Raw, and font-weight takes only 1 to 1000.
INSTANTIATE_TEST_SUITE_P(
    Boundary, FormTest,
    ::testing::Values(
        FormCase{"width: min-content", T}, FormCase{"width: foo", R}, FormCase{"width: 10pt inherit", R},
        FormCase{"width: -1px", R}, FormCase{"width: calc(10px + 5%)", T}, FormCase{"width: 2ex", T},
        FormCase{"width: fit-content(10px)", T}, FormCase{"max-width: none", T}, FormCase{"width: none", R},
        FormCase{"width: inherit", R}, FormCase{"width: var(--w)", R}, FormCase{"width: VAR(--w)", R},
        FormCase{"width: calc(1px + env(x))", R}, FormCase{"width: 5", R}, FormCase{"width: 0", T},
        FormCase{"font-weight: 450.5", T}, FormCase{"font-weight: 0", R}, FormCase{"font-weight: 1001", R},
        FormCase{"font-weight: calc(300 + 100)", T}, FormCase{"font-family: inherit", T},
        FormCase{"font-family: Times New Roman, 'Arial', serif", T}, FormCase{"font-family: 'a' b", R},
        FormCase{"Mix-Blend-Mode: multiply", C}, FormCase{"size: a4", C}, FormCase{"--x: 1", C},
        FormCase{"content: 'x'", C}, FormCase{"page-break-before: always", C}, FormCase{"column-gap: 1em", T},
        FormCase{"-webkit-transform: rotate(1deg)", T}, FormCase{"-moz-box-sizing: border-box", T},
        FormCase{"-webkit-mask-image: none", C}, FormCase{"flex-order: 2", T}, FormCase{"-ms-flex-order: 2", T},
        FormCase{"color: rgb(var(--r),0,0)", R}, FormCase{"flex-basis: content", R},
        FormCase{"flex-basis: 10%", T}, FormCase{"stroke-width: 3", T}, FormCase{"stroke-width: 2px", T},
        FormCase{"opacity: 0.5", T}, FormCase{"opacity: 50%", T}, FormCase{"fill: url(#g) red", T},
        FormCase{"fill: bogus", R}, FormCase{"stroke-dasharray: 1, 2 3", T}, FormCase{"stroke-dasharray: 1,,2", R},
        FormCase{"display: inline-block", T}, FormCase{"display: block flow list-item", T},
        FormCase{"display: -webkit-box", T}, FormCase{"display: ruby-text", T}, FormCase{"display: flex flex", R},
        FormCase{"margin: 1px 2px 3px 4px", T}, FormCase{"margin: 1px 2px 3px 4px 5px", R},
        FormCase{"padding: -1px", R}, FormCase{"padding: auto", R}, FormCase{"z-index: 1.5", R},
        FormCase{"z-index: auto", T}, FormCase{"border: 1px solid red", T}, FormCase{"border: solid solid", R},
        FormCase{"border-top-width: calc(1px + 1px)", T}, FormCase{"border-width: 10%", R},
        FormCase{"border-radius: 1px 2px / 3px", T}, FormCase{"flex: 1", T}, FormCase{"flex: none", T},
        FormCase{"flex: 1 1 auto", T}, FormCase{"flex: -1", R}, FormCase{"justify-content: safe center", T},
        FormCase{"justify-content: left", T}, FormCase{"align-content: left", R},
        FormCase{"align-self: last baseline", T}, FormCase{"place-items: center start", T},
        FormCase{"gap: 1px 2px", T}, FormCase{"grid-template-columns: repeat(2, 1fr) [a] 10px", T},
        FormCase{"grid-template-columns: 1fr foo", R}, FormCase{"grid-row: 1 / span 2", T},
        FormCase{"grid-area: a / b / c / d", T}, FormCase{"grid-column-start: span", R}, FormCase{"grid-row: span -1", R},
        FormCase{"grid-row: 2 span / -1", T}, FormCase{"grid-column-end: -1 span", R},
        FormCase{"line-height: 0", T}, FormCase{"line-height: -1", R}, FormCase{"font-style: oblique 10deg", T},
        FormCase{"font-size: larger", T}, FormCase{"font-size: -1em", R},
        FormCase{"text-transform: uppercase full-width", T}, FormCase{"text-transform: uppercase lowercase", R},
        FormCase{"text-decoration: underline overline red wavy", T}, FormCase{"white-space: pre-wrap", T},
        FormCase{"background: url(a.png) no-repeat center / cover, linear-gradient(red, blue) #fff", T},
        FormCase{"background: red, blue", R}, FormCase{"background: linear-gradient()", R},
        FormCase{"box-shadow: 1px 2px 3px rgba(0,0,0,.5), inset 0 0 1px red", T},
        FormCase{"box-shadow: 1px", R}, FormCase{"box-shadow: 1px 2px -3px", R},
        FormCase{"clip-path: circle(50%) border-box", T}, FormCase{"filter: blur(2px) saturate(1.2)", T},
        FormCase{"filter: foo(1)", R}, FormCase{"transform: matrix(1,0,0,1,0,0) translate(1px, 10%)", T},
        FormCase{"transform: matrix(1,0,0,1,0)", R}, FormCase{"transform: rotate(0)", T},
        FormCase{"transform: rotate(5)", R}, FormCase{"transform: translateZ(10%)", R},
        FormCase{"translate: 10px 20%", T}, FormCase{"rotate: x 90deg", T}, FormCase{"rotate: 1 0 0 90deg", T},
        FormCase{"scale: 2 50%", T}, FormCase{"transform-origin: left top 10px", T},
        FormCase{"transform-origin: right 10px bottom 20px", T}, FormCase{"transform-origin: top top", R},
        FormCase{"opacity: inherit", R}, FormCase{"visibility: hidden", R}, FormCase{"color: color-mix(in srgb, red, blue)", R},
        FormCase{"color: ", R}, FormCase{"--empty:", C},
        FormCase{"list-style: inside none url(a.png)", T}, FormCase{"list-style: none none", T},
        FormCase{"list-style: url(a.png) none", T}, FormCase{"list-style: none none none", R}));

// The name keeps its original case while `kind` is found case-insensitively. The value is trimmed,
// and `value_span` is an end-exclusive byte range: "10px" runs from 11 to 15.
TEST(Declarations, NamesStayAsWrittenAndValuesAreTrimmed) {
  Declaration d = one("  WIDTH :  10px  ");
  EXPECT_EQ(d.name, "WIDTH");
  EXPECT_EQ(d.kind, PropertyKind::Width);
  EXPECT_EQ(d.value_text, "10px");
  EXPECT_EQ(d.value_span, (Span{11, 15}));
  // The span covers only "red" (7 to 10), excluding the comment and `! important`.
  Declaration imp = one("color: red /* c */ ! important");
  EXPECT_EQ(imp.value_span, (Span{7, 10}));
  // An empty custom value gives an empty span, Custom form and no raw items.
  Declaration e = one("--x:");
  EXPECT_EQ(e.value_span, Span{});
  EXPECT_EQ(e.form, DeclarationForm::Custom);
  EXPECT_TRUE(e.raw.empty());
}

// A Raw declaration keeps its value as an item tree: here one `rgb` function whose first child is
// a `VarRef` naming `--r`.
TEST(Declarations, RawColourFunctionHoldsAVarRef) {
  Declaration d = one("color: rgb(var(--r),0,0)");
  ASSERT_EQ(d.raw.size(), 1u);
  EXPECT_EQ(d.raw[0].kind, ItemKind::Function);
  EXPECT_EQ(d.raw[0].text, "rgb");
  ASSERT_FALSE(d.raw[0].children.empty());
  EXPECT_EQ(d.raw[0].children[0].kind, ItemKind::VarRef);
  EXPECT_EQ(d.raw[0].children[0].text, "--r");
}

TEST(TypedValues, FieldsCallersRead) {
  // `serialize_value` drops a zero fraction, so 700.0 prints as "700" while 450.5 is kept.
  Declaration fw = one("font-weight: 700.0");
  EXPECT_EQ(serialize_value(fw), "700");
  EXPECT_EQ(serialize_value(one("font-weight: 450.5")), "450.5");

  Declaration ff = one("font-family: inherit");
  ASSERT_EQ(ff.typed.parts.size(), 1u);
  EXPECT_TRUE(ff.typed.parts[0].generic);

  // Unquoted family words are joined with single spaces, quoted names keep their quotes, and
  // generic families are flagged. Commas are separate parts, which the loop skips.
  Declaration fam = one("font-family: Times  New Roman, \"DejaVu Sans\", serif");
  std::vector<std::string> entries;
  for (const auto& p : fam.typed.parts) {
    if (p.kind != ValuePart::Kind::Comma) entries.push_back(p.text + (p.generic ? "*" : ""));
  }
  EXPECT_EQ(entries, (std::vector<std::string>{"Times New Roman", "\"DejaVu Sans\"", "serif*"}));

  // Display values are split into outer and inner parts plus a list-item flag. Keywords with no
  // split, such as table-column, keep the keyword, and `-webkit-box` serializes as written.
  Declaration disp = one("display: inline-flex");
  ASSERT_TRUE(disp.typed.display.has_value());
  EXPECT_EQ(disp.typed.display->outer, DisplayValue::Outer::Inline);
  EXPECT_EQ(disp.typed.display->inner, DisplayValue::Inner::Flex);
  EXPECT_EQ(one("display: list-item").typed.display->list_item, true);
  EXPECT_EQ(one("display: table-column").typed.display->keyword, "table-column");
  EXPECT_EQ(serialize_value(one("display: -webkit-box")), "-webkit-box");

  // The margin shorthand expands to four parts, so "2cm auto" gives 2cm first and auto at the
  // fourth position.
  Declaration margin = one("margin: 2cm auto");
  ASSERT_EQ(margin.typed.parts.size(), 4u);
  EXPECT_EQ(margin.typed.parts[0].lp.length.unit, LengthUnit::Cm);
  EXPECT_EQ(margin.typed.parts[3].keyword, "auto");

  // Colour parts keep their written text, including the full function call.
  Declaration bc = one("border-color: red rgba(0,0,0,0.5)");
  EXPECT_EQ(bc.typed.parts[0].text, "red");
  EXPECT_EQ(bc.typed.parts[1].text, "rgba(0,0,0,0.5)");

  // The border shorthand always yields width, style and colour in that order. Missing parts are
  // filled with `medium` and `currentColor`.
  Declaration border = one("border: dashed");
  ASSERT_EQ(border.typed.parts.size(), 3u);
  EXPECT_EQ(border.typed.parts[0].keyword, "medium");
  EXPECT_EQ(border.typed.parts[1].keyword, "dashed");
  EXPECT_EQ(border.typed.parts[2].color.kind, Color::Kind::CurrentColor);

  // A background with only an image still ends with a colour part, which defaults to transparent
  // black.
  Declaration bg = one("background: url(a.png)");
  EXPECT_EQ(bg.typed.parts.back().color, Color::from_rgba8(0, 0, 0, 0));

  // Commas and spaces both separate dash lengths, and neither appears as a part.
  Declaration dash = one("stroke-dasharray: 5px,10 2%");
  std::vector<std::string> pieces;
  for (const auto& p : dash.typed.parts) pieces.push_back(p.text);
  EXPECT_EQ(pieces, (std::vector<std::string>{"5px", "10", "2%"}));

  // `matrix3d` keeps all 16 numbers. Reducing them puts the translation at indices 12 and 13 into
  // e and f, giving 5 and 6.
  Declaration m3 = one("transform: matrix3d(1,0,0,0,0,1,0,0,0,0,1,0,5,6,0,1)");
  ASSERT_EQ(m3.typed.parts[0].args.size(), 16u);
  std::array<float, 16> m{};
  for (int i = 0; i < 16; ++i) m[i] = m3.typed.parts[0].args[i].number;
  auto reduced = reduce_matrix3d(m);
  ASSERT_TRUE(reduced.has_value());
  EXPECT_EQ(*reduced, (std::array<float, 6>{1, 0, 0, 1, 5, 6}));
}

// True only for a single length in an absolute unit or a unitless 0. Relative units, percentages,
// calc, keywords and var() all fail.
TEST(TypedValues, PlainAbsoluteLengths) {
  EXPECT_TRUE(is_plain_absolute_length(one("width: 10px")));
  EXPECT_TRUE(is_plain_absolute_length(one("height: 2in")));
  EXPECT_TRUE(is_plain_absolute_length(one("width: 0")));
  EXPECT_FALSE(is_plain_absolute_length(one("width: 2em")));
  EXPECT_FALSE(is_plain_absolute_length(one("width: 50%")));
  EXPECT_FALSE(is_plain_absolute_length(one("width: calc(1px + 2px)")));
  EXPECT_FALSE(is_plain_absolute_length(one("width: auto")));
  EXPECT_FALSE(is_plain_absolute_length(one("width: var(--w)")));
}

// `flex` always expands to grow, shrink and basis. A single number gives a 0px basis, a single
// length gives 1 1 length, none gives 0 0 auto, and a basis written first (30%) still lands third.
// A written 0 basis stays "0".
TEST(TypedValues, FlexAlwaysDeliversThreeParts) {
  struct Case {
    const char* value;
    const char* expected;  // grow shrink basis
  };
  const Case cases[] = {{"2", "2 1 0px"},       {"2 3", "2 3 0px"},    {"10px", "1 1 10px"},
                        {"auto", "1 1 auto"},   {"none", "0 0 auto"},  {"0", "0 1 0px"},
                        {"1 1 0", "1 1 0"},     {"1 30%", "1 1 30%"},  {"30% 2 3", "2 3 30%"}};
  for (const Case& c : cases) {
    Declaration d = one(std::string("flex: ") + c.value);
    ASSERT_EQ(d.form, DeclarationForm::Typed) << c.value;
    ASSERT_EQ(d.typed.parts.size(), 3u);
    std::string got = d.typed.parts[0].text + " " + d.typed.parts[1].text + " " + d.typed.parts[2].text;
    EXPECT_EQ(got, c.expected) << c.value;
  }
}

// Subtraction becomes a `Sum` whose second child is a `Product` of -1 wrapping the 2 * 10px
// product. Nothing is folded.
TEST(TypedValues, CalcTreesAreKeptAsWritten) {
  Declaration d = one("width: calc(100% - 2 * 10px)");
  ASSERT_EQ(d.form, DeclarationForm::Typed);
  const LengthPercentage& lp = d.typed.parts[0].lp;
  ASSERT_EQ(lp.kind, LengthPercentage::Kind::Calc);
  const CalcNode& sum = *lp.calc;
  ASSERT_EQ(sum.kind, CalcNode::Kind::Sum);
  ASSERT_EQ(sum.children.size(), 2u);
  EXPECT_EQ(sum.children[0]->kind, CalcNode::Kind::Percentage);
  const CalcNode& neg = *sum.children[1];
  ASSERT_EQ(neg.kind, CalcNode::Kind::Product);
  EXPECT_EQ(neg.value, -1.0f);
  ASSERT_EQ(neg.children[0]->kind, CalcNode::Kind::Product);
  EXPECT_EQ(neg.children[0]->value, 2.0f);

  // Division by a number is stored as multiplication by its reciprocal (10px / 4 gives 0.25).
  // Division by 0, adding a number to a length, a unitless result for a length property, and '+'
  // without surrounding spaces all make the declaration Raw.
  Declaration half = one("width: calc(10px / 4)");
  EXPECT_EQ(half.typed.parts[0].lp.calc->value, 0.25f);
  EXPECT_EQ(one("width: calc(10px / 0)").form, DeclarationForm::Raw);
  EXPECT_EQ(one("width: calc(10px + 2)").form, DeclarationForm::Raw);
  EXPECT_EQ(one("width: calc(2 * 3)").form, DeclarationForm::Raw);
  EXPECT_EQ(one("width: calc(10px+2px)").form, DeclarationForm::Raw);
  // Integer properties round calc results: 2.6 gives 3.
  Declaration order = one("order: calc(2.6)");
  EXPECT_EQ(order.typed.parts[0].integer, 3);
  // Halves round towards positive infinity.
  EXPECT_EQ(one("order: calc(2.5)").typed.parts[0].integer, 3);
  // Rounding toward positive infinity turns -2.5 into -2, not -3.
  EXPECT_EQ(one("z-index: calc(-2.5)").typed.parts[0].integer, -2);
  Declaration op = one("opacity: calc((1 + 2) / 4)");
  // A number-only calc is folded for opacity: (1 + 2) / 4 gives 0.75.
  EXPECT_EQ(op.typed.parts[0].number, 0.75f);
  Declaration bw = one("border-top-width: calc(1px + 1px)");
  ASSERT_EQ(bw.form, DeclarationForm::Typed);
  // For a calc border width, the `length` field gives no px and is not zero, so a caller cannot
  // read a size from that field alone.
  EXPECT_FALSE(to_css_px(bw.typed.parts[0].lp.length).has_value());
  EXPECT_FALSE(is_zero(bw.typed.parts[0].lp.length));
}

TEST(Properties, TableHoldsWhatCallersNeed) {
  // Each of these names must resolve to a property kind, including aliases such as flex-order and
  // shorthands such as grid and font.
  for (const char* name : {"display", "width", "order", "flex-order", "column-gap", "opacity", "visibility",
                           "outline", "all", "fill", "stroke", "stroke-width", "stop-color", "fill-rule",
                           "justify-self", "grid-template-areas", "grid", "grid-area", "background-image",
                           "transition", "mask", "border-image", "font", "text-shadow"}) {
    EXPECT_TRUE(property_kind_from_name(name).has_value()) << name;
  }
  // Each of these names must have no kind, which makes their declarations Custom. This covers
  // unsupported properties, custom properties, unknown prefixes, and -ms-transform even though
  // -ms-flex-order resolves.
  for (const char* name : {"mix-blend-mode", "isolation", "content", "orphans", "widows", "caption-side",
                           "table-layout", "border-collapse", "break-before", "break-after", "break-inside",
                           "page-break-before", "page-break-after", "page-break-inside", "columns",
                           "column-count", "column-width", "column-fill", "column-span", "column-rule",
                           "column-rule-width", "column-rule-style", "column-rule-color", "size", "--x",
                           "-o-transform", "-webkit-foo", "-ms-transform"}) {
    EXPECT_FALSE(property_kind_from_name(name).has_value()) << name;
  }
  // Prefix lookup ignores case and resolves to the unprefixed property, whose canonical name is
  // what `property_name` returns.
  EXPECT_EQ(property_kind_from_name("-WEBKIT-Transform"), PropertyKind::Transform);
  EXPECT_EQ(property_name(*property_kind_from_name("-moz-box-sizing")), "box-sizing");
  EXPECT_EQ(property_name(*property_kind_from_name("-ms-flex-order")), "order");
  // Names are unique and sorted, so every kind maps back to itself.
  for (uint16_t k = 0; k <= static_cast<uint16_t>(PropertyKind::ZIndex); ++k) {
    // The loop walks every kind from 0 through `ZIndex` and checks that its name resolves back to
    // the same kind.
    auto kind = static_cast<PropertyKind>(k);
    EXPECT_EQ(property_kind_from_name(property_name(kind)), kind) << property_name(kind);
  }
}

// A sheet of type selectors shaped like a user agent's: comments between rules, selector lists over two lines,
// custom-looking values.
TEST(TypeSelectorSheet, ParsesIntoFifteenStyleRules) {
  // Fifteen style rules: body, h1 to h6 (6), pre, code, span, svg, img, div, table and thead.
  const char* sheet = R"(
body { font-size: 16px; line-height: 1.2; color: #000 }
h1 { font-size: 2em } h2 { font-size: 1.5em } h3 { font-size: 1.17em }
h4 { font-size: 1em } h5 { font-size: 0.83em } h6 { font-size: 0.67em }
pre { white-space: pre }
code, kbd, samp, tt { white-space: pre }
span, a, em, strong, i, b, u, small, label { display: inline }
/* svg and img are replaced inline elements: atomic boxes in inline layout */
svg { display: inline-block }
img { display: inline-block }
div, p, section, article, header, footer, aside, nav, main, blockquote, h1, h2, h3, h4, h5, h6, ul, ol, dl, dt,
dd, li, table, thead, tbody, tfoot, tr, td, th, pre, hr { display: block }
table { break-inside: avoid }
thead { break-inside: avoid }
)";
  // The sheet must parse without error and yield exactly 15 rules, each of kind Style.
  auto r = parse_stylesheet(sheet);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->rules.size(), 15u);
  for (const Rule& rule : r->rules) EXPECT_EQ(rule.kind, Rule::Kind::Style);
  // Rule 13 is the table rule, and `break-inside` is not in the property table, so its declaration
  // is Custom.
  EXPECT_EQ(r->rules[13].style->block.normal[0].form, DeclarationForm::Custom);
  // In the body rule, line-height 1.2 is the second declaration and its typed value is a bare
  // Number part.
  EXPECT_EQ(r->rules[0].style->block.normal[1].typed.parts[0].kind, ValuePart::Kind::Number);
}

}  // namespace
}  // namespace vellora::css
