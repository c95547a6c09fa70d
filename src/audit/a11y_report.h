// The accessibility report without its dictionary: the findings list, claim readiness, deduplication, verdict
// counts, the gate with its guards, the conformance status, reason codes and coverage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audit/a11y_core.h"
#include "audit/dedup.h"
#include "audit/seeds.h"
#include "audit/signals.h"
#include "audit_contract/coverage.h"

namespace vellora::audit {

struct A11yVerdictCounts {
  uint64_t pass_count = 0;
  uint64_t fail_count = 0;
  uint64_t warn_count = 0;
  uint64_t manual_needed_count = 0;
  uint64_t not_applicable_count = 0;
};

struct A11yGate {
  bool ok = true;
  std::string mode;
  uint64_t error_count = 0;
  uint64_t warn_count = 0;
  std::vector<std::string> failed_rule_ids;  // one per gate-failing finding, then the raised guards
  std::vector<std::string> reason_codes;
};

struct A11yCoverageCounts {
  uint64_t evaluated_rule_count = 0;
  uint64_t applicable_rule_count = 0;
  uint64_t machine_rule_count = 0;
  uint64_t manual_rule_count = 0;
};

struct A11yReportPlan {
  A11yDedupResult dedup;  // the reported findings, correlation index and observability record
  A11yVerdictCounts summary;
  A11yGate gate;
  std::string status;
  std::string claim_scope;
  bool manual_review_required = false;
  ClaimReadiness readiness;
  A11yCoverageCounts coverage;
};

// `adapter` holds the seeds and the contrast finding; `pre_render` the caller's diagnostics' findings. `mode` is
// the parsed mode.
A11yReportPlan plan_a11y_report(const A11yVerifierCoreReport& core, const std::string& mode,
                                const std::vector<A11yVerifierFinding>& pre_render,
                                const std::vector<A11yVerifierFinding>& adapter,
                                const traces::PaginationTraceSummary* summary, const DiagnosticSignals* signals);

// The (rule id, verdict) pairs of findings in order, for the coverage summaries.
audit_contract::RuleVerdicts rule_verdicts_of(const std::vector<A11yVerifierFinding>& findings);

}  // namespace vellora::audit
