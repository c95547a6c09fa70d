// The asset module functions: vendored_asset, fetch_asset and concat_css.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "python/bind/entries.h"

namespace vellora::python {

PyObject* handle_vendored_asset(const Entry& entry, PyObject* self, PyObject** slots);
PyObject* handle_fetch_asset(const Entry& entry, PyObject* self, PyObject** slots);
PyObject* handle_concat_css(const Entry& entry, PyObject* self, PyObject** slots);

}  // namespace vellora::python
