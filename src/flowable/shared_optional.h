// An optional value kept behind a shared pointer: the size of one pointer pair where rarely present, large values
// would otherwise sit inline in every box and every copy of it.
#pragma once

#include <memory>
#include <optional>
#include <utility>

namespace vellora::flowable {

// Reads like std::optional<T>; the value is never changed in place, so copies share it.
template <class T>
class SharedOptional {
 public:
  SharedOptional() = default;
  SharedOptional(std::nullopt_t) {}  // NOLINT(google-explicit-constructor)
  SharedOptional(T value)            // NOLINT(google-explicit-constructor)
      : value_(std::make_shared<const T>(std::move(value))) {}
  SharedOptional(const std::optional<T>& value)  // NOLINT(google-explicit-constructor)
      : value_(value ? std::make_shared<const T>(*value) : nullptr) {}
  SharedOptional(std::optional<T>&& value)  // NOLINT(google-explicit-constructor)
      : value_(value ? std::make_shared<const T>(std::move(*value)) : nullptr) {}

  bool has_value() const { return value_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  const T& operator*() const { return *value_; }
  const T* operator->() const { return value_.get(); }
  void reset() { value_.reset(); }

  friend bool operator==(const SharedOptional& a, const SharedOptional& b) {
    if (!a.value_ || !b.value_) return !a.value_ && !b.value_;
    return a.value_ == b.value_ || *a.value_ == *b.value_;
  }

 private:
  std::shared_ptr<const T> value_;
};

}  // namespace vellora::flowable
