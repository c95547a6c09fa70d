// HTML snippets laid out into one box, and the local content hash.
#include "lib/snippet.h"

#include <utility>

#include "base/siphash.h"
#include "canvas/canvas.h"
#include "frame/frame.h"
#include "lib/story.h"

namespace vellora {

// The byte length is hashed first as a 64-bit value, then the bytes themselves. Each call uses its
// own hasher, so equal input always gives equal output.
uint64_t hash_bytes_local(std::string_view bytes) {
  base::SipHasher13 h;
  h.write_u64(static_cast<uint64_t>(bytes.size()));
  h.write(bytes);
  return h.finish();
}

std::string wrap_html_snippet(std::string_view snippet, bool transparent_body) {
  std::string out = "<!doctype html><html><body";
  // For example, "<p>x</p>" with transparent_body true gives <!doctype html><html><body
  // style="background: transparent;"><p>x</p></body></html>.
  if (transparent_body) out += " style=\"background: transparent;\"";
  out += '>';
  out += snippet;
  out += "</body></html>";
  return out;
}

std::vector<canvas::Command> render_story_to_box(std::vector<flowable::BoxedFlowable> story, types::Pt page_width,
                                                 types::Pt box_width, types::Pt box_height) {
  // The canvas uses the page width, while the frame uses the box width.
  canvas::Canvas canvas(page_width, box_height);
  frame::Frame box{types::Pt::zero(), types::Pt::zero(), box_width, box_height, types::Pt::zero()};
  for (flowable::BoxedFlowable& f : story) {
    frame::Placement placed = box.add(std::move(f), canvas);
    // Stops at the first flowable that is not fully placed. The rest of a split and every later
    // flowable are dropped, even ones small enough to fit.
    if (placed.outcome != frame::Placement::Outcome::Placed) break;
  }
  canvas::Document doc = std::move(canvas).finish();
  // An empty document yields no commands rather than an error.
  if (doc.pages.empty()) return {};
  return std::move(doc.pages.front().commands);
}

base::Result<std::vector<canvas::Command>> render_html_snippet_to_commands(
    std::string_view snippet, const style::StyleResolver& resolver, types::Pt page_width, types::Pt page_height,
    types::Pt box_width, types::Pt box_height, const std::shared_ptr<const font::FontRegistry>& fonts,
    const std::shared_ptr<const assets::AssetBundle>& assets, glyph_report::GlyphReport* missing_glyphs,
    bool svg_form_xobjects, bool svg_raster_fallback, bool transparent_body,
    const std::optional<perf::PerfLogger>& perf_log) {
  // The commands become a form of the box's size, so the canvas flips y about the box, not the page.
  (void)page_height;
  const std::string document = wrap_html_snippet(snippet, transparent_body);
  // No document id is passed for a snippet. A parse failure comes back already converted by
  // story_from_html.
  base::Result<lib::StoryBoxes> story = lib::story_from_html(
      document, resolver, fonts, assets, missing_glyphs, svg_form_xobjects, svg_raster_fallback, perf_log, std::nullopt);
  // Only the parse can fail; placing the story into the box has no error path.
  if (!story) return base::make_error(std::move(story).error());
  return render_story_to_box(std::move(story).value(), page_width, box_width, box_height);
}

}  // namespace vellora
