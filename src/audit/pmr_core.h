// The paged-media-rank core: thirteen audits of the emitted HTML and the caller's counts, category and document
// scores, confidence, band and gate.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audit/facts.h"
#include "traces/pagination_summary.h"

namespace vellora {
// Declared only so the engine overload can take the engine by const reference.
class Vellora;
}

namespace vellora::audit {

// Defaulted equality compares the selector, the reference and the ordered name/value pairs.
struct PmrCoreEvidence {
  std::optional<std::string> selector;
  std::optional<std::string> diagnostic_ref;
  std::vector<std::pair<std::string, std::string>> values;
  bool operator==(const PmrCoreEvidence&) const = default;
};

// One audit's result. The contract attributes and the verdict are kept as plain strings, and score
// is optional next to the scored flag.
struct PmrCoreAudit {
  std::string audit_id;
  std::string category;
  double weight = 0.0;
  std::string audit_class;
  std::string verification_mode;
  std::string severity;
  std::string stage;
  std::string source;
  // plan_pmr_report treats "fail" and "warn" as gate-relevant, and it also indexes
  // "manual_needed".
  std::string verdict;
  bool scored = false;
  std::optional<double> score;
  std::string message;
  // A present hint makes plan_pmr_report index the audit whatever its verdict and mark it as an
  // opportunity.
  std::optional<std::string> fix_hint;
  std::vector<PmrCoreEvidence> evidence;
  bool operator==(const PmrCoreAudit&) const = default;
};

// Each figure is optional, so a count the caller did not give stays distinct from a zero count.
struct PmrCoreInputs {
  std::optional<int64_t> overflow_count;
  std::optional<int64_t> known_loss_count;
  std::optional<int64_t> source_page_count;
  std::optional<int64_t> render_page_count;
  std::optional<int64_t> review_queue_items;
  std::optional<uint64_t> html_bytes;
  std::optional<uint64_t> css_bytes;
  std::optional<traces::PaginationTraceSummary> pagination_trace_summary;
};

// Score, confidence and counts for one category; audit_count includes audits that neither fail nor
// warn.
struct PmrCoreCategory {
  std::string id;
  std::string name;
  double weight = 0.0;
  double score = 0.0;
  double confidence = 0.0;
  uint64_t audit_count = 0;
  uint64_t fail_count = 0;
  uint64_t warn_count = 0;
  bool operator==(const PmrCoreCategory&) const = default;
};

struct PmrCoreManualDebtItem {
  std::string id;
  std::string reason;
  std::string severity;
  std::optional<std::string> category;
  bool operator==(const PmrCoreManualDebtItem&) const = default;
};

// plan_pmr_report copies these fields, then may append guard ids to failed_audit_ids, raise
// error_count and clear ok. ok starts true.
struct PmrCoreGate {
  std::string mode;
  bool ok = true;
  std::vector<std::string> failed_audit_ids;
  uint64_t error_count = 0;
  uint64_t warn_count = 0;
  bool operator==(const PmrCoreGate&) const = default;
};

// Defaulted equality compares every member, including each nested audit and category and the
// facts, so A11yVerifierFacts must itself support ==.
struct PmrCoreReport {
  std::string profile;
  std::string mode;
  std::vector<PmrCoreAudit> audits;
  std::vector<PmrCoreCategory> categories;
  std::vector<PmrCoreManualDebtItem> manual_debt;
  std::string band;
  double score = 0.0;
  double confidence = 0.0;
  double raw_score = 0.0;
  PmrCoreGate gate;
  // The same facts type whose counts seeds.cpp reads through A11yVerifierCoreReport.
  A11yVerifierFacts facts;
  // Counts summarizing manual_debt and the audit verdicts, kept next to the full lists.
  uint64_t manual_debt_item_count = 0;
  uint64_t manual_debt_high_risk_count = 0;
  uint64_t evaluated_audit_count = 0;
  uint64_t applicable_audit_count = 0;
  uint64_t scored_audit_count = 0;
  uint64_t manual_needed_count = 0;
  uint64_t not_evaluated_audit_count = 0;
  bool operator==(const PmrCoreReport&) const = default;
};

// Phrases of remediation and provenance notes that must not reach a CAV deliverable's body.
inline constexpr const char* PMR_CAV_LEAKAGE_MARKERS[] = {
    "review queue",    "parity report",         "source analysis", "component validation",
    "a11y validation", "transcription sidecar", "debug log",       "remediation note"};

// Appends one audit with its contract attributes; an id without a contract record appends nothing.
void pmr_push_contract_audit(std::vector<PmrCoreAudit>& audits, std::string_view audit_id,
                             std::string_view verification_mode, std::string_view verdict, bool scored,
                             std::string message, std::vector<PmrCoreEvidence> evidence,
                             std::optional<std::string> fix_hint = std::nullopt);

// Parses the HTML once and runs every audit; fails as verify_accessibility_html_facts does.
base::Result<PmrCoreReport> verify_paged_media_rank_html_core(const Vellora& engine, std::string_view html,
                                                              std::string_view profile, std::string_view mode,
                                                              const PmrCoreInputs& inputs);
// The same with the engine's document language and title given directly.
base::Result<PmrCoreReport> verify_paged_media_rank_html_core(const std::optional<std::string>& document_lang,
                                                              const std::optional<std::string>& document_title,
                                                              std::string_view html, std::string_view profile,
                                                              std::string_view mode, const PmrCoreInputs& inputs);

}  // namespace vellora::audit
