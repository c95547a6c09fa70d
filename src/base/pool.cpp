// The worker pool over oneTBB's default arena; TBB stays behind this file.
#include "base/pool.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

namespace vellora::base {

// Zero and one index bypass TBB; otherwise grain size 1 lets TBB split the range down to single
// indices.
void parallel_for(size_t n, const std::function<void(size_t)>& body) {
  if (n == 0) return;
  if (n == 1) {
    body(0);
    return;
  }
  tbb::parallel_for(tbb::blocked_range<size_t>(0, n, 1), [&](const tbb::blocked_range<size_t>& r) {
    for (size_t i = r.begin(); i != r.end(); ++i) body(i);
  });
}

void run_isolated(const std::function<void()>& fn) { tbb::this_task_arena::isolate([&] { fn(); }); }

int pool_concurrency() { return tbb::this_task_arena::max_concurrency(); }

void with_pool_concurrency(int threads, const std::function<void()>& fn) {
  // The arena exists only for this call and fn runs inside it, so loops that fn starts use at most
  // that many threads.
  tbb::task_arena arena(threads < 1 ? 1 : threads);
  arena.execute([&] { fn(); });
}

}  // namespace vellora::base
