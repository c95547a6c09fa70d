// The render-time trace methods: each is the shared frame around its own tree builder.
#include "python/trace_methods.h"

#include "python/trace_frame.h"
#include "traces/pagination.h"
#include "traces/reading_order.h"
#include "traces/region_alignment.h"
#include "traces/structure.h"
#include "traces/typography.h"

namespace vellora::python {

// The builder is passed as it stands, since its signature already matches TraceBuilder: document
// and registry in, trace tree out.
PyObject* handle_export_render_time_reading_order_trace(const Entry&, PyObject* self, PyObject** slots) {
  return run_render_time_trace(self, slots, build_render_time_reading_order_trace);
}

PyObject* handle_export_render_time_structure_trace(const Entry&, PyObject* self, PyObject** slots) {
  // The structure builder needs only the document, so a lambda adapts it; having no captures lets
  // the lambda convert to the TraceBuilder function pointer.
  return run_render_time_trace(self, slots, [](const canvas::Document& document, const font::FontRegistry&) {
    return build_render_time_structure_trace(document);
  });
}

PyObject* handle_export_render_time_pagination_trace(const Entry&, PyObject* self, PyObject** slots) {
  // The builder is passed as it stands; it takes both the document and the registry.
  return run_render_time_trace(self, slots, build_render_time_pagination_trace);
}

PyObject* handle_export_render_time_typography_drift_trace(const Entry&, PyObject* self, PyObject** slots) {
  return run_render_time_trace(self, slots, build_render_time_typography_drift_trace);
}

PyObject* handle_export_render_time_region_text_alignment_trace(const Entry&, PyObject* self, PyObject** slots) {
  return run_render_time_trace(self, slots, build_render_time_region_text_alignment_trace);
}

}  // namespace vellora::python
