// The render-time trace frame.
#include "python/traces/trace_frame.h"

#include <string_view>

#include "lib/vellora.h"
#include "python/bind/convert.h"
#include "python/bind/errors.h"
#include "python/bind/gil.h"
#include "python/engine/engine_object.h"
#include "python/engine/engine_state.h"
#include "python/traces/trace_value_py.h"

namespace vellora::python {

// The caller provides two slots, `html` and `css`, in that order; `html` is converted first, so
// when both are bad the error names "html".
PyObject* with_rendered_document(PyObject* self, PyObject** slots, const RenderedDocumentUse& use) {
  std::string_view html;
  std::string_view css;
  if (!to_text(slots[0], html)) return arg_error("html");
  if (!to_text(slots[1], css)) return arg_error("css");
  // Casts `self` straight to PdfEngineObject, with no type check.
  const Vellora& engine = reinterpret_cast<PdfEngineObject*>(self)->state->engine;
  // Only the render runs without the lock; the lambda captures by reference and touches no Python
  // object.
  base::Result<canvas::Document> document = without_gil([&] { return engine.render_to_document(html, css); });
  if (!document.ok()) return raise_engine_error(document.error());
  // `use` runs with the lock held again; the document lives until this returns, so `use` must not
  // keep references to it.
  return use(engine, html, document.value());
}

PyObject* run_render_time_trace(PyObject* self, PyObject** slots, TraceBuilder build) {
  // The function pointer is captured by value, so the lambda does not depend on this frame once it
  // is wrapped in the std::function.
  auto use = [build](const Vellora& engine, std::string_view, const canvas::Document& doc) {
    traces::TraceValue trace = build(doc, *engine.font_registry());
    // The trace is converted in one pass; release() passes the new reference, or null with the
    // exception set, back through with_rendered_document.
    return finish_render_time_trace(trace).release();
  };
  return with_rendered_document(self, slots, use);
}

}  // namespace vellora::python
