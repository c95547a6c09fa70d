// Render, then trace: the document is rendered with the interpreter lock released, everything after it runs with
// the lock held.
#include "python/traces/resolution_traces.h"

#include <string>
#include <string_view>

#include "lib/vellora.h"
#include "python/bind/build.h"
#include "python/bind/convert.h"
#include "python/bind/errors.h"
#include "python/bind/gil.h"
#include "python/engine/engine_object.h"
#include "python/engine/engine_state.h"
#include "python/traces/trace_frame.h"
#include "traces/asset_resolution.h"
#include "traces/fields.h"
#include "traces/font_resolution.h"

namespace vellora::python {

namespace {

// One str per string, in vector order; an empty vector gives an empty list.
PyRef text_list(const std::vector<std::string>& items) {
  ListBuilder l;
  for (const std::string& s : items) l.append(py_text(s));
  return l.finish();
}

// Six common keys come first; the remaining keys depend on the target's shape.
PyRef font_target_to_py(const traces::FontTarget& t) {
  DictBuilder d;
  d.set("target", py_text(t.target)).set("outcome", py_text(t.outcome)).set("source", py_text(t.source));
  d.set("deterministic", py_bool(t.deterministic))
      .set("requested_name", py_text(t.requested_name))
      .set("resolved_name", py_text(t.resolved_name));
  // Registered adds the file name, the program kind and a debug dict. SystemFallback adds the
  // matched family, the file name, the candidate files, a debug dict and a warning. Base14 writes
  // None for the file name and program kind. ViewerFallback and Unresolved do the same as Base14
  // and add a warning.
  switch (t.shape) {
    case traces::FontTargetShape::Registered: {
      DictBuilder debug;
      // An absent source identifier becomes the empty string, not None.
      debug.set("source_identifier", py_text(t.source_identifier.value_or("")));
      d.set("resolved_file_name", py_opt_text(t.resolved_file_name))
          .set("program_kind", py_opt_text(t.program_kind))
          .set("debug", debug.finish());
      break;
    }
    case traces::FontTargetShape::SystemFallback: {
      DictBuilder debug;
      // The resolved path goes only into the debug dict, not into the top level.
      debug.set("resolved_path", py_text(t.resolved_path));
      d.set("matched_family", py_text(t.matched_family))
          .set("resolved_file_name", py_opt_text(t.resolved_file_name))
          .set("candidate_file_names", text_list(t.candidate_file_names))
          .set("debug", debug.finish())
          .set("warning", py_opt_text(t.warning));
      break;
    }
    case traces::FontTargetShape::Base14:
      // Base14 gets no "warning" key at all, unlike the viewer-fallback and unresolved shapes
      // below.
      d.set("resolved_file_name", py_none()).set("program_kind", py_none());
      break;
    case traces::FontTargetShape::ViewerFallback:
    // Both shapes fall through to one branch and get the same keys.
    case traces::FontTargetShape::Unresolved:
      d.set("resolved_file_name", py_none()).set("program_kind", py_none()).set("warning", py_opt_text(t.warning));
      break;
  }
  return d.finish();
}

// The key fields and usage counters come first; each entry then carries two targets, one for PDF
// output and one for raster output, each converted with its own shape.
PyRef font_entry_to_py(const traces::FontResolutionEntry& e) {
  DictBuilder d;
  d.set("requested_name", py_text(e.key.requested_name))
      .set("resolved_name", py_text(e.key.resolved_name))
      .set("fallback_reason", py_opt_text(e.key.fallback_reason))
      .set("text_draw_count", py_u64(e.usage.text_draw_count))
      .set("transformed_text_draw_count", py_u64(e.usage.transformed_text_draw_count))
      .set("glyph_run_count", py_u64(e.usage.glyph_run_count))
      .set("sample_text", e.usage.sample_text ? py_text(traces::trace_text_sample(*e.usage.sample_text)) : py_none())
      .set("pdf_target", font_target_to_py(e.pdf_target))
      .set("raster_target", font_target_to_py(e.raster_target))
      .set("deterministic", py_bool(e.deterministic));
  return d.finish();
}

// An absent `normalized_uri` is written as the empty string, whereas the fields passed through
// py_opt_text go through the optional-text converter; `render_outcome` and `reference_count` come
// from the item.
PyRef asset_item_to_py(const traces::AssetResolutionItem& item) {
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

// Each summary counter goes to a key with the same name as its field; the assets keep the result's
// order.
PyRef asset_trace_to_py(const traces::AssetResolutionTraceResult& t) {
  const traces::AssetResolutionSummary& s = t.summary;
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
  for (const traces::AssetResolutionItem& item : t.assets) items.append(asset_item_to_py(item));
  DictBuilder d;
  // The schema, version, extractor and source values are constants, so only the summary, assets
  // and warnings differ between traces.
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

// Builds the trace from the pages and the registry, then converts it into the same header,
// summary, entries and warnings layout as the asset trace.
PyRef build_render_time_font_resolution_trace_py(const std::vector<canvas::Page>& pages,
                                                  const font::FontRegistry& registry) {
  // Runs with the lock held, because the caller's frame hands over the document only after the
  // lock is taken back.
  const traces::FontResolutionTrace t = traces::build_font_resolution_trace(pages, registry);
  const traces::FontResolutionSummary& s = t.summary;
  DictBuilder summary;
  summary.set("font_count", py_u64(s.font_count))
      .set("deterministic_font_count", py_u64(s.deterministic_font_count))
      .set("nondeterministic_font_count", py_u64(s.nondeterministic_font_count))
      .set("pdf_viewer_fallback_count", py_u64(s.pdf_viewer_fallback_count))
      .set("raster_system_fallback_count", py_u64(s.raster_system_fallback_count))
      .set("unresolved_target_count", py_u64(s.unresolved_target_count));
  ListBuilder fonts;
  // Fonts appear in the order the trace holds them.
  for (const traces::FontResolutionEntry& e : t.fonts) fonts.append(font_entry_to_py(e));
  DictBuilder d;
  d.set("schema", py_text("vellora.font_resolution_trace.v1"))
      .set("schema_version", py_u64(1))
      .set("extractor", py_text("render_time_commands"))
      .set("source", py_text("engine_render_time"))
      .set("summary", summary.finish())
      .set("fonts", fonts.finish())
      .set("warnings", text_list(t.warnings));
  return d.finish();
}

PyObject* handle_export_render_time_font_resolution_trace(const Entry&, PyObject* self, PyObject** slots) {
  // The HTML is ignored; the trace reads the rendered pages and the engine's font registry, and
  // release() passes the new reference, or null, to the caller.
  return with_rendered_document(self, slots, [](const Vellora& engine, std::string_view, const canvas::Document& doc) {
    return build_render_time_font_resolution_trace_py(doc.pages, *engine.font_registry()).release();
  });
}

PyObject* handle_export_render_time_asset_resolution_trace(const Entry&, PyObject* self, PyObject** slots) {
  // The render only has to succeed: the trace reads the HTML's image sources, not the document.
  return with_rendered_document(self, slots, [](const Vellora& engine, std::string_view html, const canvas::Document&) {
    // The document argument is unnamed because it is never read.
    const traces::AssetResolutionTraceResult trace =
        traces::build_asset_resolution_trace(html, *engine.assets(), engine.svg_raster_fallback());
    return asset_trace_to_py(trace).release();
  });
}

}  // namespace vellora::python
