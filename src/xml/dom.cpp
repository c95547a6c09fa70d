// The XML tree built by expat in namespace mode: names arrive as "uri\x01local\x01prefix" triplets, and the
// parent links replace any stack, so building (and dropping) a million nested elements never recurses.
#include "xml/dom.h"

#include <expat.h>

#include <climits>
#include <unordered_map>

namespace vellora::xml {

struct Builder {
  Document doc;
  XML_Parser parser = nullptr;
  NodeId current = kNoNode;  // the open element, kNoNode at the top level
  bool refused = false;
  std::unordered_map<std::string, Document::Span> namespaces;  // each URI stored once

  Document::Span append(std::string_view s) {
    Document::Span span{doc.chars_.size(), s.size()};
    doc.chars_.append(s);
    return span;
  }

  Document::Span intern_ns(std::string_view uri) {
    if (uri.empty()) return {};
    auto it = namespaces.find(std::string(uri));
    if (it != namespaces.end()) return it->second;
    Document::Span span = append(uri);
    namespaces.emplace(std::string(uri), span);
    return span;
  }

  // Splits an expat name into (namespace URI, local name).
  static std::pair<std::string_view, std::string_view> split_name(std::string_view name) {
    const std::size_t a = name.find('\x01');
    if (a == std::string_view::npos) return {{}, name};
    std::string_view rest = name.substr(a + 1);
    const std::size_t b = rest.find('\x01');
    return {name.substr(0, a), b == std::string_view::npos ? rest : rest.substr(0, b)};
  }

  // Appends a node under the open element; false (and the parse stops) when ids run out.
  bool add_node(Document::Node node) {
    if (doc.nodes_.size() >= kNoNode - 1) {
      refused = true;
      XML_StopParser(parser, XML_FALSE);
      return false;
    }
    const NodeId id = static_cast<NodeId>(doc.nodes_.size());
    node.parent = current;
    if (current != kNoNode) {
      Document::Node& p = doc.nodes_[current];
      if (p.last_child == kNoNode) {
        p.first_child = id;
      } else {
        doc.nodes_[p.last_child].next_sibling = id;
      }
      p.last_child = id;
    }
    doc.nodes_.push_back(node);
    return true;
  }

  static void on_start(void* data, const XML_Char* name, const XML_Char** atts) {
    auto* b = static_cast<Builder*>(data);
    Document::Node node;
    node.kind = NodeKind::Element;
    auto [ns, local] = split_name(name);
    node.ns = b->intern_ns(ns);
    node.name = b->append(local);
    node.attr_begin = static_cast<uint32_t>(b->doc.attrs_.size());
    for (const XML_Char** a = atts; a[0] != nullptr; a += 2) {
      auto [ans, alocal] = split_name(a[0]);
      Document::Attr attr;
      attr.ns = b->intern_ns(ans);
      attr.local = b->append(alocal);
      attr.value = b->append(a[1]);
      b->doc.attrs_.push_back(attr);
    }
    node.attr_count = static_cast<uint32_t>(b->doc.attrs_.size() - node.attr_begin);
    if (b->add_node(node)) b->current = static_cast<NodeId>(b->doc.nodes_.size() - 1);
  }

  static void on_end(void* data, const XML_Char*) {
    auto* b = static_cast<Builder*>(data);
    if (b->current != kNoNode) b->current = b->doc.nodes_[b->current].parent;
  }

  static void on_text(void* data, const XML_Char* s, int len) {
    auto* b = static_cast<Builder*>(data);
    std::string_view piece(s, static_cast<std::size_t>(len));
    auto& nodes = b->doc.nodes_;
    // Character data and CDATA arrive in pieces; a piece right after the open element's last text joins it.
    if (!nodes.empty() && nodes.back().kind == NodeKind::Text && nodes.back().parent == b->current &&
        nodes.back().text.offset + nodes.back().text.length == b->doc.chars_.size()) {
      b->doc.chars_.append(piece);
      nodes.back().text.length += piece.size();
      return;
    }
    Document::Node node;
    node.kind = NodeKind::Text;
    node.text = b->append(piece);
    b->add_node(node);
  }

  static void on_comment(void* data, const XML_Char* s) {
    auto* b = static_cast<Builder*>(data);
    Document::Node node;
    node.kind = NodeKind::Comment;
    node.text = b->append(s);
    b->add_node(node);
  }

  static void on_pi(void* data, const XML_Char* target, const XML_Char* pi_data) {
    auto* b = static_cast<Builder*>(data);
    Document::Node node;
    node.kind = NodeKind::ProcessingInstruction;
    node.name = b->append(target);
    node.text = b->append(pi_data != nullptr ? pi_data : "");
    b->add_node(node);
  }

  // A document type declaration could declare entities: such documents are refused outright.
  static void on_doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    auto* b = static_cast<Builder*>(data);
    b->refused = true;
    XML_StopParser(b->parser, XML_FALSE);
  }
};

std::optional<Document> Document::parse(std::string_view text) {
  Builder b;
  b.parser = XML_ParserCreateNS(nullptr, '\x01');
  if (b.parser == nullptr) return std::nullopt;
  XML_SetReturnNSTriplet(b.parser, 1);
  XML_SetParamEntityParsing(b.parser, XML_PARAM_ENTITY_PARSING_NEVER);
  XML_SetUserData(b.parser, &b);
  XML_SetElementHandler(b.parser, &Builder::on_start, &Builder::on_end);
  XML_SetCharacterDataHandler(b.parser, &Builder::on_text);
  XML_SetCommentHandler(b.parser, &Builder::on_comment);
  XML_SetProcessingInstructionHandler(b.parser, &Builder::on_pi);
  XML_SetStartDoctypeDeclHandler(b.parser, &Builder::on_doctype);
  // One final parse; texts beyond expat's int length go in pieces.
  bool ok = true;
  constexpr std::size_t kChunk = std::size_t{1} << 30;
  std::size_t pos = 0;
  do {
    const std::size_t n = std::min(kChunk, text.size() - pos);
    const bool last = pos + n == text.size();
    if (XML_Parse(b.parser, text.data() + pos, static_cast<int>(n), last ? 1 : 0) != XML_STATUS_OK) {
      ok = false;
      break;
    }
    pos += n;
  } while (pos < text.size());
  XML_ParserFree(b.parser);
  if (!ok || b.refused) return std::nullopt;
  return std::move(b.doc);
}

std::optional<std::string_view> Document::attribute(NodeId n, std::string_view ns, std::string_view local) const {
  const Node& node = nodes_[n];
  for (uint32_t i = 0; i < node.attr_count; ++i) {
    const Attr& a = attrs_[node.attr_begin + i];
    if (view(a.local) == local && view(a.ns) == ns) return view(a.value);
  }
  return std::nullopt;
}

}  // namespace vellora::xml
