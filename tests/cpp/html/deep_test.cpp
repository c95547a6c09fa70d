// Deep documents: the snapshot flattens below the depth cap, keeps every text in order, and is built and walked
// without recursion, on the calling thread and on a pool worker. The parser's own time grows with the square of
// the depth, so the 100,000-level cases take seconds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/pool.h"
#include "base/pool_worker.h"
#include "html/dom.h"
#include "html/dom_tools.h"
#include "html/limits.h"
#include "html/select.h"

namespace vellora::html {
namespace {

using testing::by_id;
using testing::expect_consistent;
using testing::parse_ok;

std::string nested_divs(int levels, const std::string& inner) {
  std::string text;
  text.reserve(static_cast<std::size_t>(levels) * 5 + inner.size());
  for (int i = 0; i < levels; ++i) text += "<div>";
  return text + inner;
}

TEST(DomDepth, NodesBelowTheCapHangFromTheAncestorAtTheCapInDocumentOrder) {
  // Level i (1-based, below body) is div#d<i> holding "t<i>" and then level i + 1.
  const int levels = 300;
  std::string text, want;
  for (int i = 1; i <= levels; ++i) {
    text += "<div id=d" + std::to_string(i) + ">t" + std::to_string(i) + ";";
    want += "t" + std::to_string(i) + ";";
  }
  Dom dom = parse_ok(text);
  expect_consistent(dom);
  EXPECT_EQ(dom.elements().size(), static_cast<std::size_t>(levels) + 3);
  EXPECT_EQ(dom.text_content(Dom::document()), want);

  // html and body take two levels, so d254 stands at level 256 (255 element ancestors) and every node below
  // it, d255 and its text included, is its child.
  NodeId cap = by_id(dom, "d254");
  EXPECT_EQ(dom.element_depth(cap), kMaxElementDepth - 1);
  EXPECT_EQ(dom.parent(cap), by_id(dom, "d253"));
  std::vector<std::string> kids;
  for (NodeId c : dom.children(cap)) kids.push_back(dom.is_element(c) ? "#" : std::string(dom.text(c)));
  std::vector<std::string> expect_kids{"t254;"};
  for (int i = 255; i <= levels; ++i) {
    expect_kids.push_back("#");
    expect_kids.push_back("t" + std::to_string(i) + ";");
  }
  EXPECT_EQ(kids, expect_kids);
  for (int i = 255; i <= levels; ++i) {
    NodeId d = by_id(dom, "d" + std::to_string(i));
    EXPECT_EQ(dom.parent(d), cap) << i;
    EXPECT_EQ(dom.element_depth(d), kMaxElementDepth);
    EXPECT_TRUE(dom.children(d).empty());
    EXPECT_EQ(dom.element_index(d), static_cast<std::uint32_t>(i - 254));
  }
  EXPECT_EQ(select(dom, Dom::document(), "div div").size(), static_cast<std::size_t>(levels - 1));
}

// The element a node hangs from, and that element's name.
std::string_view parent_name(const Dom& dom, NodeId n) { return dom.name(*dom.parent(n)); }

// The text node holding `text`.
NodeId text_node(const Dom& dom, std::string_view text) {
  for (NodeId i = 0; i < dom.node_count(); ++i) {
    if (dom.kind(i) == NodeKind::Text && dom.text(i) == text) return i;
  }
  ADD_FAILURE() << "no text " << text;
  return 0;
}

TEST(DomDepth, CappedContentOfTablesAndListsHangsFromTheNearestFlowAncestor) {
  // As the divs deepen, the cap falls on a table, a row group, a row or a cell; none of the first three would
  // show text hung from it, so it climbs to the cell or div above.
  for (int d = 240; d <= 256; ++d) {
    Dom dom = parse_ok(nested_divs(d, "<table><tr><td>x<table><tr><td>y<table><tr><td>INNER"));
    expect_consistent(dom);
    const NodeId inner = text_node(dom, "INNER");
    const std::string_view holder = parent_name(dom, inner);
    EXPECT_TRUE(holder == "td" || holder == "div") << d << " " << holder;
    EXPECT_LT(dom.element_depth(inner), kMaxElementDepth + 1) << d;
    // Document order is kept: the text still follows the cells' own text.
    EXPECT_EQ(dom.text_content(Dom::document()), "xyINNER") << d;
  }
  for (const char* list : {"<ul><li>", "<ol><li>", "<dl><dd>"}) {
    for (int extra = 0; extra < 2; ++extra) {
      std::string text = extra ? "<div>" : "";
      for (int i = 0; i < 200; ++i) text += list;
      Dom dom = parse_ok(text + "INNER");
      expect_consistent(dom);
      const std::string_view holder = parent_name(dom, text_node(dom, "INNER"));
      EXPECT_TRUE(holder == "li" || holder == "dd") << list << " " << holder;
    }
  }
}

TEST(DomDepth, ContentClimbingAboveTheCapStaysFlat) {
  // The cell stands at depth 254, so the row group at the cap hands everything below it to the cell: each of
  // those elements stands at depth 255 and, though below the cap, holds no children.
  Dom dom = parse_ok(nested_divs(249, "<table><tr><td id=cell>") + "<table><tr><td><table><tr><td>INNER");
  expect_consistent(dom);
  const NodeId cell = by_id(dom, "cell");
  ASSERT_EQ(dom.element_depth(cell), kMaxElementDepth - 2);
  std::vector<std::string> kids;
  for (NodeId c : dom.children(cell)) {
    kids.push_back(dom.is_element(c) ? std::string(dom.name(c)) : std::string(dom.text(c)));
    if (kids.size() > 1) {
      EXPECT_TRUE(dom.children(c).empty()) << kids.back();
    }
  }
  EXPECT_EQ(kids, (std::vector<std::string>{"table", "tr", "td", "table", "tbody", "tr", "td", "INNER"}));
  const NodeId group = dom.children(dom.children(cell)[0])[0];
  EXPECT_EQ(dom.name(group), "tbody");
  EXPECT_EQ(dom.element_depth(group), kMaxElementDepth);
  EXPECT_TRUE(dom.children(group).empty());
}

// Everything a caller does with a deep document: parse, walk every node, select, read text.
void parse_and_walk_deep() {
  const int levels = 100000;
  auto r = Dom::parse(nested_divs(levels, "deep text"));
  ASSERT_TRUE(r.ok()) << r.error().message;
  const Dom& dom = *r;
  expect_consistent(dom);
  EXPECT_EQ(dom.elements().size(), static_cast<std::size_t>(levels) + 3);
  EXPECT_EQ(dom.text_content(Dom::document()), "deep text");
  EXPECT_EQ(select(dom, Dom::document(), "body div").size(), static_cast<std::size_t>(levels));
  std::uint32_t deepest = 0;
  for (NodeId i = 0; i < dom.node_count(); ++i) deepest = std::max(deepest, dom.element_depth(i));
  EXPECT_EQ(deepest, kMaxElementDepth);
}

TEST(DomDepth, HundredThousandNestedDivsOnTheCallingThread) { parse_and_walk_deep(); }

TEST(DomDepth, HundredThousandNestedDivsOnAPoolWorker) {
  if (base::pool_concurrency() < 2) GTEST_SKIP() << "the pool has no worker besides the calling thread";
  EXPECT_TRUE(testing_support::run_on_pool_worker([] { parse_and_walk_deep(); }));
}

}  // namespace
}  // namespace vellora::html
