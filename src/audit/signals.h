// The caller's diagnostic signals, and what both reports derive from them and from a pagination trace summary:
// the four guards, the reason codes and the signal counts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "audit/facts.h"
#include "traces/pagination_summary.h"

namespace vellora::audit {

// Fifteen independent fields; absent (key missing or None) is distinct from false and from 0.
struct DiagnosticSignals {
  std::optional<bool> page_count_mismatch;
  std::optional<bool> layout_collapse_detected;
  std::optional<bool> pagination_overflow_detected;
  std::optional<bool> token_fragmentation_detected;
  std::optional<bool> typography_wrap_drift_detected;
  std::optional<bool> typography_spacing_drift_detected;
  std::optional<bool> sparse_page_header_omission_detected;
  std::optional<bool> semantic_table_alignment_drift;
  std::optional<int64_t> low_coverage_page_count;
  std::optional<int64_t> token_fragmentation_block_count;
  std::optional<int64_t> wrap_drift_block_count;
  std::optional<int64_t> suspicious_char_width_block_count;
  std::optional<int64_t> missing_header_cell_count;
  std::optional<int64_t> semantic_table_row_risk_count;
  std::optional<int64_t> fragmented_table_cell_count;

  bool operator==(const DiagnosticSignals&) const = default;
};

// The guards in their fixed order: page count, collapse, spacing, sparse page header.
inline constexpr size_t kGuardCount = 4;
inline constexpr const char* kA11yGuardRuleIds[kGuardCount] = {
    "vlr.a11y.layout.page_count_guard", "vlr.a11y.layout.collapse_guard", "vlr.a11y.typography.spacing_guard",
    "vlr.a11y.visual.sparse_page_header_guard"};
inline constexpr const char* kPmrGuardAuditIds[kGuardCount] = {
    "pmr.layout.page_count_guard", "pmr.layout.collapse_guard", "pmr.typography.spacing_guard",
    "pmr.visual.sparse_page_header_guard"};

// Which guards are raised; all false without signals (a summary alone raises nothing).
std::array<bool, kGuardCount> raised_guards(const DiagnosticSignals* signals,
                                            const traces::PaginationTraceSummary* summary);

// The reason codes in their fixed order; empty without signals.
std::vector<std::string> signal_reason_codes(const DiagnosticSignals* signals,
                                             const traces::PaginationTraceSummary* summary);

// One entry of `signal_counts`: the facts' counts are unsigned, the caller's signed.
struct SignalCount {
  std::string name;
  std::variant<uint64_t, int64_t> value;
  bool operator==(const SignalCount&) const = default;
};

// The facts' four counts, then the summary's six (when given, each when present), then the signals' seven.
std::vector<SignalCount> signal_counts(const A11yVerifierFacts& facts, const traces::PaginationTraceSummary* summary,
                                       const DiagnosticSignals* signals);

}  // namespace vellora::audit
