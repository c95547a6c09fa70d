// PNG pages of an existing PDF file through the PDF page rasteriser, with the image-page logging and the shared
// directory writer.
#include <chrono>

#include "lib/image_pages.h"
#include "lib/pipeline.h"
#include "lib/vellora.h"
#include "pdf_raster/pdf_raster.h"

namespace vellora {

// Each PDF page becomes one PNG byte string at `dpi`. A rasteriser error is returned as it is,
// before anything is logged.
base::Result<std::vector<std::string>> Vellora::render_finalized_pdf_image_pages(const std::string& pdf_path,
                                                                                 uint32_t dpi) const {
  lib::PublicCallScope scope(*this);
  // Only rasterisation is timed: the span runs from here to the perf log call.
  const auto start = std::chrono::steady_clock::now();
  auto pages = pdf_raster::pdf_path_to_png_pages(pdf_path, dpi, font_registry_.get(), pdf_options_.shape_text);
  if (!pages) return base::make_error(std::move(pages).error());
  // The perf span and page count are logged only on success, and always under id 0.
  if (perf_log_) {
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    perf_log_->log_span_ms("raster.finalized_pdf", 0, ms);
    perf_log_->log_counts("raster.finalized_pdf", 0, {std::pair<std::string, uint64_t>("pages", pages->size())});
  }
  if (debug_log_) {
    debug_log_->emit_summary("render_finalized_pdf_image_pages");
    debug_log_->flush();
  }
  if (perf_log_) perf_log_->flush();
  return std::move(pages).value();
}

// The stem is checked before the PDF is read, so a bad stem fails without rasterising anything.
// write_png_pages_to_dir checks it again after the empty-stem substitution.
base::Result<std::vector<std::string>> Vellora::render_finalized_pdf_image_pages_to_dir(const std::string& pdf_path,
                                                                                        const std::string& out_dir,
                                                                                        uint32_t dpi,
                                                                                        std::string_view stem) const {
  lib::PublicCallScope scope(*this);
  if (auto checked = check_png_page_stem(stem); !checked) return base::make_error(std::move(checked).error());
  auto pages = render_finalized_pdf_image_pages(pdf_path, dpi);
  if (!pages) return base::make_error(std::move(pages).error());
  return write_png_pages_to_dir(*pages, out_dir, stem);
}

}  // namespace vellora
