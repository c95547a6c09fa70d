/*
 * Derives three views from the caller's optional diagnostic signals and an optional pagination
 * trace summary: the four raised guards, the ordered reason codes and the named counts. An absent
 * flag reads as false, and a summary count raises something only when it is above zero. Guards and
 * reason codes need signals: with a null signals pointer both come back all false or empty, even
 * when the summary alone would raise something. The counts always begin with the facts' four,
 * whatever else is given.
 */
#include "audit/signals.h"

namespace vellora::audit {

namespace {

bool is_true(const std::optional<bool>& flag) { return flag.value_or(false); }

// The pointer to member lets one helper test any optional count of the summary; a null summary, an
// absent count or a count of 0 gives false, while 3 gives true.
bool above_zero(const traces::PaginationTraceSummary* summary,
                std::optional<int64_t> traces::PaginationTraceSummary::*field) {
  return summary != nullptr && (summary->*field).value_or(0) > 0;
}

}  // namespace

std::array<bool, kGuardCount> raised_guards(const DiagnosticSignals* s,
                                            const traces::PaginationTraceSummary* summary) {
  // This return comes before the summary is read, so a summary with low_coverage_page_count 5
  // still raises no guard here.
  if (s == nullptr) return {false, false, false, false};
  // Order must match kA11yGuardRuleIds and kPmrGuardAuditIds; only the collapse guard at index 1
  // also takes the summary's low-coverage count.
  return {is_true(s->page_count_mismatch),
          is_true(s->layout_collapse_detected) ||
              above_zero(summary, &traces::PaginationTraceSummary::low_coverage_page_count),
          is_true(s->typography_spacing_drift_detected), is_true(s->sparse_page_header_omission_detected)};
}

std::vector<std::string> signal_reason_codes(const DiagnosticSignals* s,
                                             const traces::PaginationTraceSummary* summary) {
  std::vector<std::string> out;
  if (s == nullptr) return out;
  using P = traces::PaginationTraceSummary;
  // The array's order is the output order; layout collapse and pagination overflow are also raised
  // by summary counts. For example, pagination_overflow_detected absent but overflow_event_count 2
  // still emits "pagination_overflow_detected".
  const std::pair<const char*, bool> codes[] = {
      {"page_count_mismatch", is_true(s->page_count_mismatch)},
      {"layout_collapse_detected",
       is_true(s->layout_collapse_detected) || above_zero(summary, &P::low_coverage_page_count)},
      {"pagination_overflow_detected",
       is_true(s->pagination_overflow_detected) || above_zero(summary, &P::overflow_event_count)},
      {"token_fragmentation_detected", is_true(s->token_fragmentation_detected)},
      {"typography_wrap_drift_detected", is_true(s->typography_wrap_drift_detected)},
      {"typography_spacing_drift_detected", is_true(s->typography_spacing_drift_detected)},
      {"sparse_page_header_omission_detected", is_true(s->sparse_page_header_omission_detected)},
      {"semantic_table_alignment_drift", is_true(s->semantic_table_alignment_drift)},
  };
  for (const auto& [code, raised] : codes) {
    if (raised) out.emplace_back(code);
  }
  return out;
}

std::vector<SignalCount> signal_counts(const A11yVerifierFacts& f, const traces::PaginationTraceSummary* summary,
                                       const DiagnosticSignals* s) {
  // redundant_aria_count is the sum of the two redundant-native counts from the facts, not a
  // separate fact.
  std::vector<SignalCount> out{
      {"figure_alt_over_budget_count", f.figure_alt_over_budget_count},
      {"figure_caption_redundancy_count", f.figure_caption_redundancy_count},
      {"dl_fragmentation_count", f.dl_fragmentation_count},
      {"redundant_aria_count", f.redundant_role_native_count + f.redundant_state_native_count},
  };
  // Only absent values are skipped; a present 0 or a negative value is still listed.
  auto add = [&](const char* name, const std::optional<int64_t>& v) {
    if (v) out.push_back({name, *v});
  };
  // Each group is appended only when its pointer is given, so the result holds 4, 10, 11 or 17
  // entries at most.
  if (summary != nullptr) {
    add("pagination_page_count", summary->page_count);
    add("pagination_overflow_event_count", summary->overflow_event_count);
    add("pagination_low_coverage_page_count", summary->low_coverage_page_count);
    add("pagination_flowable_overlap_count", summary->flowable_overlap_count);
    add("pagination_text_overlap_count", summary->text_overlap_count);
    add("pagination_transition_count", summary->transition_count);
  }
  if (s != nullptr) {
    add("diagnostic_low_coverage_page_count", s->low_coverage_page_count);
    add("diagnostic_token_fragmentation_block_count", s->token_fragmentation_block_count);
    add("diagnostic_wrap_drift_block_count", s->wrap_drift_block_count);
    add("diagnostic_suspicious_char_width_block_count", s->suspicious_char_width_block_count);
    add("diagnostic_missing_header_cell_count", s->missing_header_cell_count);
    add("diagnostic_semantic_table_row_risk_count", s->semantic_table_row_risk_count);
    add("diagnostic_fragmented_table_cell_count", s->fragmented_table_cell_count);
  }
  return out;
}

}  // namespace vellora::audit
