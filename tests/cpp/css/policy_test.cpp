// The accept/reject policy of sheets and declaration lists, the rule model, and the depth limits.
#include <gtest/gtest.h>

#include <string>

#include "css/limits.h"
#include "css/stylesheet.h"

namespace vellora::css {
namespace {

// One input and whether the whole parse must succeed. ok() is compared with accepted, so a single
// rejection anywhere in the text flips the outcome for that row.
struct PolicyCase {
  const char* text;
  bool accepted;
};

class SheetPolicyTest : public ::testing::TestWithParam<PolicyCase> {};

// The text goes into the failure message so a failing row names itself among the many instances.
TEST_P(SheetPolicyTest, AcceptsOrRejectsWhole) {
  auto r = parse_stylesheet(GetParam().text);
  EXPECT_EQ(r.ok(), GetParam().accepted) << GetParam().text;
}

// Accepted rows show that problems inside content are absorbed without failing the sheet: unknown
// at-rules, selectors that cannot be parsed, invalid or empty values, unknown properties and
// nested rules. Rejected rows are structural: unbalanced or stray brackets, unterminated strings
// or functions, declarations that lack a colon or an identifier name, preludes with no block, a
// declaration placed directly in @media, and bad string or url tokens. "@media ((( { a { } }"
// fails because its parentheses never close, while the well-bracketed "(foo: bar) baz" passes.
INSTANTIATE_TEST_SUITE_P(
    Sheets, SheetPolicyTest,
    ::testing::Values(
        // Accepted: unknown at-rules, refusable selectors, invalid values, unknown properties, empty values.
        PolicyCase{"", true},
        PolicyCase{"a { color: red }", true},
        PolicyCase{"@import url(x.css); @font-face { src: url(a) } @foo bar { x }", true},
        PolicyCase{"# { } . { } [] { } ::x { } :not() { }", true},
        PolicyCase{"a { width: foo; bogus-prop: 1; color: ; }", true},
        PolicyCase{"<!-- a { } -->", true},
        PolicyCase{"@media ((( { a { } }", false},
        PolicyCase{"@media (foo: bar) baz { a { } }", true},
        PolicyCase{"a { b { c: d } }", true},
        PolicyCase{"a { @media print { x: y } }", true},
        // 1. Unbalanced brackets and unterminated strings or functions.
        PolicyCase{"a { color: red", false},
        PolicyCase{"a { color: red } }", false},
        PolicyCase{"a { width: calc(1px }", false},
        PolicyCase{"a { x: [ }", false},
        PolicyCase{"a { content: 'abc }", false},
        PolicyCase{"a { x: ) }", false},
        // 2. Malformed declarations.
        PolicyCase{"a { color red }", false},
        PolicyCase{"a { *zoom: 1 }", false},
        PolicyCase{"a { : red }", false},
        // 3. A rule without a block, including a declaration directly inside @media.
        PolicyCase{"a", false},
        PolicyCase{"a { } b", false},
        PolicyCase{"@media print { color: red }", false},
        // 4. Bad tokens.
        PolicyCase{"a { content: 'a\nb' }", false},
        PolicyCase{"a { background: url(a b) }", false}));

// The same whole-text policy applies to parse_declaration_list. Empty text, stray semicolons,
// unknown at-rules and invalid values are accepted. A missing colon, a number used as a name, an
// unclosed "(" and a bad url reject the whole list.
class DeclarationListPolicyTest : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(DeclarationListPolicyTest, AcceptsOrRejectsWhole) {
  auto r = parse_declaration_list(GetParam().text);
  EXPECT_EQ(r.ok(), GetParam().accepted) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Lists, DeclarationListPolicyTest,
    ::testing::Values(PolicyCase{"", true}, PolicyCase{";;", true},
                      PolicyCase{"fill: rgb(255,0,0); stroke: bogus", true},
                      PolicyCase{"--x: { a; b }; color: red", true},
                      PolicyCase{"color: red !important", true},
                      PolicyCase{"@foo; color: red", true},
                      PolicyCase{"color red", false},
                      PolicyCase{"1px: 2", false},
                      PolicyCase{"color: red; width: (", false},
                      PolicyCase{"color: url(a\"b)", false}));

// The offset is a byte index into the text: "color: red; " is 12 bytes long, so offset 12 points
// at the "*" that starts the offending name, not at the end of the list.
TEST(Policy, RejectionCarriesOffsetAndReason) {
  auto r = parse_declaration_list("color: red; *zoom: 1");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().offset, 12u);
  EXPECT_EQ(r.error().reason, "declaration name is not an identifier");
}

// One sheet with five top-level rules, one of each model kind. The unrecognised at-rules @charset
// and @KEYFRAMES become Kind::Other with their names kept as spelled. A style rule sorts its block
// into normal, important and nested rule lists. A page rule keeps its margin at-rules apart from
// its declarations.
TEST(RuleModel, RulesOfEveryKind) {
  auto r = parse_stylesheet(
      "@charset \"utf-8\";\n"
      "h1, .a > b { color: red; margin: 0 !important; --v: { x } ; c { d: e } }\n"
      "@media screen and (min-width: 100px) { p { x: y } @media print { q { } } }\n"
      "@page :first { margin: 2cm auto; @top-left { content: 'x' } }\n"
      "@KEYFRAMES spin { from { } }");
  ASSERT_TRUE(r.ok()) << r.error().reason;
  const auto& rules = r->rules;
  ASSERT_EQ(rules.size(), 5u);
  EXPECT_EQ(rules[0].kind, Rule::Kind::Other);
  EXPECT_EQ(rules[0].other.name, "charset");

  ASSERT_EQ(rules[1].kind, Rule::Kind::Style);
  const StyleRule& style = *rules[1].style;
  // The stored prelude runs up to "{", so it keeps the trailing space. serialize_selector_list
  // trims it.
  EXPECT_EQ(style.prelude, "h1, .a > b ");
  EXPECT_EQ(serialize_selector_list(style), "h1, .a > b");
  // Only color and --v land in normal: margin moves to the important list, and "c { d: e }" is a
  // nested rule, not a declaration. The custom property keeps its braces as value text.
  ASSERT_EQ(style.block.normal.size(), 2u);
  EXPECT_EQ(style.block.normal[0].name, "color");
  EXPECT_EQ(style.block.normal[1].name, "--v");
  EXPECT_EQ(style.block.normal[1].value_text, "{ x }");
  ASSERT_EQ(style.block.important.size(), 1u);
  EXPECT_EQ(style.block.important[0].name, "margin");
  ASSERT_EQ(style.block.nested.size(), 1u);
  EXPECT_EQ(style.block.nested[0].style->prelude, "c ");

  ASSERT_EQ(rules[2].kind, Rule::Kind::Media);
  // The media rule holds one query and two rules: the p style rule and the inner @media print,
  // which stays a Media rule rather than being flattened.
  EXPECT_EQ(rules[2].media->queries.size(), 1u);
  ASSERT_EQ(rules[2].media->rules.size(), 2u);
  EXPECT_EQ(rules[2].media->rules[1].kind, Rule::Kind::Media);

  ASSERT_EQ(rules[3].kind, Rule::Kind::Page);
  const PageRule& page = *rules[3].page;
  // ":first" yields one selector with no name and the single pseudo-class "first".
  ASSERT_EQ(page.selectors.size(), 1u);
  EXPECT_FALSE(page.selectors[0].name.has_value());
  EXPECT_EQ(page.selectors[0].pseudo_classes, std::vector<std::string>{"first"});
  ASSERT_EQ(page.block.normal.size(), 1u);
  // "2cm auto" is parsed into the typed form, which the test expects to have four parts, with the
  // second holding the keyword auto.
  EXPECT_EQ(page.block.normal[0].form, DeclarationForm::Typed);
  ASSERT_EQ(page.block.normal[0].typed.parts.size(), 4u);
  EXPECT_EQ(page.block.normal[0].typed.parts[1].keyword, "auto");
  ASSERT_EQ(page.margin_rules.size(), 1u);
  EXPECT_EQ(page.margin_rules[0].name, "top-left");

  EXPECT_EQ(rules[4].kind, Rule::Kind::Other);
  EXPECT_EQ(rules[4].other.name, "KEYFRAMES");
}

// Each prelude is wrapped as "@page <prelude> { }", and the sheet must still parse. Names encode
// each selector: "" for a pseudo-class-only selector and "?" for one left unparsed. "a :first", "a
// b" and "::x" each give a single unparsed selector instead of a rejection. An empty prelude gives
// no selectors.
TEST(RuleModel, PageSelectors) {
  struct Case {
    const char* prelude;
    std::vector<std::string> names;  // "" for no name, "?" for unparsed
  };
  const Case cases[] = {{"", {}},
                        {"cover", {"cover"}},
                        {"cover:first, :left", {"cover", ""}},
                        {"a :first", {"?"}},
                        {"a b", {"?"}},
                        {"::x", {"?"}}};
  for (const Case& c : cases) {
    auto r = parse_stylesheet("@page " + std::string(c.prelude) + " { }");
    ASSERT_TRUE(r.ok()) << c.prelude;
    std::vector<std::string> got;
    for (const PageSelector& s : r->rules[0].page->selectors) {
      // unparsed is checked first, so an unparsed selector always reads "?" whatever its name
      // holds.
      got.push_back(s.unparsed ? "?" : s.name.value_or(""));
    }
    EXPECT_EQ(got, c.names) << c.prelude;
  }
}

TEST(RuleModel, SelectorTextDropsCommentsWithoutAddingCombinators) {
  struct Case {
    const char* sheet;
    const char* selector;
  };
  const Case cases[] = {{"rect/*c*/.a{}", "rect.a"},
                        {"rect /*c*/ .a{}", "rect .a"},
                        {"a , b{}", "a , b"},
                        {"svg > rect:hover{}", "svg > rect:hover"},
                        {"a\n\t b{}", "a b"},
                        {"[title='a  b']{}", "[title='a  b']"}};
  for (const Case& c : cases) {
    auto r = parse_stylesheet(c.sheet);
    ASSERT_TRUE(r.ok()) << c.sheet;
    EXPECT_EQ(serialize_selector_list(*r->rules[0].style), c.selector);
  }
}

// The "!" and "important" may be separated by whitespace or a comment, and the keyword matches in
// any case. A value that is only "!important" becomes important with empty text. "!important"
// followed by more tokens is not a suffix, so e stays normal with the whole text as its value.
TEST(RuleModel, ImportanceSuffix) {
  auto r = parse_declaration_list(
      "a: 1 ! important; b: 2 !IMPORTANT; c: 3 !/**/important; d: !important; e: 4 !important x; f: 5");
  ASSERT_TRUE(r.ok());
  std::vector<std::string> important, normal;
  for (const auto& d : r->important) important.push_back(d.name + "=" + d.value_text);
  for (const auto& d : r->normal) normal.push_back(d.name + "=" + d.value_text);
  EXPECT_EQ(important, (std::vector<std::string>{"a=1", "b=2", "c=3", "d="}));
  EXPECT_EQ(normal, (std::vector<std::string>{"e=4 !important x", "f=5"}));
}

// Wraps inner in n copies of open and n copies of close. For example, nested("calc(", "1px", ")",
// 2) gives "calc(calc(1px))". An empty close gives an unbalanced text.
std::string nested(const std::string& open, const std::string& inner, const std::string& close, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += open;
  s += inner;
  for (int i = 0; i < n; ++i) s += close;
  return s;
}

// At exactly 128 nested calc( the width declaration survives beside color. At 129 only width is
// dropped, and the list is still accepted.
TEST(DepthLimits, ValueDepth) {
  // 128 nested blocks or functions are kept; 129 drop the declaration, and the sheet stands.
  auto at_limit = parse_declaration_list("width: " + nested("calc(", "1px", ")", 128) + "; color: red");
  ASSERT_TRUE(at_limit.ok());
  EXPECT_EQ(at_limit->normal.size(), 2u);
  auto over = parse_declaration_list("width: " + nested("calc(", "1px", ")", 129) + "; color: red");
  ASSERT_TRUE(over.ok());
  ASSERT_EQ(over->normal.size(), 1u);
  EXPECT_EQ(over->normal[0].name, "color");
  // Over-deep "[" nesting also drops a custom property, leaving only --y.
  auto brackets = parse_declaration_list("--x: " + nested("[", "", "]", 129) + "; --y: 1");
  ASSERT_TRUE(brackets.ok());
  EXPECT_EQ(brackets->normal.size(), 1u);
}

// count_media follows the first rule down while it is an @media rule. It returns how many levels
// were kept and the size of the innermost rule list.
TEST(DepthLimits, RuleDepth) {
  // The innermost style rule's block sits at depth n + 1 under n nested @media blocks.
  auto count_media = [](const std::string& sheet) {
    auto r = parse_stylesheet(sheet);
    EXPECT_TRUE(r.ok());
    int depth = 0;
    // A pointer is used so the loop can re-point it at each nested rule vector in turn.
    const std::vector<Rule>* rules = &r->rules;
    while (!rules->empty() && (*rules)[0].kind == Rule::Kind::Media) {
      ++depth;
      rules = &(*rules)[0].media->rules;
    }
    return std::make_pair(depth, rules->size());
  };
  // 32 nested @media rules are all kept. The 33rd is dropped without rejecting the sheet, leaving
  // the 32nd empty. A style rule fits inside 31 media levels but is dropped inside 32, because its
  // block would sit at depth 33.
  auto at_limit = count_media(nested("@media all {", "", "}", 32));
  EXPECT_EQ(at_limit.first, 32);
  auto over = count_media(nested("@media all {", "", "}", 33));
  EXPECT_EQ(over.first, 32);
  EXPECT_EQ(over.second, 0u);
  auto style_inside = count_media(nested("@media all {", "a { color: red }", "}", 31));
  EXPECT_EQ(style_inside.second, 1u);
  auto style_too_deep = count_media(nested("@media all {", "a { color: red }", "}", 32));
  EXPECT_EQ(style_too_deep.second, 0u);
}

// 100000 levels of calc, "{" blocks, parentheses and functions must all finish. The too-deep
// declaration is dropped, so normal is empty. The sheets still parse, and the deep media functions
// still count as one query. parse_raw_list returns an empty list. Only the text with unclosed "["
// is rejected.
TEST(DepthLimits, HugeNestingNeverExhaustsTheStack) {
  const int n = 100000;
  auto calc = parse_declaration_list("width: " + nested("calc(", "1px", ")", n));
  ASSERT_TRUE(calc.ok());
  EXPECT_TRUE(calc->normal.empty());
  auto blocks = parse_stylesheet(nested("a{", "", "}", n));
  EXPECT_TRUE(blocks.ok());
  auto media = parse_stylesheet("@media " + nested("(", "x", ")", n) + " { }");
  EXPECT_TRUE(media.ok());
  auto media_functions = parse_stylesheet("@media " + nested("f(", "", ")", n) + " { }");
  ASSERT_TRUE(media_functions.ok());
  EXPECT_EQ(media_functions->rules[0].media->queries.size(), 1u);
  auto media_calc = parse_stylesheet("@media (width: " + nested("calc(", "1px", ")", n) + ") { }");
  EXPECT_TRUE(media_calc.ok());
  auto raw_functions = parse_raw_list(nested("f(", "", ")", n));
  EXPECT_TRUE(raw_functions.empty());
  auto unbalanced = parse_stylesheet(nested("[", "", "", n));
  EXPECT_FALSE(unbalanced.ok());
}

TEST(DepthLimits, LongOperatorChainsInCalcStayShallow) {
  // Each "* n" or "/ n" on a length wraps the tree once more; a chain past the value cap makes the value raw
  // instead of a tree too deep to walk or free.
  auto chain = [](const char* op, int n) {
    std::string s = "calc(1px";
    for (int i = 0; i < n; ++i) s += op;
    return s + ")";
  };
  // 100 operators stay within the cap, so the value keeps the Typed form.
  auto short_chain = parse_declaration_list("width: " + chain(" * 1", 100));
  ASSERT_TRUE(short_chain.ok());
  ASSERT_EQ(short_chain->normal.size(), 1u);
  EXPECT_EQ(short_chain->normal[0].form, DeclarationForm::Typed);
  for (const char* op : {" * 1", " / 1"}) {
    // 200000 operators make width Raw, yet the declaration is kept alongside color. The standalone
    // length parser returns no value for the same chain.
    auto long_chain = parse_declaration_list("width: " + chain(op, 200000) + "; color: red");
    ASSERT_TRUE(long_chain.ok()) << op;
    ASSERT_EQ(long_chain->normal.size(), 2u) << op;
    EXPECT_EQ(long_chain->normal[0].form, DeclarationForm::Raw) << op;
  }
  auto media = parse_stylesheet("@media (width >= " + chain(" * 1", 200000) + ") { }");
  EXPECT_TRUE(media.ok());
  EXPECT_FALSE(parse_length_percentage(chain(" / 1", 200000)).has_value());
}

}  // namespace
}  // namespace vellora::css
