// The checks of written PDFs: export_pdf_structure_trace, export_pdf_reading_order_trace, extract_pdf_page_texts
// and verify_pdf_ua_seed.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <string>

#include "python/bind/ref.h"
#include "python/bind/entries.h"

namespace vellora::python {

PyObject* handle_export_pdf_structure_trace(const Entry& entry, PyObject* self, PyObject** slots);
PyObject* handle_export_pdf_reading_order_trace(const Entry& entry, PyObject* self, PyObject** slots);
PyObject* handle_extract_pdf_page_texts(const Entry& entry, PyObject* self, PyObject** slots);
PyObject* handle_verify_pdf_ua_seed(const Entry& entry, PyObject* self, PyObject** slots);

// The structure trace dictionary of a file; null with ValueError "failed to read pdf: {}" when it cannot be read.
PyRef export_pdf_structure_trace(const std::string& pdf_path);
// The reading-order trace dictionary of a file (a file that cannot be loaded gives `ok` False, never an error).
PyRef export_pdf_reading_order_trace(const std::string& pdf_path);

}  // namespace vellora::python
