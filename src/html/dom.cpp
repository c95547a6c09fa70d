// Gumbo behind the snapshot: one parse into a private arena, one iterative copy into flat tables, and the arena
// freed whole (gumbo_destroy_output frees recursively and would overflow the stack on deep trees).
#include "html/dom.h"

#include <gumbo.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <limits>
#include <new>
#include <optional>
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

std::uint64_t parse_budget(std::size_t input_bytes) {
  const auto bytes = static_cast<std::uint64_t>(input_bytes);
  if (bytes > (std::numeric_limits<std::uint64_t>::max() - kParseMemoryBaseBytes) / kParseMemoryPerInputByte) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return kParseMemoryBaseBytes + bytes * kParseMemoryPerInputByte;
}

// ---- The leading doctype --------------------------------------------------------------------------------------

// Gumbo matches the legacy public identifiers as whole, case-sensitive strings, so documents the HTML standard
// puts in quirks mode parse without it. The doctype is read here by the standard's rules (HTML5 13.2.5.53 to
// 13.2.5.68 for the token, 13.2.6.4.1 for the mode), and Gumbo is shown a nameless doctype where they say quirks.

bool is_html_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

bool starts_with_ascii_ci(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && base::ascii_iequals(s.substr(0, prefix.size()), prefix);
}

// Public identifiers that put a document in quirks mode as whole strings (HTML5 13.2.6.4.1).
constexpr std::string_view kQuirksPublicIds[] = {"-//W3O//DTD W3 HTML Strict 3.0//EN//",
                                                 "-/W3C/DTD HTML 4.0 Transitional/EN", "HTML"};

// Public identifiers that put a document in quirks mode by their start.
constexpr std::string_view kQuirksPublicPrefixes[] = {
    "+//Silmaril//dtd html Pro v0r11 19970101//",
    "-//AS//DTD HTML 3.0 asWedit + extensions//",
    "-//AdvaSoft Ltd//DTD HTML 3.0 asWedit + extensions//",
    "-//IETF//DTD HTML 2.0 Level 1//",
    "-//IETF//DTD HTML 2.0 Level 2//",
    "-//IETF//DTD HTML 2.0 Strict Level 1//",
    "-//IETF//DTD HTML 2.0 Strict Level 2//",
    "-//IETF//DTD HTML 2.0 Strict//",
    "-//IETF//DTD HTML 2.0//",
    "-//IETF//DTD HTML 2.1E//",
    "-//IETF//DTD HTML 3.0//",
    "-//IETF//DTD HTML 3.2 Final//",
    "-//IETF//DTD HTML 3.2//",
    "-//IETF//DTD HTML 3//",
    "-//IETF//DTD HTML Level 0//",
    "-//IETF//DTD HTML Level 1//",
    "-//IETF//DTD HTML Level 2//",
    "-//IETF//DTD HTML Level 3//",
    "-//IETF//DTD HTML Strict Level 0//",
    "-//IETF//DTD HTML Strict Level 1//",
    "-//IETF//DTD HTML Strict Level 2//",
    "-//IETF//DTD HTML Strict Level 3//",
    "-//IETF//DTD HTML Strict//",
    "-//IETF//DTD HTML//",
    "-//Metrius//DTD Metrius Presentational//",
    "-//Microsoft//DTD Internet Explorer 2.0 HTML Strict//",
    "-//Microsoft//DTD Internet Explorer 2.0 HTML//",
    "-//Microsoft//DTD Internet Explorer 2.0 Tables//",
    "-//Microsoft//DTD Internet Explorer 3.0 HTML Strict//",
    "-//Microsoft//DTD Internet Explorer 3.0 HTML//",
    "-//Microsoft//DTD Internet Explorer 3.0 Tables//",
    "-//Netscape Comm. Corp.//DTD HTML//",
    "-//Netscape Comm. Corp.//DTD Strict HTML//",
    "-//O'Reilly and Associates//DTD HTML 2.0//",
    "-//O'Reilly and Associates//DTD HTML Extended 1.0//",
    "-//O'Reilly and Associates//DTD HTML Extended Relaxed 1.0//",
    "-//SQ//DTD HTML 2.0 HoTMetaL + extensions//",
    "-//SoftQuad Software//DTD HoTMetaL PRO 6.0::19990601::extensions to HTML 4.0//",
    "-//SoftQuad//DTD HoTMetaL PRO 4.0::19971010::extensions to HTML 4.0//",
    "-//Spyglass//DTD HTML 2.0 Extended//",
    "-//Sun Microsystems Corp.//DTD HotJava HTML//",
    "-//Sun Microsystems Corp.//DTD HotJava Strict HTML//",
    "-//W3C//DTD HTML 3 1995-03-24//",
    "-//W3C//DTD HTML 3.2 Draft//",
    "-//W3C//DTD HTML 3.2 Final//",
    "-//W3C//DTD HTML 3.2//",
    "-//W3C//DTD HTML 3.2S Draft//",
    "-//W3C//DTD HTML 4.0 Frameset//",
    "-//W3C//DTD HTML 4.0 Transitional//",
    "-//W3C//DTD HTML Experimental 19960712//",
    "-//W3C//DTD HTML Experimental 970421//",
    "-//W3C//DTD W3 HTML//",
    "-//W3O//DTD W3 HTML 3.0//",
    "-//WebTechs//DTD Mozilla HTML 2.0//",
    "-//WebTechs//DTD Mozilla HTML//",
};

// Public identifiers that put a document in quirks mode by their start only when no system identifier follows.
constexpr std::string_view kQuirksWithoutSystemPrefixes[] = {
    "-//W3C//DTD HTML 4.01 Frameset//",
    "-//W3C//DTD HTML 4.01 Transitional//",
};

// What the doctype token carries; an identifier that is absent differs from an empty one.
struct Doctype {
  std::string name;
  std::optional<std::string> public_id;
  std::optional<std::string> system_id;
  bool force_quirks = false;
};

// Reads the token's text between "<!DOCTYPE" and its closing '>' by the tokenizer's doctype states.
Doctype read_doctype(std::string_view body) {
  enum class State {
    BeforeName, Name, AfterName, AfterPublicKeyword, BeforePublicId, PublicId, AfterPublicId, BetweenIds,
    AfterSystemKeyword, BeforeSystemId, SystemId, AfterSystemId, Bogus
  };
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  Doctype d;
  State state = State::BeforeName;
  char quote = 0;
  std::string* id = nullptr;
  auto open_id = [&](std::optional<std::string>& slot, char c, State next) {
    slot.emplace();
    id = &*slot;
    quote = c;
    state = next;
  };
  auto bogus = [&] {
    d.force_quirks = true;
    state = State::Bogus;
  };
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    const bool space = is_html_space(c);
    switch (state) {
      case State::BeforeName:
        if (space) break;
        state = State::Name;
        [[fallthrough]];
      case State::Name:
        if (space) {
          state = State::AfterName;
        } else if (c == '\0') {
          d.name += kReplacement;
        } else {
          d.name += base::ascii_lower(c);
        }
        break;
      case State::AfterName:
        if (space) break;
        if (starts_with_ascii_ci(body.substr(i), "public")) {
          i += 5;
          state = State::AfterPublicKeyword;
        } else if (starts_with_ascii_ci(body.substr(i), "system")) {
          i += 5;
          state = State::AfterSystemKeyword;
        } else {
          bogus();
        }
        break;
      case State::AfterPublicKeyword:
      case State::BeforePublicId:
        if (space) {
          state = State::BeforePublicId;
        } else if (c == '"' || c == '\'') {
          open_id(d.public_id, c, State::PublicId);
        } else {
          bogus();
        }
        break;
      case State::AfterPublicId:
      case State::BetweenIds:
      case State::AfterSystemKeyword:
      case State::BeforeSystemId:
        if (space) {
          state = state == State::AfterPublicId ? State::BetweenIds
                  : state == State::AfterSystemKeyword ? State::BeforeSystemId
                                                       : state;
        } else if (c == '"' || c == '\'') {
          open_id(d.system_id, c, State::SystemId);
        } else {
          bogus();
        }
        break;
      case State::PublicId:
      case State::SystemId:
        if (c == quote) {
          state = state == State::PublicId ? State::AfterPublicId : State::AfterSystemId;
        } else if (c == '\0') {
          *id += kReplacement;
        } else {
          *id += c;
        }
        break;
      case State::AfterSystemId:
        if (!space) state = State::Bogus;  // a parse error that leaves the mode alone
        break;
      case State::Bogus: break;
    }
  }
  // The '>' that ends the token: a missing name, a keyword without its identifier, or an identifier cut short
  // forces quirks.
  switch (state) {
    case State::BeforeName:
    case State::AfterPublicKeyword:
    case State::BeforePublicId:
    case State::PublicId:
    case State::AfterSystemKeyword:
    case State::BeforeSystemId:
    case State::SystemId: d.force_quirks = true; break;
    default: break;
  }
  return d;
}

bool sets_quirks_mode(const Doctype& d) {
  if (d.force_quirks || d.name != "html") return true;
  if (d.system_id && base::ascii_iequals(*d.system_id, "http://www.ibm.com/data/dtd/v11/ibmxhtml1-transitional.dtd")) {
    return true;
  }
  if (!d.public_id) return false;
  const std::string_view pub = *d.public_id;
  for (std::string_view whole : kQuirksPublicIds) {
    if (base::ascii_iequals(pub, whole)) return true;
  }
  for (std::string_view prefix : kQuirksPublicPrefixes) {
    if (starts_with_ascii_ci(pub, prefix)) return true;
  }
  if (!d.system_id) {
    for (std::string_view prefix : kQuirksWithoutSystemPrefixes) {
      if (starts_with_ascii_ci(pub, prefix)) return true;
    }
  }
  return false;
}

// Where the first token that is neither white space nor a comment starts (HTML5 13.2.5: "<!-->" and "<!--->" end
// at once, other comments at "-->" or "--!>", a bogus comment at the first '>'); npos inside an unclosed comment.
std::size_t skip_spaces_and_comments(std::string_view s) {
  std::size_t i = 0;
  while (true) {
    while (i < s.size() && is_html_space(s[i])) ++i;
    const std::string_view rest = s.substr(i);
    std::size_t end = std::string_view::npos;
    if (rest.starts_with("<!--")) {
      if (rest.substr(4).starts_with(">")) {
        end = 5;
      } else if (rest.substr(4).starts_with("->")) {
        end = 6;
      } else {
        for (std::size_t at = rest.find("--", 4); at != std::string_view::npos; at = rest.find("--", at + 1)) {
          if (rest.substr(at + 2).starts_with(">")) {
            end = at + 3;
            break;
          }
          if (rest.substr(at + 2).starts_with("!>")) {
            end = at + 4;
            break;
          }
        }
      }
    } else if (rest.starts_with("<?") || (rest.starts_with("<!") && !starts_with_ascii_ci(rest, "<!doctype"))) {
      end = rest.find('>');
      if (end != std::string_view::npos) ++end;
    } else {
      return i;
    }
    if (end == std::string_view::npos) return end;
    i += end;
  }
}

// The text Gumbo parses: a leading byte-order mark becomes spaces (the standard's decoding drops it), and a
// doctype that calls for quirks mode becomes "<!DOCTYPE" and spaces up to its '>', which Gumbo reads as quirks.
// Both keep every byte offset; empty when the input needs neither.
std::string text_for_parser(std::string_view html) {
  std::string out;
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (html.starts_with(kByteOrderMark)) out.assign(html).replace(0, kByteOrderMark.size(), kByteOrderMark.size(), ' ');
  const std::string_view text = out.empty() ? html : std::string_view(out);
  const std::size_t at = skip_spaces_and_comments(text);
  constexpr std::string_view kKeyword = "<!doctype";
  if (at == std::string_view::npos || !starts_with_ascii_ci(text.substr(at), kKeyword)) return out;
  const std::size_t body = at + kKeyword.size();
  const std::size_t close = text.find('>', body);
  // A doctype left open holds the rest of the input, so no content follows to be parsed either way.
  if (close == std::string_view::npos || !sets_quirks_mode(read_doctype(text.substr(body, close - body)))) return out;
  if (out.empty()) out.assign(html);
  for (std::size_t i = body; i < close; ++i) {
    if (out[i] != '\n' && out[i] != '\r') out[i] = ' ';  // line breaks kept, so lines keep their numbers too
  }
  return out;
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
  Builder(DomData& d, std::string_view source) : d_(d), source_(source) {}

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
        if (!f.flat && f.container != 0 && !keep_form_text(f.g, f.container)) return false;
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
        case GUMBO_NODE_COMMENT: {
          rec.kind = g->type == GUMBO_NODE_COMMENT ? NodeKind::Comment : NodeKind::Text;
          std::string_view text = g->v.text.text != nullptr ? g->v.text.text : "";
          if (g == moved_) {
            text.remove_prefix(moved_bytes_);  // its start went into the form before it
            if (text.empty()) break;
          }
          rec.str = add(text);
          flow_of_.push_back(flow_of_[container]);
          d_.nodes.push_back(rec);
          break;
        }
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

  // ---- The text a closed form lets out ----
  //
  // Gumbo 0.10.1 takes a form off the open elements at "</form>" without first writing out the text it is
  // gathering, so a form's last text lands after the form, joined to the text that follows it. Such a form has
  // no recorded end; the part of its next sibling text that stands before the form's end tag goes back into it.

  // The byte offset of a slice of Gumbo's source text, when it points into the source.
  std::optional<std::size_t> offset_of(const GumboStringPiece& piece) const {
    const auto at = reinterpret_cast<std::uintptr_t>(piece.data);
    const auto begin = reinterpret_cast<std::uintptr_t>(source_.data());
    if (piece.data == nullptr || at < begin || at - begin > source_.size() ||
        piece.length > source_.size() - (at - begin)) {
      return std::nullopt;
    }
    return at - begin;
  }

  // Where the source of what a node holds ends, and whether the last child it ends with was closed by a form's
  // end tag.
  struct ContentEnd {
    std::size_t offset = 0;
    bool closed_by_form_end = false;  // an HTML element whose recorded end tag is "</form"
  };

  // A text or comment, or an element with its end tag, ends where its source does; an element without either ends
  // with its last child, or with its start tag when it has none. Only the last-child chain is walked, and each node
  // on it is remembered: forms nested through stray end tags share their chains, and walking whole subtrees would
  // take the square of the nesting.
  std::optional<ContentEnd> content_end(const GumboNode* node) {
    constexpr std::size_t kUnknown = std::numeric_limits<std::size_t>::max();
    ContentEnd end{kUnknown, false};
    chain_.clear();
    for (const GumboNode* n = node;;) {
      if (auto known = content_ends_.find(n); known != content_ends_.end()) {
        end = known->second;
        break;
      }
      chain_.push_back(n);
      if (n->type != GUMBO_NODE_ELEMENT && n->type != GUMBO_NODE_TEMPLATE) {
        if (n->type != GUMBO_NODE_DOCUMENT) {
          auto at = offset_of(n->v.text.original_text);
          if (at) end.offset = *at + n->v.text.original_text.length;
        }
        break;
      }
      const GumboElement& e = n->v.element;
      if (e.original_end_tag.length > 0 || e.children.length == 0) {
        const GumboStringPiece& tag = e.original_end_tag.length > 0 ? e.original_end_tag : e.original_tag;
        auto at = offset_of(tag);
        if (at && tag.length > 0) end.offset = *at + tag.length;
        // "</form>" closes a p, li, dd, dt, option and the like through the implied end tags, and is recorded as
        // theirs; the text after it is then already where the standard puts it.
        end.closed_by_form_end = e.original_end_tag.length > 0 && e.tag_namespace == GUMBO_NAMESPACE_HTML &&
                                 is_form_end_tag(std::string_view(e.original_end_tag.data, e.original_end_tag.length));
        break;
      }
      n = static_cast<const GumboNode*>(e.children.data[e.children.length - 1]);
    }
    for (const GumboNode* n : chain_) content_ends_.emplace(n, end);
    if (end.offset == kUnknown) return std::nullopt;
    return end;
  }

  // Whether source text starts with a form's end tag: "</form" in any case, then white space, '/' or '>'.
  static bool is_form_end_tag(std::string_view text) {
    constexpr std::string_view kOpen = "</form";
    if (text.size() <= kOpen.size() || !starts_with_ascii_ci(text, kOpen)) return false;
    const char next = text[kOpen.size()];
    return is_html_space(next) || next == '/' || next == '>';
  }

  // The first form end tag at or after a source offset.
  std::optional<std::size_t> form_end_tag_from(std::size_t from) {
    if (!form_end_tags_found_) {
      form_end_tags_found_ = true;
      for (std::size_t at = source_.find('<'); at != std::string_view::npos; at = source_.find('<', at + 1)) {
        if (is_form_end_tag(source_.substr(at))) form_end_tags_.push_back(at);
      }
    }
    auto it = std::lower_bound(form_end_tags_.begin(), form_end_tags_.end(), from);
    if (it == form_end_tags_.end()) return std::nullopt;
    return *it;
  }

  // A closed form's part of the following text as Gumbo decodes text: the bytes themselves when nothing in them
  // changes in decoding, otherwise what a parse of the part alone gives (in its own arena; none when that fails).
  static std::optional<std::string> decoded_text(std::string_view raw) {
    if (raw.find_first_of(std::string_view("&<\r\0", 4)) == std::string_view::npos && base::is_valid_utf8(raw)) {
      return std::string(raw);
    }
    std::string doc = "<body>";  // white space at the start stays text in a body
    doc += raw;
    Arena arena(parse_budget(doc.size()));
    GumboOutput* out = run_gumbo(arena, doc.data(), doc.size());
    if (out == nullptr) return std::nullopt;
    std::string text;
    std::vector<const GumboNode*> stack{out->document};
    while (!stack.empty()) {
      const GumboNode* n = stack.back();
      stack.pop_back();
      if (n->type == GUMBO_NODE_TEXT || n->type == GUMBO_NODE_WHITESPACE || n->type == GUMBO_NODE_CDATA) {
        if (n->v.text.text != nullptr) text += n->v.text.text;
      } else if (n->type != GUMBO_NODE_COMMENT) {
        const GumboVector& kids = children_of(n);
        for (unsigned i = kids.length; i-- > 0;) stack.push_back(static_cast<const GumboNode*>(kids.data[i]));
      }
    }
    return text;
  }

  // Called as an element's children are done: when it is a form that "</form>" closed and the text after it
  // starts before that end tag and runs past it, the part before the end tag becomes the form's last child (not
  // when the end tag was taken by the last child it closed). False only when the snapshot would hold too many nodes.
  bool keep_form_text(const GumboNode* g, NodeId form) {
    if (g->type != GUMBO_NODE_ELEMENT || g->v.element.tag != GUMBO_TAG_FORM ||
        g->v.element.tag_namespace != GUMBO_NAMESPACE_HTML || g->v.element.end_pos.line != 0 ||
        g->v.element.original_end_tag.length != 0 || g->parent == nullptr) {
      return true;
    }
    const GumboVector& siblings = children_of(g->parent);
    const std::size_t next_index = std::size_t{g->index_within_parent} + 1;
    if (next_index >= siblings.length) return true;
    const auto* next = static_cast<const GumboNode*>(siblings.data[next_index]);
    if ((next->type != GUMBO_NODE_TEXT && next->type != GUMBO_NODE_WHITESPACE) || next->v.text.text == nullptr) {
      return true;
    }
    const auto text_start = offset_of(next->v.text.original_text);
    const auto held_end = content_end(g);
    if (!text_start || !held_end || held_end->closed_by_form_end) return true;
    const auto end_tag = form_end_tag_from(held_end->offset);
    const std::size_t text_end = *text_start + next->v.text.original_text.length;
    if (!end_tag || *end_tag <= *text_start || *end_tag >= text_end) return true;
    const auto part = decoded_text(source_.substr(*text_start, *end_tag - *text_start));
    if (!part || part->empty() || !std::string_view(next->v.text.text).starts_with(*part)) return true;
    if (d_.nodes.size() >= std::numeric_limits<NodeId>::max()) return false;
    NodeRec rec;
    rec.kind = NodeKind::Text;
    rec.parent = form;
    rec.element_depth = d_.nodes[form].element_depth + 1;
    rec.str = add(*part);
    flow_of_.push_back(flow_of_[form]);
    d_.nodes.push_back(rec);
    moved_ = next;
    moved_bytes_ = part->size();
    return true;
  }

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
  std::string_view source_;  // the text Gumbo parsed, which its source positions point into
  std::vector<Pending> pending_;
  std::vector<NodeId> flow_of_;  // per node copied so far: itself or its nearest ancestor that takes flow content
  std::unordered_map<std::string, Str> names_;
  std::unordered_map<const GumboNode*, ContentEnd> content_ends_;  // the last-child walks done so far
  std::vector<const GumboNode*> chain_;
  std::vector<std::size_t> form_end_tags_;  // offsets of every form end tag, found at the first closed form
  bool form_end_tags_found_ = false;
  const GumboNode* moved_ = nullptr;  // the text whose first moved_bytes_ bytes went into the form before it
  std::size_t moved_bytes_ = 0;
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
  const std::string adjusted = text_for_parser(html);
  const std::string_view source = adjusted.empty() ? html : std::string_view(adjusted);
  auto data = std::make_shared<DomData>();
  {
    Arena arena(parse_budget(source.size()));
    GumboOutput* out = run_gumbo(arena, source.data(), source.size());
    if (out == nullptr) {
      return base::make_error(ParseError{"html document too complex: its parse needs more than " +
                                         std::to_string(arena.budget()) + " bytes of memory"});
    }
    data->has_doctype = out->document->v.document.has_doctype;
    data->pool.reserve(html.size() + 64);
    Builder b(*data, source);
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
