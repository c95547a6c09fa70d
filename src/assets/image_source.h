// Resolving an image source (data URI, bundle asset, file URI, local path) to bytes, with a trace record of how
// it got there and what the bytes are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/bundle.h"

namespace vellora::assets {

// How one image source was resolved; every outcome, failures included, is one of these.
struct AssetResolutionTrace {
  std::string source_uri;      // the source as shown: data payloads replaced by "<payload>"
  std::string resolver;        // "empty", "data_uri", "bundle", "file_uri" or "local_path"
  std::string content_kind;    // "raster_image", "svg" or "unknown"
  std::string render_outcome;  // "raster_image", "vector_svg", "unsupported" or "unresolved"
  std::optional<std::string> normalized_uri;
  std::optional<std::string> mime;
  std::optional<std::string> asset_name;
  std::optional<std::string> message;
  bool success = false;

  bool operator==(const AssetResolutionTrace&) const = default;
};

// The trace and the resolved bytes (empty when unsuccessful).
struct ResolvedAsset {
  AssetResolutionTrace trace;
  std::string bytes;
};

// Resolves a source against an optional bundle; never fails (failures are in the trace).
ResolvedAsset resolve_image_asset(const AssetBundle* bundle, std::string_view source);
// The string an image command carries for the source: a data URI or a local path; none when unresolved.
std::optional<std::string> renderable_image_source(const AssetBundle* bundle, std::string_view source);
// The SVG text of a source that resolves to SVG as valid UTF-8 (leading U+FEFF removed).
std::optional<std::string> load_svg_xml_from_image_source(const AssetBundle* bundle, std::string_view source);

// A raster picture's size in pixels as its header states it.
struct PixelSize {
  uint32_t width = 0;
  uint32_t height = 0;

  bool operator==(const PixelSize&) const = default;
};

// One picture source resolved once for all the HTML layer asks of it.
struct PictureSource {
  std::optional<std::string> svg_text;    // what load_svg_xml_from_image_source gives
  std::optional<std::string> renderable;  // what renderable_image_source gives
  std::optional<PixelSize> pixel_size;    // raster_pixel_size of the bytes, when they are not SVG text
};

// The three answers above from a single resolution of the source.
PictureSource resolve_picture_source(const AssetBundle* bundle, std::string_view source);

// The size a PNG, JPEG, GIF or BMP header states, read from the header alone; none for other formats, damaged
// or truncated headers and sizes outside the decoder's pixel budget (so a picture that will not draw has none).
std::optional<PixelSize> raster_pixel_size(std::string_view bytes);

// (media type, bytes) of an RFC 2397 data URI; Base64 payloads are decoded strictly. None when not one.
std::optional<std::pair<std::string, std::string>> parse_data_uri_bytes(std::string_view text);
// A well-formed data URI with its payload replaced by "<payload>"; any other text unchanged.
std::string display_source_uri(std::string_view text);
// The local path of a "file://" URI (query and fragment dropped, percent escapes decoded).
std::optional<std::string> file_uri_to_path_buf(std::string_view text);
// Trimmed, backslashes as "/", ASCII lower case.
std::string normalize_lookup_key(std::string_view text);
// The bundle keys a source may match, sorted and without duplicates.
std::vector<std::string> lookup_keys(std::string_view source);
// The image media type a file name's ending implies.
std::optional<std::string> infer_image_mime_from_label(std::string_view label);
// "svg", "raster_image" or "unknown" from the media type, the label and the bytes' signature.
std::string content_kind_for(const std::optional<std::string>& mime, std::string_view label, std::string_view bytes);
// Reads a local file into a resolution under the given resolver name.
ResolvedAsset resolve_local_path(std::string_view shown_source, std::string_view path, std::string_view resolver);

}  // namespace vellora::assets
