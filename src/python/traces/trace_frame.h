// The frame every render-time trace method runs: convert `html` then `css`, render to a document with the
// interpreter lock released, map an engine error, then build the trace from the document under the lock and
// convert it in one pass.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <functional>
#include <string_view>

#include "canvas/command.h"
#include "traces/value.h"

namespace vellora {
class Vellora;
}

namespace vellora::font {
class FontRegistry;
}

namespace vellora::python {

// The frame's common steps for a method whose slots are (html, css): convert both, render with the lock released,
// map an engine error, then hand the engine, the html and the document to `use` under the lock.
using RenderedDocumentUse =
    std::function<PyObject*(const Vellora& engine, std::string_view html, const canvas::Document& document)>;
PyObject* with_rendered_document(PyObject* self, PyObject** slots, const RenderedDocumentUse& use);

// Builds a trace tree from a rendered document and the registry the render used.
using TraceBuilder = traces::TraceValue (*)(const canvas::Document& document, const font::FontRegistry& registry);

// Runs the frame for a method whose slots are (html, css); returns the trace dict (with its build time as the last
// key) or nullptr with the exception set.
PyObject* run_render_time_trace(PyObject* self, PyObject** slots, TraceBuilder build);

}  // namespace vellora::python
