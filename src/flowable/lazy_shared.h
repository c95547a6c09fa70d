// A shared object made on first use: boxes that are never measured (most of a long story before layout) carry
// one empty pointer instead of an allocated cache.
#pragma once

#include <atomic>
#include <memory>
#include <utility>

namespace vellora::flowable {

// Holds a std::shared_ptr<T> that is default-constructed the first time it is asked for, at most once even when
// threads ask together. A copy shares the object with its source (making it first when needed, so copies made
// before first use still share one); a move hands it over without making one.
template <class T>
class LazyShared {
 public:
  LazyShared() = default;
  LazyShared(std::shared_ptr<T> p) : p_(std::move(p)) {}  // NOLINT(google-explicit-constructor)
  LazyShared(const LazyShared& o) : p_(o.shared()) {}
  LazyShared(LazyShared&& o) noexcept : p_(o.p_.exchange(nullptr)) {}
  LazyShared& operator=(const LazyShared& o) {
    if (this != &o) p_.store(o.shared());
    return *this;
  }
  LazyShared& operator=(LazyShared&& o) noexcept {
    if (this != &o) p_.store(o.p_.exchange(nullptr));
    return *this;
  }
  ~LazyShared() = default;

  // The object, made now when there is none yet.
  std::shared_ptr<T> shared() const {
    std::shared_ptr<T> cur = p_.load(std::memory_order_acquire);
    if (cur) return cur;
    auto fresh = std::make_shared<T>();
    if (p_.compare_exchange_strong(cur, fresh, std::memory_order_acq_rel)) return fresh;
    return cur;  // another thread made it first
  }
  // Valid while this holder (or a copy) lives: the holder keeps a reference until it is assigned.
  T* get() const { return shared().get(); }
  T& operator*() const { return *get(); }
  T* operator->() const { return get(); }
  // Lets the object go (this holder's share of it): a memo that is no longer needed. It is made again on the
  // next use. Callers must hold shared() rather than get() where a release may happen meanwhile.
  void release() const { p_.store(nullptr, std::memory_order_release); }
  // Whether the object has been made (for tests and statistics; makes nothing).
  bool made() const { return p_.load(std::memory_order_acquire) != nullptr; }

  friend bool operator==(const LazyShared& a, const LazyShared& b) { return a.get() == b.get(); }

 private:
  mutable std::atomic<std::shared_ptr<T>> p_;
};

}  // namespace vellora::flowable
