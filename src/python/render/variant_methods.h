// The render methods that return page data, binding decisions or the missing-glyph list beside the PDF bytes.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "python/bind/entries.h"

namespace vellora::python {

PyObject* handle_render_pdf_with_page_data(const Entry& entry, PyObject* self, PyObject** slots);
PyObject* handle_render_pdf_with_page_data_and_glyph_report(const Entry& entry, PyObject* self, PyObject** slots);
PyObject* handle_render_pdf_with_page_data_and_template_bindings(const Entry& entry, PyObject* self,
                                                                 PyObject** slots);
PyObject* handle_render_pdf_with_page_data_and_template_bindings_and_glyph_report(const Entry& entry,
                                                                                  PyObject* self, PyObject** slots);
PyObject* handle_render_pdf_with_glyph_report(const Entry& entry, PyObject* self, PyObject** slots);

}  // namespace vellora::python
