// The watermark drawn on every page into a document of its own.
#pragma once

#include <memory>

#include "assets/bundle.h"
#include "base/result.h"
#include "canvas/command.h"
#include "font/glyph_report.h"
#include "page_data/context.h"

namespace vellora {

namespace font {
class FontRegistry;
}
namespace style {
class StyleResolver;
}
class Vellora;

// One page per laid-out page, centred on the page and turned by the watermark's rotation; empty pages when the engine
// has no watermark. Fails only for an HTML watermark the parser cannot hold.
base::Result<canvas::Document> build_watermark_document(const canvas::Document& document, const Vellora& engine,
                                          const style::StyleResolver& resolver,
                                          const page_data::PageDataContext* page_data,
                                          glyph_report::GlyphReport* missing_glyphs,
                                          const std::shared_ptr<const font::FontRegistry>& fonts,
                                          const std::shared_ptr<const assets::AssetBundle>& assets,
                                          bool svg_form_xobjects, bool svg_raster_fallback);

}  // namespace vellora
