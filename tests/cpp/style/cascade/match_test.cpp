// Selector matching against element descriptions, and specificity, as tables of cases.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "style/cascade/element_info.h"
#include "style/cascade/element_test_support.h"
#include "style/cascade/selector.h"

namespace {

using namespace vellora::style;

using vellora::style::testing::el;

// Builds an element at position `index` among `count` siblings, with no preceding sibling records;
// the default count of 10 means any index below 10 is not the last child.
ElementInfo nth(const std::string& spec, uint64_t index, uint64_t count = 10) { return el(spec, {}, index, count); }

// The records are in document order, so the last entry is the immediate previous sibling: "h1 + p"
// matches with {div, h1} before it but not with {h1, div}.
ElementInfo with_siblings(ElementInfo e, std::vector<ElementInfo> before) {
  e.preceding_siblings = PrecedingSiblings(std::move(before));
  return e;
}

// One row of the match table: `ancestors` ends with the parent, which is why ".a > .b" matches
// with {div.c, div.a} but not with {div.a, div.c}.
struct MatchCase {
  const char* selector;
  ElementInfo element;
  std::vector<ElementInfo> ancestors;  // root first
  PseudoElement request;
  bool expected;
};

// Short names for the pseudo-element requests so the table rows fit on one line each.
constexpr auto kNone = PseudoElement::None;
constexpr auto kBefore = PseudoElement::Before;
constexpr auto kAfter = PseudoElement::After;

// A selector without a pseudo-element matches the element for any request; one ending in ::before
// matches only a Before request, and a compound with two pseudo-elements matches nothing.
TEST(SelectorMatch, Table) {
  const ElementInfo p = el("p");
  const MatchCase cases[] = {
      // Pseudo-element requests.
      {"p", p, {}, kNone, true},
      {"p", p, {}, kBefore, true},
      {"p", p, {}, kAfter, true},
      {"p::before", p, {}, kNone, false},
      {"p::before", p, {}, kBefore, true},
      {"p::before", p, {}, kAfter, false},
      {"p::before::after", p, {}, kBefore, false},
      {"li:first-child::before", nth("li", 1), {}, kBefore, true},
      {"li::before:first-child", nth("li", 1), {}, kBefore, true},
      {"li:first-child::before", nth("li", 2), {}, kBefore, false},
      {"li:first-child::before", nth("li", 1), {}, kNone, false},
      {"p:not(::before)", p, {}, kBefore, false},
      {"p:not(::before)", p, {}, kNone, true},
      // Tag, id, classes: lower-cased on both sides, compared byte for byte.
      {"*", el("span"), {}, kNone, true},
      {"div", el("span"), {}, kNone, false},
      {"#Main", el("div#main"), {}, kNone, true},
      {"#main", el("div"), {}, kNone, false},
      {".a.b", el("p.b.c.a"), {}, kNone, true},
      {".a.d", el("p.b.c.a"), {}, kNone, false},
      {".a", el("p"), {}, kNone, false},
      {"svg|rect", el("rect"), {}, kNone, false},
      // Attribute values are case-sensitive, names are not.
      {"[type=TEXT]", el("input", {{"type", "text"}}), {}, kNone, false},
      {"[type=text]", el("input", {{"type", "text"}}), {}, kNone, true},
      {"[DATA-X]", el("p", {{"data-x", ""}}), {}, kNone, true},
      {"[lang|=en]", el("p", {{"lang", "en"}}), {}, kNone, true},
      {"[lang|=en]", el("p", {{"lang", "en-US"}}), {}, kNone, true},
      {"[lang|=en]", el("p", {{"lang", "english"}}), {}, kNone, false},
      {"[class~=b]", el("p", {{"class", "a b c"}}), {}, kNone, true},
      {"[class~=b]", el("p", {{"class", "a bc"}}), {}, kNone, false},
      {"[a^='']", el("p", {{"a", "x"}}), {}, kNone, true},
      {"[a$='']", el("p", {{"a", "x"}}), {}, kNone, true},
      {"[a*='']", el("p", {{"a", "x"}}), {}, kNone, true},
      {"[a~='']", el("p", {{"a", ""}}), {}, kNone, false},
      {"[a='']", el("p", {{"a", ""}}), {}, kNone, true},
      {"[a='']", el("p", {{"a", "x"}}), {}, kNone, false},
      {"[a=]", el("p", {{"a", ""}}), {}, kNone, false},
      {"[a^=ht]", el("a", {{"a", "http"}}), {}, kNone, true},
      {"[a$=tp]", el("a", {{"a", "http"}}), {}, kNone, true},
      {"[a*=tt]", el("a", {{"a", "http"}}), {}, kNone, true},
      {"[a*=xx]", el("a", {{"a", "http"}}), {}, kNone, false},
      {"[a]", el("p"), {}, kNone, false},
      {"[a][b]", el("p", {{"a", "1"}}), {}, kNone, false},
      // Positional pseudo-classes; they need no sibling records.
      {":first-child", el("html", {}, 1, 1, true), {}, kNone, true},
      {":last-child", el("html", {}, 1, 1, true), {}, kNone, true},
      {":last-child", nth("li", 3, 3), {}, kNone, true},
      {":last-child", nth("li", 2, 3), {}, kNone, false},
      {":root", el("html", {}, 1, 1, true), {}, kNone, true},
      {":root", el("div"), {}, kNone, false},
      {"p:nth-of-type(1)", nth("p", 2), {}, kNone, false},
      {":nth-child(5)", nth("li", 5), {}, kNone, true},
      {":hover", p, {}, kNone, false},
      {"p:focus", p, {}, kNone, false},
      {"p:not(.x)", el("p.x"), {}, kNone, false},
      {"p:not(.x)", el("p.y"), {}, kNone, true},
      {"p:not(:hover)", p, {}, kNone, true},
      // Combinators.
      {".a .b", el("p.b"), {el("div.a"), el("div.c")}, kNone, true},
      {".a > .b", el("p.b"), {el("div.a"), el("div.c")}, kNone, false},
      {".a > .b", el("p.b"), {el("div.c"), el("div.a")}, kNone, true},
      {".a .b", el("p.b"), {}, kNone, false},
      {".a > .b .c", el("p.c"), {el("div.a"), el("div.b"), el("div.b")}, kNone, false},
      {".a > .b .c", el("p.c"), {el("div.a"), el("div.b"), el("div.x")}, kNone, true},
      {"html body p", p, {el("html"), el("body")}, kNone, true},
      {"body html p", p, {el("html"), el("body")}, kNone, false},
      {"h1 + p", with_siblings(nth("p", 3), {nth("div", 1), nth("h1", 2)}), {}, kNone, true},
      {"h1 + p", with_siblings(nth("p", 3), {nth("h1", 1), nth("div", 2)}), {}, kNone, false},
      {"h1 + p", nth("p", 2), {}, kNone, false},
      {"h1 ~ p", with_siblings(nth("p", 3), {nth("h1", 1), nth("div", 2)}), {}, kNone, true},
      {"h2 ~ p", with_siblings(nth("p", 3), {nth("h1", 1), nth("div", 2)}), {}, kNone, false},
      {"h1 + p + p", with_siblings(nth("p", 3), {nth("h1", 1), nth("p", 2)}), {}, kNone, false},
      {"div > h1 + p", with_siblings(nth("p", 2), {nth("h1", 1)}), {el("div")}, kNone, true},
      {"section > h1 + p", with_siblings(nth("p", 2), {nth("h1", 1)}), {el("div")}, kNone, false},
      {"h1 + p span", el("span"), {with_siblings(nth("p", 2), {nth("h1", 1)})}, kNone, true},
  };
  // A selector that fails to parse stops the test, since every later step dereferences the
  // pattern; the failure message prints the request as its integer value.
  for (const auto& c : cases) {
    auto pattern = parse_selector_pattern(c.selector);
    ASSERT_TRUE(pattern) << c.selector;
    EXPECT_EQ(pattern->matches_with_pseudo(c.element, c.ancestors, c.request), c.expected)
        << c.selector << " on " << c.element.tag << " request " << static_cast<int>(c.request);
  }
}

// Each selector is tried on an li at every position from 1 to 10 out of 10 siblings, and the
// matching positions are compared in ascending order. For 3n-2, n = 1, 2, 3, 4 gives 1, 4, 7, 10;
// for -2147483648n+3 only n = 0 lands in range, giving 3.
TEST(SelectorMatch, NthTable) {
  struct Case {
    const char* selector;
    std::vector<uint64_t> matching;  // among positions 1..10
  };
  const Case cases[] = {
      {"li:nth-child(odd)", {1, 3, 5, 7, 9}},
      {"li:nth-child(even)", {2, 4, 6, 8, 10}},
      {":nth-child(-n+3)", {1, 2, 3}},
      {":nth-child(3n-2)", {1, 4, 7, 10}},
      {":nth-child(n)", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {":nth-child(n+8)", {8, 9, 10}},
      {":nth-child(-2n+5)", {1, 3, 5}},
      {":nth-child(0)", {}},
      {":nth-child(-2)", {}},
      {":nth-child(4)", {4}},
      {":nth-child(0n+4)", {4}},
      {":nth-child(-2147483648n+3)", {3}},
  };
  for (const auto& c : cases) {
    auto pattern = parse_selector_pattern(c.selector);
    ASSERT_TRUE(pattern) << c.selector;
    std::vector<uint64_t> got;
    for (uint64_t i = 1; i <= 10; ++i) {
      if (pattern->matches_with_pseudo(nth("li", i), {}, kNone)) got.push_back(i);
    }
    EXPECT_EQ(got, c.matching) << c.selector;
  }
}

// A default-constructed pattern has no compounds, and such a pattern matches no element.
TEST(SelectorMatch, EmptyPatternNeverMatches) {
  EXPECT_FALSE(SelectorPattern{}.matches_with_pseudo(el("p"), {}, kNone));
}

// Specificity is {ids, classes, types}. The rows show that attributes, pseudo-classes and
// pseudo-elements all add to the class count ("p:unknown::marker" gives 2 classes and 1 type), and
// that :not adds its argument's weight ("a:not(.b.c)" gives 2 classes).
TEST(Specificity, Table) {
  struct Case {
    const char* selector;
    Specificity expected;
  };
  const Case cases[] = {
      {"div#a.b[c]:hover::before", {1, 4, 1}},
      {"*", {0, 0, 0}},
      {"*.a", {0, 1, 0}},
      {"a:not(.b.c)", {0, 2, 1}},
      {":not(#x)", {1, 0, 0}},
      {"li:nth-child(2)", {0, 1, 1}},
      {"p:unknown::marker", {0, 2, 1}},
  };
  for (const auto& c : cases) {
    auto pattern = parse_selector_pattern(c.selector);
    ASSERT_TRUE(pattern) << c.selector;
    // Every row must parse to a single compound with no combinator, so compounds[0] carries the
    // whole selector's specificity.
    ASSERT_EQ(pattern->compounds.size(), 1u);
    EXPECT_EQ(pattern->compounds[0].specificity(), c.expected) << c.selector;
  }
  // Comparison is lexicographic: any id outweighs any number of classes, and any extra class
  // outweighs any number of types.
  EXPECT_LT((Specificity{0, 9, 9}), (Specificity{1, 0, 0}));
  EXPECT_LT((Specificity{0, 1, 9}), (Specificity{0, 2, 0}));
  // The class count wraps instead of saturating: 65535 + 2 becomes 65537, which wraps to 1.
  Specificity wrap{0, 65535, 0};
  wrap += Specificity{0, 2, 0};
  EXPECT_EQ(wrap.classes, 1);
}

// All children of one parent share one sibling list, so a long run costs linear time and memory; the records
// in it carry no siblings of their own.
TEST(SelectorMatch, LongSiblingRunsShareOneList) {
  // Twenty thousand rows under one tbody, all described by a single shared vector of sibling
  // records.
  constexpr std::size_t kRows = 20000;
  auto shared = std::make_shared<std::vector<ElementInfo>>();
  shared->reserve(kRows);
  for (std::size_t i = 0; i < kRows; ++i) shared->push_back(nth("tr", i + 1, kRows));
  // The rows see the list only through a pointer to const, so matching cannot change the shared
  // records.
  std::shared_ptr<const std::vector<ElementInfo>> list = shared;

  auto adjacent = parse_selector_pattern("tr + tr");
  auto twice = parse_selector_pattern("tr + tr + tr");
  ASSERT_TRUE(adjacent && twice);
  const std::vector<ElementInfo> ancestors = {el("table"), el("tbody")};
  std::size_t matched = 0;
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < kRows; ++i) {
    ElementInfo row = nth("tr", i + 1, kRows);
    // Row i sees the first i records of the shared list as its preceding siblings; the address
    // check below shows that no copy is made.
    row.preceding_siblings = PrecedingSiblings(list, i);
    ASSERT_EQ(row.preceding_siblings.size(), i);
    if (i > 0) {
      ASSERT_EQ(&row.preceding_siblings[0], &(*list)[0]);
    }
    // "tr + tr" matches every row except the first, which has no preceding sibling, giving kRows -
    // 1 matches.
    matched += adjacent->matches_with_pseudo(row, ancestors, kNone);
    // The middle compound would need the previous record's own preceding siblings, and the shared
    // records have none, so "tr + tr + tr" fails for every row.
    EXPECT_FALSE(twice->matches_with_pseudo(row, ancestors, kNone));
  }
  EXPECT_EQ(matched, kRows - 1);
  // A generous time bound that a per-row copy of the sibling list, costing quadratic time, would
  // be likely to exceed.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // A prefix length past the end of the list is clamped to the list's size.
  EXPECT_EQ(PrecedingSiblings(list, kRows + 5).size(), kRows);
}

}  // namespace
