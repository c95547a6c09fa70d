// HTML snippets laid out into one box (headers and HTML watermarks), and the content hash that keys snippet
// caches, names forms and tells lazy layout when two passes agree.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/bundle.h"
#include "base/result.h"
#include "canvas/command.h"
#include "flowable/flowable.h"
#include "font/glyph_report.h"
#include "perf/perf_logger.h"
#include "types/pt.h"

namespace vellora {

namespace font {
class FontRegistry;
}
namespace style {
class StyleResolver;
}

// SipHash-1-3 with zero keys over the byte length (64-bit little-endian) followed by the bytes.
uint64_t hash_bytes_local(std::string_view bytes);

// The document the snippet is laid out as: "<!doctype html><html><body{}>{}</body></html>", the body carrying
// style="background: transparent;" when asked.
std::string wrap_html_snippet(std::string_view snippet, bool transparent_body);

// Places the story into one frame at (0, 0) of the box size and gives the commands of the first page. The
// canvas's page height is the box height, so transforms flip about the box the commands end up in. Whatever
// does not fit (the rest of a split and every later flowable) is dropped.
std::vector<canvas::Command> render_story_to_box(std::vector<flowable::BoxedFlowable> story, types::Pt page_width,
                                                 types::Pt box_width, types::Pt box_height);

// Lays the snippet out in a box of the given size and gives its drawing commands. Fails only for a snippet the
// HTML parser cannot hold (InvalidConfig, as for a document).
base::Result<std::vector<canvas::Command>> render_html_snippet_to_commands(
    std::string_view snippet, const style::StyleResolver& resolver, types::Pt page_width, types::Pt page_height,
    types::Pt box_width, types::Pt box_height, const std::shared_ptr<const font::FontRegistry>& fonts,
    const std::shared_ptr<const assets::AssetBundle>& assets, glyph_report::GlyphReport* missing_glyphs,
    bool svg_form_xobjects, bool svg_raster_fallback, bool transparent_body,
    const std::optional<perf::PerfLogger>& perf_log);

}  // namespace vellora
