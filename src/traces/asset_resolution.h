// How every image source named by the img elements of an HTML document resolves, and what the renderer makes of
// it: one item per distinct src text, with counters and warnings.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "assets/bundle.h"
#include "assets/image_source.h"

namespace vellora::html {
class Dom;
}

namespace vellora::traces {

struct AssetResolutionItem {
  assets::AssetResolutionTrace resolution;
  std::string render_outcome;  // the resolver's outcome after the SVG rule
  uint64_t reference_count = 0;
};

struct AssetResolutionSummary {
  uint64_t image_reference_count = 0;
  uint64_t unique_image_source_count = 0;
  uint64_t resolved_count = 0;
  uint64_t unresolved_count = 0;
  uint64_t unsupported_count = 0;
  uint64_t raster_image_count = 0;
  uint64_t vector_svg_count = 0;
  uint64_t rasterized_svg_count = 0;
  uint64_t bundle_resolved_count = 0;
  uint64_t file_uri_resolved_count = 0;
  uint64_t local_path_resolved_count = 0;
  uint64_t data_uri_resolved_count = 0;
};

struct AssetResolutionTraceResult {
  AssetResolutionSummary summary;
  std::vector<AssetResolutionItem> assets;
  std::vector<std::string> warnings;
};

// src attribute text (untrimmed, as the parser decoded it) to the number of img elements carrying it, in byte
// order of the text.
std::map<std::string, uint64_t> collect_img_sources(const html::Dom& dom);

// Parses the HTML and resolves each distinct source once against the bundle.
AssetResolutionTraceResult build_asset_resolution_trace(std::string_view html, const assets::AssetBundle& bundle,
                                                        bool svg_raster_fallback);

}  // namespace vellora::traces
