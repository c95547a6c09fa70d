// Element records for selector matching, read from the document snapshot.
#include "html/element_record.h"

#include <string_view>

#include "base/ascii.h"
#include "base/unicode.h"

namespace vellora::html {

namespace {

// The class attribute split at runs of Unicode white space, each piece ASCII-lower-cased, duplicates kept.
std::vector<std::string> split_classes(std::string_view value) {
  std::vector<std::string> out;
  std::string piece;
  size_t pos = 0;
  // The loop reads one code point at a time: `pos` moves past its bytes, and those bytes are
  // copied into the piece with only ASCII letters lowered. Multi-byte characters therefore pass
  // through unchanged. Leading, trailing or repeated white space never yields an empty piece, so
  // "A  b\tC" gives ["a", "b", "c"].
  while (pos < value.size()) {
    size_t start = pos;
    char32_t c = base::next_code_point(value, pos);
    if (base::is_unicode_white_space(c)) {
      if (!piece.empty()) out.push_back(std::move(piece));
      piece.clear();
    } else {
      for (size_t i = start; i < pos; ++i) piece.push_back(base::ascii_lower(value[i]));
    }
  }
  if (!piece.empty()) out.push_back(std::move(piece));
  return out;
}

}  // namespace

style::ElementInfo element_info_basic(const Dom& dom, NodeId element, std::uint64_t child_index,
                                      std::uint64_t sibling_count, bool is_root,
                                      style::PrecedingSiblings preceding_siblings) {
  style::ElementInfo info;
  info.tag = base::ascii_lower(dom.name(element));
  if (auto id = dom.attribute(element, "id")) info.id = base::ascii_lower(*id);
  if (auto cls = dom.attribute(element, "class")) info.classes = split_classes(*cls);
  // Attributes come sorted with those in no namespace first, so of two with one local name the one in no
  // namespace wins, else the first.
  for (const Attribute& a : dom.attributes(element)) {
    // Names are lower-cased, so "viewBox" is stored as "viewbox". `emplace` leaves an existing key
    // in place, so a later attribute with the same lower-cased name is dropped.
    info.attributes.emplace(base::ascii_lower(a.name), std::string(a.value));
  }
  info.child_index = child_index;
  info.sibling_count = sibling_count;
  info.is_root = is_root;
  info.preceding_siblings = std::move(preceding_siblings);
  return info;
}

std::shared_ptr<const std::vector<style::ElementInfo>> sibling_records(const Dom& dom, NodeId parent) {
  std::vector<style::ElementInfo> list;
  // The element children are counted in a first pass so the list is reserved once, and every
  // record carries the same sibling count.
  std::uint64_t count = 0;
  for (NodeId c : dom.children(parent)) {
    if (dom.is_element(c)) ++count;
  }
  list.reserve(count);
  std::uint64_t index = 0;
  for (NodeId c : dom.children(parent)) {
    if (!dom.is_element(c)) continue;
    ++index;
    // Positions are 1-based and count element children only, so text and comments between them do
    // not shift the index.
    list.push_back(element_info_basic(dom, c, index, count == 0 ? 1 : count, false, {}));
  }
  return std::make_shared<const std::vector<style::ElementInfo>>(std::move(list));
}

style::ElementInfo element_info(const Dom& dom, NodeId element, bool with_siblings) {
  auto parent = dom.parent(element);
  // The document node has no parent and takes index 1, count 1 and root true.
  std::uint64_t index = parent ? dom.element_index(element) : 1;
  std::uint64_t count = parent ? dom.element_sibling_count(element) : 1;
  bool root = parent ? dom.is_root(element) : true;
  style::PrecedingSiblings siblings;
  // The parent's full sibling list is shared, and the record keeps its first index - 1 entries:
  // the third element child sees two preceding siblings. A first child gets an empty list.
  if (with_siblings && parent && index > 1) siblings = style::PrecedingSiblings(sibling_records(dom, *parent), index - 1);
  return element_info_basic(dom, element, index, count, root, std::move(siblings));
}

std::string selector_fragment(const style::ElementInfo& info) {
  std::string out = info.tag;
  if (info.id) {
    out.push_back('#');
    out.append(*info.id);
  }
  // At most three classes are written: div id "main", classes a b c d, index 2 gives
  // "div#main.a.b.c:nth-of-type(2)".
  for (size_t i = 0; i < info.classes.size() && i < 3; ++i) {
    out.push_back('.');
    out.append(info.classes[i]);
  }
  out.append(":nth-of-type(");
  out.append(std::to_string(info.child_index));
  out.push_back(')');
  return out;
}

}  // namespace vellora::html
