// The asset resolution trace over the img elements of an HTML document.
#include "traces/asset_resolution.h"

#include <limits>
#include <utility>

#include "base/unicode.h"
#include "html/dom.h"
#include "svg/svg.h"
#include "traces/fields.h"

namespace vellora::traces {

// Only img elements in the HTML namespace count. An img with no src is skipped, while an empty src
// is counted under the empty key. Keys are the exact attribute text, so "a.png" and " a.png" are
// separate sources.
std::map<std::string, uint64_t> collect_img_sources(const html::Dom& dom) {
  std::map<std::string, uint64_t> sources;
  for (html::NodeId n : dom.elements()) {
    if (dom.element_namespace(n) != html::ElementNamespace::Html || dom.name(n) != "img") continue;
    std::optional<std::string_view> src = dom.attribute(n, "src");
    if (!src) continue;
    // operator[] inserts a zero count for a new source before the saturating increment.
    sat_add(sources[std::string(*src)]);
  }
  return sources;
}

AssetResolutionTraceResult build_asset_resolution_trace(std::string_view html, const assets::AssetBundle& bundle,
                                                        bool svg_raster_fallback) {
  AssetResolutionTraceResult out;
  AssetResolutionSummary& s = out.summary;
  // A document beyond the parser's memory budget renders empty; here it names no image.
  std::map<std::string, uint64_t> sources;
  // When parsing fails, sources stays empty and the result has no items, zero counters and no
  // warnings.
  if (auto dom = html::Dom::parse(html)) sources = collect_img_sources(*dom);
  for (auto& [source, count] : sources) {
    AssetResolutionItem item;
    {
      assets::ResolvedAsset resolved = assets::resolve_image_asset(&bundle, source);
      item.render_outcome = resolved.trace.render_outcome;
      // The SVG rule applies only to a successful resolution of SVG content whose bytes are valid
      // UTF-8. Every other item keeps the resolver's own outcome.
      if (resolved.trace.success && resolved.trace.content_kind == "svg" && base::is_valid_utf8(resolved.bytes)) {
        item.render_outcome =
            svg_raster_fallback && svg::svg_needs_raster_fallback(resolved.bytes) ? "rasterized_svg" : "vector_svg";
      }
      // The trace is moved only after its fields have been read above.
      item.resolution = std::move(resolved.trace);
    }  // the bytes go with their item
    item.reference_count = count;
    s.image_reference_count += count;
    sat_add(s.unique_image_source_count);
    const assets::AssetResolutionTrace& r = item.resolution;
    if (r.success) {
      sat_add(s.resolved_count);
      if (r.resolver == "bundle") sat_add(s.bundle_resolved_count);
      if (r.resolver == "file_uri") sat_add(s.file_uri_resolved_count);
      if (r.resolver == "data_uri") sat_add(s.data_uri_resolved_count);
      if (r.resolver == "local_path") sat_add(s.local_path_resolved_count);
      // An outcome other than the three known ones is counted as unsupported, but only for
      // resolved items.
      if (item.render_outcome == "vector_svg") {
        sat_add(s.vector_svg_count);
      } else if (item.render_outcome == "raster_image") {
        sat_add(s.raster_image_count);
      } else if (item.render_outcome == "rasterized_svg") {
        sat_add(s.rasterized_svg_count);
      } else {
        sat_add(s.unsupported_count);
      }
    } else {
      sat_add(s.unresolved_count);
      out.warnings.push_back("unresolved image source: " + r.source_uri);
    }
    // This warning is independent of success, so an unresolved item whose outcome is "unsupported"
    // gets two warnings.
    if (item.render_outcome == "unsupported") out.warnings.push_back("unsupported image payload for source: " + r.source_uri);
    out.assets.push_back(std::move(item));
  }
  return out;
}

}  // namespace vellora::traces
