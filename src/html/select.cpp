// Selector parsing and matching over the document snapshot. Matching walks up from each candidate; with only
// descendant combinators the nearest matching ancestor is always the right one, so no backtracking is needed.
#include "html/select.h"

#include "base/ascii.h"

namespace vellora::html {

namespace {

// White space of CSS Syntax Level 3, section 4.2.
bool is_css_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Name characters of an identifier (no escapes): ASCII letters, digits, "-", "_" and every non-ASCII byte.
bool is_name_char(char c) {
  // The cast makes bytes of 0x80 and above compare as large values rather than negative ones, so
  // UTF-8 lead and trail bytes count as name characters.
  auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '_' ||
         u >= 0x80;
}

// A name may not start with a digit.
bool is_name_start(char c) { return is_name_char(c) && !(c >= '0' && c <= '9'); }

class Reader {
 public:
  explicit Reader(std::string_view s) : s_(s) {}
  bool done() const { return i_ >= s_.size(); }
  // Reading past the end is out of range, so every caller tests done() before peek().
  char peek() const { return s_[i_]; }
  void next() { ++i_; }
  // The result tells parse whether white space, and so a descendant combinator, stood after a
  // compound.
  bool skip_space() {
    std::size_t from = i_;
    while (!done() && is_css_space(peek())) next();
    return i_ > from;
  }
  // An identifier, lower-cased; empty when none starts here.
  std::string name() {
    if (done() || !is_name_start(peek())) return {};
    std::size_t from = i_;
    while (!done() && is_name_char(peek())) next();
    // Case folding happens here, so "TITLE" and "title" parse to the same compound.
    return base::ascii_lower(s_.substr(from, i_ - from));
  }

 private:
  std::string_view s_;
  std::size_t i_ = 0;
};

}  // namespace

std::optional<SelectorList> SelectorList::parse(std::string_view text) {
  SelectorList list;
  Reader r(text);
  std::vector<Compound> selector;
  r.skip_space();
  while (true) {
    Compound c;
    bool any = false;
    // "*" leaves type empty, which matches_compound treats as any element.
    if (!r.done() && r.peek() == '*') {
      r.next();
      any = true;
    } else if (!r.done() && is_name_start(r.peek())) {
      c.type = r.name();
      any = true;
    }
    while (!r.done() && r.peek() == '[') {
      r.next();
      r.skip_space();
      std::string attr = r.name();
      r.skip_space();
      // Only bare presence is read: in "[rel=x]" the reader stops at "=", not "]", so the whole
      // list fails.
      if (attr.empty() || r.done() || r.peek() != ']') return std::nullopt;
      r.next();
      c.attributes.push_back(std::move(attr));
      any = true;
    }
    // An empty compound fails the list. For "a," the comma is consumed, then nothing follows, so
    // parse returns none.
    if (!any) return std::nullopt;
    selector.push_back(std::move(c));
    bool spaced = r.skip_space();
    if (r.done() || r.peek() == ',') {
      list.selectors_.push_back(std::move(selector));
      selector.clear();
      if (r.done()) break;
      r.next();
      r.skip_space();
      continue;
    }
    // "a>b" has no space before ">" and fails here. "a > b" passes this test, but ">" then starts
    // no compound and fails at the check above.
    if (!spaced) return std::nullopt;  // another combinator or a simple selector we do not read
  }
  return list;
}

bool SelectorList::matches_compound(const Dom& dom, NodeId element, const Compound& c) {
  if (!dom.is_element(element)) return false;
  if (!c.type.empty() && dom.name(element) != c.type) return false;
  for (const std::string& want : c.attributes) {
    bool found = false;
    for (const Attribute& a : dom.attributes(element)) {
      // Attributes in any namespace are ignored even when their local name matches.
      if (a.ns == AttributeNamespace::None && base::ascii_iequals(a.name, want)) {
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

bool SelectorList::matches(const Dom& dom, NodeId element) const {
  for (const auto& selector : selectors_) {
    // Matching runs right to left: the last compound must match the element, then each earlier one
    // is searched upward from the previous match. For "div p span" the nearest p above the span is
    // taken, then a div above that p.
    if (!matches_compound(dom, element, selector.back())) continue;
    NodeId at = element;
    bool ok = true;
    // The loop counts k from size-2 down to 0. A single-compound selector runs no iterations and
    // matches on its last compound alone.
    for (std::size_t k = selector.size() - 1; ok && k-- > 0;) {
      ok = false;
      for (auto up = dom.parent(at); up; up = dom.parent(*up)) {
        if (matches_compound(dom, *up, selector[k])) {
          at = *up;
          ok = true;
          break;
        }
      }
    }
    if (ok) return true;
  }
  return false;
}

std::vector<NodeId> select(const Dom& dom, NodeId scope, const SelectorList& selectors) {
  std::vector<NodeId> out;
  // The loop visits ids from scope up to subtree_end, which assumes a subtree's nodes are numbered
  // consecutively in document order.
  for (NodeId n = scope, end = dom.subtree_end(scope); n < end; ++n) {
    if (dom.is_element(n) && selectors.matches(dom, n)) out.push_back(n);
  }
  return out;
}

std::optional<NodeId> select_first(const Dom& dom, NodeId scope, const SelectorList& selectors) {
  for (NodeId n = scope, end = dom.subtree_end(scope); n < end; ++n) {
    if (dom.is_element(n) && selectors.matches(dom, n)) return n;
  }
  return std::nullopt;
}

std::vector<NodeId> select(const Dom& dom, NodeId scope, std::string_view selectors) {
  // The text is parsed again on every call; a caller that repeats a query can parse once and pass
  // the SelectorList instead.
  auto list = SelectorList::parse(selectors);
  if (!list) return {};
  return select(dom, scope, *list);
}

std::optional<NodeId> select_first(const Dom& dom, NodeId scope, std::string_view selectors) {
  auto list = SelectorList::parse(selectors);
  if (!list) return std::nullopt;
  return select_first(dom, scope, *list);
}

}  // namespace vellora::html
