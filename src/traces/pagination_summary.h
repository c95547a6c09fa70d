// The summary counters of a pagination trace as a caller hands them in; each counter may be absent on its own
// (absent is not 0).
#pragma once

#include <cstdint>
#include <optional>

namespace vellora::traces {

struct PaginationTraceSummary {
  std::optional<int64_t> page_count;
  std::optional<int64_t> event_count;
  std::optional<int64_t> transition_count;
  std::optional<int64_t> page_transition_count;
  std::optional<int64_t> frame_transition_count;
  std::optional<int64_t> placement_count;
  std::optional<int64_t> split_count;
  std::optional<int64_t> overflow_event_count;
  std::optional<int64_t> recoverable_overflow_count;
  std::optional<int64_t> fatal_overflow_count;
  std::optional<int64_t> low_coverage_page_count;
  std::optional<int64_t> flowable_overlap_count;
  std::optional<int64_t> text_overlap_count;

  bool operator==(const PaginationTraceSummary&) const = default;
};

}  // namespace vellora::traces
