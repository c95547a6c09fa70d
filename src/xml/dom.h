// A read-only XML tree in flat arrays: elements, text, comments and processing instructions in document order,
// with namespace-qualified names, built by a namespace-aware parser that refuses document type declarations.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellora::xml {

// A node's index; nodes are numbered in document order.
using NodeId = uint32_t;
inline constexpr NodeId kNoNode = 0xFFFFFFFFu;

// The XLink namespace, home of `xlink:href`.
inline constexpr std::string_view kXLinkNamespace = "http://www.w3.org/1999/xlink";

enum class NodeKind : uint8_t { Element, Text, Comment, ProcessingInstruction };

// Built once, then only read; copies and destruction never recurse, whatever the depth.
class Document {
 public:
  // The tree of a whole text; none when it is not well-formed namespace XML (undefined entities, unbound
  // prefixes, duplicate attributes) or when it holds a document type declaration.
  static std::optional<Document> parse(std::string_view text);

  std::size_t size() const { return nodes_.size(); }
  NodeKind kind(NodeId n) const { return nodes_[n].kind; }
  bool is_element(NodeId n) const { return nodes_[n].kind == NodeKind::Element; }
  NodeId parent(NodeId n) const { return nodes_[n].parent; }
  NodeId first_child(NodeId n) const { return nodes_[n].first_child; }
  NodeId next_sibling(NodeId n) const { return nodes_[n].next_sibling; }

  // Elements: the local name and namespace URI (empty without one). Processing instructions: the target.
  std::string_view local_name(NodeId n) const { return view(nodes_[n].name); }
  std::string_view namespace_uri(NodeId n) const { return view(nodes_[n].ns); }
  // Text (adjacent character data and CDATA sections merged), comment text, or processing-instruction data.
  std::string_view text(NodeId n) const { return view(nodes_[n].text); }

  // The value of the attribute with this namespace URI (empty for none) and local name.
  std::optional<std::string_view> attribute(NodeId n, std::string_view ns, std::string_view local) const;
  // An attribute without a namespace.
  std::optional<std::string_view> attribute(NodeId n, std::string_view local) const { return attribute(n, {}, local); }

 private:
  struct Span {
    std::size_t offset = 0;
    std::size_t length = 0;
  };
  struct Node {
    NodeKind kind = NodeKind::Element;
    NodeId parent = kNoNode;
    NodeId first_child = kNoNode;
    NodeId last_child = kNoNode;
    NodeId next_sibling = kNoNode;
    uint32_t attr_begin = 0;
    uint32_t attr_count = 0;
    Span name, ns, text;
  };
  struct Attr {
    Span ns, local, value;
  };
  friend struct Builder;

  std::string_view view(Span s) const { return std::string_view(chars_).substr(s.offset, s.length); }

  std::vector<Node> nodes_;
  std::vector<Attr> attrs_;
  std::string chars_;  // every name, namespace and text, referenced by spans
};

}  // namespace vellora::xml
