// Building the rule index and gathering an element's candidate rules from it.
#include "style/cascade/rule_index.h"

#include <algorithm>

namespace vellora::style {

// Only the rightmost compound is used as the key. An entry is filed under its id, under each of
// its classes and under its tag (not "*"), and it goes into universal_ only when none of these
// apply. So "div#x.a" lands in three buckets, while "*.a" lands under "a" alone.
void RuleIndex::file(std::size_t position, const SelectorPattern& pattern) {
  if (pattern.compounds.empty()) return;
  const SimpleSelector& key = pattern.compounds.back();
  bool filed = false;
  if (key.id) {
    by_id_[*key.id].push_back(position);
    filed = true;
  }
  for (const std::string& c : key.classes) {
    by_class_[c].push_back(position);
    filed = true;
  }
  if (key.tag && *key.tag != "*") {
    by_tag_[*key.tag].push_back(position);
  } else if (!filed) {
    universal_.push_back(position);
  }
}

RuleIndex::Positions RuleIndex::candidate_indices(const ElementInfo& element) const {
  Positions out;
  // A key that is missing from the map adds nothing.
  auto append = [&out](const std::unordered_map<std::string, Positions>& map, const std::string& key) {
    auto it = map.find(key);
    if (it != map.end()) out.insert(out.end(), it->second.begin(), it->second.end());
  };
  if (element.id && !by_id_.empty()) append(by_id_, *element.id);
  if (!by_class_.empty()) {
    for (const std::string& c : element.classes) append(by_class_, c);
  }
  if (!by_tag_.empty()) append(by_tag_, element.tag);
  // Universal entries are always candidates. An entry filed under several keys that the element
  // matches shows up more than once, and the sort and unique step leaves one copy in ascending
  // position order.
  out.insert(out.end(), universal_.begin(), universal_.end());
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace vellora::style
