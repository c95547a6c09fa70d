// The font and asset resolution traces of PdfEngine.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <vector>

#include "canvas/command.h"
#include "python/bind/ref.h"
#include "python/bind/entries.h"

namespace vellora::font {
class FontRegistry;
}

namespace vellora::python {

PyObject* handle_export_render_time_font_resolution_trace(const Entry& entry, PyObject* self, PyObject** slots);
PyObject* handle_export_render_time_asset_resolution_trace(const Entry& entry, PyObject* self, PyObject** slots);

// The font resolution trace dictionary of a rendered document's pages, judged against the engine's registry;
// null with the exception set on failure.
PyRef build_render_time_font_resolution_trace_py(const std::vector<canvas::Page>& pages,
                                                  const font::FontRegistry& registry);

}  // namespace vellora::python
