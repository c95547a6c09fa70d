// The seventeen module functions, in registration order.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace vellora::python {

// The method table of the module functions (sentinel-terminated).
PyMethodDef* module_function_defs();

}  // namespace vellora::python
