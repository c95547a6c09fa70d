// The audit contract's module functions: metadata, registry texts and the two coverage summaries.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "audit_contract/coverage.h"
#include "python/bind/ref.h"
#include "python/bind/entries.h"

namespace vellora::python {

PyObject* handle_audit_contract_metadata(const Entry& entry, PyObject* self, PyObject** slots);
PyObject* handle_audit_contract_registry(const Entry& entry, PyObject* self, PyObject** slots);
PyObject* handle_audit_contract_wcag20aa_coverage(const Entry& entry, PyObject* self, PyObject** slots);
PyObject* handle_audit_contract_section508_html_coverage(const Entry& entry, PyObject* self, PyObject** slots);

// The summaries as dicts in their fixed key order (the accessibility report embeds the same dicts).
PyRef wcag20aa_coverage_summary_to_py(const audit_contract::Wcag20AaCoverageSummary& s);
PyRef section508_html_coverage_summary_to_py(const audit_contract::Section508HtmlCoverageSummary& s);

}  // namespace vellora::python
