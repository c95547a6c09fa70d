// The worker pool on plain threads, built instead of the oneTBB pool for ThreadSanitizer builds: the sanitizer
// cannot see the hand-overs inside the uninstrumented TBB runtime and would report every task as a race, while
// these threads and atomics are instrumented. Same contract as pool.h; not tuned for speed.
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "base/pool.h"

namespace vellora::base {

namespace {

// The limit set by with_pool_concurrency on this thread; 0 means the hardware's.
thread_local int tls_limit = 0;

int hardware_threads() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(n);
}

}  // namespace

// A waiting thread here only joins its own loop's threads; it never runs other work.
void run_isolated(const std::function<void()>& fn) { fn(); }

int pool_concurrency() { return tls_limit > 0 ? tls_limit : hardware_threads(); }

void with_pool_concurrency(int threads, const std::function<void()>& fn) {
  const int saved = tls_limit;
  tls_limit = threads < 1 ? 1 : threads;
  try {
    fn();
  } catch (...) {
    tls_limit = saved;
    throw;
  }
  tls_limit = saved;
}

void parallel_for(size_t n, const std::function<void(size_t)>& body) {
  if (n == 0) return;
  const int limit = pool_concurrency();
  const size_t workers = std::min(n, static_cast<size_t>(limit));
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr first;
  std::mutex first_mutex;
  auto run = [&] {
    tls_limit = limit;  // nested loops inherit the limit
    for (size_t i; !failed.load() && (i = next.fetch_add(1)) < n;) {
      try {
        body(i);
      } catch (...) {
        std::lock_guard<std::mutex> lock(first_mutex);
        if (!first) first = std::current_exception();
        failed.store(true);
      }
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(workers - 1);
  for (size_t t = 1; t < workers; ++t) threads.emplace_back(run);
  const int saved = tls_limit;
  run();
  tls_limit = saved;
  for (auto& t : threads) t.join();
  if (first) std::rethrow_exception(first);
}

}  // namespace vellora::base
