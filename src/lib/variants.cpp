// The render variants: one document rendered to PDF bytes with its page data, binding decisions, missing-glyph
// report or laid-out document returned beside them.
#include <utility>

#include "lib/pipeline.h"
#include "lib/render_context.h"
#include "lib/vellora.h"
#include "pdf/writer.h"

namespace vellora {

namespace {

// Everything run_variant hands back to a public variant. The glyph report stays empty unless
// glyphs were collected. The bindings stay unset unless resolution was asked for and the engine
// has a spec. Each caller moves out only the fields its record carries.
struct VariantOutcome {
  std::string pdf;
  std::optional<page_data::PageDataContext> page_data;
  std::optional<std::vector<finalize::PageBindingDecision>> bindings;
  glyph_report::GlyphReport glyph_report;
};

// The road every variant but the one returning the document takes: pipeline, bindings when asked and configured,
// PDF in memory, then the summary under `summary` and the flushes, on success only.
base::Result<VariantOutcome> run_variant(const Vellora& engine, std::string_view html, std::string_view css,
                                         bool collect_glyphs, bool resolve_bindings, std::string_view summary) {
  VariantOutcome out;
  // The context and the pipeline both use doc index 0. Here that index only labels log lines.
  RenderContext ctx = engine.build_render_context(css, 0);
  // A null collector when glyphs are not asked leaves out.glyph_report in its default state.
  auto rendered = engine.render_to_document_and_page_data_with_resolver_and_report_at(
      0, html, ctx.page_templates, ctx.resolver, collect_glyphs ? &out.glyph_report : nullptr);
  // Returning here skips the summary and both flushes, so a failed render writes no summary line.
  if (!rendered) return base::make_error(std::move(rendered).error());
  if (resolve_bindings) {
    // Without a spec, the bindings stay unset even when asked for, and the render goes on
    // normally.
    if (const auto& spec = engine.template_binding_spec()) {
      auto decisions = finalize::resolve_template_bindings_for_document(rendered->document, *spec);
      // A binding failure ends the call before any PDF bytes are produced.
      if (!decisions) return base::make_error(std::move(decisions).error());
      out.bindings = std::move(decisions).value();
    }
  }
  auto bytes = pdf::document_to_pdf_with_metrics_and_registry_with_logs(
      rendered->document, engine.font_registry(), engine.pdf_options(), engine.debug_log(), engine.perf_log());
  // The writer's own error type is wrapped as an io VelloraError so every variant returns one
  // error type.
  if (!bytes) return base::make_error(error::VelloraError::io(std::move(bytes).error()));
  // The summary comes only after the PDF is built, so it marks a fully successful render under the
  // caller's name.
  if (const auto& debug = engine.debug_log()) {
    debug->emit_summary(summary);
    debug->flush();
  }
  if (const auto& perf = engine.perf_log()) perf->flush();
  // The results are moved into `out` only once every step has succeeded.
  out.pdf = std::move(bytes).value();
  out.page_data = std::move(rendered->page_data);
  return out;
}

}  // namespace

base::Result<PdfWithPageData> Vellora::render_with_page_data(std::string_view html, std::string_view css) const {
  lib::PublicCallScope scope(*this);
  auto r = run_variant(*this, html, css, false, false, "render_with_page_data");
  if (!r) return base::make_error(std::move(r).error());
  return PdfWithPageData{std::move(r->pdf), std::move(r->page_data)};
}

base::Result<PdfWithPageDataAndGlyphReport> Vellora::render_with_page_data_and_glyph_report(
    std::string_view html, std::string_view css) const {
  lib::PublicCallScope scope(*this);
  auto r = run_variant(*this, html, css, true, false, "render_with_page_data_and_glyph_report");
  if (!r) return base::make_error(std::move(r).error());
  return PdfWithPageDataAndGlyphReport{std::move(r->pdf), std::move(r->page_data), std::move(r->glyph_report)};
}

base::Result<PdfWithGlyphReport> Vellora::render_with_glyph_report(std::string_view html,
                                                                   std::string_view css) const {
  // This goes through the public variant, so the summary written is that variant's name. The page
  // data it returns is dropped here.
  auto r = render_with_page_data_and_glyph_report(html, css);
  if (!r) return base::make_error(std::move(r).error());
  return PdfWithGlyphReport{std::move(r->pdf), std::move(r->glyph_report)};
}

base::Result<PdfWithPageDataAndBindings> Vellora::render_with_page_data_and_template_bindings(
    std::string_view html, std::string_view css) const {
  lib::PublicCallScope scope(*this);
  auto r = run_variant(*this, html, css, false, true, "render_with_page_data_and_template_bindings");
  if (!r) return base::make_error(std::move(r).error());
  return PdfWithPageDataAndBindings{std::move(r->pdf), std::move(r->page_data), std::move(r->bindings)};
}

base::Result<PdfWithPageDataBindingsAndGlyphReport>
Vellora::render_with_page_data_and_template_bindings_and_glyph_report(std::string_view html,
                                                                      std::string_view css) const {
  lib::PublicCallScope scope(*this);
  // Both flags are set, so the pipeline fills the report and bindings are resolved when a spec
  // exists.
  auto r = run_variant(*this, html, css, true, true, "render_with_page_data_and_template_bindings_and_glyph_report");
  if (!r) return base::make_error(std::move(r).error());
  return PdfWithPageDataBindingsAndGlyphReport{std::move(r->pdf), std::move(r->page_data), std::move(r->bindings),
                                               std::move(r->glyph_report)};
}

base::Result<PdfWithGlyphReportAndDocument> Vellora::render_with_glyph_report_and_document(
    std::string_view html, std::string_view css) const {
  lib::PublicCallScope scope(*this);
  // The report is filled directly through the pipeline's collector, because this variant keeps the
  // document and so does not use run_variant.
  glyph_report::GlyphReport report;
  canvas::Document document;
  {
    RenderContext ctx = build_render_context(css, 0);
    auto rendered = render_to_document_and_page_data_with_resolver_and_report_at(0, html, ctx.page_templates,
                                                                                 ctx.resolver, &report);
    if (!rendered) return base::make_error(std::move(rendered).error());
    // This summary is written right after layout, before the PDF step. A later PDF failure
    // therefore still leaves it in the log, unlike in run_variant.
    if (debug_log_) {
      debug_log_->emit_summary("render_to_document_with_glyph_report");
      debug_log_->flush();
    }
    if (perf_log_) perf_log_->flush();
    // The document is moved out before the block closes, so it outlives the context and the rest
    // of `rendered`.
    document = std::move(rendered->document);
  }  // the page data and the render context go here, before the PDF is written
  // The PDF is written from the same document that is returned, so the caller gets exactly what
  // was serialised.
  auto bytes = pdf::document_to_pdf_with_metrics_and_registry_with_logs(document, font_registry_, pdf_options_,
                                                                        debug_log_, perf_log_);
  if (!bytes) return base::make_error(error::VelloraError::io(std::move(bytes).error()));
  if (debug_log_) {
    debug_log_->emit_summary("render_with_glyph_report_and_document");
    debug_log_->flush();
  }
  if (perf_log_) perf_log_->flush();
  // The report was filled during layout, so it reflects only that single pass.
  return PdfWithGlyphReportAndDocument{std::move(bytes).value(), std::move(report), std::move(document)};
}

}  // namespace vellora
