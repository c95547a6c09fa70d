// The rule index: where entries are filed, and which positions an element gets back, in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "style/cascade/rule_index.h"

namespace {

using namespace vellora::style;

struct Entry {
  SelectorPattern pattern;
};

std::vector<Entry> entries(std::initializer_list<const char*> selectors) {
  std::vector<Entry> out;
  for (const char* s : selectors) {
    auto p = parse_selector_pattern(s);
    EXPECT_TRUE(p) << s;
    out.push_back({p.value_or(SelectorPattern{})});
  }
  return out;
}

ElementInfo element(std::string tag, std::optional<std::string> id, std::vector<std::string> classes) {
  ElementInfo e;
  e.tag = std::move(tag);
  e.id = std::move(id);
  e.classes = std::move(classes);
  return e;
}

TEST(RuleIndex, CandidatesInAscendingOrderWithoutDuplicates) {
  const auto list = entries({
      "div#main.a.b",  // 0: under id main, classes a and b, tag div
      "*",             // 1: universal
      "*:first-child",  // 2: universal
      "*.x",           // 3: class x only
      "p",             // 4
      "div p.a",       // 5: rightmost compound only: tag p, class a
      ".a.a",          // 6: filed twice under a
      "#main > span",  // 7: tag span
      "[href]",        // 8: universal
  });
  const RuleIndex index(list);
  EXPECT_EQ(index.universal(), (RuleIndex::Positions{1, 2, 8}));

  struct Case {
    ElementInfo element;
    RuleIndex::Positions expected;
  };
  const Case cases[] = {
      {element("div", std::nullopt, {}), {0, 1, 2, 8}},
      {element("section", "main", {}), {0, 1, 2, 8}},
      {element("section", std::nullopt, {"b"}), {0, 1, 2, 8}},
      {element("div", "main", {"a", "b"}), {0, 1, 2, 5, 6, 8}},
      {element("em", std::nullopt, {"x"}), {1, 2, 3, 8}},
      {element("article", std::nullopt, {}), {1, 2, 8}},
      {element("p", std::nullopt, {"a", "a"}), {0, 1, 2, 4, 5, 6, 8}},
      {element("span", std::nullopt, {}), {1, 2, 7, 8}},
      {element("DIV", std::nullopt, {}), {1, 2, 8}},  // keys compare bytes exactly
  };
  for (const auto& c : cases) EXPECT_EQ(index.candidate_indices(c.element), c.expected) << c.element.tag;
}

TEST(RuleIndex, EmptyListsAndPatterns) {
  const RuleIndex empty{std::vector<Entry>{}};
  EXPECT_TRUE(empty.candidate_indices(element("div", "a", {"b"})).empty());

  std::vector<Entry> list(2);  // patterns without compounds are filed nowhere
  list[1].pattern = *parse_selector_pattern("div");
  const RuleIndex index(list);
  EXPECT_EQ(index.candidate_indices(element("div", std::nullopt, {})), (RuleIndex::Positions{1}));
  EXPECT_TRUE(index.universal().empty());
}

// Candidates for a keyed element do not grow with unrelated keyed rules.
TEST(RuleIndex, CandidateCountIndependentOfUnrelatedRules) {
  std::vector<Entry> list;
  for (int i = 0; i < 5000; ++i) {
    list.push_back({*parse_selector_pattern(".c" + std::to_string(i))});
    list.push_back({*parse_selector_pattern("#i" + std::to_string(i))});
    list.push_back({*parse_selector_pattern("t" + std::to_string(i))});
  }
  const RuleIndex index(list);
  EXPECT_EQ(index.candidate_indices(element("t7", "i7", {"c7", "none"})), (RuleIndex::Positions{21, 22, 23}));
}

}  // namespace
