// The parsed HTML document: an immutable snapshot of the HTML5 parser's tree that every part of the HTML layer,
// the asset trace and the accessibility facts read. Nothing outside dom.cpp sees the parser's own types.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vellora::html {

// A node of one snapshot. Nodes are numbered in document order (pre-order), so the descendants of a node are
// exactly the ids after it up to `Dom::subtree_end`.
using NodeId = std::uint32_t;

// What a node is. Whitespace-only text and CDATA sections are text; the doctype is not a node.
enum class NodeKind : std::uint8_t { Document, Element, Text, Comment };

// The namespace an element lives in (HTML, or SVG and MathML inside inline foreign content).
enum class ElementNamespace : std::uint8_t { Html, Svg, MathMl };

// The namespace of an attribute; only foreign attributes such as xlink:href or xmlns:xlink carry one.
enum class AttributeNamespace : std::uint8_t { None, XLink, Xml, Xmlns };

// The namespace name of an attribute namespace ("" for none).
std::string_view namespace_uri(AttributeNamespace ns);

// One attribute. Names are as the parser leaves them: lower-case on HTML elements, adjusted SVG names such as
// viewBox keep their mixed case. An xlink:href attribute is (XLink, prefix "xlink", name "href").
struct Attribute {
  AttributeNamespace ns = AttributeNamespace::None;
  std::string_view prefix;  // empty when the attribute has none
  std::string_view name;
  std::string_view value;
};

// Why a text could not be turned into a snapshot.
struct ParseError {
  std::string message;
  bool operator==(const ParseError&) const = default;
};

namespace detail {
struct DomData;
}

// An immutable parsed document. Copies share the same snapshot, every accessor is const and the snapshot holds
// no caches, so any number of threads may read one at once. Every text in it is valid UTF-8. A node deeper than
// kMaxElementDepth element levels is attached, in document order, to its ancestor at that depth, or to the
// nearest ancestor above it that takes flow content when that one is a table, row group, row or list; so walks
// may recurse over the tree while all text stays in place and in view.
class Dom {
 public:
  // Parses a whole document by HTML5 tree construction (html, head and body are supplied when missing). Any
  // byte sequence parses; the only error is a document whose parse needs more than the memory budget.
  static base::Result<Dom, ParseError> parse(std::string_view html);

  // The document node, root of the tree.
  static constexpr NodeId document() { return 0; }
  // The number of nodes, the document node included.
  std::size_t node_count() const;
  // True when the source had a doctype (it is not a node).
  bool has_doctype() const;

  NodeKind kind(NodeId n) const;
  bool is_element(NodeId n) const { return kind(n) == NodeKind::Element; }
  // The parent; none for the document node.
  std::optional<NodeId> parent(NodeId n) const;
  // The child nodes in document order, text (whitespace included) and comments among them.
  std::span<const NodeId> children(NodeId n) const;
  // One past the last descendant: the descendants of n are the ids n + 1 .. subtree_end(n) - 1.
  NodeId subtree_end(NodeId n) const;
  // Every element of the document in document order.
  std::span<const NodeId> elements() const;

  // The element's local name, ASCII-lower-cased ("clippath"); empty for other nodes.
  std::string_view name(NodeId n) const;
  // The element's name as the parser leaves it, for writing markup back out: the SVG case adjustments kept
  // ("clipPath"), otherwise the lower-case name.
  std::string_view source_name(NodeId n) const;
  ElementNamespace element_namespace(NodeId n) const;
  // The element's attributes in ascending order of namespace name, then name (bytes); empty for other nodes.
  std::span<const Attribute> attributes(NodeId n) const;
  // The value of the attribute with this exact local name and no namespace.
  std::optional<std::string_view> attribute(NodeId n, std::string_view name) const;

  // The text of a text or comment node; empty for other nodes.
  std::string_view text(NodeId n) const;
  // The text nodes of the subtree concatenated in document order (script and style contents included); a text
  // node gives its own text.
  std::string text_content(NodeId n) const;
  void append_text_content(NodeId n, std::string& out) const;

  // The element's 1-based position among the element children of its parent, and their number (both at least
  // 1; 1 and 1 without a parent element or document).
  std::uint32_t element_index(NodeId n) const;
  std::uint32_t element_sibling_count(NodeId n) const;
  // The number of element ancestors of a node (0 for html and the document's other children).
  std::uint32_t element_depth(NodeId n) const;
  // True when no element stands above the node's parent: html and its element children (head, body).
  bool is_root(NodeId n) const;

 private:
  explicit Dom(std::shared_ptr<const detail::DomData> data) : data_(std::move(data)) {}
  std::shared_ptr<const detail::DomData> data_;
};

}  // namespace vellora::html
