// The story of an HTML text.
#include "lib/story.h"

namespace vellora::lib {

std::vector<flowable::BoxedFlowable> story_from_html(std::string_view html, const style::StyleResolver& resolver,
                                                   const std::shared_ptr<const font::FontRegistry>& fonts,
                                                   const std::shared_ptr<const assets::AssetBundle>& assets,
                                                   glyph_report::GlyphReport* missing_glyphs,
                                                   bool svg_form_xobjects, bool svg_raster_fallback,
                                                   const std::optional<perf::PerfLogger>& perf_log,
                                                   std::optional<uint64_t> doc_id) {
  // No HTML layer is linked into the engine yet, so an HTML text gives no flowables.
  (void)html, (void)resolver, (void)fonts, (void)assets, (void)missing_glyphs, (void)svg_form_xobjects,
      (void)svg_raster_fallback, (void)perf_log, (void)doc_id;
  return {};
}

}  // namespace vellora::lib
