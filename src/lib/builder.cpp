// The engine builder: option validation in a fixed order, font registration, bundle CSS and the logs.
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "base/unicode.h"
#include "font/registry.h"
#include "lib/limits.h"
#include "lib/page_geometry.h"
#include "lib/vellora.h"

namespace vellora {

// Stores the text header, replacing any earlier one. The float position and size are converted to
// Pt, and the first, each and last texts stay optional.
VelloraBuilder& VelloraBuilder::page_header(std::optional<std::string> first, std::optional<std::string> each,
                                            std::optional<std::string> last, std::string font_name, float x,
                                            float y_from_top, float font_size, types::Color color) {
  page_header_ = PageHeaderSpec{std::move(first), std::move(each),         std::move(last),
                                std::move(font_name), types::Pt::from_f32(x), types::Pt::from_f32(y_from_top),
                                types::Pt::from_f32(font_size), color};
  return *this;
}

VelloraBuilder& VelloraBuilder::page_footer(std::optional<std::string> first, std::optional<std::string> each,
                                            std::optional<std::string> last, std::string font_name, float x,
                                            float y_from_bottom, float font_size, types::Color color) {
  page_footer_ = PageFooterSpec{std::move(first), std::move(each),         std::move(last),
                                std::move(font_name), types::Pt::from_f32(x), types::Pt::from_f32(y_from_bottom),
                                types::Pt::from_f32(font_size), color};
  return *this;
}

// The HTML header is kept in its own field, apart from page_header_, so setting one does not clear
// the other.
VelloraBuilder& VelloraBuilder::page_header_html(std::optional<std::string> first, std::optional<std::string> each,
                                                 std::optional<std::string> last, float x, float y_from_top,
                                                 float width, float height) {
  page_header_html_ = PageHeaderHtmlSpec{std::move(first),         std::move(each),
                                         std::move(last),          types::Pt::from_f32(x),
                                         types::Pt::from_f32(y_from_top), types::Pt::from_f32(width),
                                         types::Pt::from_f32(height)};
  return *this;
}

// Only stored here; build's validation checks the intent when the profile needs it.
VelloraBuilder& VelloraBuilder::output_intent(pdf::OutputIntent intent) {
  pdf_options.output_intent = std::move(intent);
  return *this;
}

// Replaces the whole bundle, so a second call discards the first. Font files and directories, by
// contrast, accumulate.
VelloraBuilder& VelloraBuilder::register_bundle(assets::AssetBundle bundle) {
  assets = std::move(bundle);
  return *this;
}

// Directories are registered at build time in the order they were added, before any font file.
VelloraBuilder& VelloraBuilder::register_font_dir(std::string path) {
  font_dirs.push_back(std::move(path));
  return *this;
}

VelloraBuilder& VelloraBuilder::register_font_file(std::string path) {
  font_files.push_back(std::move(path));
  return *this;
}

VelloraBuilder& VelloraBuilder::paginated_context(page_data::PaginatedContextSpec spec) {
  paginated_context_ = std::move(spec);
  return *this;
}

VelloraBuilder& VelloraBuilder::template_binding_spec(finalize::TemplateBindingSpec spec) {
  template_binding_ = std::move(spec);
  return *this;
}

VelloraBuilder& VelloraBuilder::watermark(WatermarkSpec spec) {
  watermark_ = std::move(spec);
  return *this;
}

namespace {

// The option checks, in the order their failures are reported.
std::optional<std::string> validate_options(const VelloraBuilder& b) {
  // Lazy layout needs the explicit opt-in, at least 2 passes and a finite positive budget. A
  // budget of 0, -1, infinity or NaN is refused; NaN is caught by both tests.
  if (b.layout_strategy == LayoutStrategy::Lazy) {
    if (!b.accept_lazy_layout_cost) return "layout_strategy=lazy requires accept_lazy_layout_cost(true)";
    if (b.lazy_max_passes < 2) return "layout_strategy=lazy requires lazy_max_passes >= 2";
    if (!std::isfinite(b.lazy_budget_ms) || !(b.lazy_budget_ms > 0.0)) {
      return "layout_strategy=lazy requires lazy_budget_ms > 0";
    }
  }
  // PDF/X-4 needs an output intent with a non-empty ICC profile, 1, 3 or 4 components, and an
  // identifier that is not blank. For example, "  " is empty once Unicode white space is trimmed.
  if (b.pdf_options.pdf_profile == pdf::PdfProfile::Pdfx4) {
    const auto& intent = b.pdf_options.output_intent;
    if (!intent) return "pdf_profile=pdfx4 requires output_intent";
    if (intent->icc_profile.empty()) return "output_intent ICC profile cannot be empty";
    const unsigned n = intent->n_components;
    if (n != 1 && n != 3 && n != 4) {
      // For example, 2 components gives "... (got 2)".
      return "output_intent n_components must be one of 1, 3, or 4 (got " + std::to_string(n) + ")";
    }
    if (base::trim_unicode_white_space(intent->identifier).empty()) return "output_intent identifier cannot be empty";
  }
  // PDF/A-2B's built-in output intent is sRGB: CMYK output needs the caller's.
  if (b.pdf_options.pdf_profile == pdf::PdfProfile::Pdfa2b && !b.pdf_options.output_intent &&
      b.pdf_options.color_space == pdf::ColorSpace::Cmyk) {
    return "pdf_profile=pdfa2b with color_space=cmyk requires output_intent";
  }
  // No message means every check passed.
  return std::nullopt;
}

}  // namespace

// Consumes the builder. Checks run in a fixed order: geometry, options, fonts, logs, then engine
// fields. Any failure returns before an engine exists.
base::Result<Vellora> VelloraBuilder::build() && {
  // Geometry first: the binding checks it at its own earlier steps, and C++ callers get the same refusals.
  if (auto fault = lib::page_geometry_fault(page_size, margins, page_margins)) return base::make_error(*fault);
  if (auto fault = validate_options(*this)) return base::make_error(error::VelloraError::invalid_config(*fault));

  // Each build makes its own registry, and unicode metrics are set before any font goes in. Only a
  // bundle font's registration result is inspected here; its error ends the build.
  auto registry = std::make_shared<font::FontRegistry>();
  registry->set_unicode_metrics(unicode_metrics);
  for (const std::string& dir : font_dirs) registry->register_dir(dir);
  for (const std::string& file : font_files) registry->register_file_with_source(file, font::FontSourceKind::File);
  for (const assets::Asset& asset : assets.assets) {
    // Non-font assets are skipped here; the bundle's CSS is read separately below.
    if (asset.kind != assets::AssetKind::Font) continue;
    auto name = registry->register_bytes_with_source_kind(asset.data, asset.name, font::FontSourceKind::Bundle);
    if (!name) return base::make_error(std::move(name).error());
  }

  Vellora engine;
  // The bundle's CSS must be read here, before assets is moved into the engine at the end of
  // build.
  engine.bundle_css_ = assets.css_text();

  if (debug_out) {
    auto log = debug::DebugLogger::create(*debug_out);
    if (!log) return base::make_error(error::VelloraError::io(std::move(log).error()));
    engine.debug_log_ = std::move(log).value();
  }
  // A perf log is made when a path is given or the perf flag is set. Without a path, it uses
  // kDefaultPerfLogPath.
  if (perf_out || perf) {
    auto log = perf::PerfLogger::create(perf_out ? *perf_out : std::string(lib::kDefaultPerfLogPath));
    if (!log) return base::make_error(error::VelloraError::io(std::move(log).error()));
    engine.perf_log_ = std::move(log).value();
  }

  engine.page_size_ = page_size;
  engine.margins_ = margins;
  engine.page_size_explicit_ = page_size_explicit;
  engine.margins_explicit_ = margins_explicit;
  engine.svg_form_xobjects_ = svg_form_xobjects;
  engine.svg_raster_fallback_ = svg_raster_fallback;
  engine.page_margins_ = std::move(page_margins);
  engine.font_registry_ = std::move(registry);
  engine.pdf_options_ = std::move(pdf_options);
  engine.layout_strategy_ = layout_strategy;
  engine.lazy_max_passes_ = lazy_max_passes;
  engine.lazy_budget_ms_ = lazy_budget_ms;
  engine.jit_mode_ = jit_mode;
  engine.page_header_ = std::move(page_header_);
  engine.page_header_html_ = std::move(page_header_html_);
  engine.page_footer_ = std::move(page_footer_);
  engine.paginated_context_ = std::move(paginated_context_);
  engine.template_binding_ = std::move(template_binding_);
  engine.watermark_ = std::move(watermark_);
  // Assets move last because earlier steps read them. The shared const pointer lets copies of the
  // engine share one bundle.
  engine.assets_ = std::make_shared<const assets::AssetBundle>(std::move(assets));
  return engine;
}

}  // namespace vellora
