// The WatermarkSpec class: a final holder of its nine constructor values, copied out when an engine is built.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "python/engine/engine_options.h"

namespace vellora::python {

PyTypeObject* watermark_spec_type();
PyObject* make_watermark_spec_type();

// The module-class argument conversion of `watermark`: the object must be a WatermarkSpec (TypeError target
// "WatermarkSpec"); its fields are copied through a shared borrow.
bool watermark_fields_from_py(PyObject* o, WatermarkFields& out);

}  // namespace vellora::python
