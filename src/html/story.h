// HTML to story: one HTML document, styled element by element by the style resolver, becomes the ordered list
// of boxed flowables that pagination places, with structure roles and owner metadata.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "flowable/align.h"
#include "flowable/flowable.h"
#include "layout_values/length.h"
#include "font/glyph_report.h"
#include "html/dom.h"
#include "perf/perf_logger.h"
#include "types/pt.h"

namespace vellora::assets {
struct AssetBundle;
}
namespace vellora::font {
class FontRegistry;
}
namespace vellora::style {
class StyleResolver;
}

namespace vellora::html {

// How an item takes part in its parent's flow: alone in the block flow, or in a line of inline-block boxes.
enum class LayoutKind : std::uint8_t { Block, InlineBlock };

// What one node gives its parent: a box, how it flows, and the flex values it brings to a flex container.
struct LayoutItem {
  LayoutKind kind = LayoutKind::Block;
  flowable::VerticalAlign align = flowable::VerticalAlign::Top;  // the line alignment of an InlineBlock item
  float flex_grow = 0.0f;
  float flex_shrink = 1.0f;
  std::int32_t order = 0;
  flowable::BoxedFlowable flowable;
  std::optional<flowable::LengthSpec> flex_basis;  // none when the style's basis is auto, inherit or initial
  // The width of one space of the parent's font when white space alone stood between this item and the one
  // before it in the source; 0 when nothing did. A line of inline-block boxes keeps it between them.
  types::Pt space_before;
};

// The story: boxes in document order, owned by the caller.
using Story = std::vector<flowable::BoxedFlowable>;

// Parses the document and converts the children of its body (the document's own children when there is no
// body) into the story, possibly empty. Fails only for a document the parser cannot hold (Dom::parse's error).
// The resolver is only read, so several threads may convert documents with one resolver at once; the glyph
// report, when given, collects the characters no font of their text style can draw. The perf logger, when
// given, receives the "story.*" lines under `doc_index`.
base::Result<Story, ParseError> html_to_story_with_resolver_and_fonts_and_report(
    std::string_view html, const style::StyleResolver& resolver, std::shared_ptr<const font::FontRegistry> fonts,
    std::shared_ptr<const assets::AssetBundle> bundle, glyph_report::GlyphReport* glyph_report,
    bool svg_form_xobjects, bool svg_raster_fallback, const std::optional<perf::PerfLogger>& perf,
    std::optional<std::uint64_t> doc_index);

// The same from a document already parsed: a render parses once and lets its asset lint and every layout pass
// read that snapshot. `parse_ms`, when given, is the parse's time, logged as the "story.parse_html" span; a pass
// that reuses an earlier pass's parse gives none and logs no such span.
Story html_to_story_from_dom(const Dom& dom, const style::StyleResolver& resolver,
                             std::shared_ptr<const font::FontRegistry> fonts,
                             std::shared_ptr<const assets::AssetBundle> bundle, glyph_report::GlyphReport* glyph_report,
                             bool svg_form_xobjects, bool svg_raster_fallback, const std::optional<perf::PerfLogger>& perf,
                             std::optional<std::uint64_t> doc_index, std::optional<double> parse_ms);

// Items to boxes: each maximal run of InlineBlock items becomes one inline-block line box; Block items keep their
// place between the runs. `min_line_height` is the floor of a run's single line, given only to a run that is all
// of the items. `text_align` is the text-align byte of the element whose content the items are, which places
// the runs' lines (0, left, for the content of a flex item or a table row).
std::vector<flowable::BoxedFlowable> layout_children_to_flowables(std::vector<LayoutItem> items,
                                                                  std::optional<types::Pt> min_line_height,
                                                                  std::uint8_t text_align = 0);

}  // namespace vellora::html
