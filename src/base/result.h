// Result<T>: a value or an error, for every fallible operation (nothing throws inside the engine).
#pragma once

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "error/error.h"

namespace vellora::base {

// Wraps an error so that Result<T, E> can be built from it even when T and E are one type.
template <class E>
struct Err {
  E error;
};

// The argument's type is decayed, so a const IoError& gives an Err<IoError> holding its own copy.
template <class E>
Err<std::decay_t<E>> make_error(E&& e) {
  return Err<std::decay_t<E>>{std::forward<E>(e)};
}

template <class T, class E = error::VelloraError>
class [[nodiscard]] Result {
 public:
  using value_type = T;
  using error_type = E;

  Result(const T& v) : v_(std::in_place_index<0>, v) {}
  Result(T&& v) : v_(std::in_place_index<0>, std::move(v)) {}
  // Values that could also build E are refused here, so an argument that fits both must be wrapped
  // with make_error to become an error.
  template <class U, class = std::enable_if_t<!std::is_same_v<std::decay_t<U>, T> &&
                                               !std::is_same_v<std::decay_t<U>, Result> &&
                                               std::is_constructible_v<T, U&&> &&
                                               !std::is_constructible_v<E, U&&>>>
  Result(U&& v) : v_(std::in_place_index<0>, std::forward<U>(v)) {}
  // An Err converts into the error alternative; its error is moved out of the by-value parameter.
  template <class F, class = std::enable_if_t<std::is_constructible_v<E, F&&>>>
  Result(Err<F> e) : v_(std::in_place_index<1>, std::move(e.error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // std::get throws std::bad_variant_access when the other alternative is held, so check ok()
  // first.
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }

  E& error() & { return std::get<1>(v_); }
  const E& error() const& { return std::get<1>(v_); }
  E&& error() && { return std::get<1>(std::move(v_)); }

  template <class U>
  T value_or(U&& fallback) const& {
    // Returns a copy of the value, or the fallback converted to T when this holds an error.
    return ok() ? value() : static_cast<T>(std::forward<U>(fallback));
  }

 private:
  std::variant<T, E> v_;
};

// Only an optional error is stored, so a default-built Result means success.
template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  template <class F, class = std::enable_if_t<std::is_constructible_v<E, F&&>>>
  Result(Err<F> e) : err_(std::in_place, std::move(e.error)) {}

  bool ok() const { return !err_.has_value(); }
  explicit operator bool() const { return ok(); }
  // Valid only when ok() is false: the optional is dereferenced without a check.
  E& error() & { return *err_; }
  const E& error() const& { return *err_; }
  E&& error() && { return std::move(*err_); }

 private:
  std::optional<E> err_;
};

}  // namespace vellora::base
