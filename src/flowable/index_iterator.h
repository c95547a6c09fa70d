// A forward iterator over a list read by index, for the shared child and item lists whose elements are not
// stored side by side.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

namespace vellora::flowable {

// Walks element i of a list through its const operator[], yielding what that returns.
template <class List>
class IndexIterator {
 public:
  using value_type = std::remove_cvref_t<decltype(std::declval<const List&>()[size_t{}])>;
  using difference_type = std::ptrdiff_t;
  IndexIterator() = default;
  IndexIterator(const List* list, size_t i) : list_(list), i_(i) {}
  decltype(auto) operator*() const { return (*list_)[i_]; }
  IndexIterator& operator++() {
    ++i_;
    return *this;
  }
  IndexIterator operator++(int) {
    IndexIterator old = *this;
    ++i_;
    return old;
  }
  bool operator==(const IndexIterator& o) const { return i_ == o.i_; }

 private:
  const List* list_ = nullptr;
  size_t i_ = 0;
};

}  // namespace vellora::flowable
