/*
 * Builds the report plan from the engine's core findings plus the caller's pre-render and adapter
 * findings, in that order. It appends a claim-readiness finding and deduplicates the list, then
 * derives the verdict counts, the gate, the status and the coverage from the deduplicated
 * findings. The gate also adds every raised guard id as an error. The status reads only verdict
 * counts, so a plan can pass the gate yet still require manual review, or fail the gate with a
 * passing status.
 */
#include "audit/a11y_report.h"

#include <algorithm>

#include "audit_contract/gate_levels.h"

namespace vellora::audit {

audit_contract::RuleVerdicts rule_verdicts_of(const std::vector<A11yVerifierFinding>& findings) {
  audit_contract::RuleVerdicts out;
  out.reserve(findings.size());
  for (const A11yVerifierFinding& f : findings) out.emplace_back(f.rule_id, f.verdict);
  return out;
}

A11yReportPlan plan_a11y_report(const A11yVerifierCoreReport& core, const std::string& mode,
                                const std::vector<A11yVerifierFinding>& pre_render,
                                const std::vector<A11yVerifierFinding>& adapter,
                                const traces::PaginationTraceSummary* summary, const DiagnosticSignals* signals) {
  A11yReportPlan plan;
  std::vector<A11yVerifierFinding> findings = core.findings;
  findings.insert(findings.end(), pre_render.begin(), pre_render.end());
  findings.insert(findings.end(), adapter.begin(), adapter.end());
  // Readiness is judged on the combined findings before its own finding is appended, so that
  // finding never counts toward itself.
  plan.readiness = claim_readiness_of(findings);
  findings.push_back(claim_readiness_finding(plan.readiness));
  plan.dedup = a11y_dedup_and_correlate_findings(std::move(findings));

  A11yVerdictCounts& c = plan.summary;
  for (const A11yVerifierFinding& f : plan.dedup.findings) {
    if (f.verdict == "pass") ++c.pass_count;
    else if (f.verdict == "fail") ++c.fail_count;
    else if (f.verdict == "warn") ++c.warn_count;
    else if (f.verdict == "manual_needed") ++c.manual_needed_count;
    else if (f.verdict == "not_applicable") ++c.not_applicable_count;
  }

  A11yGate& g = plan.gate;
  g.mode = mode;
  for (const A11yVerifierFinding& f : plan.dedup.findings) {
    // Only fail and warn verdicts reach the gate; pass, manual_needed, not_applicable and unknown
    // strings are ignored here.
    if (f.verdict != "fail" && f.verdict != "warn") continue;
    const std::string level = audit_contract::a11y_effective_gate_level(core.profile, f.rule_id);
    if (mode == "off" || level == "off") continue;
    // A fail becomes a gate error only when the mode is not "warn" and the profile's effective
    // level for the rule is exactly "error"; e.g. a fail whose level is "warn" adds to warn_count
    // instead.
    if (mode == "warn" || f.verdict == "warn" || level != "error") {
      ++g.warn_count;
    } else {
      g.failed_rule_ids.push_back(f.rule_id);
      ++g.error_count;
    }
  }
  const auto guards = raised_guards(signals, summary);
  for (size_t i = 0; i < kGuardCount; ++i) {
    const std::string id = kA11yGuardRuleIds[i];
    // A guard whose id is already listed as a failed rule is not added or counted a second time.
    if (!guards[i] || std::find(g.failed_rule_ids.begin(), g.failed_rule_ids.end(), id) != g.failed_rule_ids.end())
      continue;
    g.failed_rule_ids.push_back(id);
    ++g.error_count;
  }
  g.ok = g.error_count == 0;
  g.reason_codes = signal_reason_codes(signals, summary);

  // Fail outranks manual review, so one fail and two manual_needed findings give
  // "fail_machine_subset" while claim_scope still reads "manual_required"; verdict strings outside
  // the counted five affect neither.
  plan.status = c.fail_count > 0            ? "fail_machine_subset"
                : c.manual_needed_count > 0 ? "manual_review_required"
                                            : "pass_machine_subset";
  plan.claim_scope = c.manual_needed_count > 0 ? "manual_required" : "machine_subset";
  plan.manual_review_required = c.manual_needed_count > 0;

  A11yCoverageCounts& cov = plan.coverage;
  cov.evaluated_rule_count = plan.dedup.findings.size();
  for (const A11yVerifierFinding& f : plan.dedup.findings) {
    if (f.applicability == "applicable") ++cov.applicable_rule_count;
    // A "hybrid" finding counts toward neither the machine nor the manual total, so the two need
    // not add up to evaluated_rule_count.
    if (f.verification_mode == "machine") ++cov.machine_rule_count;
    if (f.verification_mode == "manual") ++cov.manual_rule_count;
  }
  return plan;
}

}  // namespace vellora::audit
