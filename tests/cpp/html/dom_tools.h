// Shared helpers of the HTML tests: parsing that must succeed, element look-ups and a tree consistency check.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/unicode.h"
#include "html/dom.h"

namespace vellora::html::testing {

inline Dom parse_ok(std::string_view text) {
  auto r = Dom::parse(text);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
  if (!r.ok()) return std::move(*Dom::parse(""));
  return std::move(r).value();
}

// The first element with this id attribute, or the document node when there is none.
inline NodeId by_id(const Dom& dom, std::string_view id) {
  for (NodeId e : dom.elements()) {
    if (dom.attribute(e, "id") == id) return e;
  }
  ADD_FAILURE() << "no element with id " << id;
  return Dom::document();
}

// The first element with this lower-case name, or the document node when there is none.
inline NodeId by_name(const Dom& dom, std::string_view name) {
  for (NodeId e : dom.elements()) {
    if (dom.name(e) == name) return e;
  }
  ADD_FAILURE() << "no element named " << name;
  return Dom::document();
}

// "name" or "name#id", for readable expectations.
inline std::string label(const Dom& dom, NodeId e) {
  std::string out(dom.name(e));
  if (auto id = dom.attribute(e, "id")) out += "#" + std::string(*id);
  return out;
}

// Parent links, child lists, subtree ranges, element order and depths agree; every text is valid UTF-8.
inline void expect_consistent(const Dom& dom) {
  const auto n = static_cast<NodeId>(dom.node_count());
  ASSERT_GE(n, 1u);
  EXPECT_EQ(dom.kind(Dom::document()), NodeKind::Document);
  EXPECT_EQ(dom.subtree_end(Dom::document()), n);
  std::size_t elements = 0;
  for (NodeId i = 0; i < n; ++i) {
    NodeId expect_next = i + 1;
    for (NodeId c : dom.children(i)) {
      ASSERT_EQ(c, expect_next) << "children of " << i << " are not its next subtrees";
      ASSERT_EQ(dom.parent(c), i);
      expect_next = dom.subtree_end(c);
    }
    ASSERT_EQ(expect_next, dom.subtree_end(i));
    ASSERT_LE(dom.element_depth(i), 256u);
    if (dom.is_element(i)) {
      ASSERT_LT(elements, dom.elements().size());
      EXPECT_EQ(dom.elements()[elements], i);
      ++elements;
      EXPECT_TRUE(base::is_valid_utf8(dom.name(i)));
      EXPECT_TRUE(base::is_valid_utf8(dom.source_name(i)));
      for (const Attribute& a : dom.attributes(i)) {
        EXPECT_TRUE(base::is_valid_utf8(a.name));
        EXPECT_TRUE(base::is_valid_utf8(a.value));
      }
    } else {
      EXPECT_TRUE(base::is_valid_utf8(dom.text(i)));
    }
  }
  EXPECT_EQ(elements, dom.elements().size());
}

}  // namespace vellora::html::testing
