// A value behind a shared pointer, copied only when changed: boxes built from one style share one record of
// edges instead of carrying hundreds of bytes each.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "flowable/limits.h"

namespace vellora::flowable {

// Reads like a const T; edit() gives a T of this holder's own (copying a shared one first). Copies share.
template <class T>
class SharedValue {
 public:
  SharedValue() : value_(default_value()) {}
  SharedValue(T value) : value_(std::make_shared<T>(std::move(value))) {}  // NOLINT(google-explicit-constructor)

  // The value shared with earlier holders of an equal value made on this thread, when one is still among the
  // recent ones: a story of many boxes in a few styles holds a few records.
  static SharedValue interned(T value) {
    thread_local std::vector<std::shared_ptr<T>> recent;
    for (size_t i = 0; i < recent.size(); ++i) {
      if (*recent[i] == value) {
        std::shared_ptr<T> hit = recent[i];
        // Most recent first, so runs of boxes in one style find theirs at once.
        for (size_t j = i; j > 0; --j) recent[j] = std::move(recent[j - 1]);
        recent[0] = hit;
        return SharedValue(std::move(hit));
      }
    }
    auto made = std::make_shared<T>(std::move(value));
    if (recent.size() < kMaxInternedValues) recent.emplace_back();
    for (size_t j = recent.size() - 1; j > 0; --j) recent[j] = std::move(recent[j - 1]);
    recent[0] = made;
    return SharedValue(std::move(made));
  }

  const T& operator*() const { return *value_; }
  const T* operator->() const { return value_.get(); }
  template <class I>
  decltype(auto) operator[](I i) const {
    return (*value_)[i];
  }
  // Whether both hold the very same record (for tests and statistics).
  bool shares_with(const SharedValue& o) const { return value_ == o.value_; }

  // The value to change in place; a value shared with any other holder is copied first.
  T& edit() {
    if (value_.use_count() != 1) value_ = std::make_shared<T>(*value_);
    return *value_;
  }

  friend bool operator==(const SharedValue& a, const SharedValue& b) {
    return a.value_ == b.value_ || *a.value_ == *b.value_;
  }

 private:
  explicit SharedValue(std::shared_ptr<T> p) : value_(std::move(p)) {}
  static const std::shared_ptr<T>& default_value() {
    static const std::shared_ptr<T> value = std::make_shared<T>();
    return value;
  }

  std::shared_ptr<T> value_;  // never changed through a holder while shared
};

}  // namespace vellora::flowable
