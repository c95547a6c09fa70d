// Files rule entries under the id, classes and tag of their selector's rightmost compound, so that an element is
// matched only against the entries that can possibly apply to it.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "style/cascade/element_info.h"
#include "style/cascade/selector.h"

namespace vellora::style {

// A read-only index over one rule list; positions are indexes into that list, ascending in every bucket.
class RuleIndex {
 public:
  using Positions = std::vector<std::size_t>;

  RuleIndex() = default;
  // Indexes a rule list by each entry's `pattern`, in list order.
  template <class Entry>
  explicit RuleIndex(const std::vector<Entry>& entries) {
    for (std::size_t i = 0; i < entries.size(); ++i) file(i, entries[i].pattern);
  }

  // The positions of the entries that may match the element, ascending and without duplicates.
  Positions candidate_indices(const ElementInfo& element) const;

  const Positions& universal() const { return universal_; }

 private:
  void file(std::size_t position, const SelectorPattern& pattern);

  Positions universal_;
  std::unordered_map<std::string, Positions> by_tag_;
  std::unordered_map<std::string, Positions> by_id_;
  std::unordered_map<std::string, Positions> by_class_;
};

}  // namespace vellora::style
