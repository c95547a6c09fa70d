// The font and asset resolution traces of PdfEngine.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <vector>

#include "canvas/command.h"
#include "python/bind/ref.h"
#include "python/entries.h"

namespace vellora::font {
class FontRegistry;
}

namespace vellora::python {

PyObject* handle_export_render_time_asset_resolution_trace(const Entry& entry, PyObject* self, PyObject** slots);

}  // namespace vellora::python
