// inspect_pdf, inspect_template_catalog, finalize_stamp_pdf and finalize_compose_pdf.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <string>
#include <utility>
#include <vector>

#include "pdfinspect/pdfinspect.h"
#include "python/bind/ref.h"
#include "python/bind/entries.h"

namespace vellora::python {

PyObject* handle_inspect_pdf(const Entry& entry, PyObject* self, PyObject** slots);
PyObject* handle_inspect_template_catalog(const Entry& entry, PyObject* self, PyObject** slots);
PyObject* handle_finalize_stamp_pdf(const Entry& entry, PyObject* self, PyObject** slots);
PyObject* handle_finalize_compose_pdf(const Entry& entry, PyObject* self, PyObject** slots);

// One inspected catalog entry: id and path trimmed, its report and composition issues.
struct TemplateCatalogReportItem {
  std::string template_id;
  std::string path;
  pdfinspect::PdfInspectReport report;
  std::vector<pdfinspect::PdfIssueCode> issues;
};

// Checks and inspects every entry in order; false with a ValueError set on the first failure.
bool inspect_template_catalog_entries(const std::vector<std::pair<std::string, std::string>>& entries,
                                      std::vector<TemplateCatalogReportItem>& out);
PyRef template_catalog_entries_to_py(const std::vector<TemplateCatalogReportItem>& items);
// ValueError "{code}: {message}"; returns nullptr.
PyObject* pdf_inspect_err_to_py(const pdfinspect::PdfInspectError& err);

}  // namespace vellora::python
