// The batch render methods: many documents into one PDF, in memory or to a file, sequential or parallel.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "python/bind/entries.h"

namespace vellora::python {

PyObject* handle_render_pdf_batch(const Entry& entry, PyObject* self, PyObject** slots);
PyObject* handle_render_pdf_batch_to_file(const Entry& entry, PyObject* self, PyObject** slots);
PyObject* handle_render_pdf_batch_with_css(const Entry& entry, PyObject* self, PyObject** slots);
PyObject* handle_render_pdf_batch_with_css_to_file(const Entry& entry, PyObject* self, PyObject** slots);
PyObject* handle_render_pdf_batch_parallel(const Entry& entry, PyObject* self, PyObject** slots);
PyObject* handle_render_pdf_batch_to_file_parallel_with_page_data(const Entry& entry, PyObject* self,
                                                                  PyObject** slots);
PyObject* handle_render_pdf_batch_to_file_parallel(const Entry& entry, PyObject* self, PyObject** slots);

}  // namespace vellora::python
