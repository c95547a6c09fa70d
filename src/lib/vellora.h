// The engine record and its builder: every render reads its options, header, footer, watermark and binding records,
// fonts, assets and logs from one immutable `Vellora`, made only by `VelloraBuilder::build`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "assets/bundle.h"
#include "base/result.h"
#include "canvas/command.h"
#include "debug/debug_logger.h"
#include "finalize/template_binding.h"
#include "font/glyph_report.h"
#include "jit/plan.h"
#include "lib/options.h"
#include "lib/variants.h"
#include "page_data/context.h"
#include "page_data/spec.h"
#include "pdf/options.h"
#include "perf/perf_logger.h"
#include "types/pt.h"
#include "types/values.h"

namespace vellora {

namespace font {
class FontRegistry;
}
namespace style {
class StyleResolver;
}
namespace page_template {
class PageTemplates;
}

struct RenderContext;
class Vellora;

// Every engine option as a plain field, with the defaults a caller starts from; the setters chain.
class VelloraBuilder {
 public:
  types::Size page_size{types::Pt::from_milli(595280), types::Pt::from_milli(841890)};
  Margins margins = Margins::all(types::Pt::from_milli(36000));
  bool page_size_explicit = false;  // the page size then wins over CSS @page
  bool margins_explicit = false;    // the margins then win over CSS @page
  std::vector<std::string> font_dirs;
  std::vector<std::string> font_files;
  bool svg_form_xobjects = false;
  bool svg_raster_fallback = false;
  pdf::PdfOptions pdf_options;
  bool unicode_metrics = true;
  std::optional<std::string> debug_out;  // the debug log is opened exactly when present
  bool perf = false;                     // open the performance log even without a path
  std::optional<std::string> perf_out;
  JitMode jit_mode = JitMode::Off;
  LayoutStrategy layout_strategy = LayoutStrategy::Eager;
  bool accept_lazy_layout_cost = false;  // required for Lazy; not kept in the engine
  size_t lazy_max_passes = 4;
  double lazy_budget_ms = 50.0;
  PageMargins page_margins;
  assets::AssetBundle assets;

  // A text header; the floats become lengths rounded to 1/1000 pt (non-finite gives 0).
  VelloraBuilder& page_header(std::optional<std::string> first, std::optional<std::string> each,
                              std::optional<std::string> last, std::string font_name, float x, float y_from_top,
                              float font_size, types::Color color);
  VelloraBuilder& page_footer(std::optional<std::string> first, std::optional<std::string> each,
                              std::optional<std::string> last, std::string font_name, float x,
                              float y_from_bottom, float font_size, types::Color color);
  VelloraBuilder& page_header_html(std::optional<std::string> first, std::optional<std::string> each,
                                   std::optional<std::string> last, float x, float y_from_top, float width,
                                   float height);
  VelloraBuilder& output_intent(pdf::OutputIntent intent);
  // Replaces the bundle whole; an earlier bundle is dropped, not merged.
  VelloraBuilder& register_bundle(assets::AssetBundle bundle);
  VelloraBuilder& register_font_dir(std::string path);
  VelloraBuilder& register_font_file(std::string path);
  VelloraBuilder& paginated_context(page_data::PaginatedContextSpec spec);
  VelloraBuilder& template_binding_spec(finalize::TemplateBindingSpec spec);
  VelloraBuilder& watermark(WatermarkSpec spec);

  // The records set by the setters above.
  const std::optional<PageHeaderSpec>& page_header() const { return page_header_; }
  const std::optional<PageHeaderHtmlSpec>& page_header_html() const { return page_header_html_; }
  const std::optional<PageFooterSpec>& page_footer() const { return page_footer_; }
  const std::optional<page_data::PaginatedContextSpec>& paginated_context() const { return paginated_context_; }
  const std::optional<finalize::TemplateBindingSpec>& template_binding_spec() const { return template_binding_; }
  const std::optional<WatermarkSpec>& watermark() const { return watermark_; }

  // A deep copy of every field.
  VelloraBuilder clone() const { return *this; }

  // Validates the options, registers the fonts and opens the logs; consumes the builder.
  base::Result<Vellora> build() &&;

 private:
  std::optional<PageHeaderSpec> page_header_;
  std::optional<PageHeaderHtmlSpec> page_header_html_;
  std::optional<PageFooterSpec> page_footer_;
  std::optional<page_data::PaginatedContextSpec> paginated_context_;
  std::optional<finalize::TemplateBindingSpec> template_binding_;
  std::optional<WatermarkSpec> watermark_;
};

// The result of laying one document out: the document and the story and layout times in milliseconds.
struct LayoutResult {
  canvas::Document document;
  double story_ms = 0;
  double layout_ms = 0;
};

// What the per-document pipeline gives back: the finished document, and the page data exactly when the engine
// has a paginated-context spec.
struct PipelineResult {
  canvas::Document document;
  std::optional<page_data::PageDataContext> page_data;
};

// The overlay document and the background document of one laid-out document, each when present.
using OverlayDocuments = std::pair<std::optional<canvas::Document>, std::optional<canvas::Document>>;

// The engine. Never changed after it is built, so any number of threads may render with it at once.
class Vellora {
 public:
  const types::Size& page_size() const { return page_size_; }
  const Margins& margins() const { return margins_; }
  bool page_size_explicit() const { return page_size_explicit_; }
  bool margins_explicit() const { return margins_explicit_; }
  bool svg_form_xobjects() const { return svg_form_xobjects_; }
  bool svg_raster_fallback() const { return svg_raster_fallback_; }
  const PageMargins& page_margins() const { return page_margins_; }
  const std::shared_ptr<const font::FontRegistry>& font_registry() const { return font_registry_; }
  const pdf::PdfOptions& pdf_options() const { return pdf_options_; }
  const std::optional<debug::DebugLogger>& debug_log() const { return debug_log_; }
  const std::optional<perf::PerfLogger>& perf_log() const { return perf_log_; }
  LayoutStrategy layout_strategy() const { return layout_strategy_; }
  size_t lazy_max_passes() const { return lazy_max_passes_; }
  double lazy_budget_ms() const { return lazy_budget_ms_; }
  JitMode jit_mode() const { return jit_mode_; }
  const std::optional<PageHeaderSpec>& page_header() const { return page_header_; }
  const std::optional<PageHeaderHtmlSpec>& page_header_html() const { return page_header_html_; }
  const std::optional<PageFooterSpec>& page_footer() const { return page_footer_; }
  const std::optional<page_data::PaginatedContextSpec>& paginated_context() const { return paginated_context_; }
  const std::optional<finalize::TemplateBindingSpec>& template_binding_spec() const { return template_binding_; }
  const std::optional<WatermarkSpec>& watermark() const { return watermark_; }
  const std::string& bundle_css() const { return bundle_css_; }
  const std::shared_ptr<const assets::AssetBundle>& assets() const { return assets_; }

  // The bundle CSS and the call's CSS joined by a blank line; either alone when the other is empty or blank.
  std::string merge_css(std::string_view css) const;

  // Joins the CSS, settles page size and margins against CSS @page, makes the page templates and the style
  // resolver. The doc index only labels log lines (null when absent).
  RenderContext build_render_context(std::string_view css, std::optional<size_t> doc_index) const;

  // Lays one HTML document out into pages under the engine's layout strategy. When a collector is given, it
  // ends up holding exactly the characters the last pass could not draw.
  base::Result<LayoutResult> build_document_with_layout_strategy(size_t doc_index, std::string_view html,
                                                                 const page_template::PageTemplates& templates,
                                                                 const style::StyleResolver& resolver,
                                                                 glyph_report::GlyphReport* collector) const;

  // HTML and CSS to PDF bytes.
  base::Result<std::string> render_to_buffer(std::string_view html, std::string_view css) const;
  // HTML and CSS to a PDF file, created or truncated before anything else (its directory is not created);
  // returns the bytes written. A failure leaves the file empty or partial.
  base::Result<uint64_t> render_to_file(std::string_view html, std::string_view css, const std::string& path) const;
  // HTML and CSS to the finished document.
  base::Result<canvas::Document> render_to_document(std::string_view html, std::string_view css) const;
  // HTML and CSS to one PNG per page at `dpi` (0 means 150): logs the "raster" span and page count and the
  // "render_image_pages" summary.
  base::Result<std::vector<std::string>> render_image_pages(std::string_view html, std::string_view css,
                                                            uint32_t dpi) const;
  // The same pages written as "{stem}_page{n}.png" into `out_dir` (created with its parents); the paths in order.
  base::Result<std::vector<std::string>> render_image_pages_to_dir(std::string_view html, std::string_view css,
                                                                   const std::string& out_dir, uint32_t dpi,
                                                                   std::string_view stem) const;
  // Writes the joined CSS (merge_css) to `out_path`, creating its directory when missing; returns what it wrote.
  base::Result<std::string> emit_css_artifact(std::string_view css, const std::string& out_path) const;
  // Writes the HTML, or with `wrap` a whole page around it carrying the engine's language and title, to
  // `out_path`, creating its directory when missing; returns what it wrote.
  base::Result<std::string> emit_html_artifact(std::string_view html, const std::string& out_path, bool wrap) const;
  // An existing PDF file to one PNG per page at `dpi` (0 means 150): logs the "raster.finalized_pdf" span and
  // page count and the "render_finalized_pdf_image_pages" summary.
  base::Result<std::vector<std::string>> render_finalized_pdf_image_pages(const std::string& pdf_path,
                                                                          uint32_t dpi) const;
  // The same pages written as "{stem}_page{n}.png" into `out_dir` (created with its parents); the paths in order.
  base::Result<std::vector<std::string>> render_finalized_pdf_image_pages_to_dir(const std::string& pdf_path,
                                                                                 const std::string& out_dir,
                                                                                 uint32_t dpi,
                                                                                 std::string_view stem) const;
  // One render with extras beside the PDF bytes (doc index 0). Each writes its debug summary only on success;
  // bindings are resolved only when the engine has a template binding spec.
  base::Result<PdfWithPageData> render_with_page_data(std::string_view html, std::string_view css) const;
  base::Result<PdfWithPageDataAndGlyphReport> render_with_page_data_and_glyph_report(std::string_view html,
                                                                                     std::string_view css) const;
  // The previous operation without its page data; it writes that operation's summary.
  base::Result<PdfWithGlyphReport> render_with_glyph_report(std::string_view html, std::string_view css) const;
  // Writes "render_to_document_with_glyph_report" after the layout and "render_with_glyph_report_and_document"
  // after the PDF.
  base::Result<PdfWithGlyphReportAndDocument> render_with_glyph_report_and_document(std::string_view html,
                                                                                    std::string_view css) const;
  base::Result<PdfWithPageDataAndBindings> render_with_page_data_and_template_bindings(std::string_view html,
                                                                                       std::string_view css) const;
  base::Result<PdfWithPageDataBindingsAndGlyphReport> render_with_page_data_and_template_bindings_and_glyph_report(
      std::string_view html, std::string_view css) const;

  // Many documents into one PDF whose pages are the documents' pages in list order. The HTML-list forms share one
  // render context; the job-list forms build one per (html, css) job. Sequential forms stop at the first failing
  // document; the in-memory parallel form renders all and returns the error of the lowest failing index.
  base::Result<std::string> render_many_to_buffer(const std::vector<std::string>& html_list,
                                                  std::string_view css) const;
  base::Result<std::string> render_many_to_buffer_with_css(
      const std::vector<std::pair<std::string, std::string>>& jobs) const;
  base::Result<std::string> render_many_to_buffer_parallel(const std::vector<std::string>& html_list,
                                                           std::string_view css) const;
  // The file forms create or truncate `path` first and return the bytes written; after an error the file stays
  // partial.
  base::Result<uint64_t> render_many_to_file(const std::vector<std::string>& html_list, std::string_view css,
                                             const std::string& path) const;
  base::Result<uint64_t> render_many_to_file_with_css(const std::vector<std::pair<std::string, std::string>>& jobs,
                                                      const std::string& path) const;
  // Renders on the pool, merges, writes the file; returns the bytes written and one page data per document.
  base::Result<std::pair<uint64_t, std::vector<std::optional<page_data::PageDataContext>>>>
  render_many_to_file_parallel_with_page_data(const std::vector<std::string>& html_list, std::string_view css,
                                              const std::string& path) const;
  // The streaming batch: documents rendered on the pool reach the file in input order through a bounded channel;
  // in PlanAndReplay with spilling on, waiting documents beyond the channel capacity are parked on disk.
  base::Result<uint64_t> render_many_to_file_parallel(const std::vector<std::string>& html_list,
                                                      std::string_view css, const std::string& path) const;

  // The finished document under a render context built earlier.
  base::Result<canvas::Document> render_to_document_with_resolver(std::string_view html,
                                                                  const page_template::PageTemplates& templates,
                                                                  const style::StyleResolver& resolver) const;
  // The per-document pipeline every render runs once per document.
  base::Result<PipelineResult> render_to_document_and_page_data_with_resolver_and_report_at(
      size_t doc_index, std::string_view html, const page_template::PageTemplates& templates,
      const style::StyleResolver& resolver, glyph_report::GlyphReport* collector) const;

  // The overlay document (headers, footers, an overlay watermark) and the background document (a background
  // watermark), each with the laid-out document's page count and size when present. Fails only for an HTML
  // header or watermark the parser cannot hold.
  base::Result<OverlayDocuments> build_overlay_documents(
      const canvas::Document& document, const style::StyleResolver& resolver,
      std::optional<page_data::PageDataContext> page_data, glyph_report::GlyphReport* missing_glyphs) const;
  // Some page draws, at its top level, a rectangle of at least 0.85 of the page each way within 20 pt of the
  // top-left corner.
  static bool has_full_page_background(const canvas::Document& document);
  // Finishes the document by the engine's finishing mode, consuming its inputs; never fails.
  canvas::Document finalize_with_jit(size_t doc_index, canvas::Document document,
                                     std::optional<canvas::Document> overlay,
                                     std::optional<canvas::Document> background,
                                     std::optional<page_data::PageDataContext> page_data,
                                     std::optional<jit::DocPlan> plan) const;

  // Writes the debug log's buffered lines; every public engine call runs it as it returns, failed or not.
  void flush_debug_log() const;

 private:
  friend class VelloraBuilder;
  Vellora() = default;

  types::Size page_size_;
  Margins margins_;
  bool page_size_explicit_ = false;
  bool margins_explicit_ = false;
  bool svg_form_xobjects_ = false;
  bool svg_raster_fallback_ = false;
  PageMargins page_margins_;
  std::shared_ptr<const font::FontRegistry> font_registry_;
  pdf::PdfOptions pdf_options_;
  std::optional<debug::DebugLogger> debug_log_;
  std::optional<perf::PerfLogger> perf_log_;
  LayoutStrategy layout_strategy_ = LayoutStrategy::Eager;
  size_t lazy_max_passes_ = 4;
  double lazy_budget_ms_ = 50.0;
  JitMode jit_mode_ = JitMode::Off;
  std::optional<PageHeaderSpec> page_header_;
  std::optional<PageHeaderHtmlSpec> page_header_html_;
  std::optional<PageFooterSpec> page_footer_;
  std::optional<page_data::PaginatedContextSpec> paginated_context_;
  std::optional<finalize::TemplateBindingSpec> template_binding_;
  std::optional<WatermarkSpec> watermark_;
  std::string bundle_css_;
  std::shared_ptr<const assets::AssetBundle> assets_;
};

}  // namespace vellora
