// The description of one element that selectors match against; the matcher never sees the document tree.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vellora::style {

struct ElementInfo;

// The element siblings before an element, nearest last. All children of one parent share one immutable list of
// sibling records and each child sees the prefix of length `child_index` - 1, so describing a long run of
// siblings costs linear time and memory instead of quadratic.
class PrecedingSiblings {
 public:
  PrecedingSiblings() = default;
  // The first `count` records of a shared list (fewer when the list is shorter).
  PrecedingSiblings(std::shared_ptr<const std::vector<ElementInfo>> list, std::size_t count);
  // A list owned by this element alone.
  explicit PrecedingSiblings(std::vector<ElementInfo> own);

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // Record i, 0 being the first child of the parent; i must be below size().
  const ElementInfo& operator[](std::size_t i) const;
  // The nearest preceding sibling; the list must not be empty.
  const ElementInfo& back() const { return (*this)[count_ - 1]; }

 private:
  std::shared_ptr<const std::vector<ElementInfo>> list_;
  std::size_t count_ = 0;
};

// Attribute name (ASCII-lower-cased) to value (as written).
using AttributeMap = std::unordered_map<std::string, std::string>;

// One element as the selector matcher knows it. Tag, id and classes are ASCII-lower-cased by whoever builds it.
struct ElementInfo {
  std::string tag;
  std::optional<std::string> id;
  std::vector<std::string> classes;
  AttributeMap attributes;
  // 1-based position among the element children of the parent, and their number; both 1 without a parent.
  std::uint64_t child_index = 1;
  std::uint64_t sibling_count = 1;
  bool is_root = false;
  // Filled only when some selector uses a sibling combinator; the records in it have no siblings of their own.
  PrecedingSiblings preceding_siblings;

  // A copy of the description. The sibling list is immutable, so sharing it is as good as copying it.
  ElementInfo clone() const { return *this; }
};

inline PrecedingSiblings::PrecedingSiblings(std::shared_ptr<const std::vector<ElementInfo>> list, std::size_t count)
    : list_(std::move(list)), count_(list_ ? std::min(count, list_->size()) : 0) {}

inline PrecedingSiblings::PrecedingSiblings(std::vector<ElementInfo> own)
    : list_(std::make_shared<const std::vector<ElementInfo>>(std::move(own))), count_(list_->size()) {}

inline const ElementInfo& PrecedingSiblings::operator[](std::size_t i) const { return (*list_)[i]; }

}  // namespace vellora::style
