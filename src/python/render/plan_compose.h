// PdfEngine.plan_template_compose: checks a template catalog, renders with the engine's template bindings and
// turns the per-page decisions into the plan finalize_compose_pdf takes.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "python/bind/entries.h"

namespace vellora::python {

PyObject* handle_plan_template_compose(const Entry& entry, PyObject* self, PyObject** slots);

}  // namespace vellora::python
