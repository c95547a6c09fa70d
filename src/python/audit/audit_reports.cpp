// The paged-media report, the blocking summaries and the parts both reports share.
#include "python/audit/audit_reports.h"

#include <map>

#include "audit/blocking.h"
#include "audit/pmr_report.h"
#include "audit_contract/contract.h"
#include "python/audit/audit_readers.h"
#include "python/audit/audit_report_parts.h"
#include "python/bind/build.h"
#include "python/render/hash.h"
#include "python/traces/pagination_summary_py.h"

namespace vellora::python {

// Builds the timestamp through Python's datetime module, so the text has the interpreter's
// isoformat layout. Each failed step returns an empty reference and leaves set the exception that
// the failing call raised.
PyRef generated_at_now() {
  PyRef mod = PyRef::steal(PyImport_ImportModule("datetime"));
  if (!mod) return {};
  PyRef tz_mod = PyRef::steal(PyObject_GetAttrString(mod.get(), "timezone"));
  if (!tz_mod) return {};
  PyRef utc = PyRef::steal(PyObject_GetAttrString(tz_mod.get(), "utc"));
  if (!utc) return {};
  PyRef cls = PyRef::steal(PyObject_GetAttrString(mod.get(), "datetime"));
  if (!cls) return {};
  // The "O" format passes utc as the only argument, which makes the datetime timezone-aware, so
  // its isoformat text ends with the "+00:00" offset that is replaced below.
  PyRef now = PyRef::steal(PyObject_CallMethod(cls.get(), "now", "O", utc.get()));
  if (!now) return {};
  PyRef iso = PyRef::steal(PyObject_CallMethod(now.get(), "isoformat", nullptr));
  if (!iso) return {};
  // isoformat is looked up at run time, so its result is checked before PyUnicode_Replace, which
  // needs str arguments.
  if (!PyUnicode_Check(iso.get())) {
    PyErr_SetString(PyExc_TypeError, "isoformat() did not return a str");
    return {};
  }
  PyRef from = py_text("+00:00");
  PyRef to = py_text("Z");
  if (!from || !to) return {};
  // A count of -1 replaces every occurrence of the offset text, not just the first.
  return PyRef::steal(PyUnicode_Replace(iso.get(), from.get(), to.get(), -1));
}

// std::map iterates std::string keys in byte order, so the dict is filled sorted: counts {"b":1,
// "a":2} are inserted as "a" then "b".
PyRef count_map_to_py(const std::map<std::string, uint64_t>& counts) {
  PyRef d = PyRef::steal(PyDict_New());
  if (!d) return {};
  for (const auto& [key, n] : counts) {
    PyRef k = py_text(key);
    PyRef v = py_u64(n);
    // The first failed conversion or insertion returns an empty reference with the exception set,
    // and the partly filled dict is dropped with d.
    if (!k || !v || PyDict_SetItem(d.get(), k.get(), v.get()) != 0) return {};
  }
  return d;
}

PyRef text_list_to_py(const std::vector<std::string>& items) {
  ListBuilder l;
  for (const std::string& s : items) l.append(py_text(s));
  return l.finish();
}

PyRef values_to_py(const std::vector<std::pair<std::string, std::string>>& values) {
  PyRef d = PyRef::steal(PyDict_New());
  if (!d) return {};
  for (const auto& [name, value] : values) {
    PyRef k = py_text(name);
    PyRef v = py_text(value);
    // PyDict_SetItem on a key that already exists replaces the value but keeps the key's first
    // slot: [("a","1"),("b","2"),("a","3")] gives {"a":"3", "b":"2"}.
    if (!k || !v || PyDict_SetItem(d.get(), k.get(), v.get()) != 0) return {};
  }
  return d;
}

PyRef hash_item(const std::string& path) {
  std::optional<std::string> hex = sha256_file_hex(path);
  // An empty result from sha256_file_hex is passed on as an empty reference, with the exception
  // the hashing left set.
  if (!hex) return {};
  return py_text("sha256:" + *hex);
}

// The six metadata keys are set as one chain and checked once. The fingerprint and the three
// registry hashes get the "sha256:" prefix here, while the id and the version are used as they
// are.
bool set_contract_tooling(DictBuilder& d) {
  const audit_contract::AuditContractMetadata m = audit_contract::metadata();
  d.set("audit_contract_id", py_text(m.contract_id))
      .set("audit_contract_version", py_text(m.contract_version))
      .set("audit_contract_fingerprint", py_text("sha256:" + m.contract_fingerprint))
      .set("audit_registry_hash", py_text("sha256:" + m.audit_registry_hash))
      .set("wcag20aa_registry_hash", py_text("sha256:" + m.wcag20aa_registry_hash))
      .set("section508_html_registry_hash", py_text("sha256:" + m.section508_html_registry_hash));
  // Stops before calling into datetime, so no Python code runs while an earlier failure's
  // exception is still pending.
  if (!d.ok()) return false;
  d.set("generated_at", generated_at_now());
  return d.ok();
}

PyRef signal_counts_to_py(const std::vector<audit::SignalCount>& counts) {
  DictBuilder d;
  for (const audit::SignalCount& c : counts) {
    // The variant's alternative picks the conversion: an unsigned count goes through py_u64 and
    // anything else is read as int64_t. Keys keep the vector's order.
    d.set(c.name.c_str(), std::holds_alternative<uint64_t>(c.value) ? py_u64(std::get<uint64_t>(c.value))
                                                                    : py_i64(std::get<int64_t>(c.value)));
  }
  return d.finish();
}

PyRef artifacts_to_py(const ReportPaths& paths, bool css_linked) {
  DictBuilder d;
  // Hashes the open paths, because those bytes name the files on disk. The shown paths go only
  // into target.
  d.set("html_hash", hash_item(paths.html_open));
  // Each hash is checked at once, so a failed html hash does not go on to hash the css file while
  // the ValueError is still set.
  if (!d.ok()) return {};
  d.set("css_hash", hash_item(paths.css_open));
  if (!d.ok()) return {};
  // packaging_mode follows css_linked: true gives "linked-css", false gives "separate-files".
  d.set("css_linked", py_bool(css_linked)).set("packaging_mode", py_text(css_linked ? "linked-css" : "separate-files"));
  return d.finish();
}

PyRef finish_report(DictBuilder& r, const ReportPaths& paths, bool css_linked, bool with_engine_version) {
  // Returns at once if an earlier key of r failed, so no tooling work runs with an exception
  // pending. tooling and then artifacts are added after whatever keys r already holds.
  if (!r.ok()) return {};
  DictBuilder t;
  t.set("vellora_version", py_text(kVelloraReportVersion));
  // engine_version repeats the same version constant. The paged-media report passes false, so its
  // tooling has no engine_version key.
  if (with_engine_version) t.set("engine_version", py_text(kVelloraReportVersion));
  t.set("report_schema_version", py_text(kReportSchemaVersion));
  if (!set_contract_tooling(t)) return {};
  r.set("tooling", t.finish());
  if (!r.ok()) return {};
  r.set("artifacts", artifacts_to_py(paths, css_linked));
  return r.finish();
}

namespace {

// The keys after `gate_failed`, the same in both summaries but for the paged-media diagnostic reference.
void set_entry_locators(DictBuilder& d, const audit::BlockingEntry& e, bool with_diagnostic_ref) {
  // Optional locators are written only when they hold a value, so entries carry no None-valued
  // keys. The order of these calls is the order of the keys in each summary entry.
  auto opt = [&](const char* key, const std::optional<std::string>& v) {
    if (v) d.set(key, py_text(*v));
  };
  opt("selector", e.selector);
  opt("dom_path", e.dom_path);
  if (e.page) d.set("page", py_u64(*e.page));
  opt("component", e.component);
  opt("role", e.role);
  opt("tag", e.tag);
  opt("id", e.id);
  opt("classes", e.classes);
  opt("owner_label", e.owner_label);
  opt("owner_source", e.owner_source);
  if (e.suspect_cause_codes) d.set("suspect_cause_codes", text_list_to_py(*e.suspect_cause_codes));
  // diagnostic_ref sits between suspect_cause_codes and failure_kind only in the paged-media
  // summary. The accessibility summary leaves it out even when it is set.
  if (with_diagnostic_ref) opt("diagnostic_ref", e.diagnostic_ref);
  opt("failure_kind", e.failure_kind);
  opt("observed_value", e.observed_value);
  opt("expected_value", e.expected_value);
  opt("remediation_hint", e.remediation_hint);
}

}  // namespace

PyRef build_a11y_blocking_issue_summary_py(const std::vector<audit::A11yVerifierFinding>& findings,
                                           const std::vector<std::string>& failed_rule_ids) {
  ListBuilder l;
  // Which entries appear, and in what order, comes from select_a11y_blocking_entries. e.index
  // points back into findings, so the selection must be made over this same vector.
  for (const audit::BlockingEntry& e : audit::select_a11y_blocking_entries(findings, failed_rule_ids)) {
    const audit::A11yVerifierFinding& f = findings[e.index];
    DictBuilder d;
    d.set("rule_id", py_text(f.rule_id))
        .set("verdict", py_text(f.verdict))
        .set("severity", py_text(f.severity))
        .set("message", py_text(f.message))
        .set("stage", py_text(f.stage))
        .set("source", py_text(f.source))
        .set("gate_failed", py_bool(e.gate_failed));
    set_entry_locators(d, e, false);
    l.append(d.finish());
    // Ends at the first entry that failed to build, rather than building the rest with an
    // exception pending.
    if (!l.ok()) return {};
  }
  return l.finish();
}

PyRef build_pmr_blocking_audit_summary_py(const std::vector<audit::PmrCoreAudit>& audits,
                                          const std::vector<std::string>& failed_audit_ids) {
  ListBuilder l;
  // As in the accessibility summary, e.index must index the same audits vector the selection was
  // made from.
  for (const audit::BlockingEntry& e : audit::select_pmr_blocking_entries(audits, failed_audit_ids)) {
    const audit::PmrCoreAudit& a = audits[e.index];
    DictBuilder d;
    d.set("audit_id", py_text(a.audit_id))
        .set("category", py_text(a.category))
        .set("class", py_text(a.audit_class))
        .set("verdict", py_text(a.verdict))
        .set("severity", py_text(a.severity))
        .set("message", py_text(a.message))
        .set("stage", py_text(a.stage))
        .set("source", py_text(a.source))
        .set("gate_failed", py_bool(e.gate_failed));
    set_entry_locators(d, e, true);
    l.append(d.finish());
    if (!l.ok()) return {};
  }
  return l.finish();
}

// Every key is optional, so an evidence item holding none of them becomes an empty dict.
PyRef pmr_core_evidence_to_py(const audit::PmrCoreEvidence& e) {
  DictBuilder d;
  if (e.selector) d.set("selector", py_text(*e.selector));
  if (e.diagnostic_ref) d.set("diagnostic_ref", py_text(*e.diagnostic_ref));
  if (!e.values.empty()) d.set("values", values_to_py(e.values));
  return d.finish();
}

// score and fix_hint are omitted when absent, and evidence when the list is empty, so readers must
// test for the key rather than for None.
PyRef pmr_core_audit_to_py(const audit::PmrCoreAudit& a) {
  DictBuilder d;
  d.set("audit_id", py_text(a.audit_id))
      .set("category", py_text(a.category))
      .set("weight", py_f64(a.weight))
      .set("class", py_text(a.audit_class))
      .set("verification_mode", py_text(a.verification_mode))
      .set("severity", py_text(a.severity))
      .set("stage", py_text(a.stage))
      .set("source", py_text(a.source))
      .set("verdict", py_text(a.verdict))
      .set("scored", py_bool(a.scored));
  if (a.score) d.set("score", py_f64(*a.score));
  d.set("message", py_text(a.message));
  if (a.fix_hint) d.set("fix_hint", py_text(*a.fix_hint));
  if (!a.evidence.empty()) {
    ListBuilder l;
    for (const audit::PmrCoreEvidence& e : a.evidence) l.append(pmr_core_evidence_to_py(e));
    d.set("evidence", l.finish());
  }
  return d.finish();
}

namespace {

PyRef pmr_gate_to_py(const audit::PmrReportGate& g) {
  DictBuilder d;
  d.set("ok", py_bool(g.ok))
      .set("mode", py_text(g.mode))
      .set("error_count", py_u64(g.error_count))
      .set("warn_count", py_u64(g.warn_count))
      .set("failed_audit_ids", text_list_to_py(g.failed_audit_ids))
      .set("reason_codes", text_list_to_py(g.reason_codes));
  return d.finish();
}

PyRef pmr_categories_to_py(const std::vector<audit::PmrCoreCategory>& categories) {
  ListBuilder l;
  for (const audit::PmrCoreCategory& c : categories) {
    DictBuilder d;
    d.set("id", py_text(c.id))
        .set("name", py_text(c.name))
        .set("weight", py_f64(c.weight))
        .set("score", py_f64(c.score))
        .set("confidence", py_f64(c.confidence))
        .set("audit_count", py_u64(c.audit_count))
        .set("fail_count", py_u64(c.fail_count))
        .set("warn_count", py_u64(c.warn_count));
    l.append(d.finish());
  }
  return l.finish();
}

// Each entry holds only an index into core.audits plus the gate flags. The audit's own fields are
// copied from there, and score is added only when it holds a value.
PyRef pmr_correlation_to_py(const audit::PmrCoreReport& core, const std::vector<audit::PmrCorrelationEntry>& entries) {
  ListBuilder l;
  for (const audit::PmrCorrelationEntry& e : entries) {
    const audit::PmrCoreAudit& a = core.audits[e.audit_index];
    DictBuilder d;
    d.set("audit_id", py_text(a.audit_id))
        .set("category", py_text(a.category))
        .set("class", py_text(a.audit_class))
        .set("verdict", py_text(a.verdict))
        .set("severity", py_text(a.severity))
        .set("stage", py_text(a.stage))
        .set("source", py_text(a.source))
        .set("gate_failed", py_bool(e.gate_failed))
        .set("gate_relevant", py_bool(e.gate_relevant))
        .set("opportunity", py_bool(e.opportunity))
        .set("scored", py_bool(a.scored))
        .set("has_fix_hint", py_bool(a.fix_hint.has_value()));
    if (a.score) d.set("score", py_f64(*a.score));
    l.append(d.finish());
  }
  return l.finish();
}

PyRef pmr_manual_debt_to_py(const audit::PmrCoreReport& core) {
  DictBuilder d;
  // item_count and high_risk_count are always written. items appears only when there is at least
  // one debt item, and each item's category only when it is set.
  d.set("item_count", py_u64(core.manual_debt_item_count))
      .set("high_risk_count", py_u64(core.manual_debt_high_risk_count));
  if (!core.manual_debt.empty()) {
    ListBuilder l;
    for (const audit::PmrCoreManualDebtItem& item : core.manual_debt) {
      DictBuilder i;
      i.set("id", py_text(item.id)).set("reason", py_text(item.reason)).set("severity", py_text(item.severity));
      if (item.category) i.set("category", py_text(*item.category));
      l.append(i.finish());
    }
    d.set("items", l.finish());
  }
  return d.finish();
}

}  // namespace

// Keys are written in a fixed order: schema, target, the optional trace summary and signals,
// profile, rank, gate, categories, audits, the blocking summary, observability, manual_debt and
// coverage, then tooling and artifacts from finish_report. A null summary or signals leaves its
// key out.
PyRef build_pmr_report_py(const audit::PmrCoreReport& core, const ReportPaths& paths,
                          const traces::PaginationTraceSummary* summary, const audit::DiagnosticSignals* signals) {
  // The plan is computed once from core, summary and signals. It feeds both the gate section and
  // the observability counts.
  const audit::PmrReportPlan plan = audit::plan_pmr_report(core, summary, signals);
  DictBuilder r;
  {
    DictBuilder target;
    // target shows the display paths, while the hashes under artifacts are taken from the open
    // paths.
    target.set("html_path", py_text(paths.html_shown)).set("css_path", py_text(paths.css_shown));
    r.set("schema", py_text("vellora.pmr.v1")).set("target", target.finish());
  }
  if (summary != nullptr) r.set("pagination_trace_summary", pagination_trace_summary_to_py(*summary));
  if (signals != nullptr) r.set("diagnostic_signals", diagnostic_signals_to_py(*signals));
  {
    DictBuilder rank;
    rank.set("score", py_f64(core.score))
        .set("confidence", py_f64(core.confidence))
        .set("band", py_text(core.band))
        .set("raw_score", py_f64(core.raw_score));
    r.set("profile", py_text(core.profile)).set("rank", rank.finish());
  }
  r.set("gate", pmr_gate_to_py(plan.gate)).set("categories", pmr_categories_to_py(core.categories));
  {
    ListBuilder audits;
    for (const audit::PmrCoreAudit& a : core.audits) audits.append(pmr_core_audit_to_py(a));
    r.set("audits", audits.finish());
  }
  // The blocking summary takes its failed ids from core.gate, while the gate section above is
  // written from plan.gate.
  r.set("blocking_audit_summary", build_pmr_blocking_audit_summary_py(core.audits, core.gate.failed_audit_ids));
  // First check of r: a failure in any key above ends the build here, before the observability
  // work starts.
  if (!r.ok()) return {};
  {
    DictBuilder o;
    // No deduplication runs on this path, so the original and reported counts are both the audit
    // total and both dedup counts are zero: 12 audits give 12, 12, 0 and 0.
    o.set("original_audit_count", py_u64(core.audits.size()))
        .set("reported_audit_count", py_u64(core.audits.size()))
        .set("dedup_event_count", py_u64(0))
        .set("dedup_merged_audit_count", py_u64(0))
        .set("correlated_audit_count", py_u64(plan.correlation_index.size()))
        .set("stage_counts", count_map_to_py(plan.stage_counts))
        .set("source_counts", count_map_to_py(plan.source_counts))
        .set("category_counts", count_map_to_py(plan.category_counts))
        .set("class_counts", count_map_to_py(plan.class_counts))
        .set("verdict_counts", count_map_to_py(plan.verdict_counts))
        .set("signal_counts", signal_counts_to_py(audit::signal_counts(core.facts, summary, signals)))
        .set("correlation_index", pmr_correlation_to_py(core, plan.correlation_index));
    r.set("observability", o.finish());
  }
  r.set("manual_debt", pmr_manual_debt_to_py(core));
  {
    DictBuilder c;
    c.set("evaluated_audit_count", py_u64(core.evaluated_audit_count))
        .set("applicable_audit_count", py_u64(core.applicable_audit_count))
        .set("scored_audit_count", py_u64(core.scored_audit_count))
        .set("manual_needed_count", py_u64(core.manual_needed_count))
        .set("not_evaluated_audit_count", py_u64(core.not_evaluated_audit_count));
    r.set("coverage", c.finish());
  }
  // css_linked comes from whether the facts found a linked stylesheet, and false keeps
  // engine_version out of tooling.
  return finish_report(r, paths, core.facts.has_linked_stylesheet, false);
}

}  // namespace vellora::python
