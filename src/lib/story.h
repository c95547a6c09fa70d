// Where a document's story comes from: the HTML layer turns HTML into flowables with the engine's fonts, assets
// and SVG settings.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "assets/bundle.h"
#include "base/result.h"
#include "flowable/flowable.h"
#include "font/glyph_report.h"
#include "html/dom.h"
#include "perf/perf_logger.h"

namespace vellora {

namespace font {
class FontRegistry;
}
namespace style {
class StyleResolver;
}

namespace lib {

// The flowables of one story in document order.
using StoryBoxes = std::vector<flowable::BoxedFlowable>;

// A document's one parse, read by its asset lint and then by every layout pass.
struct ParsedHtml {
  html::Dom dom;
  double parse_ms = 0;  // the parse's time, counted in the story time of the first pass
};

// Makes the story of one layout pass, filling the given missing-glyph collection when there is one.
using StoryFactory = std::function<base::Result<StoryBoxes>(glyph_report::GlyphReport* missing_glyphs)>;

// The story of an HTML text. A document the parser cannot hold fails with InvalidConfig ("invalid
// configuration: html document too complex: ...").
base::Result<StoryBoxes> story_from_html(std::string_view html, const style::StyleResolver& resolver,
                                         const std::shared_ptr<const font::FontRegistry>& fonts,
                                         const std::shared_ptr<const assets::AssetBundle>& assets,
                                         glyph_report::GlyphReport* missing_glyphs, bool svg_form_xobjects,
                                         bool svg_raster_fallback, const std::optional<perf::PerfLogger>& perf_log,
                                         std::optional<uint64_t> doc_id);

// The story of a document already parsed; `parse_ms` as html::html_to_story_from_dom takes it. Never fails.
StoryBoxes story_from_dom(const html::Dom& dom, const style::StyleResolver& resolver,
                          const std::shared_ptr<const font::FontRegistry>& fonts,
                          const std::shared_ptr<const assets::AssetBundle>& assets,
                          glyph_report::GlyphReport* missing_glyphs, bool svg_form_xobjects, bool svg_raster_fallback,
                          const std::optional<perf::PerfLogger>& perf_log, std::optional<uint64_t> doc_id,
                          std::optional<double> parse_ms);

// The parser's refusal of a document as the engine's error: InvalidConfig with the parser's text.
error::VelloraError html_parse_error(html::ParseError error);

}  // namespace lib
}  // namespace vellora
