// The small CSS selector matcher for queries over a parsed document: type and universal selectors, attribute
// presence, the descendant combinator and comma-separated lists. Nothing else of Selectors Level 4 is read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "html/dom.h"

namespace vellora::html {

// A parsed selector list such as "head title, title" or "link[rel][href]". Type and attribute names match
// ASCII case-insensitively; an attribute selector matches an attribute of that local name in no namespace.
class SelectorList {
 public:
  // None when the text is not a list of such selectors (another combinator, a class, an empty item, ...).
  static std::optional<SelectorList> parse(std::string_view text);

  // True when the element matches one selector of the list. Ancestors anywhere in the document count.
  bool matches(const Dom& dom, NodeId element) const;

 private:
  struct Compound {
    std::string type;  // lower-case; empty for * or no type
    std::vector<std::string> attributes;
  };
  // Each selector as its compounds from left to right, joined by descendant combinators.
  std::vector<std::vector<Compound>> selectors_;

  static bool matches_compound(const Dom& dom, NodeId element, const Compound& c);
};

// The elements among the scope node and its descendants that match, in document order, each once.
std::vector<NodeId> select(const Dom& dom, NodeId scope, const SelectorList& selectors);
// The first of them.
std::optional<NodeId> select_first(const Dom& dom, NodeId scope, const SelectorList& selectors);

// The same for a selector text; a text that does not parse matches nothing.
std::vector<NodeId> select(const Dom& dom, NodeId scope, std::string_view selectors);
std::optional<NodeId> select_first(const Dom& dom, NodeId scope, std::string_view selectors);

}  // namespace vellora::html
