/*
 * Reads the verification methods' optional dictionary arguments into C++ values and writes the
 * diagnostic signals back out as a dictionary. py_dict_optional_bool is the base reader.
 * py_dict_bool_path builds on it and drops its errors, while diagnostic_signals_from_py chains it
 * with py_dict_optional_i64 over tables of member pointers and stops at the first failure.
 * diagnostic_signals_to_py goes the other way and writes only fields that hold a value, so echoing
 * a dict that was read in keeps exactly the keys that were given a non-None value.
 */
#include "python/audit/audit_readers.h"

#include "python/bind/build.h"
#include "python/bind/convert.h"
#include "python/bind/dict_fields.h"

namespace vellora::python {

// Clears the output first, so every return leaves no stale value from an earlier call, including
// the error returns.
bool py_dict_optional_bool(PyObject* dict, const char* key, std::optional<bool>& out) {
  out.reset();
  PyObject* v = nullptr;
  // A failed lookup is passed on unchanged, so the exception it set stays set for the caller.
  if (!py_dict_item(dict, key, v)) return false;
  if (v == nullptr || v == Py_None) return true;
  PyRef hold = PyRef::borrow(v);  // the conversion may run code that drops the dict's reference
  bool flag = false;
  // out is assigned only after a successful conversion, so a TypeError here leaves it empty.
  if (!to_bool_or_numpy(v, flag)) return false;
  out = flag;
  return true;
}

// Any missing level, non-dict level, None value or failure gives false, so the caller cannot tell
// absence from an error.
bool py_dict_bool_path(PyObject* obj, const char* outer, const char* inner) {
  if (obj == nullptr || !PyDict_Check(obj)) return false;
  PyObject* o = nullptr;
  if (!py_dict_item(obj, outer, o)) {
    // The result is a plain boolean, so a pending exception must not be left behind; it would
    // surface later in unrelated code.
    PyErr_Clear();
    return false;
  }
  if (o == nullptr || !PyDict_Check(o)) return false;
  // Keeps the inner dict alive while its value is converted, because the conversion can run Python
  // code that changes the outer dict.
  PyRef hold = PyRef::borrow(o);
  std::optional<bool> flag;
  if (!py_dict_optional_bool(o, inner, flag)) {
    PyErr_Clear();
    return false;
  }
  // A present None gives no value and reads as false: with outer "a" and inner "b", {"a": {"b":
  // None}} returns false and {"a": {"b": True}} returns true.
  return flag.value_or(false);
}

bool diagnostic_signals_from_py(PyObject* obj, std::optional<audit::DiagnosticSignals>& out) {
  out.reset();
  if (obj == nullptr || obj == Py_None) return true;
  if (!PyDict_Check(obj)) {
    PyErr_SetString(PyExc_ValueError, "diagnostic_signals must be a dict when supplied");
    return false;
  }
  audit::DiagnosticSignals s;
  // The tables pair each key with the field it fills. Their order decides which error is reported
  // when several keys are bad, with flags checked before counts.
  const std::pair<const char*, std::optional<bool> audit::DiagnosticSignals::*> flags[] = {
      {"page_count_mismatch", &audit::DiagnosticSignals::page_count_mismatch},
      {"layout_collapse_detected", &audit::DiagnosticSignals::layout_collapse_detected},
      {"pagination_overflow_detected", &audit::DiagnosticSignals::pagination_overflow_detected},
      {"token_fragmentation_detected", &audit::DiagnosticSignals::token_fragmentation_detected},
      {"typography_wrap_drift_detected", &audit::DiagnosticSignals::typography_wrap_drift_detected},
      {"typography_spacing_drift_detected", &audit::DiagnosticSignals::typography_spacing_drift_detected},
      {"sparse_page_header_omission_detected", &audit::DiagnosticSignals::sparse_page_header_omission_detected},
      {"semantic_table_alignment_drift", &audit::DiagnosticSignals::semantic_table_alignment_drift},
  };
  const std::pair<const char*, std::optional<int64_t> audit::DiagnosticSignals::*> counts[] = {
      {"low_coverage_page_count", &audit::DiagnosticSignals::low_coverage_page_count},
      {"token_fragmentation_block_count", &audit::DiagnosticSignals::token_fragmentation_block_count},
      {"wrap_drift_block_count", &audit::DiagnosticSignals::wrap_drift_block_count},
      {"suspicious_char_width_block_count", &audit::DiagnosticSignals::suspicious_char_width_block_count},
      {"missing_header_cell_count", &audit::DiagnosticSignals::missing_header_cell_count},
      {"semantic_table_row_risk_count", &audit::DiagnosticSignals::semantic_table_row_risk_count},
      {"fragmented_table_cell_count", &audit::DiagnosticSignals::fragmented_table_cell_count},
  };
  // s.*member writes straight into the local struct. out is assigned only after all fifteen fields
  // have been read, so any failure leaves out empty.
  for (const auto& [key, member] : flags) {
    if (!py_dict_optional_bool(obj, key, s.*member)) return false;
  }
  for (const auto& [key, member] : counts) {
    if (!py_dict_optional_i64(obj, key, s.*member)) return false;
  }
  out = s;
  return true;
}

// Absent fields are skipped rather than written as None, so a DiagnosticSignals with no values
// gives an empty dict. The keys repeat the reader's tables by hand, so a field added there needs a
// line here too.
PyRef diagnostic_signals_to_py(const audit::DiagnosticSignals& s) {
  DictBuilder d;
  auto flag = [&](const char* key, const std::optional<bool>& v) {
    if (v) d.set(key, py_bool(*v));
  };
  auto count = [&](const char* key, const std::optional<int64_t>& v) {
    if (v) d.set(key, py_i64(*v));
  };
  flag("page_count_mismatch", s.page_count_mismatch);
  flag("layout_collapse_detected", s.layout_collapse_detected);
  flag("pagination_overflow_detected", s.pagination_overflow_detected);
  flag("token_fragmentation_detected", s.token_fragmentation_detected);
  flag("typography_wrap_drift_detected", s.typography_wrap_drift_detected);
  flag("typography_spacing_drift_detected", s.typography_spacing_drift_detected);
  flag("sparse_page_header_omission_detected", s.sparse_page_header_omission_detected);
  flag("semantic_table_alignment_drift", s.semantic_table_alignment_drift);
  count("low_coverage_page_count", s.low_coverage_page_count);
  count("token_fragmentation_block_count", s.token_fragmentation_block_count);
  count("wrap_drift_block_count", s.wrap_drift_block_count);
  count("suspicious_char_width_block_count", s.suspicious_char_width_block_count);
  count("missing_header_cell_count", s.missing_header_cell_count);
  count("semantic_table_row_risk_count", s.semantic_table_row_risk_count);
  count("fragmented_table_cell_count", s.fragmented_table_cell_count);
  return d.finish();
}

}  // namespace vellora::python
