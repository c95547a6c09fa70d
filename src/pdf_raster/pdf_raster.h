// Page images of an existing PDF: each page's content interpreted into drawing commands and painted by the
// engine's rasteriser, with the PDF's own embedded fonts.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "canvas/command.h"
#include "pdf_raster/objects.h"
#include "types/pt.h"

namespace vellora::font {
class FontRegistry;
}

namespace vellora::pdf_raster {

// One interpreted page.
struct ParsedPage {
  std::vector<canvas::Command> commands;
  types::Pt width;
  types::Pt height;
};

// One PNG per page, in page order. With embedded programs the rasteriser draws text with a registry of only
// those; otherwise with `fonts`.
base::Result<std::vector<std::string>> pdf_path_to_png_pages(const std::string& path, uint32_t dpi,
                                                             const font::FontRegistry* fonts, bool shape_text);

// A registry holding the programs in byte order of their labels, each answering to its label; programs neither
// the sfnt reader nor FreeType (for their stated kind) reads are left out.
std::unique_ptr<font::FontRegistry> registry_of_programs(const std::map<std::string, FontProgram>& programs,
                                                          CallTables& tables);

namespace testing {
// The interpreted pages of PDF bytes and the programs collected, without rasterising.
struct Interpreted {
  std::vector<ParsedPage> pages;
  std::map<std::string, FontProgram> font_programs;
  // Image XObjects converted to image sources (each once per call).
  size_t image_conversions = 0;
};
base::Result<Interpreted> interpret_pdf_bytes(std::string bytes, bool limits = true);
// The rasterisation with the per-page bounds switched off (for comparisons with the bounded road).
base::Result<std::vector<std::string>> pdf_path_to_png_pages_unbounded(const std::string& path, uint32_t dpi,
                                                                       const font::FontRegistry* fonts,
                                                                       bool shape_text);
}  // namespace testing

}  // namespace vellora::pdf_raster
