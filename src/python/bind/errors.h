// The one mapping of engine errors to Python, and the binding's own refusals.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <string>

#include "error/error.h"
#include "python/bind/ref.h"

namespace vellora::python {

// A ValueError whose only argument is the error's display text; no prefix or extra attribute.
PyRef to_py_err(const error::VelloraError& err);
// Raises `to_py_err(err)`; returns nullptr for `return raise_engine_error(e);`.
PyObject* raise_engine_error(const error::VelloraError& err);
// Raises ValueError with exactly `text`; returns nullptr for `return raise_value_error(text);`.
PyObject* raise_value_error(const std::string& text);


}  // namespace vellora::python
