// The shared data-parallel worker pool: index-parallel loops whose results never depend on how work is split.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace vellora::base {

// Runs body(i) for every i in [0, n) on the worker pool and returns when all are done. Bodies may run in any
// order and at once, so each must write only its own slot; results collected by index stay in input order.
void parallel_for(size_t n, const std::function<void(size_t)>& body);

// Maps every index through fn on the pool; the results come back in index order.
template <class T, class F>
std::vector<T> parallel_map(size_t n, F&& fn) {
  std::vector<T> out(n);
  parallel_for(n, [&](size_t i) { out[i] = fn(i); });
  return out;
}

// Runs fn so that a thread waiting inside a pool loop that fn starts takes only that loop's work, never other
// queued work of an enclosing loop: a task that may block waiting for its turn then cannot be stacked on top of
// the very work it waits for.
void run_isolated(const std::function<void()>& fn);

// The number of threads the pool may use at once.
int pool_concurrency();

// Runs fn with the pool limited to `threads` workers (at least 1); loops started inside fn use only those.
void with_pool_concurrency(int threads, const std::function<void()>& fn);

}  // namespace vellora::base
