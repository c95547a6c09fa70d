/*
 * Exposes the audit contract to Python: its metadata, with registry ids and "sha256:"-prefixed
 * hashes, a registry's text looked up by name, and WCAG 2.0 AA and Section 508 HTML coverage
 * summaries computed from caller findings. Both coverage handlers first turn an iterable of dicts
 * into (rule id, verdict) pairs with read_findings. They then pass the pairs to the contract's
 * coverage functions and serialize the result with the same fixed-order builders the accessibility
 * report embeds. Each handler returns a new reference, or nullptr with an exception set.
 */
#include "python/audit/audit_contract_functions.h"

#include <string>
#include <string_view>

#include "audit_contract/contract.h"
#include "base/unicode.h"
#include "python/bind/build.h"
#include "python/bind/convert.h"
#include "python/bind/dict_fields.h"

namespace vellora::python {

namespace {

namespace ac = audit_contract;

// Prefixes the hex digest, so "ab12" becomes "sha256:ab12".
PyRef prefixed_hash(const std::string& hex) { return py_text("sha256:" + hex); }

// A registry reference dict: its id and its prefixed hash.
PyRef registry_ref(std::string_view id, const std::string& hash) {
  DictBuilder d;
  d.set("id", py_text(id)).set("hash", prefixed_hash(hash));
  return d.finish();
}

// All six verdict buckets are always emitted, "unknown" included, even when a count is zero.
PyRef counts_to_py(const ac::VerdictCounts& c) {
  DictBuilder d;
  d.set("pass", py_u64(c.pass))
      .set("fail", py_u64(c.fail))
      .set("warn", py_u64(c.warn))
      .set("manual_needed", py_u64(c.manual_needed))
      .set("not_applicable", py_u64(c.not_applicable))
      .set("unknown", py_u64(c.unknown));
  return d.finish();
}

// The (rule id, verdict) pairs of an iterable of dicts; false with the exception set.
bool read_findings(PyObject* findings, ac::RuleVerdicts& out) {
  // A non-iterable argument, such as an int, has its original error cleared and replaced by a
  // ValueError describing the expected shape.
  PyRef it = PyRef::steal(PyObject_GetIter(findings));
  if (!it) {
    PyErr_Clear();
    PyErr_SetString(PyExc_ValueError, "findings must be an iterable of mappings with rule_id/verdict");
    return false;
  }
  while (true) {
    PyRef item = PyRef::steal(PyIter_Next(it.get()));
    // PyIter_Next returns null both at the end and on error; PyErr_Occurred tells them apart, so
    // an exception raised by the iterator makes this return false.
    if (!item) return !PyErr_Occurred();
    // Only dicts and dict subclasses pass PyDict_Check; any other mapping type is rejected with
    // this ValueError.
    if (!PyDict_Check(item.get())) {
      PyErr_SetString(PyExc_ValueError, "findings entries must be dict-like mappings");
      return false;
    }
    std::string rule_id;
    if (!py_dict_text_or_empty(item.get(), "rule_id", rule_id)) return false;
    // An entry whose rule_id is empty or only white space is dropped before its verdict is read,
    // so {"rule_id": "  "} adds nothing. Duplicate rule ids are kept as separate pairs.
    if (base::trim_unicode_white_space(rule_id).empty()) continue;
    std::string verdict;
    if (!py_dict_text_or_empty(item.get(), "verdict", verdict)) return false;
    out.emplace_back(std::move(rule_id), std::move(verdict));
  }
}

}  // namespace

// Every field is written in this fixed order, with registry_version as an integer and the result
// counts as a nested dict.
PyRef wcag20aa_coverage_summary_to_py(const ac::Wcag20AaCoverageSummary& s) {
  DictBuilder d;
  d.set("registry_id", py_text(s.registry_id))
      .set("registry_version", py_u64(s.registry_version))
      .set("wcag_version", py_text(s.wcag_version))
      .set("target_level", py_text(s.target_level))
      .set("total_entries", py_u64(s.total_entries))
      .set("success_criteria_total", py_u64(s.success_criteria_total))
      .set("conformance_requirements_total", py_u64(s.conformance_requirements_total))
      .set("mapped_entry_count", py_u64(s.mapped_entry_count))
      .set("mapped_success_criteria_count", py_u64(s.mapped_success_criteria_count))
      .set("mapped_conformance_requirement_count", py_u64(s.mapped_conformance_requirement_count))
      .set("implemented_mapped_entry_count", py_u64(s.implemented_mapped_entry_count))
      .set("implemented_mapped_entry_evaluated_count", py_u64(s.implemented_mapped_entry_evaluated_count))
      .set("implemented_mapped_entry_pending_count", py_u64(s.implemented_mapped_entry_pending_count))
      .set("supporting_only_mapped_entry_count", py_u64(s.supporting_only_mapped_entry_count))
      .set("planned_only_mapped_entry_count", py_u64(s.planned_only_mapped_entry_count))
      .set("unmapped_entry_count", py_u64(s.unmapped_entry_count))
      .set("implemented_mapped_result_counts", counts_to_py(s.implemented_mapped_result_counts));
  return d.finish();
}

// Same fixed-order layout, with the counts split into Section 508-specific entries and entries
// inherited from the WCAG registry.
PyRef section508_html_coverage_summary_to_py(const ac::Section508HtmlCoverageSummary& s) {
  DictBuilder d;
  d.set("registry_id", py_text(s.registry_id))
      .set("registry_version", py_u64(s.registry_version))
      .set("profile_id", py_text(s.profile_id))
      .set("total_entries", py_u64(s.total_entries))
      .set("specific_entries_total", py_u64(s.specific_entries_total))
      .set("inherited_wcag_entries_total", py_u64(s.inherited_wcag_entries_total))
      .set("mapped_entry_count", py_u64(s.mapped_entry_count))
      .set("implemented_mapped_entry_count", py_u64(s.implemented_mapped_entry_count))
      .set("implemented_mapped_entry_evaluated_count", py_u64(s.implemented_mapped_entry_evaluated_count))
      .set("implemented_mapped_entry_pending_count", py_u64(s.implemented_mapped_entry_pending_count))
      .set("supporting_only_mapped_entry_count", py_u64(s.supporting_only_mapped_entry_count))
      .set("planned_only_mapped_entry_count", py_u64(s.planned_only_mapped_entry_count))
      .set("unmapped_entry_count", py_u64(s.unmapped_entry_count))
      .set("specific_mapped_entry_count", py_u64(s.specific_mapped_entry_count))
      .set("specific_implemented_mapped_entry_count", py_u64(s.specific_implemented_mapped_entry_count))
      .set("specific_implemented_mapped_entry_evaluated_count",
           py_u64(s.specific_implemented_mapped_entry_evaluated_count))
      .set("specific_implemented_mapped_entry_pending_count",
           py_u64(s.specific_implemented_mapped_entry_pending_count))
      .set("specific_unmapped_entry_count", py_u64(s.specific_unmapped_entry_count))
      .set("inherited_wcag_registry_id", py_text(s.inherited_wcag_registry_id))
      .set("inherited_wcag_implemented_mapped_entry_count", py_u64(s.inherited_wcag_implemented_mapped_entry_count))
      .set("inherited_wcag_implemented_mapped_entry_evaluated_count",
           py_u64(s.inherited_wcag_implemented_mapped_entry_evaluated_count))
      .set("inherited_wcag_unmapped_entry_count", py_u64(s.inherited_wcag_unmapped_entry_count))
      .set("implemented_mapped_result_counts", counts_to_py(s.implemented_mapped_result_counts));
  return d.finish();
}

// Takes no arguments. The registries list is always ordered audit, wcag20aa, then section508_html,
// and the fingerprint gets the same "sha256:" prefix as the hashes.
PyObject* handle_audit_contract_metadata(const Entry&, PyObject*, PyObject**) {
  const ac::AuditContractMetadata m = ac::metadata();
  ListBuilder registries;
  registries.append(registry_ref(m.audit_registry_id, m.audit_registry_hash))
      .append(registry_ref(m.wcag20aa_registry_id, m.wcag20aa_registry_hash))
      .append(registry_ref(m.section508_html_registry_id, m.section508_html_registry_hash));
  DictBuilder d;
  d.set("contract_id", py_text(m.contract_id))
      .set("contract_version", py_text(m.contract_version))
      .set("contract_fingerprint", prefixed_hash(m.contract_fingerprint))
      .set("registries", registries.finish());
  return d.finish().release();
}

PyObject* handle_audit_contract_registry(const Entry&, PyObject*, PyObject** slots) {
  std::string_view name;
  // A name that does not convert to text fails as an argument error. A name that converts but
  // matches no registry raises ValueError with the argument echoed through %U.
  if (!to_text(slots[0], name)) return arg_error("name");
  const std::optional<std::string_view> text = ac::registry_text(name);
  if (!text) {
    PyErr_Format(PyExc_ValueError, "unknown audit contract registry: %U", slots[0]);
    return nullptr;
  }
  return py_text(*text).release();
}

PyObject* handle_audit_contract_wcag20aa_coverage(const Entry&, PyObject*, PyObject** slots) {
  ac::RuleVerdicts verdicts;
  // An iteration or entry error leaves its exception set and returns nullptr. Otherwise the pairs
  // become the WCAG 2.0 AA summary dict.
  if (!read_findings(slots[0], verdicts)) return nullptr;
  return wcag20aa_coverage_summary_to_py(ac::wcag20aa_coverage_from_rule_verdicts(verdicts)).release();
}

// Same flow as the WCAG handler, producing the Section 508 HTML summary.
PyObject* handle_audit_contract_section508_html_coverage(const Entry&, PyObject*, PyObject** slots) {
  ac::RuleVerdicts verdicts;
  if (!read_findings(slots[0], verdicts)) return nullptr;
  return section508_html_coverage_summary_to_py(ac::section508_html_coverage_from_rule_verdicts(verdicts)).release();
}

}  // namespace vellora::python
