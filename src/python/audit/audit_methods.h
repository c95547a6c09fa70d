// The four verification methods of PdfEngine: accessibility and paged-media reports of HTML texts or of artifact
// files. The interpreter lock stays held for the whole call.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "python/bind/entries.h"

namespace vellora::python {

PyObject* handle_verify_accessibility_html(const Entry& entry, PyObject* self, PyObject** slots);
PyObject* handle_verify_accessibility_artifacts(const Entry& entry, PyObject* self, PyObject** slots);
PyObject* handle_verify_paged_media_rank_html(const Entry& entry, PyObject* self, PyObject** slots);
PyObject* handle_verify_paged_media_rank_artifacts(const Entry& entry, PyObject* self, PyObject** slots);

}  // namespace vellora::python
