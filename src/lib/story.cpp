// The story of an HTML text: the HTML layer's story builder.
#include "lib/story.h"

#include "html/story.h"

namespace vellora::lib {

base::Result<StoryBoxes> story_from_html(std::string_view html, const style::StyleResolver& resolver,
                                         const std::shared_ptr<const font::FontRegistry>& fonts,
                                         const std::shared_ptr<const assets::AssetBundle>& assets,
                                         glyph_report::GlyphReport* missing_glyphs, bool svg_form_xobjects,
                                         bool svg_raster_fallback, const std::optional<perf::PerfLogger>& perf_log,
                                         std::optional<uint64_t> doc_id) {
  // Only the error side is translated; a successful story is moved out unchanged.
  auto story = html::html_to_story_with_resolver_and_fonts_and_report(
      html, resolver, fonts, assets, missing_glyphs, svg_form_xobjects, svg_raster_fallback, perf_log, doc_id);
  // The parser's error becomes InvalidConfig through html_parse_error, so callers never see
  // html::ParseError.
  if (!story) return base::make_error(html_parse_error(std::move(story).error()));
  return std::move(story).value();
}

StoryBoxes story_from_dom(const html::Dom& dom, const style::StyleResolver& resolver,
                          const std::shared_ptr<const font::FontRegistry>& fonts,
                          const std::shared_ptr<const assets::AssetBundle>& assets,
                          glyph_report::GlyphReport* missing_glyphs, bool svg_form_xobjects, bool svg_raster_fallback,
                          const std::optional<perf::PerfLogger>& perf_log, std::optional<uint64_t> doc_id,
                          std::optional<double> parse_ms) {
  // Works on a DOM that is already parsed, so there is no parse failure to map. parse_ms is passed
  // through untouched.
  return html::html_to_story_from_dom(dom, resolver, fonts, assets, missing_glyphs, svg_form_xobjects,
                                      svg_raster_fallback, perf_log, doc_id, parse_ms);
}

error::VelloraError html_parse_error(html::ParseError error) {
  // Only the parser's message is kept. Any other fields of the ParseError are dropped.
  return error::VelloraError::invalid_config(std::move(error.message));
}

}  // namespace vellora::lib
