// The render-time trace methods: each is the shared frame around its own tree builder.
#include "python/traces/trace_methods.h"

#include <string_view>
#include <utility>

#include "lib/vellora.h"
#include "python/bind/build.h"
#include "python/bind/convert.h"
#include "python/bind/errors.h"
#include "python/bind/gil.h"
#include "python/engine/engine_object.h"
#include "python/engine/engine_state.h"
#include "python/render/render_results.h"
#include "python/traces/trace_frame.h"
#include "python/traces/trace_value_py.h"
#include "traces/pagination.h"
#include "traces/reading_order.h"
#include "traces/region_alignment.h"
#include "traces/structure.h"
#include "traces/typography.h"

namespace vellora::python {

// The builder is passed as it stands, since it already takes the document and the registry.
PyObject* handle_export_render_time_reading_order_trace(const Entry&, PyObject* self, PyObject** slots) {
  return run_render_time_trace(self, slots, traces::build_render_time_reading_order_trace);
}

PyObject* handle_export_render_time_structure_trace(const Entry&, PyObject* self, PyObject** slots) {
  // A lambda with no captures adapts the document-only structure builder to the TraceBuilder
  // function pointer.
  return run_render_time_trace(self, slots, [](const canvas::Document& document, const font::FontRegistry&) {
    return traces::build_render_time_structure_trace(document);
  });
}

PyObject* handle_export_render_time_pagination_trace(const Entry&, PyObject* self, PyObject** slots) {
  // The builder is passed as it stands; it takes both the document and the registry.
  return run_render_time_trace(self, slots, traces::build_render_time_pagination_trace);
}

PyObject* handle_export_render_time_typography_drift_trace(const Entry&, PyObject* self, PyObject** slots) {
  return run_render_time_trace(self, slots, traces::build_render_time_typography_drift_trace);
}

PyObject* handle_export_render_time_region_text_alignment_trace(const Entry&, PyObject* self, PyObject** slots) {
  return run_render_time_trace(self, slots, traces::build_render_time_region_text_alignment_trace);
}

// One render feeds all three results, so the trace describes exactly the document the PDF bytes
// were written from.
PyObject* handle_render_pdf_with_glyph_report_and_render_time_reading_order_trace(const Entry&, PyObject* self,
                                                                                   PyObject** slots) {
  std::string_view html;
  std::string_view css;
  if (!to_text(slots[0], html)) return arg_error("html");
  if (!to_text(slots[1], css)) return arg_error("css");
  const Vellora& engine = reinterpret_cast<PdfEngineObject*>(self)->state->engine;
  // The single engine call returns the PDF, the glyph report and the document together; it is the
  // only step that runs without the lock.
  base::Result<PdfWithGlyphReportAndDocument> rendered =
      without_gil([&] { return engine.render_with_glyph_report_and_document(html, css); });
  if (!rendered.ok()) return raise_engine_error(rendered.error());
  PdfWithGlyphReportAndDocument& r = rendered.value();
  // The glyph report is consumed here; on failure the function returns null and the exception
  // stays set.
  PyRef glyphs = glyph_report_to_py(std::move(r.glyph_report));
  if (!glyphs) return nullptr;
  // The trace is built and converted under the lock; if this fails, the glyph list made above is
  // released by its PyRef.
  PyRef trace =
      finish_render_time_trace(traces::build_render_time_reading_order_trace(r.document, *engine.font_registry()));
  if (!trace) return nullptr;
  // The bytes last: the largest object is made only once everything else exists.
  PyRef pdf = py_bytes(r.pdf);
  if (!pdf) return nullptr;
  // PyTuple_Pack adds its own references, so the three PyRefs still drop theirs on return; a null
  // from Pack is returned as it is.
  return PyTuple_Pack(3, pdf.get(), glyphs.get(), trace.get());
}

}  // namespace vellora::python
