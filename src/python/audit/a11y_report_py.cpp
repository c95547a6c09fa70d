// The accessibility report dictionary: mode check, claim flags, seeds, the contrast finding, the caller's
// pre-render diagnostics, then the planned report written key by key.
#include "audit/a11y_report.h"
#include "audit/blocking.h"
#include "audit/contrast_seed.h"
#include "audit_contract/coverage.h"
#include "python/audit/audit_contract_functions.h"
#include "python/audit/audit_readers.h"
#include "python/audit/audit_report_parts.h"
#include "python/audit/audit_reports.h"
#include "python/bind/build.h"
#include "python/bind/dict_fields.h"
#include "python/traces/pagination_summary_py.h"

namespace vellora::python {

namespace {

using audit::A11yVerifierFinding;

// The findings of the caller's pre-render report; false with the exception of a lookup set.
bool read_pre_render_findings(PyObject* report, std::vector<A11yVerifierFinding>& out) {
  // A missing or non-dict report adds no findings and is not an error; only a failed "diagnostics"
  // lookup makes the function return false.
  if (report == nullptr || !PyDict_Check(report)) return true;
  PyObject* list = nullptr;
  if (!py_dict_item(report, "diagnostics", list)) return false;
  // A missing or non-list "diagnostics" value also yields no findings and returns true.
  if (list == nullptr || !PyList_Check(list)) return true;
  // The list and each item are held through PyRef for the loop, and the size is re-read with
  // PyList_GET_SIZE on every pass.
  PyRef hold = PyRef::borrow(list);
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(list); ++i) {
    PyRef item = PyRef::borrow(PyList_GET_ITEM(list, i));
    // Entries that are not dicts are skipped silently rather than rejected.
    if (!PyDict_Check(item.get())) continue;
    audit::PreRenderDiagnostic d;
    // The four fields are read in order, and the first failed read returns false at once. Findings
    // already pushed stay in out, but the caller abandons the report on false.
    if (!py_dict_text_or_empty(item.get(), "code", d.code) ||
        !py_dict_text_or_empty(item.get(), "severity", d.severity) ||
        !py_dict_text_or_empty(item.get(), "message", d.message) ||
        !py_dict_text_or_empty(item.get(), "path", d.path))
      return false;
    // pre_render_finding may yield nothing for a diagnostic. Only diagnostics that map to a
    // finding are kept, in list order.
    if (auto f = audit::pre_render_finding(d)) out.push_back(std::move(*f));
  }
  return true;
}

// The nine text keys are always set in this fixed order. "evidence" is added only when the finding
// has evidence, and each evidence dict gets "selector" and "values" only when present, so an entry
// can be an empty dict.
PyRef finding_to_py(const A11yVerifierFinding& f) {
  DictBuilder d;
  d.set("rule_id", py_text(f.rule_id))
      .set("applicability", py_text(f.applicability))
      .set("verification_mode", py_text(f.verification_mode))
      .set("verdict", py_text(f.verdict))
      .set("severity", py_text(f.severity))
      .set("confidence", py_text(f.confidence))
      .set("stage", py_text(f.stage))
      .set("source", py_text(f.source))
      .set("message", py_text(f.message));
  if (!f.evidence.empty()) {
    ListBuilder l;
    for (const audit::A11yVerifierEvidence& e : f.evidence) {
      DictBuilder item;
      if (e.selector) item.set("selector", py_text(*e.selector));
      if (!e.values.empty()) item.set("values", values_to_py(e.values));
      l.append(item.finish());
    }
    d.set("evidence", l.finish());
  }
  return d.finish();
}

// The counts come from the deduplication step of the plan, but "signal_counts" is recomputed here
// from the facts and the optional summary and signals; either pointer may be null.
// "correlation_index" is always present, possibly as an empty list.
PyRef observability_to_py(const audit::A11yReportPlan& plan, const audit::A11yVerifierFacts& facts,
                          const traces::PaginationTraceSummary* summary, const audit::DiagnosticSignals* signals) {
  const audit::A11yObservabilitySummaryRs& o = plan.dedup.observability;
  DictBuilder d;
  d.set("original_finding_count", py_u64(o.original_finding_count))
      .set("reported_finding_count", py_u64(o.reported_finding_count))
      .set("dedup_event_count", py_u64(o.dedup_event_count))
      .set("dedup_merged_finding_count", py_u64(o.dedup_merged_finding_count))
      .set("correlated_finding_count", py_u64(o.correlated_finding_count))
      .set("stage_counts", count_map_to_py(o.stage_counts))
      .set("source_counts", count_map_to_py(o.source_counts))
      .set("original_stage_counts", count_map_to_py(o.original_stage_counts))
      .set("original_source_counts", count_map_to_py(o.original_source_counts))
      .set("signal_counts", signal_counts_to_py(audit::signal_counts(facts, summary, signals)));
  ListBuilder index;
  for (const audit::A11yCorrelationIndexEntryRs& e : plan.dedup.correlation_index) {
    DictBuilder i;
    i.set("rule_id", py_text(e.rule_id))
        .set("canonical_stage", py_text(e.canonical_stage))
        .set("canonical_source", py_text(e.canonical_source))
        .set("canonical_verdict", py_text(e.canonical_verdict))
        .set("merged_finding_count", py_u64(e.merged_finding_count))
        .set("merged_pre_render_count", py_u64(e.merged_pre_render_count))
        .set("merged_stage_counts", count_map_to_py(e.merged_stage_counts))
        .set("merged_source_counts", count_map_to_py(e.merged_source_counts));
    index.append(i.finish());
  }
  d.set("correlation_index", index.finish());
  return d.finish();
}

// One "rule_pack_coverage" entry, pairing a pack id with how many of its entries were evaluated
// out of its total.
PyRef pack_to_py(const char* id, uint64_t evaluated, uint64_t total) {
  DictBuilder d;
  d.set("pack_id", py_text(id)).set("evaluated", py_u64(evaluated)).set("total", py_u64(total));
  return d.finish();
}

// "not_evaluated_rule_count" is written as a constant 0. "manual_needed_count" comes from the
// verdict summary, not from the coverage counts.
PyRef coverage_to_py(const audit::A11yReportPlan& plan, const audit_contract::Wcag20AaCoverageSummary& wcag,
                     const audit_contract::Section508HtmlCoverageSummary& s508) {
  const audit::A11yCoverageCounts& c = plan.coverage;
  DictBuilder d;
  d.set("evaluated_rule_count", py_u64(c.evaluated_rule_count))
      .set("applicable_rule_count", py_u64(c.applicable_rule_count))
      .set("machine_rule_count", py_u64(c.machine_rule_count))
      .set("manual_rule_count", py_u64(c.manual_rule_count))
      .set("manual_needed_count", py_u64(plan.summary.manual_needed_count))
      .set("not_evaluated_rule_count", py_u64(0))
      .set("wcag20aa", wcag20aa_coverage_summary_to_py(wcag))
      .set("section508", section508_html_coverage_summary_to_py(s508));
  ListBuilder packs;
  // The engine-core pack reports evaluated_rule_count as both evaluated and total, so it always
  // reads as fully covered. The two registry packs compare evaluated implemented mapped entries
  // with all implemented mapped entries.
  packs.append(pack_to_py("vellora.a11y.engine_core.v1", c.evaluated_rule_count, c.evaluated_rule_count))
      .append(pack_to_py("wcag20aa.implemented_map.v1", wcag.implemented_mapped_entry_evaluated_count,
                         wcag.implemented_mapped_entry_count))
      .append(pack_to_py("section508_html.implemented_map.v1", s508.implemented_mapped_entry_evaluated_count,
                         s508.implemented_mapped_entry_count));
  d.set("rule_pack_coverage", packs.finish());
  return d.finish();
}

// Up to two conditional notes come first, then the manual-evidence note is always appended; for
// example, unmapped_entry_count 3 with nothing pending gives two notes. "claim_ready",
// "manual_review_required" and "manual_review_debt_count" are fixed at false, true and 0 whatever
// r.status says.
PyRef readiness_to_py(const audit::ClaimReadiness& r, const audit_contract::Wcag20AaCoverageSummary& wcag) {
  ListBuilder notes;
  if (wcag.unmapped_entry_count > 0) notes.append(py_text("WCAG target registry still contains unmapped entries."));
  if (wcag.implemented_mapped_entry_pending_count > 0)
    notes.append(py_text("Implemented mapped WCAG entries remain unevaluated in this report."));
  notes.append(py_text("Manual claim evidence is required for WCAG conformance assertions."));
  DictBuilder d;
  d.set("target", py_text("wcag20aa"))
      .set("status", py_text(r.status))
      .set("claim_ready", py_bool(false))
      .set("manual_review_required", py_bool(true))
      .set("manual_review_debt_count", py_u64(0))
      .set("machine_blocker_count", py_u64(r.machine_blocker_count))
      .set("coverage_gap_count", py_u64(r.coverage_gap_count))
      .set("implemented_mapped_entry_count", py_u64(wcag.implemented_mapped_entry_count))
      .set("implemented_mapped_entry_evaluated_count", py_u64(wcag.implemented_mapped_entry_evaluated_count))
      .set("implemented_mapped_entry_pending_count", py_u64(wcag.implemented_mapped_entry_pending_count))
      .set("unmapped_entry_count", py_u64(wcag.unmapped_entry_count))
      .set("notes", notes.finish());
  return d.finish();
}

}  // namespace

// The mode is validated before any other work. An unknown mode raises ValueError and returns an
// empty PyRef, so no claim, seed or pre-render input is read.
PyRef build_a11y_verify_report_py(const audit::A11yVerifierCoreReport& core, const ReportPaths& paths,
                                  std::string_view mode_text, const std::optional<std::string>& preview_path,
                                  PyObject* a11y_report, PyObject* claim_evidence,
                                  const traces::PaginationTraceSummary* summary,
                                  const audit::DiagnosticSignals* signals) {
  const std::optional<std::string> mode = audit::parse_a11y_mode(mode_text);
  if (!mode) {
    PyErr_SetString(PyExc_ValueError, audit::invalid_a11y_mode_message(mode_text).c_str());
    return {};
  }
  // Each claim path is looked up as claim_evidence[outer][inner] and stored as a bool at the same
  // index as its kClaimPaths entry.
  audit::ClaimFlags flags{};
  for (size_t i = 0; i < audit::kClaimPathCount; ++i)
    flags[i] = py_dict_bool_path(claim_evidence, audit::kClaimPaths[i].outer, audit::kClaimPaths[i].inner);

  // The adapter seeds come from the core report, the claim flags and the stylesheet path. A
  // render-contrast seed is added only when a preview path was passed.
  std::vector<A11yVerifierFinding> adapter;
  audit::append_adapter_seed_findings(adapter, core, flags, paths.css_open);
  if (preview_path) adapter.push_back(audit::render_contrast_seed_finding(*preview_path));
  std::vector<A11yVerifierFinding> pre_render;
  // The caller's pre-render diagnostics are read after the seeds; a failed read returns empty with
  // the exception already set.
  if (!read_pre_render_findings(a11y_report, pre_render)) return {};

  // From here on the report uses the deduplicated findings held in the plan. They feed the
  // findings list, the blocking summary and the coverage counts.
  const audit::A11yReportPlan plan = audit::plan_a11y_report(core, *mode, pre_render, adapter, summary, signals);
  const std::vector<A11yVerifierFinding>& findings = plan.dedup.findings;

  DictBuilder r;
  r.set("schema", py_text("vellora.a11y.verify.v1"));
  {
    DictBuilder target;
    target.set("html_path", py_text(paths.html_shown)).set("css_path", py_text(paths.css_shown));
    // Checked after the two path texts and before hashing, so a failed conversion stops before the
    // html file is hashed from its open path.
    if (!target.ok()) return {};
    target.set("target_hash", hash_item(paths.html_open));
    r.set("target", target.finish());
  }
  // These sections appear only when the caller supplied a pagination trace summary or diagnostic
  // signals.
  if (summary != nullptr) r.set("pagination_trace_summary", pagination_trace_summary_to_py(*summary));
  if (signals != nullptr) r.set("diagnostic_signals", diagnostic_signals_to_py(*signals));
  r.set("profile", py_text(core.profile));
  {
    DictBuilder s;
    s.set("status", py_text(plan.status))
        .set("claim_scope", py_text(plan.claim_scope))
        .set("manual_review_required", py_bool(plan.manual_review_required));
    r.set("conformance_status", s.finish());
  }
  {
    const audit::A11yGate& g = plan.gate;
    DictBuilder d;
    d.set("ok", py_bool(g.ok))
        .set("mode", py_text(g.mode))
        .set("error_count", py_u64(g.error_count))
        .set("warn_count", py_u64(g.warn_count))
        .set("failed_rule_ids", text_list_to_py(g.failed_rule_ids))
        .set("reason_codes", text_list_to_py(g.reason_codes));
    r.set("gate", d.finish());
  }
  {
    const audit::A11yVerdictCounts& c = plan.summary;
    DictBuilder d;
    d.set("pass_count", py_u64(c.pass_count))
        .set("fail_count", py_u64(c.fail_count))
        .set("warn_count", py_u64(c.warn_count))
        .set("manual_needed_count", py_u64(c.manual_needed_count))
        .set("not_applicable_count", py_u64(c.not_applicable_count));
    r.set("summary", d.finish());
  }
  // A failure in any earlier section stops here, before the findings list is built and coverage is
  // computed.
  if (!r.ok()) return {};
  {
    ListBuilder l;
    for (const A11yVerifierFinding& f : findings) l.append(finding_to_py(f));
    r.set("findings", l.finish());
  }
  r.set("blocking_issue_summary", build_a11y_blocking_issue_summary_py(findings, plan.gate.failed_rule_ids))
      .set("observability", observability_to_py(plan, core.facts, summary, signals));
  // Coverage is derived from the verdicts of the deduplicated findings. The same verdict list
  // drives both the WCAG 2.0 AA and the Section 508 HTML summaries.
  const audit_contract::RuleVerdicts verdicts = audit::rule_verdicts_of(findings);
  const audit_contract::Wcag20AaCoverageSummary wcag = audit_contract::wcag20aa_coverage_from_rule_verdicts(verdicts);
  const audit_contract::Section508HtmlCoverageSummary s508 =
      audit_contract::section508_html_coverage_from_rule_verdicts(verdicts);
  r.set("coverage", coverage_to_py(plan, wcag, s508))
      .set("wcag20aa_claim_readiness", readiness_to_py(plan.readiness, wcag));
  // finish_report completes r with the report paths and the linked-stylesheet fact from the core
  // facts.
  return finish_report(r, paths, core.facts.has_linked_stylesheet, true);
}

}  // namespace vellora::python
