// A shared object made on first use: boxes that are never measured (most of a long story before layout) carry
// one empty pointer instead of an allocated cache.
#pragma once

#include <atomic>
#include <cstddef>
#include <utility>

namespace vellora::flowable {

// Holds a reference-counted T that is default-constructed the first time it is asked for, at most once even when
// threads ask together. A copy shares the object with its source (making it first when needed, so copies made
// before first use still share one); a move hands it over without making one. One pointer wide; asking for the
// made object is a single load, since measuring asks for its caches at every word.
template <class T>
class LazyShared {
 public:
  LazyShared() = default;
  LazyShared(const LazyShared& o) : p_(o.add_ref()) {}
  LazyShared(LazyShared&& o) noexcept : p_(o.p_.exchange(nullptr, std::memory_order_acq_rel)) {}
  LazyShared& operator=(const LazyShared& o) {
    if (this != &o) reset(o.add_ref());
    return *this;
  }
  LazyShared& operator=(LazyShared&& o) noexcept {
    if (this != &o) reset(o.p_.exchange(nullptr, std::memory_order_acq_rel));
    return *this;
  }
  ~LazyShared() { release(p_.load(std::memory_order_acquire)); }

  // The object, made now when there is none yet. Valid while this holder (or a copy) lives: the holder keeps its
  // reference until it is assigned or destroyed.
  T* get() const { return &node()->value; }
  T& operator*() const { return *get(); }
  T* operator->() const { return get(); }
  // Lets the object go (this holder's share of it): a memo that is no longer needed. It is made again on the
  // next use. Like assignment, it must not race with another thread using this same holder.
  void release() const { reset(nullptr); }
  // Whether the object has been made (for tests and statistics; makes nothing).
  bool made() const { return p_.load(std::memory_order_acquire) != nullptr; }

  friend bool operator==(const LazyShared& a, const LazyShared& b) { return a.get() == b.get(); }

 private:
  struct Node {
    std::atomic<size_t> refs{1};
    T value{};
  };

  Node* node() const {
    Node* cur = p_.load(std::memory_order_acquire);
    if (cur) return cur;
    Node* fresh = new Node;
    if (p_.compare_exchange_strong(cur, fresh, std::memory_order_acq_rel, std::memory_order_acquire)) return fresh;
    delete fresh;  // another thread made it first
    return cur;
  }
  Node* add_ref() const {
    Node* n = node();
    n->refs.fetch_add(1, std::memory_order_relaxed);
    return n;
  }
  static void release(Node* n) {
    if (n && n->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete n;
  }
  void reset(Node* n) const { release(p_.exchange(n, std::memory_order_acq_rel)); }

  mutable std::atomic<Node*> p_{nullptr};
};

}  // namespace vellora::flowable
