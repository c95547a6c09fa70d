// The render entry points and the per-document pipeline behind all of them.
#include <cstdio>

#include <utility>

#include "debug/json.h"
#include "finalize/bindings.h"
#include "lib/clock.h"
#include "lib/finalize.h"
#include "lib/jit_metrics.h"
#include "lib/layout_driver.h"
#include "lib/output_file.h"
#include "lib/pipeline.h"
#include "lib/render_context.h"
#include "pdf/writer.h"
#include "style/cascade/resolver.h"

namespace vellora {

namespace lib {

namespace {

// Only the stderr line is cut to this many details; the JSON line keeps them all.
constexpr size_t kStderrDetails = 3;

void append_quoted(std::string& out, std::string_view s) {
  out += '"';
  debug::append_json_escaped(out, s);
  out += '"';
}

// One write call per line, so that lines of documents rendered at once never interleave within a line.
void write_stderr_line(std::string line) {
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

// With details a, b, c, d for doc 2 the line ends in "(a, b, c, ...)"; with no details it has no
// parentheses.
std::string asset_warning_stderr_line(size_t doc_index, const html::HtmlAssetWarning& warning) {
  std::string line = "[vellora][assets] doc " + std::to_string(doc_index) + ": " + warning.message;
  if (!warning.details.empty()) {
    line += " (";
    const size_t shown = std::min(warning.details.size(), kStderrDetails);
    for (size_t i = 0; i < shown; ++i) {
      if (i) line += ", ";
      line += warning.details[i];
    }
    if (warning.details.size() > kStderrDetails) line += ", ...";
    line += ')';
  }
  return line;
}

std::string asset_warning_json(size_t doc_index, const html::HtmlAssetWarning& warning) {
  // Every string field goes through the JSON escaper; with no details the array is written as [].
  std::string out = "{\"type\":\"jit.html_asset_warning\",\"doc_id\":" + std::to_string(doc_index);
  out += ",\"kind\":";
  append_quoted(out, warning.kind);
  out += ",\"message\":";
  append_quoted(out, warning.message);
  out += ",\"details\":[";
  for (size_t i = 0; i < warning.details.size(); ++i) {
    if (i) out += ',';
    append_quoted(out, warning.details[i]);
  }
  out += "]}";
  return out;
}

base::Result<PipelineResult> run_document_pipeline(const Vellora& engine, size_t doc_index, std::string_view html,
                                                   const LayoutStage& layout, const style::StyleResolver& resolver,
                                                   glyph_report::GlyphReport* missing_glyphs) {
  const auto& debug = engine.debug_log();
  // The parse is timed even when it fails, and the time travels to the layout stage inside
  // ParsedHtml.
  const auto parse_start = Clock::now();
  auto dom = html::Dom::parse(html);
  const double parse_ms = elapsed_ms(parse_start);
  // Only a document that parsed is linted; lint warnings go to stderr always and to the debug log
  // when one exists.
  if (dom) {
    for (const html::HtmlAssetWarning& w : html::scan_html_asset_warnings(*dom)) {
      write_stderr_line(asset_warning_stderr_line(doc_index, w));
      if (debug) debug->log_json(asset_warning_json(doc_index, w));
    }
  }
  // The author-CSS rejection depends only on the resolver, so it is reported before a parse error
  // is returned, and so in both cases.
  if (const auto& rejected = resolver.author_css_rejection()) {
    style::report_author_css_rejected(doc_index, *rejected);
  }
  if (!dom) return base::make_error(html_parse_error(std::move(dom).error()));

  // The DOM is moved into the layout stage, which owns it from here on.
  base::Result<LayoutResult> laid = layout(ParsedHtml{std::move(dom).value(), parse_ms});
  if (!laid) return base::make_error(std::move(laid).error());
  canvas::Document document = std::move(laid->document);
  const double story_ms = laid->story_ms, layout_ms = laid->layout_ms;

  std::optional<page_data::PageDataContext> page_data;
  // Page data exists only with a paginated context and is computed from the laid-out pages, before
  // the overlays that substitute it into headers.
  if (const auto& spec = engine.paginated_context()) {
    page_data = page_data::compute_page_data_context(document, *spec);
  }

  // plan_ms spans bindings, overlays and the plan together, not the plan alone.
  const auto plan_start = Clock::now();
  size_t binding_count = 0;
  if (const auto& spec = engine.template_binding_spec()) {
    // Only the number of binding decisions is kept, for the perf counts; a failure ends the whole
    // document.
    auto decisions = finalize::resolve_template_bindings_for_document(document, *spec);
    if (!decisions) return base::make_error(std::move(decisions).error());
    binding_count = decisions->size();
  }
  base::Result<OverlayDocuments> overlays =
      engine.build_overlay_documents(document, resolver, page_data, missing_glyphs);
  if (!overlays) return base::make_error(std::move(overlays).error());
  auto& [overlay, background] = overlays.value();
  std::optional<jit::DocPlan> plan;
  // Under JitMode::Off no plan is made, and finalisation receives a null plan.
  if (engine.jit_mode() != JitMode::Off) {
    plan = jit::plan_document_with_overlay(doc_index, document, background ? &*background : nullptr,
                                           overlay ? &*overlay : nullptr, page_data, debug,
                                           engine.font_registry().get());
  }
  const double plan_ms = elapsed_ms(plan_start);

  // Finalisation only reads the overlay, background and plan, so the metrics line sees the values it used
  // without copies.
  std::optional<double> finalize_ms;
  canvas::Document finished;
  // Finalisation is timed only with a debug log, so with a perf log alone no "finalize" span is
  // written.
  if (debug) {
    const auto start = Clock::now();
    // The document is moved into finalisation and not read afterwards; the metrics line reads the
    // finished pages instead.
    finished = finalize_lent(engine, doc_index, std::move(document), overlay ? &*overlay : nullptr,
                             background ? &*background : nullptr, std::nullopt, plan ? &*plan : nullptr);
    finalize_ms = elapsed_ms(start);
    const pdf::PdfOptions& opts = engine.pdf_options();
    log_jit_metrics(*debug, doc_index, engine.jit_mode(), opts.pdf_version, opts.pdf_profile,
                    JitTimings{story_ms, layout_ms, plan_ms, finalize_ms}, finished.pages,
                    overlay ? &*overlay : nullptr, plan ? &*plan : nullptr, page_data ? &*page_data : nullptr);
  } else {
    finished = finalize_lent(engine, doc_index, std::move(document), overlay ? &*overlay : nullptr,
                             background ? &*background : nullptr, std::nullopt, plan ? &*plan : nullptr);
  }

  if (const auto& perf = engine.perf_log()) {
    const uint64_t id = doc_index;
    perf->log_span_ms("story", id, story_ms);
    perf->log_span_ms("layout", id, layout_ms);
    perf->log_span_ms("plan", id, plan_ms);
    if (finalize_ms) perf->log_span_ms("finalize", id, *finalize_ms);
    uint64_t commands = 0;
    // The command count sums over the finished pages, so it includes everything finalisation
    // added.
    for (const canvas::Page& p : finished.pages) commands += p.commands.size();
    perf->log_counts("doc", id,
                     {{"pages", finished.pages.size()}, {"commands", commands}, {"template_bindings", binding_count}});
  }
  return PipelineResult{std::move(finished), std::move(page_data)};
}

}  // namespace lib

// Runs from every PublicCallScope destructor, including the nested scopes of one public call.
void Vellora::flush_debug_log() const {
  if (debug_log_) debug_log_->flush();
}

base::Result<PipelineResult> Vellora::render_to_document_and_page_data_with_resolver_and_report_at(
    size_t doc_index, std::string_view html, const page_template::PageTemplates& templates,
    const style::StyleResolver& resolver, glyph_report::GlyphReport* collector) const {
  // The stage captures by reference and is only called inside run_document_pipeline, before these
  // references go out of scope.
  const lib::LayoutStage layout = [&](lib::ParsedHtml parsed) {
    return lib::run_layout_passes_on(*this, doc_index, std::move(parsed), templates, resolver, collector);
  };
  return lib::run_document_pipeline(*this, doc_index, html, layout, resolver, collector);
}

base::Result<canvas::Document> Vellora::render_to_document_with_resolver(std::string_view html,
                                                                         const page_template::PageTemplates& templates,
                                                                         const style::StyleResolver& resolver) const {
  // The scopes nest: render_to_buffer reaches here through render_to_document, so the log is
  // flushed on each level's return, the last flush after the PDF is written.
  lib::PublicCallScope scope(*this);
  // Document index 0 and no glyph report; the page data returned by the pipeline is dropped here.
  auto r = render_to_document_and_page_data_with_resolver_and_report_at(0, html, templates, resolver, nullptr);
  if (!r) return base::make_error(std::move(r).error());
  return std::move(r->document);
}

base::Result<canvas::Document> Vellora::render_to_document(std::string_view html, std::string_view css) const {
  lib::PublicCallScope scope(*this);
  RenderContext ctx = build_render_context(css, 0);
  return render_to_document_with_resolver(html, ctx.page_templates, ctx.resolver);
}

base::Result<std::string> Vellora::render_to_buffer(std::string_view html, std::string_view css) const {
  lib::PublicCallScope scope(*this);
  auto doc = render_to_document(html, css);
  if (!doc) return base::make_error(std::move(doc).error());
  auto bytes = pdf::document_to_pdf_with_metrics_and_registry_with_logs(*doc, font_registry_, pdf_options_,
                                                                        debug_log_, perf_log_);
  // Errors from PDF writing are wrapped as io errors, unlike the render errors passed through
  // above.
  if (!bytes) return base::make_error(error::VelloraError::io(std::move(bytes).error()));
  if (debug_log_) debug_log_->emit_summary("render_to_buffer");
  if (perf_log_) perf_log_->flush();
  return std::move(bytes).value();
}

base::Result<uint64_t> Vellora::render_to_file(std::string_view html, std::string_view css,
                                               const std::string& path) const {
  lib::PublicCallScope scope(*this);
  // The file is created and truncated before any parse or layout, so an unopenable path fails
  // first, and a later render error returns with the file already truncated.
  auto file = lib::OutputFile::open(path);
  if (!file) return base::make_error(std::move(file).error());

  RenderContext ctx = build_render_context(css, 0);
  auto doc = render_to_document_with_resolver(html, ctx.page_templates, ctx.resolver);
  if (!doc) return base::make_error(std::move(doc).error());
  // The PDF is written through the descriptor; the file is destroyed before the scope, so it is
  // closed before the final debug-log flush.
  auto written = pdf::document_to_pdf_with_metrics_and_registry_to_writer_with_logs(*doc, font_registry_, pdf_options_,
                                                                                   file->fd(), debug_log_, perf_log_);
  if (!written) return base::make_error(error::VelloraError::io(std::move(written).error()));
  // The summary is labelled "render_to_writer", not with this function's name.
  if (debug_log_) debug_log_->emit_summary("render_to_writer");
  if (perf_log_) perf_log_->flush();
  return *written;
}

}  // namespace vellora
