// verify_pdf_ua_seed: seven seed checks over the two file traces, a gate by mode, the audit contract identity.
#include "python/checks/pdf_check_functions.h"

#include <iterator>
#include <string>

#include "audit_contract/contract.h"
#include "python/bind/build.h"
#include "python/bind/convert.h"
#include "traces/fields.h"
#include "traces/pdf_structure.h"

namespace vellora::python {

namespace {

// The summary dict of a trace, or null.
PyObject* summary_of(PyObject* trace) {
  // PyDict_GetItemString returns a borrowed reference that stays valid only while the trace dict
  // lives. A non-dict trace and a non-dict summary both give null, which the helpers below read as
  // every flag false and every count 0.
  PyObject* s = PyDict_Check(trace) ? PyDict_GetItemString(trace, "summary") : nullptr;
  return s != nullptr && PyDict_Check(s) ? s : nullptr;
}

// True only for a present key whose value is the bool True.
bool flag_of(PyObject* summary, const char* key) {
  if (summary == nullptr) return false;
  PyObject* v = PyDict_GetItemString(summary, key);
  // This is an identity test against Py_True, so an int 1 or any other truthy value does not count
  // as set.
  return v == Py_True;
}

// A non-negative integer, else 0.
uint64_t count_of(PyObject* summary, const char* key) {
  if (summary == nullptr) return 0;
  PyObject* v = PyDict_GetItemString(summary, key);
  if (v == nullptr || !PyLong_Check(v)) return 0;
  // PyLong_AsUnsignedLongLong raises OverflowError for negative or oversized ints and returns -1
  // cast to unsigned. The error is cleared so that, for example, a count of -5 reads as 0 and no
  // exception is left pending behind a non-null result.
  const unsigned long long n = PyLong_AsUnsignedLongLong(v);
  if (n == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
    PyErr_Clear();
    return 0;
  }
  return n;
}

// Holds one row per seed check. fail_verdict is the verdict used when the check does not pass, and
// critical decides whether that failure counts toward the gate's critical_fail_count.
struct SeedCheck {
  const char* id;
  const char* fail_verdict;
  const char* severity;
  bool critical;
  const char* pass_message;
  const char* fail_message;
};

// Row order must match the passes array in handle_verify_pdf_ua_seed and the evidence indices 5
// and 6; reordering one side alone attaches the wrong result or evidence to a check. Only the
// first three rows are critical.
constexpr SeedCheck kChecks[] = {
    {"pdf.mark_info.present", "fail", "error", true, "PDF MarkInfo token present", "PDF MarkInfo token not found"},
    {"pdf.mark_info.marked_true", "fail", "error", true, "PDF /Marked true present", "PDF /Marked true not found"},
    {"pdf.structure_root.present", "fail", "error", true, "PDF StructTreeRoot present",
     "PDF StructTreeRoot not found"},
    {"pdf.catalog.lang.present_seed", "warn", "warn", false, "PDF /Lang present", "PDF /Lang not found"},
    {"pdf.metadata.title.present_seed", "warn", "warn", false, "PDF title metadata token present",
     "PDF title metadata token not found"},
    {"pdf.trace.reading_order.emitted", "manual_needed", "warn", false,
     "Reading-order trace contains extractable text chunks",
     "Reading-order trace emitted but no text chunks extracted; manual verification required"},
    {"pdf.trace.structure.emitted", "manual_needed", "warn", false, "Structure trace indicates tagged structure",
     "Structure trace emitted but tagged structure not detected; manual verification required"},
};

// Compares byte by byte and folds only ASCII A to Z. For example, "ERROR" and "Error" both match
// "error", while bytes outside ASCII must be equal.
bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Appends each item of the trace's "warnings" list as a borrowed reference. A missing or non-list
// value adds nothing and counts as success; false comes only from the builder reporting a failure.
bool extend_list(ListBuilder& out, PyObject* trace) {
  PyObject* w = PyDict_Check(trace) ? PyDict_GetItemString(trace, "warnings") : nullptr;
  if (w == nullptr || !PyList_Check(w)) return true;
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(w); ++i) out.append(PyRef::borrow(PyList_GET_ITEM(w, i)));
  return out.ok();
}

}  // namespace

PyObject* handle_verify_pdf_ua_seed(const Entry&, PyObject*, PyObject** slots) {
  std::string path;
  // mode stays "error" when the second argument is omitted, which leaves its slot null.
  std::string mode = "error";
  if (!to_text_copy(slots[0], path)) return arg_error("pdf_path");
  if (slots[1] != nullptr && !to_text_copy(slots[1], mode)) return arg_error("mode");
  return guard_cpp([&]() -> PyObject* {
    // Both traces read the same path. A null from either builder ends the call with its exception
    // already set.
    PyRef structure = export_pdf_structure_trace(path);
    if (!structure) return nullptr;
    PyRef reading = export_pdf_reading_order_trace(path);
    if (!reading) return nullptr;
    PyObject* ss = summary_of(structure.get());
    const bool struct_root = flag_of(ss, "struct_tree_root_present");
    const bool mark_info = flag_of(ss, "mark_info_present");
    const bool marked_true = flag_of(ss, "marked_true_present");
    const bool lang = flag_of(ss, "lang_token_present");
    const bool title = flag_of(ss, "title_token_present");
    const uint64_t total_blocks = count_of(summary_of(reading.get()), "total_blocks");
    // This array is index-aligned with kChecks. The seventh check reuses struct_root, and the
    // reading-order check passes only when total_blocks is nonzero.
    const bool passes[] = {mark_info, marked_true, struct_root, lang, title, total_blocks != 0, struct_root};
    // The lookup is borrowed and gives null when the key is absent; the evidence then records
    // None.
    PyObject* reading_extractor = PyDict_GetItemString(reading.get(), "extractor");

    ListBuilder checks;
    uint64_t critical_fail_count = 0, nonpass_count = 0;
    for (size_t i = 0; i < std::size(kChecks); ++i) {
      const SeedCheck& c = kChecks[i];
      const char* verdict = passes[i] ? "pass" : c.fail_verdict;
      DictBuilder d;
      d.set("id", py_text(c.id))
          .set("verdict", py_text(verdict))
          .set("severity", py_text(c.severity))
          .set("critical", py_bool(c.critical))
          .set("message", py_text(passes[i] ? c.pass_message : c.fail_message));
      // Only the two trace checks, indices 5 and 6, carry an evidence dict.
      if (i == 5) {
        DictBuilder evidence;
        evidence.set("extractor", reading_extractor ? PyRef::borrow(reading_extractor) : py_none())
            .set("total_blocks", py_u64(total_blocks));
        d.set("evidence", evidence.finish());
      } else if (i == 6) {
        DictBuilder evidence;
        evidence.set("extractor", py_text(traces::kPdfReaderIdentifier))
            .set("struct_tree_root_present", py_bool(struct_root))
            .set("marked_true_present", py_bool(marked_true));
        d.set("evidence", evidence.finish());
      }
      // A critical failure counts in both totals. For example, a missing MarkInfo plus a missing
      // /Lang gives critical_fail_count 1 and nonpass_count 2.
      if (c.critical && !passes[i]) ++critical_fail_count;
      if (!passes[i]) ++nonpass_count;
      checks.append(d.finish());
    }
    // Any mode other than "error", compared case-insensitively, lets the gate pass despite
    // critical failures. For example, mode "warn" with 3 critical failures gives ok True, while
    // mode "Error" with 1 gives False.
    const bool ok = critical_fail_count == 0 || !ascii_iequals(mode, "error");
    DictBuilder gate;
    gate.set("ok", py_bool(ok))
        .set("critical_fail_count", py_u64(critical_fail_count))
        .set("nonpass_count", py_u64(nonpass_count))
        .set("mode", py_text(mode));
    ListBuilder warnings;
    // The merged list holds the structure trace's warnings first, then the reading-order trace's,
    // each in its own order.
    if (!extend_list(warnings, structure.get()) || !extend_list(warnings, reading.get())) return nullptr;
    PyRef merged = warnings.finish();
    const int64_t generated_at = traces::trace_unix_ms_now();
    // The tooling block records the audit contract id, version and fingerprint the result was
    // produced under.
    const audit_contract::AuditContractMetadata meta = audit_contract::metadata();
    DictBuilder tooling;
    tooling.set("audit_contract_id", py_text(meta.contract_id))
        .set("audit_contract_version", py_text(meta.contract_version))
        .set("audit_contract_fingerprint", py_text(meta.contract_fingerprint));
    DictBuilder d;
    d.set("schema", py_text("vellora.pdf.ua_seed_verify.v1"))
        .set("schema_version", py_u64(1))
        .set("seed_only", py_bool(true))
        .set("pdf_path", py_text(path))
        .set("mode", py_text(mode))
        .set("ok", py_bool(ok))
        .set("gate", gate.finish())
        .set("checks", checks.finish())
        .set("warnings", std::move(merged))
        .set("generated_at_unix_ms", py_i64(generated_at))
        .set("tooling", tooling.finish());
    return d.finish().release();
  });
}

}  // namespace vellora::python
