// Author pairs and the owner keys of an element.
#include "html/owner_metadata.h"

#include <array>

#include "base/unicode.h"
#include "html/element_record.h"

namespace vellora::html {

namespace {

// Tags whose boxes always say where they came from.
constexpr std::array<std::string_view, 17> kOwnedTags = {
    "tr",     "td",     "th",     "dl",     "nav",    "main",   "form",    "aside",   "table",
    "thead",  "tbody",  "tfoot",  "header", "footer", "figure", "section", "article"};

// Returns a view into the record's own attribute string, so it stays valid only while the record
// and its attribute map are unchanged; none when the attribute is absent.
std::optional<std::string_view> attribute_of(const style::ElementInfo& record, const std::string& key) {
  auto it = record.attributes.find(key);
  if (it == record.attributes.end()) return std::nullopt;
  return std::string_view(it->second);
}

}  // namespace

// Each piece runs up to the next ";" or the end. For example "a=1; ;b = 2;c" gives (a,1) and
// (b,2): the blank piece and "c", which has no "=", are skipped. Only the first "=" splits, so
// "k=x=y" gives (k, x=y). An empty value gives no pairs.
MetadataPairs parse_author_pairs(std::string_view value) {
  MetadataPairs out;
  size_t start = 0;
  while (start <= value.size()) {
    size_t end = value.find(';', start);
    if (end == std::string_view::npos) end = value.size();
    std::string_view piece = base::trim_unicode_white_space(value.substr(start, end - start));
    // When the last piece ends at the end of the value, start becomes size plus one and the loop
    // stops. Because the loop test is "<=", a piece after the final ";" is still read.
    start = end + 1;
    if (piece.empty()) continue;
    size_t eq = piece.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view key = base::trim_unicode_white_space(piece.substr(0, eq));
    if (key.empty()) continue;
    out.emplace_back(std::string(key), std::string(base::trim_unicode_white_space(piece.substr(eq + 1))));
  }
  return out;
}

bool wants_owner_metadata(const style::ElementInfo& record, const MetadataPairs& author_pairs,
                          style::PositionMode position) {
  // The cheap checks on the record come first; the tag scan over the 17 owned tags comes last.
  if (record.id.has_value() || !author_pairs.empty() || !record.classes.empty()) return true;
  if (record.attributes.count("data-vlr-role") != 0 || record.attributes.count("data-vlr-component") != 0) {
    return true;
  }
  for (std::string_view tag : kOwnedTags) {
    if (record.tag == tag) return true;
  }
  return position == style::PositionMode::Absolute || position == style::PositionMode::Fixed;
}

// Only the first pair with the key changes, so later duplicates among the author pairs keep their
// old values. A new key goes at the end.
void upsert_pair(MetadataPairs& pairs, std::string_view key, std::optional<std::string_view> value) {
  if (!value) return;
  std::string_view trimmed = base::trim_unicode_white_space(*value);
  if (trimmed.empty()) return;
  for (auto& [k, v] : pairs) {
    if (k == key) {
      v = std::string(trimmed);
      return;
    }
  }
  pairs.emplace_back(std::string(key), std::string(trimmed));
}

MetadataPairs authored_owner_metadata(const MetadataPairs& author_pairs, const style::ElementInfo& record,
                                      std::span<const style::ElementInfo> ancestors) {
  // Author pairs come first. An author key such as vlr.owner.tag is overwritten in place, keeping
  // its position, instead of being added again.
  MetadataPairs pairs = author_pairs;
  std::string fragment = selector_fragment(record);
  std::string path;
  // Each ancestor's fragment is followed by " > ", so the path ends with the element's own
  // fragment. With two ancestors it holds three fragments.
  for (const style::ElementInfo& a : ancestors) {
    path.append(selector_fragment(a));
    path.append(" > ");
  }
  path.append(fragment);
  upsert_pair(pairs, "vlr.owner.tag", record.tag);
  upsert_pair(pairs, "vlr.owner.selector", fragment);
  upsert_pair(pairs, "vlr.owner.dom_path", path);
  if (record.id) upsert_pair(pairs, "vlr.owner.id", *record.id);
  if (!record.classes.empty()) {
    std::string joined;
    for (const std::string& c : record.classes) {
      if (!joined.empty()) joined.push_back(' ');
      joined.append(c);
    }
    upsert_pair(pairs, "vlr.owner.classes", joined);
  }
  // A missing attribute yields none, which upsert_pair ignores, so no role or page key is added.
  upsert_pair(pairs, "vlr.owner.role", attribute_of(record, "data-vlr-role"));
  upsert_pair(pairs, "vlr.owner.page", attribute_of(record, "data-vlr-page"));
  // The component is the first author pair naming one; only when none does is the attribute consulted.
  std::optional<std::string_view> component;
  bool found = false;
  // None of the owner keys added above matches these three names, so only an author pair can be
  // found here.
  for (const auto& [k, v] : pairs) {
    if (k == "vlr.owner.component" || k == "vlr.component" || k == "component") {
      component = v;
      found = true;
      break;
    }
  }
  // A component pair that is found but blank still stops the attribute lookup, and its blank value
  // then adds nothing.
  if (!found) component = attribute_of(record, "data-vlr-component");
  std::optional<std::string> component_copy;
  if (component) component_copy = std::string(*component);  // the upsert may grow the list under the view
  upsert_pair(pairs, "vlr.owner.component", component_copy);
  return pairs;
}

}  // namespace vellora::html
