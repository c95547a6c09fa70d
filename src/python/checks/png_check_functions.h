// audit_contrast_render_png and audit_sparse_page_visual_pair.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "python/bind/ref.h"
#include "python/bind/entries.h"
#include "traces/png_checks.h"

namespace vellora::python {

PyObject* handle_audit_contrast_render_png(const Entry& entry, PyObject* self, PyObject** slots);
PyObject* handle_audit_sparse_page_visual_pair(const Entry& entry, PyObject* self, PyObject** slots);

// The contrast dictionary (schema "vellora.contrast.render_seed.v1"); null with the exception set on failure.
PyRef render_contrast_seed_to_py(const traces::RenderContrastSeedAnalysis& a);
// The pair dictionary (schema "vellora.visual.sparse_page_pair.v1").
PyRef sparse_page_visual_pair_to_py(const traces::SparsePageVisualPairAnalysis& a);

}  // namespace vellora::python
