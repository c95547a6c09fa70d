// Shared computed styles: every shared style equals the style computed afresh for the same element, elements
// that compute the same style get one handle, and the debug log still sees every element.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "style/cascade/cascade_test_support.h"
#include "style/cascade/style_debug.h"
#include "style/cascade/style_sharing.h"

namespace {

using namespace vellora;
using namespace vellora::style;
using namespace vellora::style::testing;

// One element of a test tree: its description, its style attribute and its children.
struct Node {
  ElementInfo info;
  std::optional<std::string> inline_style;
  std::vector<Node> children;
};

Node n(ElementInfo info, std::vector<Node> children = {}, std::optional<std::string> inline_style = std::nullopt) {
  return Node{std::move(info), std::move(inline_style), std::move(children)};
}

// Three sections of positioned paragraphs and list items, cousins that match alike, a flex box, var(), em and
// inherit, and elements with style attributes.
Node sample_tree() {
  std::vector<Node> sections;
  for (int s = 0; s < 3; ++s) {
    std::vector<Node> ps;
    for (uint64_t i = 1; i <= 4; ++i) ps.push_back(n(el(i == 2 ? "p.note" : "p", {}, i, 4), {n(el("span"))}));
    sections.push_back(n(el("section.s", {}, s + 1, 4), std::move(ps)));
  }
  std::vector<Node> items;
  for (uint64_t i = 1; i <= 5; ++i) items.push_back(n(el("li", {}, i, 5), {}, i == 3 ? "color: #0a0" : ""));
  sections.push_back(n(el("ul", {}, 4, 4), std::move(items)));
  sections.push_back(n(el("div.flex"), {n(el("div.item")), n(el("div.item"), {}, "width: 3em")}));
  return n(el("html"), {n(el("body"), std::move(sections))});
}

const char* kCss =
    ":root { --accent: #123456; --gap: 6pt } body { font-size: 11pt; color: #222 } "
    "section p { margin: 0 0 var(--gap) 0; font-size: 1.1em } section .note { color: var(--accent); "
    "font-weight: bold } p span { font-family: Courier; text-decoration: underline } "
    "li:nth-child(odd) { background: #eee } li { padding-left: 1em; color: inherit } "
    "ul > li:last-child { font-style: italic } .flex { display: flex; gap: var(--gap) } "
    ".item { flex-grow: 1; border: 1pt solid var(--accent) }";

// Walks the tree twice at once, sharing and afresh, comparing the styles; collects every shared handle.
void walk(StyleSharing& sharing, const StyleResolver& r, const Node& node, const ComputedStyle& shared_parent,
          const ComputedStyle& fresh_parent, std::vector<ElementInfo>& ancestors, std::vector<SharedStyle>& seen) {
  std::optional<std::string_view> attr;
  if (node.inline_style) attr = *node.inline_style;
  SharedStyle shared = sharing.compute(node.info, shared_parent, attr, ancestors);
  const ComputedStyle fresh = r.compute_style(node.info, fresh_parent, attr, ancestors);
  EXPECT_TRUE(*shared == fresh) << format_element_segment(node.info) << " at depth " << ancestors.size();
  seen.push_back(shared);
  ancestors.push_back(node.info);
  for (const Node& child : node.children) walk(sharing, r, child, *shared, fresh, ancestors, seen);
  ancestors.pop_back();
}

TEST(StyleSharing, SharedStylesEqualFreshOnes) {
  const StyleResolver r = resolver(kCss);
  Node tree = sample_tree();
  tree.info.is_root = true;
  StyleSharing sharing(r);
  // One default style for both walks, so the family names they inherit are the same shared texts.
  auto root = std::make_shared<const ComputedStyle>(r.default_style());
  sharing.adopt(root);
  std::vector<ElementInfo> ancestors;
  std::vector<SharedStyle> seen;
  walk(sharing, r, tree, *root, *root, ancestors, seen);
  // html, body, 3 sections, 12 paragraphs, 12 spans, ul, 5 items, the flex box and its 2 items.
  ASSERT_EQ(seen.size(), 38u);
  // Siblings and cousins that match alike share one style: section 1 is seen[2], its paragraphs and spans
  // seen[3..10]; section 2 is seen[11], its first paragraph seen[12].
  EXPECT_EQ(seen[3].get(), seen[7].get());    // paragraphs 1 and 3 of section 1
  EXPECT_EQ(seen[3].get(), seen[12].get());   // paragraph 1 of sections 1 and 2
  EXPECT_EQ(seen[5].get(), seen[14].get());   // the .note paragraphs
  EXPECT_EQ(seen[4].get(), seen[13].get());   // their spans
  EXPECT_NE(seen[3].get(), seen[5].get());    // a plain paragraph and a .note one differ
  EXPECT_GT(sharing.hits(), 15u);
}

TEST(StyleSharing, NoSharingAcrossStyleAttributesOrWithTheDebugLog) {
  // Elements with a style attribute compute their own, even when the text is the same.
  const StyleResolver r = resolver(kCss);
  StyleSharing sharing(r);
  auto root = std::make_shared<const ComputedStyle>(r.default_style());
  sharing.adopt(root);
  const SharedStyle a = sharing.compute(el("p"), *root, "color: red", {});
  const SharedStyle b = sharing.compute(el("p"), *root, "color: red", {});
  EXPECT_NE(a.get(), b.get());
  EXPECT_TRUE(*a == *b);
  // A parent the table does not keep makes no key either: the same element twice gives two styles.
  const ComputedStyle loose = r.default_style();
  EXPECT_NE(sharing.compute(el("p"), loose, std::nullopt, {}).get(),
            sharing.compute(el("p"), loose, std::nullopt, {}).get());
  EXPECT_EQ(sharing.hits(), 0u);

  // With the debug log on, each element writes its own css.computed line.
  LogCapture log;
  const StyleResolver logged = resolver(kCss, log.logger());
  StyleSharing quiet(logged);
  auto root2 = std::make_shared<const ComputedStyle>(logged.default_style());
  quiet.adopt(root2);
  for (int i = 0; i < 3; ++i) quiet.compute(el("p"), *root2, std::nullopt, {});
  EXPECT_EQ(quiet.hits(), 0u);
  const std::string lines = log.lines_of_type("css.computed");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 3);
}

}  // namespace
