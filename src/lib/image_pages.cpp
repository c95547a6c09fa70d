// Image pages of a render: the laid-out document rasterised, with its perf and debug lines, and the directory
// writer shared with the rasteriser of existing PDFs.
#include "lib/image_pages.h"

#include <cerrno>
#include <chrono>

#include "base/file_io.h"
#include "base/unicode.h"
#include "lib/output_files.h"
#include "lib/pipeline.h"
#include "lib/render_context.h"
#include "lib/vellora.h"
#include "raster/raster.h"

namespace vellora {

// Only the emptiness test uses the trimmed stem. "  " becomes "render", but " a " is kept with its
// spaces.
std::string png_page_stem(std::string_view stem) {
  if (base::trim_unicode_white_space(stem).empty()) return "render";
  return std::string(stem);
}

base::Result<void> check_png_page_stem(std::string_view stem) {
  if (base::names_no_file(stem)) return base::make_error(error::VelloraError::io(base::IoError::from_errno(EINVAL)));
  // Both separators are refused whatever the platform.
  if (stem.find_first_of("/\\") != std::string_view::npos) {
    return base::make_error(error::VelloraError::stem_names_a_path());
  }
  return {};
}

base::Result<std::vector<std::string>> write_png_pages_to_dir(const std::vector<std::string>& pages,
                                                              const std::string& out_dir, std::string_view stem) {
  // The substituted stem is the one checked below, so an empty stem passes as "render".
  const std::string s = png_page_stem(stem);
  // Refused before the directory is made.
  if (base::names_no_file(out_dir)) {
    return base::make_error(error::VelloraError::io(base::IoError::from_errno(EINVAL)));
  }
  if (auto checked = check_png_page_stem(s); !checked) return base::make_error(std::move(checked).error());
  auto made = lib::create_dir_all(out_dir);
  if (!made) return base::make_error(std::move(made).error());
  std::vector<std::string> written;
  for (size_t i = 0; i < pages.size(); ++i) {
    std::string path = out_dir;
    // A slash is added only when missing. For example, out_dir "out" with stem "render" gives
    // "out/render_page1.png" for the first page. An empty out_dir gives bare file names.
    if (!path.empty() && path.back() != '/') path += '/';
    // Pages are numbered from 1, not from 0.
    path += s + "_page" + std::to_string(i + 1) + ".png";
    auto w = lib::write_whole_file(path, pages[i]);
    // Writing stops at the first failed file. Files already written stay on disk, but their paths
    // are not returned.
    if (!w) return base::make_error(std::move(w).error());
    written.push_back(std::move(path));
  }
  return written;
}

// Text is escaped byte by byte. Multi-byte UTF-8 sequences pass through unchanged, because none of
// their bytes equal these ASCII characters. For example, "a<b" becomes "a&lt;b".
std::string escape_html_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// The HTML is laid out into a document, then rasterised. The perf span measures rasterisation
// only, not parsing or layout.
base::Result<std::vector<std::string>> Vellora::render_image_pages(std::string_view html, std::string_view css,
                                                                  uint32_t dpi) const {
  lib::PublicCallScope scope(*this);
  RenderContext ctx = build_render_context(css, 0);
  auto doc = render_to_document_with_resolver(html, ctx.page_templates, ctx.resolver);
  // A layout error returns before any rasterising or logging.
  if (!doc) return base::make_error(std::move(doc).error());
  const auto start = std::chrono::steady_clock::now();
  auto pages = raster::document_to_png_pages(*doc, dpi, font_registry_.get(), pdf_options_.shape_text);
  if (!pages) return base::make_error(std::move(pages).error());
  if (perf_log_) {
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    perf_log_->log_span_ms("raster", 0, ms);
    perf_log_->log_counts("raster", 0, {std::pair<std::string, uint64_t>("pages", pages->size())});
  }
  if (debug_log_) {
    debug_log_->emit_summary("render_image_pages");
    debug_log_->flush();
  }
  if (perf_log_) perf_log_->flush();
  return std::move(pages).value();
}

// The stem is checked before rendering, so an invalid stem costs no layout or rasterisation.
base::Result<std::vector<std::string>> Vellora::render_image_pages_to_dir(std::string_view html, std::string_view css,
                                                                         const std::string& out_dir, uint32_t dpi,
                                                                         std::string_view stem) const {
  lib::PublicCallScope scope(*this);
  if (auto checked = check_png_page_stem(stem); !checked) return base::make_error(std::move(checked).error());
  auto pages = render_image_pages(html, css, dpi);
  if (!pages) return base::make_error(std::move(pages).error());
  return write_png_pages_to_dir(*pages, out_dir, stem);
}

}  // namespace vellora
