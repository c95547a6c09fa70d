// Render, then trace: the document is rendered with the interpreter lock released, everything after it runs with
// the lock held.
#include "python/resolution_traces.h"

#include <string>
#include <string_view>

#include "lib/vellora.h"
#include "python/bind/build.h"
#include "python/bind/convert.h"
#include "python/bind/errors.h"
#include "python/bind/gil.h"
#include "python/engine_object.h"
#include "python/engine_state.h"
#include "traces/asset_resolution.h"

namespace vellora::python {

namespace {

// Casts `self` straight to PdfEngineObject and returns a reference into its state, so the
// reference is good only while `self` is alive.
const Vellora& engine_of(PyObject* self) { return reinterpret_cast<PdfEngineObject*>(self)->state->engine; }

// One str per string, in vector order; an empty vector gives an empty list.
PyRef text_list(const std::vector<std::string>& items) {
  ListBuilder l;
  for (const std::string& s : items) l.append(py_text(s));
  return l.finish();
}

// An absent `normalized_uri` is written as the empty string, whereas the fields passed through
// py_opt_text go through the optional-text converter; `render_outcome` and `reference_count` come
// from the item, and the rest come from the resolution record.
PyRef asset_item_to_py(const AssetResolutionItem& item) {
  const assets::AssetResolutionTrace& r = item.resolution;
  DictBuilder d;
  d.set("source_uri", py_text(r.source_uri))
      .set("normalized_uri", py_text(r.normalized_uri.value_or("")))
      .set("resolver", py_text(r.resolver))
      .set("success", py_bool(r.success))
      .set("mime", py_opt_text(r.mime))
      .set("content_kind", py_text(r.content_kind))
      .set("render_outcome", py_text(item.render_outcome))
      .set("asset_name", py_opt_text(r.asset_name))
      .set("message", py_opt_text(r.message))
      .set("reference_count", py_u64(item.reference_count));
  return d.finish();
}

// Each summary counter goes to a key with the same name as its field, in the order set below.
PyRef asset_trace_to_py(const AssetResolutionTraceResult& t) {
  const AssetResolutionSummary& s = t.summary;
  DictBuilder summary;
  summary.set("image_reference_count", py_u64(s.image_reference_count))
      .set("unique_image_source_count", py_u64(s.unique_image_source_count))
      .set("resolved_count", py_u64(s.resolved_count))
      .set("unresolved_count", py_u64(s.unresolved_count))
      .set("unsupported_count", py_u64(s.unsupported_count))
      .set("raster_image_count", py_u64(s.raster_image_count))
      .set("vector_svg_count", py_u64(s.vector_svg_count))
      .set("rasterized_svg_count", py_u64(s.rasterized_svg_count))
      .set("bundle_resolved_count", py_u64(s.bundle_resolved_count))
      .set("file_uri_resolved_count", py_u64(s.file_uri_resolved_count))
      .set("local_path_resolved_count", py_u64(s.local_path_resolved_count))
      .set("data_uri_resolved_count", py_u64(s.data_uri_resolved_count));
  ListBuilder items;
  // Assets appear in the order the trace result holds them; an empty result gives an empty list.
  for (const AssetResolutionItem& item : t.assets) items.append(asset_item_to_py(item));
  DictBuilder d;
  // The schema, version, extractor and source values are constants, so every trace from this
  // method has the same header and differs only in summary, assets and warnings.
  d.set("schema", py_text("vellora.asset_resolution_trace.v1"))
      .set("schema_version", py_u64(1))
      .set("extractor", py_text("html_image_sources"))
      .set("source", py_text("engine_render_time"))
      .set("summary", summary.finish())
      .set("assets", items.finish())
      .set("warnings", text_list(t.warnings));
  return d.finish();
}

}  // namespace

// The steps run in this order: convert both arguments, render without the lock, map an engine
// error, then build and convert the trace under the lock.
PyObject* handle_export_render_time_asset_resolution_trace(const Entry&, PyObject* self, PyObject** slots) {
  std::string_view html;
  std::string_view css;
  if (!to_text(slots[0], html)) return arg_error("html");
  if (!to_text(slots[1], css)) return arg_error("css");
  const Vellora& engine = engine_of(self);
  return guard_cpp([&]() -> PyObject* {
    {
      // The render only has to succeed. The inner block destroys the document before the trace is
      // built, because nothing below reads it.
      auto doc = without_gil([&] { return engine.render_to_document(html, css); });
      if (!doc.ok()) return raise_engine_error(doc.error());
    }  // the document is dropped unread
    // The trace is built from the HTML text alone, against the engine's asset set and its SVG
    // raster fallback setting.
    const AssetResolutionTraceResult trace =
        build_asset_resolution_trace(html, *engine.assets(), engine.svg_raster_fallback());
    // release() hands the new reference to the caller; a failed conversion gives a null return.
    return asset_trace_to_py(trace).release();
  });
}

}  // namespace vellora::python
