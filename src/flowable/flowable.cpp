// The timing and count helpers over the per-thread performance context.
#include "flowable/flowable.h"

#include <chrono>

namespace vellora::flowable {

namespace {

// The steady clock is monotonic, so a span's elapsed time never goes negative when the wall clock
// changes.
int64_t monotonic_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void perf_counts(std::string_view name, std::initializer_list<std::pair<std::string_view, uint64_t>> counts) {
  if (!PERF_CTX) return;
  std::vector<std::pair<std::string, uint64_t>> list;
  list.reserve(counts.size());
  for (const auto& [k, v] : counts) list.emplace_back(std::string(k), v);
  PERF_CTX->logger.log_counts(name, PERF_CTX->doc_id, list);
}

PerfSpan::PerfSpan(std::string_view name) : name_(name) {
  // Without a context the start stays empty, so finish() logs nothing even if a context appears
  // later.
  if (PERF_CTX) start_ns_ = monotonic_ns();
}

void PerfSpan::finish() {
  if (!start_ns_) return;
  const int64_t elapsed = monotonic_ns() - *start_ns_;
  // Clearing the start makes a second finish, such as the destructor's, return early.
  start_ns_.reset();
  if (!PERF_CTX) return;
  // Seconds and remainder are converted apart, e.g. 1,500,000,000 ns gives 1 s plus 0.5 s, so
  // 1500.0 ms.
  const int64_t secs = elapsed / 1000000000;
  const int64_t nanos = elapsed % 1000000000;
  const double ms = (static_cast<double>(secs) + static_cast<double>(nanos) / 1e9) * 1000.0;
  PERF_CTX->logger.log_span_ms(name_, PERF_CTX->doc_id, ms);
}

}  // namespace vellora::flowable
