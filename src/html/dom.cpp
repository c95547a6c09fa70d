// Gumbo behind the snapshot: one parse into a private arena, one iterative copy into flat tables, and the arena
// freed whole (gumbo_destroy_output frees recursively and would overflow the stack on deep trees).
#include "html/dom.h"

#include <gumbo.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/unicode.h"
#include "html/limits.h"

namespace vellora::html {

namespace detail {

// A slice of the string pool.
struct Str {
  std::uint64_t off = 0;
  std::uint64_t len = 0;
};

struct NodeRec {
  Str str;     // element: lower-case name; text and comment: the text
  Str source;  // element: the name as the parser leaves it
  NodeId parent = 0;
  NodeId subtree_end = 0;
  std::uint32_t child_begin = 0;
  std::uint32_t child_count = 0;
  std::uint32_t attr_begin = 0;
  std::uint32_t attr_count = 0;
  std::uint32_t element_index = 1;
  std::uint32_t element_siblings = 1;
  std::uint32_t element_depth = 0;
  NodeKind kind = NodeKind::Document;
  ElementNamespace ns = ElementNamespace::Html;
};

struct DomData {
  std::string pool;
  std::vector<NodeRec> nodes;
  std::vector<NodeId> child_ids;
  std::vector<Attribute> attrs;  // views into pool, which never changes once built
  std::vector<NodeId> elements;
  bool has_doctype = false;

  std::string_view view(Str s) const { return std::string_view(pool.data() + s.off, s.len); }
};

}  // namespace detail

namespace {

using detail::DomData;
using detail::NodeRec;
using detail::Str;

// ---- The parse arena ------------------------------------------------------------------------------------------

// Gumbo allocates from here and never frees; the whole arena goes at once after the copy. When the parse would
// pass its budget the allocator jumps back out of Gumbo (C code, nothing to unwind) and the parse is refused.
class Arena {
 public:
  explicit Arena(std::uint64_t budget) : budget_(budget) {}
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena() {
    for (void* c : chunks_) std::free(c);
  }

  std::uint64_t budget() const { return budget_; }

  // Null when the budget would be exceeded.
  void* allocate(std::size_t n) {
    constexpr std::size_t kAlign = alignof(std::max_align_t);
    std::size_t size = (std::max<std::size_t>(n, 1) + kAlign - 1) & ~(kAlign - 1);
    if (size < n) return nullptr;
    if (size > left_) {
      std::size_t chunk = size > kParseArenaChunkBytes / 4 ? size : kParseArenaChunkBytes;
      if (chunk > budget_ - used_) return nullptr;
      void* c = std::malloc(chunk);
      if (c == nullptr) return nullptr;
      chunks_.push_back(c);
      used_ += chunk;
      if (chunk == size) return c;  // a large request keeps the current chunk for the small ones
      cur_ = static_cast<char*>(c);
      left_ = chunk;
    }
    void* p = cur_;
    cur_ += size;
    left_ -= size;
    return p;
  }

  std::jmp_buf* escape = nullptr;

 private:
  std::uint64_t budget_;
  std::uint64_t used_ = 0;
  std::vector<void*> chunks_;
  char* cur_ = nullptr;
  std::size_t left_ = 0;
};

void* arena_allocate(void* userdata, std::size_t n) {
  auto* arena = static_cast<Arena*>(userdata);
  void* p = arena->allocate(n);
  if (p == nullptr) std::longjmp(*arena->escape, 1);
  return p;
}

void arena_deallocate(void*, void*) {}

// Runs Gumbo over the arena; null when the arena's budget ran out. Only trivial objects live in this frame, so
// jumping back into it skips no destructor.
GumboOutput* run_gumbo(Arena& arena, const char* data, std::size_t size) {
  std::jmp_buf escape;
  GumboOptions options = kGumboDefaultOptions;
  options.allocator = &arena_allocate;
  options.deallocator = &arena_deallocate;
  options.userdata = &arena;
  options.max_errors = 0;
  arena.escape = &escape;
  if (setjmp(escape) != 0) return nullptr;
  return gumbo_parse_with_options(&options, data, size);
}

// ---- Copying the tree ----------------------------------------------------------------------------------------

std::string_view attr_prefix(AttributeNamespace ns, std::string_view name) {
  switch (ns) {
    case AttributeNamespace::XLink: return "xlink";
    case AttributeNamespace::Xml: return "xml";
    case AttributeNamespace::Xmlns: return name == "xmlns" ? std::string_view() : std::string_view("xmlns");
    case AttributeNamespace::None: break;
  }
  return {};
}

AttributeNamespace attr_namespace(GumboAttributeNamespaceEnum ns) {
  switch (ns) {
    case GUMBO_ATTR_NAMESPACE_XLINK: return AttributeNamespace::XLink;
    case GUMBO_ATTR_NAMESPACE_XML: return AttributeNamespace::Xml;
    case GUMBO_ATTR_NAMESPACE_XMLNS: return AttributeNamespace::Xmlns;
    case GUMBO_ATTR_NAMESPACE_NONE: break;
  }
  return AttributeNamespace::None;
}

ElementNamespace element_namespace_of(GumboNamespaceEnum ns) {
  switch (ns) {
    case GUMBO_NAMESPACE_SVG: return ElementNamespace::Svg;
    case GUMBO_NAMESPACE_MATHML: return ElementNamespace::MathMl;
    case GUMBO_NAMESPACE_HTML: break;
  }
  return ElementNamespace::Html;
}

const GumboVector& children_of(const GumboNode* g) {
  return g->type == GUMBO_NODE_DOCUMENT ? g->v.document.children : g->v.element.children;
}

class Builder {
 public:
  explicit Builder(DomData& d) : d_(d) {}

  // Appends a text to the pool as valid UTF-8.
  Str add(std::string_view s) {
    Str out{d_.pool.size(), 0};
    if (base::is_valid_utf8(s)) {
      d_.pool.append(s);
    } else {
      d_.pool.append(base::utf8_lossy(s));
    }
    out.len = d_.pool.size() - out.off;
    return out;
  }

  // Names repeat across a document, so each distinct one is stored once.
  Str intern(const std::string& s) {
    auto it = names_.find(s);
    if (it != names_.end()) return it->second;
    Str at = add(s);
    names_.emplace(s, at);
    return at;
  }

  void element_names(const GumboElement& e, NodeRec& rec) {
    std::string lower;
    if (e.tag != GUMBO_TAG_UNKNOWN) {
      lower = gumbo_normalized_tagname(e.tag);
    } else if (e.original_tag.data != nullptr && e.original_tag.length > 0) {
      // original_tag is the whole source tag ("<my-el a=1>"); Gumbo cuts the name out of a copy in place.
      std::string copy(e.original_tag.data, e.original_tag.length);
      GumboStringPiece piece{copy.data(), copy.size()};
      gumbo_tag_from_original_text(&piece);
      lower = base::ascii_lower(std::string_view(piece.data, piece.length));
      // A NUL in a tag name reads as U+FFFD, as the HTML tokenizer does.
      std::string fixed;
      for (char c : lower) {
        if (c == '\0') {
          fixed += "\xEF\xBF\xBD";
        } else {
          fixed += c;
        }
      }
      lower = base::is_valid_utf8(fixed) ? std::move(fixed) : base::utf8_lossy(fixed);
    }
    rec.str = intern(lower);
    rec.source = rec.str;
    if (e.tag_namespace == GUMBO_NAMESPACE_SVG && !lower.empty()) {
      GumboStringPiece piece{lower.data(), lower.size()};
      if (const char* svg = gumbo_normalize_svg_tagname(&piece)) rec.source = intern(svg);
    }
  }

  // Gumbo's tree in pre-order, with an explicit stack: the tree may be arbitrarily deep.
  bool copy_tree(const GumboNode* root) {
    struct Frame {
      const GumboNode* g;
      unsigned next;
      NodeId container;  // where this node's children attach
      bool flat;         // this node's children hang from an ancestor and keep no children of their own
    };
    d_.nodes.push_back(NodeRec{});
    flow_of_.assign(1, 0);
    std::vector<Frame> stack{{root, 0, 0, false}};
    while (!stack.empty()) {
      Frame& f = stack.back();
      const GumboVector& kids = children_of(f.g);
      if (f.next >= kids.length) {
        stack.pop_back();
        continue;
      }
      const auto* g = static_cast<const GumboNode*>(kids.data[f.next++]);
      NodeId container = f.container;
      if (d_.nodes.size() >= std::numeric_limits<NodeId>::max()) return false;
      NodeId id = static_cast<NodeId>(d_.nodes.size());
      NodeRec rec;
      rec.parent = container;
      const NodeRec& up = d_.nodes[container];
      rec.element_depth = up.element_depth + (up.kind == NodeKind::Element ? 1 : 0);
      switch (g->type) {
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: {
          const GumboElement& e = g->v.element;
          rec.kind = NodeKind::Element;
          rec.ns = element_namespace_of(e.tag_namespace);
          element_names(e, rec);
          rec.attr_begin = static_cast<std::uint32_t>(pending_.size());
          for (unsigned i = 0; i < e.attributes.length; ++i) {
            const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
            Pending p;
            p.ns = attr_namespace(a->attr_namespace);
            p.name = add(a->name != nullptr ? a->name : "");
            p.value = add(a->value != nullptr ? a->value : "");
            pending_.push_back(p);
          }
          if (pending_.size() > std::numeric_limits<std::uint32_t>::max()) return false;
          rec.attr_count = static_cast<std::uint32_t>(pending_.size()) - rec.attr_begin;
          const bool holds = !f.flat && rec.element_depth < kMaxElementDepth;
          flow_of_.push_back(takes_flow_content(rec) ? id : flow_of_[container]);
          d_.nodes.push_back(rec);
          d_.elements.push_back(id);
          // Below the depth cap the element holds its own children. At the cap they join the nearest ancestor
          // that shows flow content: a table, row group, row or list would drop text hung from it.
          stack.push_back(holds ? Frame{g, 0, id, false} : Frame{g, 0, flow_of_[container], true});
          break;
        }
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_CDATA:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_COMMENT:
          rec.kind = g->type == GUMBO_NODE_COMMENT ? NodeKind::Comment : NodeKind::Text;
          rec.str = add(g->v.text.text != nullptr ? g->v.text.text : "");
          flow_of_.push_back(flow_of_[container]);
          d_.nodes.push_back(rec);
          break;
        case GUMBO_NODE_DOCUMENT:
          break;
      }
    }
    return true;
  }

  // Child lists, subtree ends, element positions and the attribute views, each in one linear pass.
  void finish() {
    auto& nodes = d_.nodes;
    const std::size_t n = nodes.size();
    for (std::size_t i = 1; i < n; ++i) nodes[nodes[i].parent].child_count++;
    std::uint32_t at = 0;
    for (auto& rec : nodes) {
      rec.child_begin = at;
      at += rec.child_count;
      rec.child_count = 0;
    }
    d_.child_ids.resize(n > 0 ? n - 1 : 0);
    for (std::size_t i = 1; i < n; ++i) {
      NodeRec& p = nodes[nodes[i].parent];
      d_.child_ids[p.child_begin + p.child_count++] = static_cast<NodeId>(i);
    }
    for (std::size_t i = n; i-- > 0;) {
      NodeRec& rec = nodes[i];
      if (rec.subtree_end < i + 1) rec.subtree_end = static_cast<NodeId>(i + 1);
      if (i > 0) {
        NodeRec& p = nodes[rec.parent];
        p.subtree_end = std::max(p.subtree_end, rec.subtree_end);
      }
    }
    for (auto& rec : nodes) {
      std::uint32_t count = 0;
      for (std::uint32_t k = 0; k < rec.child_count; ++k) {
        NodeRec& c = nodes[d_.child_ids[rec.child_begin + k]];
        if (c.kind == NodeKind::Element) c.element_index = ++count;
      }
      for (std::uint32_t k = 0; k < rec.child_count; ++k) {
        NodeRec& c = nodes[d_.child_ids[rec.child_begin + k]];
        if (c.kind == NodeKind::Element) c.element_siblings = count;
      }
    }
    d_.attrs.reserve(pending_.size());
    for (const Pending& p : pending_) {
      std::string_view name = d_.view(p.name);
      d_.attrs.push_back(Attribute{p.ns, attr_prefix(p.ns, name), name, d_.view(p.value)});
    }
    for (const auto& rec : nodes) {
      if (rec.attr_count < 2) continue;
      auto first = d_.attrs.begin() + rec.attr_begin;
      std::stable_sort(first, first + rec.attr_count, [](const Attribute& a, const Attribute& b) {
        std::string_view ua = namespace_uri(a.ns), ub = namespace_uri(b.ns);
        if (ua != ub) return ua < ub;
        return a.name < b.name;
      });
    }
  }

 private:
  struct Pending {
    AttributeNamespace ns = AttributeNamespace::None;
    Str name;
    Str value;
  };

  // Elements whose own content is only rows, row groups or list items; everything else takes flow content.
  bool takes_flow_content(const NodeRec& rec) const {
    if (rec.ns != ElementNamespace::Html) return true;
    const std::string_view name = d_.view(rec.str);
    for (std::string_view structural : {"table", "thead", "tbody", "tfoot", "tr", "ul", "ol", "dl"}) {
      if (name == structural) return false;
    }
    return true;
  }

  DomData& d_;
  std::vector<Pending> pending_;
  std::vector<NodeId> flow_of_;  // per node copied so far: itself or its nearest ancestor that takes flow content
  std::unordered_map<std::string, Str> names_;
};

}  // namespace

std::string_view namespace_uri(AttributeNamespace ns) {
  switch (ns) {
    case AttributeNamespace::XLink: return "http://www.w3.org/1999/xlink";
    case AttributeNamespace::Xml: return "http://www.w3.org/XML/1998/namespace";
    case AttributeNamespace::Xmlns: return "http://www.w3.org/2000/xmlns/";
    case AttributeNamespace::None: break;
  }
  return {};
}

base::Result<Dom, ParseError> Dom::parse(std::string_view html) {
  std::uint64_t budget = kParseMemoryBaseBytes;
  std::uint64_t per_byte = static_cast<std::uint64_t>(html.size());
  if (per_byte > (std::numeric_limits<std::uint64_t>::max() - budget) / kParseMemoryPerInputByte) {
    budget = std::numeric_limits<std::uint64_t>::max();
  } else {
    budget += per_byte * kParseMemoryPerInputByte;
  }
  auto data = std::make_shared<DomData>();
  {
    Arena arena(budget);
    GumboOutput* out = run_gumbo(arena, html.data(), html.size());
    if (out == nullptr) {
      return base::make_error(ParseError{"html document too complex: its parse needs more than " +
                                         std::to_string(arena.budget()) + " bytes of memory"});
    }
    data->has_doctype = out->document->v.document.has_doctype;
    data->pool.reserve(html.size() + 64);
    Builder b(*data);
    if (!b.copy_tree(out->document)) {
      return base::make_error(ParseError{"html document too complex: more nodes or attributes than a snapshot holds"});
    }
    b.finish();
  }  // the arena, and Gumbo's whole tree with it, is freed here
  return Dom(std::move(data));
}

std::size_t Dom::node_count() const { return data_->nodes.size(); }
bool Dom::has_doctype() const { return data_->has_doctype; }
NodeKind Dom::kind(NodeId n) const { return data_->nodes[n].kind; }

std::optional<NodeId> Dom::parent(NodeId n) const {
  if (n == document()) return std::nullopt;
  return data_->nodes[n].parent;
}

std::span<const NodeId> Dom::children(NodeId n) const {
  const NodeRec& r = data_->nodes[n];
  return std::span<const NodeId>(data_->child_ids.data() + r.child_begin, r.child_count);
}

NodeId Dom::subtree_end(NodeId n) const { return data_->nodes[n].subtree_end; }
std::span<const NodeId> Dom::elements() const { return data_->elements; }

std::string_view Dom::name(NodeId n) const {
  const NodeRec& r = data_->nodes[n];
  return r.kind == NodeKind::Element ? data_->view(r.str) : std::string_view();
}

std::string_view Dom::source_name(NodeId n) const {
  const NodeRec& r = data_->nodes[n];
  return r.kind == NodeKind::Element ? data_->view(r.source) : std::string_view();
}

ElementNamespace Dom::element_namespace(NodeId n) const { return data_->nodes[n].ns; }

std::span<const Attribute> Dom::attributes(NodeId n) const {
  const NodeRec& r = data_->nodes[n];
  return std::span<const Attribute>(data_->attrs.data() + r.attr_begin, r.attr_count);
}

std::optional<std::string_view> Dom::attribute(NodeId n, std::string_view name) const {
  for (const Attribute& a : attributes(n)) {
    if (a.ns == AttributeNamespace::None && a.name == name) return a.value;
  }
  return std::nullopt;
}

std::string_view Dom::text(NodeId n) const {
  const NodeRec& r = data_->nodes[n];
  return r.kind == NodeKind::Text || r.kind == NodeKind::Comment ? data_->view(r.str) : std::string_view();
}

void Dom::append_text_content(NodeId n, std::string& out) const {
  const auto& nodes = data_->nodes;
  for (NodeId i = n; i < nodes[n].subtree_end; ++i) {
    if (nodes[i].kind == NodeKind::Text) out.append(data_->view(nodes[i].str));
  }
}

std::string Dom::text_content(NodeId n) const {
  std::string out;
  append_text_content(n, out);
  return out;
}

std::uint32_t Dom::element_index(NodeId n) const { return data_->nodes[n].element_index; }
std::uint32_t Dom::element_sibling_count(NodeId n) const { return data_->nodes[n].element_siblings; }
std::uint32_t Dom::element_depth(NodeId n) const { return data_->nodes[n].element_depth; }
bool Dom::is_root(NodeId n) const { return data_->nodes[n].element_depth <= 1; }

}  // namespace vellora::html
