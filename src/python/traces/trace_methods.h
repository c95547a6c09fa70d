// Handlers of the PdfEngine render-time trace methods.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "python/bind/entries.h"

namespace vellora::python {

PyObject* handle_export_render_time_reading_order_trace(const Entry& entry, PyObject* self, PyObject** slots);
PyObject* handle_export_render_time_structure_trace(const Entry& entry, PyObject* self, PyObject** slots);
PyObject* handle_export_render_time_pagination_trace(const Entry& entry, PyObject* self, PyObject** slots);
PyObject* handle_export_render_time_typography_drift_trace(const Entry& entry, PyObject* self, PyObject** slots);
PyObject* handle_export_render_time_region_text_alignment_trace(const Entry& entry, PyObject* self,
                                                                PyObject** slots);

// One render: (PDF bytes, missing-glyph list, reading-order trace of the very document the PDF was written from).
PyObject* handle_render_pdf_with_glyph_report_and_render_time_reading_order_trace(const Entry& entry, PyObject* self,
                                                                                   PyObject** slots);

}  // namespace vellora::python
