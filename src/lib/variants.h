// What the render variants return beside the PDF bytes: page data, binding decisions, the missing-glyph report and
// the laid-out document, each as a plain record the caller owns.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "canvas/command.h"
#include "finalize/bindings.h"
#include "font/glyph_report.h"
#include "page_data/context.h"

namespace vellora {

struct PdfWithPageData {
  std::string pdf;
  std::optional<page_data::PageDataContext> page_data;  // present when the engine has a paginated context
};

struct PdfWithGlyphReport {
  std::string pdf;
  glyph_report::GlyphReport glyph_report;
};

struct PdfWithPageDataAndGlyphReport {
  std::string pdf;
  std::optional<page_data::PageDataContext> page_data;
  glyph_report::GlyphReport glyph_report;
};

struct PdfWithGlyphReportAndDocument {
  std::string pdf;
  glyph_report::GlyphReport glyph_report;
  canvas::Document document;  // the finished document the PDF was written from
};

struct PdfWithPageDataAndBindings {
  std::string pdf;
  std::optional<page_data::PageDataContext> page_data;
  std::optional<std::vector<finalize::PageBindingDecision>> bindings;  // present when the engine has a template binding
};

struct PdfWithPageDataBindingsAndGlyphReport {
  std::string pdf;
  std::optional<page_data::PageDataContext> page_data;
  std::optional<std::vector<finalize::PageBindingDecision>> bindings;
  glyph_report::GlyphReport glyph_report;
};

}  // namespace vellora
