/*
 * Builds a report plan from a finished core report. It copies the core gate, then adds each raised
 * guard's audit as a gate error unless that id already failed. It then tallies every audit by
 * stage, source, category, class and verdict, and indexes by position the audits worth
 * correlating.
 */
#include "audit/pmr_report.h"

#include <algorithm>

namespace vellora::audit {

PmrReportPlan plan_pmr_report(const PmrCoreReport& core, const traces::PaginationTraceSummary* summary,
                              const DiagnosticSignals* signals) {
  PmrReportPlan plan;
  PmrReportGate& g = plan.gate;
  g.ok = core.gate.ok;
  g.mode = core.gate.mode;
  g.error_count = core.gate.error_count;
  g.warn_count = core.gate.warn_count;
  g.failed_audit_ids = core.gate.failed_audit_ids;
  const auto guards = raised_guards(signals, summary);
  for (size_t i = 0; i < kGuardCount; ++i) {
    const std::string id = kPmrGuardAuditIds[i];
    // A guard already among the failed ids is skipped, so it adds neither a duplicate id nor a
    // second error.
    if (!guards[i] ||
        std::find(g.failed_audit_ids.begin(), g.failed_audit_ids.end(), id) != g.failed_audit_ids.end())
      continue;
    g.failed_audit_ids.push_back(id);
    ++g.error_count;
    g.ok = false;
  }
  g.reason_codes = signal_reason_codes(signals, summary);

  for (size_t i = 0; i < core.audits.size(); ++i) {
    const PmrCoreAudit& a = core.audits[i];
    ++plan.stage_counts[a.stage];
    ++plan.source_counts[a.source];
    ++plan.category_counts[a.category];
    ++plan.class_counts[a.audit_class];
    ++plan.verdict_counts[a.verdict];
    const bool relevant = a.verdict == "fail" || a.verdict == "warn";
    // Only audits that fail, warn, need manual review or carry a fix hint get an entry.
    // gate_failed also sees the guard ids added above.
    if (!relevant && a.verdict != "manual_needed" && !a.fix_hint) continue;
    PmrCorrelationEntry e;
    e.audit_index = i;
    e.gate_failed =
        std::find(g.failed_audit_ids.begin(), g.failed_audit_ids.end(), a.audit_id) != g.failed_audit_ids.end();
    e.gate_relevant = relevant;
    e.opportunity = a.fix_hint.has_value() || a.audit_class == "opportunity";
    plan.correlation_index.push_back(e);
  }
  return plan;
}

}  // namespace vellora::audit
