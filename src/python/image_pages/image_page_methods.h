// render_image_pages and render_image_pages_to_dir: PNG pages of a render, in memory or written into a directory.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "python/bind/entries.h"

namespace vellora::python {

PyObject* handle_render_image_pages(const Entry& entry, PyObject* self, PyObject** slots);
PyObject* handle_render_image_pages_to_dir(const Entry& entry, PyObject* self, PyObject** slots);

}  // namespace vellora::python
