// Style resolver construction: built-in and author rule lists, source order, importance halves, root deltas,
// @media, selector flags and the construction debug lines.
#include <gtest/gtest.h>

#include <string>
#include <algorithm>
#include <tuple>
#include <vector>

#include "css/stylesheet.h"
#include "style/cascade/cascade_test_support.h"

namespace {

using namespace vellora;
using namespace vellora::style;
using namespace vellora::style::testing;

// An author entry as (selector text, ids, classes, types, source order counted from the author's first rule).
using EntryView = std::tuple<std::string, int, int, int, uint64_t>;

// Keeps only author entries, those at or past first_author_order(), and rebases their source order
// so the author's first rule is 0. This lets the tables below leave out the built-in entries.
std::vector<EntryView> view(const std::vector<RuleEntry>& entries) {
  const uint64_t first = first_author_order();
  std::vector<EntryView> out;
  for (const RuleEntry& e : entries) {
    if (e.source_order < first) continue;
    out.emplace_back(e.selector_text, e.specificity.ids, e.specificity.classes, e.specificity.types,
                     e.source_order - first);
  }
  return out;
}

// Without author CSS the entries are the built-in sheet's selectors, rule by rule, each rule one source order.
TEST(StyleResolver, BuiltinSheetTakesTheFirstSourceOrders) {
  const StyleResolver r = resolver("");
  std::vector<std::pair<std::string, uint64_t>> expected;
  // Each inner vector holds one built-in rule's selectors, and the rule's index is the source
  // order shared by all of them.
  const std::vector<std::vector<std::string>> sheet = builtin_selectors();
  for (uint64_t order = 0; order < sheet.size(); ++order) {
    for (const std::string& selector : sheet[order]) expected.emplace_back(selector, order);
  }
  std::vector<std::pair<std::string, uint64_t>> entries;
  for (const RuleEntry& e : r.normal_rules()) entries.emplace_back(e.selector_text, e.source_order);
  EXPECT_EQ(entries, expected);
  // The built-in sheet produces no !important entries and no :root deltas.
  EXPECT_TRUE(r.important_rules().empty());
  EXPECT_TRUE(r.root_normal_deltas().empty());
  EXPECT_TRUE(r.root_important_deltas().empty());
  // The resolver helper yields a 12 pt base font and an 800 pt viewport width, and the built-in
  // selectors set neither flag.
  EXPECT_EQ(r.base_font_size().to_milli(), 12000);
  EXPECT_EQ(r.viewport_width().to_milli(), 800000);
  EXPECT_FALSE(r.has_positional_selectors());
  EXPECT_FALSE(r.has_sibling_selectors());
}

// Holds the expected author entries for the normal and !important lists, plus how many :root
// deltas each half gets, zero when omitted.
struct ListCase {
  const char* css;
  std::vector<EntryView> normal;     // author entries only
  std::vector<EntryView> important;
  std::size_t root_normal = 0;
  std::size_t root_important = 0;
};

// Each rule takes one source order even when it yields no entry, so after an empty rule or an
// unparsable selector p gets 1, while a dropped @media block takes none. A declaration with
// !important files the same selector at the same order in both lists, and a rule whose only
// declaration is an !important custom property files it only in the important list. Specificity
// counts ids, then classes, attributes and pseudo-classes, then types, so #i.c:first-child p[x] is
// 1, 3, 1.
TEST(StyleResolver, AuthorRuleLists) {
  const ListCase cases[] = {
      {"a, b > c { color: red }", {{"a", 0, 0, 1, 0}, {"b > c", 0, 0, 2, 0}}, {}},
      {"p { color: red !important; margin: 0 }", {{"p", 0, 0, 1, 0}}, {{"p", 0, 0, 1, 0}}},
      {"p { --only: 1px !important }", {}, {{"p", 0, 0, 1, 0}}},
      {"p { } q { color: red }", {{"q", 0, 0, 1, 1}}, {}},
      {"#i.c:first-child p[x] { color: red }", {{"#i.c:first-child p[x]", 1, 3, 1, 0}}, {}},
      // Every comma splits, so :not(a, b) makes the selectors ":not(a" and "b)".
      {":not(a, b) { color: red }", {{":not(a", 0, 0, 1, 0}, {"b)", 0, 0, 1, 0}}, {}},
      {"# { color: red } p { color: blue }", {{"p", 0, 0, 1, 1}}, {}},
      {"  p  ,  q  { color: red }", {{"p", 0, 0, 1, 0}, {"q", 0, 0, 1, 0}}, {}},
      // A screen block is dropped under the print preference, and takes no source-order number.
      {"@media print { p { color: red } } @media screen { q { color: red } } r { color: red }",
       {{"p", 0, 0, 1, 0}, {"r", 0, 0, 1, 1}}, {}},
      {"@media (min-width: 10000px) { p { color: red } } r { color: red }", {{"r", 0, 0, 1, 0}}, {}},
      {"@media print { @media (max-width: 10px) { p { color: red } } q { color: red } }", {{"q", 0, 0, 1, 0}}, {}},
      {"@font-face { font-family: x } @page { margin: 1pt } p { color: red; q { color: blue } }",
       {{"p", 0, 0, 1, 0}}, {}},
      // :root that parses is an ordinary entry; one that does not parse reaches the root deltas.
      {":root { --x: 4px }", {{":root", 0, 1, 0, 0}}, {}},
      {":root # { color: red; margin: 1px !important } p { color: red }", {{"p", 0, 0, 1, 1}}, {}, 1, 1},
      {":ROOT # { color: red }, # :Root { color: blue }", {}, {}, 2, 0},
      {"x :root # { } p { color: red }", {{"p", 0, 0, 1, 1}}, {}, 0, 0},
      // Rejected or empty author CSS adds nothing.
      {"p { color: red", {}, {}},
      {"  \n\t ", {}, {}},
  };
  for (const ListCase& c : cases) {
    const StyleResolver r = resolver(c.css);
    EXPECT_EQ(view(r.normal_rules()), c.normal) << c.css;
    EXPECT_EQ(view(r.important_rules()), c.important) << c.css;
    EXPECT_EQ(r.root_normal_deltas().size(), c.root_normal) << c.css;
    EXPECT_EQ(r.root_important_deltas().size(), c.root_important) << c.css;
    // In every case the non-author part of the normal list equals the built-in count, so author
    // CSS neither adds nor removes built-in entries.
    EXPECT_EQ(r.normal_rules().size() - view(r.normal_rules()).size(), builtin_entry_count()) << c.css;
  }
}

TEST(StyleResolver, ZeroViewportKeepsEveryMediaBlock) {
  // Passing no viewport gives a zero viewport width, under which print and screen blocks both
  // apply, so p, q and r take orders 0, 1 and 2.
  const StyleResolver r = StyleResolver::new_with_debug_and_viewport(
      "@media print { p { color: red } } @media screen { q { color: red } } r { color: red }", std::nullopt,
      std::nullopt);
  EXPECT_EQ(view(r.normal_rules()), (std::vector<EntryView>{{"p", 0, 0, 1, 0}, {"q", 0, 0, 1, 1},
                                                             {"r", 0, 0, 1, 2}}));
  EXPECT_EQ(r.viewport_width(), types::Pt::zero());
}

// The positional flag comes from :first-child, :last-child, :nth-child and :nth-of-type, including
// inside one :not(). The sibling flag comes from the + and ~ combinators.
TEST(StyleResolver, SelectorFlags) {
  struct Case {
    const char* css;
    bool positional;
    bool sibling;
  };
  const Case cases[] = {
      {"li:first-child { }", true, false},  // flags are set even without an entry
      {"li:last-child, p { color: red }", true, false},
      {"tr:nth-child(odd) { color: red }", true, false},
      {"tr:nth-of-type(2n+1) { color: red }", true, false},
      {"p:not(:nth-child(3)) { color: red }", true, false},
      {"p:not(:not(:first-child)) { color: red }", false, false},  // one level of :not() only
      {"h1 + p { color: red }", false, true},
      {"h1 ~ p { color: red }", false, true},
      {"h1 > p, h1 p { color: red }", false, false},
      {"# + p, li:first-child# { color: red }", false, false},  // selectors that do not parse set nothing
      {"@media (min-width: 10000px) { h1 + p:first-child { color: red } }", false, false},
  };
  for (const Case& c : cases) {
    const StyleResolver r = resolver(c.css);
    EXPECT_EQ(r.has_positional_selectors(), c.positional) << c.css;
    EXPECT_EQ(r.has_sibling_selectors(), c.sibling) << c.css;
  }
}

TEST(StyleResolver, NestingCapsHold) {
  // Builds three inputs 1000 levels deep: a :not( chain on p, nested @media print blocks around a
  // p rule, and a media condition in nested parentheses.
  std::string not_chain = "p";
  for (int i = 0; i < 1000; ++i) not_chain += ":not(";
  not_chain += "a";
  for (int i = 0; i < 1000; ++i) not_chain += ")";
  std::string media;
  for (int i = 0; i < 1000; ++i) media += "@media print { ";
  media += "p { color: red }";
  for (int i = 0; i < 1000; ++i) media += " }";
  std::string condition = "@media ";
  for (int i = 0; i < 1000; ++i) condition += "(";
  condition += "width > 1px";
  for (int i = 0; i < 1000; ++i) condition += ")";
  condition += " { q { color: red } }";
  // The unreadable :not() piece is dropped, leaving `p`; the deep blocks and the deep condition never apply.
  const std::pair<std::string, float> cases[] = {
      {not_chain + " { color: red }", 1.0f}, {media, 0.0f}, {condition, 0.0f}};
  // Here red is the red channel p is expected to get, while q must never turn red.
  for (const auto& [css, red] : cases) {
    const StyleResolver r = resolver(css);
    // style_chain styles html and then p beneath it, and a red channel of 1 shows the rule
    // applied.
    EXPECT_EQ(style_chain(r, {el("html"), el("p")}).color.r, red) << css.substr(0, 40);
    EXPECT_EQ(style_chain(r, {el("html"), el("q")}).color.r, 0.0f) << css.substr(0, 40);
  }
}

// The lines one rule writes, in order: known losses, css.rule per selector part, then css.custom.
TEST(StyleResolver, ConstructionDebugLines) {
  // The CSS covers a lost property, normal and !important custom properties, unparsable selectors,
  // an empty positional rule, and print and screen blocks.
  LogCapture log;
  resolver(
      "a, b > c { opacity: 0.5; color: red; --x: 4px; --Y: \"q\\\"\"  b !important; --z: 1px }\n"
      "# { color: red }\n"
      ":root # { color: red }\n"
      "li:nth-child(2) { }\n"
      "@media print { p { color: red } }\n"
      "@media screen { q { color: red } }",
      log.logger());
  log.logger()->emit_summary("t");
  const std::string text = log.text();
  // Lines before the first known-loss line come from the built-in sheet and are cut off.
  const std::string author = text.substr(text.find("{\"type\":\"jit.known_loss\""));
  // Custom properties are logged after the rule's selectors, the normal ones before the !important
  // --Y, with px converted at 0.75 so that 4px logs as 3.000pt. The empty li:nth-child(2) rule
  // still logs a css.rule line and turns the positional flag on. The screen block is skipped under
  // the print preference, so q has no line and the summary counts one media rule matched and one
  // skipped.
  EXPECT_EQ(author,
            "{\"type\":\"jit.known_loss\",\"code\":\"FILTERS_EFFECTS_FALLBACK\",\"property\":\"opacity\","
            "\"fallback\":\"effect-ignored\",\"selector\":\"a, b > c\"}\n"
            "{\"type\":\"css.rule\",\"selector\":\"a\",\"parsed\":true}\n"
            "{\"type\":\"css.rule\",\"selector\":\"b > c\",\"parsed\":true}\n"
            "{\"type\":\"css.custom\",\"name\":\"--x\",\"value\":\"3.000pt\",\"tokens\":\"3.000pt\"}\n"
            "{\"type\":\"css.custom\",\"name\":\"--z\",\"value\":\"0.750pt\",\"tokens\":\"0.750pt\"}\n"
            "{\"type\":\"css.custom\",\"name\":\"--Y\",\"value\":\"q\\\" b\",\"tokens\":\"q\\\" b\"}\n"
            "{\"type\":\"css.rule\",\"selector\":\"#\",\"parsed\":false}\n"
            "{\"type\":\"css.rule\",\"selector\":\":root #\",\"parsed\":false}\n"
            "{\"type\":\"css.rule\",\"selector\":\"li:nth-child(2)\",\"parsed\":true}\n"
            "{\"type\":\"css.rule\",\"selector\":\"p\",\"parsed\":true}\n"
            "{\"type\":\"css.flags\",\"has_positional_selectors\":true,\"has_sibling_selectors\":false}\n"
            "{\"type\":\"css.media.prefer_print\",\"enabled\":true}\n"
            "{\"type\":\"debug.summary\",\"context\":\"t\",\"counts\":{\"css.media.matched\":1,"
            "\"css.media.rules\":2,\"css.media.rules_matched\":1,\"css.media.rules_skipped\":1,"
            "\"css.media.unmatched\":1,\"css.selector_unparsed\":2,\"jit.known_loss.filters_effects_fallback\":1}}\n");
}

TEST(StyleResolver, BuiltinDebugLinesOnly) {
  // Empty, blank and rejected author CSS all leave only the built-in sheet's lines.
  for (const char* css : {"", "  ", "p { color: red"}) {
    LogCapture log;
    resolver(css, log.logger());
    const std::string rules = log.lines_of_type("css.rule");
    // Each css.rule line ends in a newline, so counting newlines counts lines, one per built-in
    // entry.
    EXPECT_EQ(std::count(rules.begin(), rules.end(), '\n'), static_cast<long>(builtin_entry_count())) << css;
    EXPECT_EQ(rules.find("\"parsed\":false"), std::string::npos);
    // With no author rules, both break-inside custom lines come from the built-in sheet.
    EXPECT_EQ(log.lines_of_type("css.custom"),
              "{\"type\":\"css.custom\",\"name\":\"break-inside\",\"value\":\"avoid\",\"tokens\":\"avoid\"}\n"
              "{\"type\":\"css.custom\",\"name\":\"break-inside\",\"value\":\"avoid\",\"tokens\":\"avoid\"}\n");
    const std::string text = log.text();
    // For these inputs the log ends with both flags false and prefer_print disabled.
    const std::string tail =
        "{\"type\":\"css.flags\",\"has_positional_selectors\":false,\"has_sibling_selectors\":false}\n"
        "{\"type\":\"css.media.prefer_print\",\"enabled\":false}\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << css;
  }
}

TEST(StyleResolver, BuiltinSheetText) {
  const std::string text(builtin_style_sheet());
  EXPECT_NE(text.find("svg"), std::string::npos);
  auto sheet = css::parse_stylesheet(text);
  ASSERT_TRUE(sheet.ok());
  // Each built-in rule takes one source order starting at 0, so the last built-in entry's order
  // plus one equals the sheet's rule count.
  EXPECT_EQ(sheet->rules.size(), resolver("").normal_rules().back().source_order + 1);
  // The built-in sheet holds only style rules.
  for (const css::Rule& rule : sheet->rules) EXPECT_EQ(rule.kind, css::Rule::Kind::Style);
}

TEST(StyleResolver, DefaultStyle) {
  const StyleResolver r = resolver("");
  // The method is called twice so that the two font name pointers can be compared.
  const ComputedStyle a = r.default_style();
  const ComputedStyle b = r.default_style();
  EXPECT_EQ(a.font_size.to_milli(), 12000);
  EXPECT_EQ(a.root_font_size.to_milli(), 12000);
  ASSERT_EQ(a.font_stack.size(), 1u);
  EXPECT_EQ(*a.font_stack[0], "Helvetica");
  EXPECT_EQ(*a.font_name, "Helvetica");
  EXPECT_NE(a.font_name, b.font_name);  // a new shared string each time
}

}  // namespace
