// Image-source resolution: data URIs (RFC 2397), bundle assets by name or source, file URIs (RFC 8089 without
// hosts) and local paths, each ending in a trace record.
#include "assets/image_source.h"

#include <algorithm>
#include <array>

#include "base/base64.h"
#include "base/file_io.h"
#include "base/ascii.h"
#include "base/unicode.h"
#include "imaging/decode.h"
#include "imaging/header_size.h"
#include "imaging/sniff.h"

namespace vellora::assets {

namespace {

constexpr std::string_view kDataPrefix = "data:";
constexpr std::string_view kFilePrefix = "file://";
constexpr std::string_view kOctetStream = "application/octet-stream";
// The UTF-8 byte order mark, stripped repeatedly before text is tested for "<svg".
constexpr std::string_view kBom = "\xEF\xBB\xBF";

struct MimeEnding {
  std::string_view ending;
  std::string_view mime;
};

// Endings are matched against a lowercased label, so ".PNG" matches ".png".
constexpr std::array<MimeEnding, 8> kMimeEndings = {{
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".webp", "image/webp"},
    {".bmp", "image/bmp"},
    {".svg", "image/svg+xml"},
    {".svgz", "image/svg+xml"},
}};

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string_view cut_at(std::string_view s, char c) {
  size_t i = s.find(c);
  return i == std::string_view::npos ? s : s.substr(0, i);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes %XX pairs, and a % not followed by two hex digits is copied as is. So "a%2Fb" gives
// "a/b", while "50%" and "%g1" stay unchanged.
std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2])));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// Sorting matters beyond removing duplicates, because shares_key binary-searches the key list.
void sort_unique(std::vector<std::string>& keys) {
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

// Adds the normalised file name of a path, when it has one that is valid UTF-8.
void add_file_name_key(std::vector<std::string>& keys, std::string_view path) {
  std::string name = base::path_file_name(path);
  if (!name.empty() && base::is_valid_utf8(name)) keys.push_back(normalize_lookup_key(name));
}

// Maps the content kind to a render outcome: raster_image stays raster_image and svg becomes
// vector_svg. Every other kind, unknown included, becomes unsupported.
void apply_outcome(AssetResolutionTrace& trace) {
  if (trace.content_kind == "raster_image") {
    trace.render_outcome = "raster_image";
  } else if (trace.content_kind == "svg") {
    trace.render_outcome = "vector_svg";
  } else {
    trace.render_outcome = "unsupported";
  }
}

// An asset counts as an image by its declared kind, or by an image ending on its source or its
// name. So an Other asset named "logo.png" still qualifies.
bool is_image_like(const Asset& a) {
  if (a.kind == AssetKind::Image || a.kind == AssetKind::Svg) return true;
  if (a.source && infer_image_mime_from_label(*a.source)) return true;
  return infer_image_mime_from_label(a.name).has_value();
}

// Collects every key the asset answers to: its normalised name plus every lookup key of its
// source.
std::vector<std::string> asset_keys(const Asset& a) {
  std::vector<std::string> keys{normalize_lookup_key(a.name)};
  if (a.source) {
    for (std::string& k : lookup_keys(*a.source)) keys.push_back(std::move(k));
  }
  sort_unique(keys);
  return keys;
}

// b must be sorted; here it is always the output of lookup_keys, which sorts.
bool shares_key(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (const std::string& k : a) {
    if (std::binary_search(b.begin(), b.end(), k)) return true;
  }
  return false;
}

}  // namespace

std::optional<std::pair<std::string, std::string>> parse_data_uri_bytes(std::string_view text) {
  // The data: prefix is matched case-sensitively, and anything else is not a data URI.
  if (text.size() < kDataPrefix.size() || text.substr(0, kDataPrefix.size()) != kDataPrefix) return std::nullopt;
  size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  std::string_view before = text.substr(0, comma);
  std::string_view payload = text.substr(comma + 1);
  std::string_view header = before;
  while (header.substr(0, kDataPrefix.size()) == kDataPrefix) header.remove_prefix(kDataPrefix.size());
  std::string mime(cut_at(header, ';'));
  // For example, "data:,hello" has no media type and yields ("application/octet-stream", "hello").
  if (mime.empty()) mime = std::string(kOctetStream);
  // A base64 marker anywhere before the comma switches to decoding, and an undecodable payload
  // rejects the whole URI. A plain payload is returned as written, without percent-decoding.
  if (before.find(";base64") != std::string_view::npos) {
    auto decoded = base::base64_decode(payload);
    if (!decoded) return std::nullopt;
    return std::pair<std::string, std::string>{std::move(mime), std::move(*decoded)};
  }
  return std::pair<std::string, std::string>{std::move(mime), std::string(payload)};
}

// Hides data payloads in traces: "data:image/png;base64,AAAA" is shown as
// "data:image/png;base64,<payload>". Text that is not a data URI comes back unchanged.
std::string display_source_uri(std::string_view text) {
  auto parsed = parse_data_uri_bytes(text);
  if (!parsed) return std::string(text);
  bool base64 = text.find(";base64,") != std::string_view::npos;
  return "data:" + parsed->first + (base64 ? ";base64,<payload>" : ",<payload>");
}

std::optional<std::string> file_uri_to_path_buf(std::string_view text) {
  std::string_view s = base::trim_unicode_white_space(text);
  if (s.substr(0, kFilePrefix.size()) != kFilePrefix) return std::nullopt;
  std::string_view rest = cut_at(cut_at(s.substr(kFilePrefix.size()), '#'), '?');
  if (rest.empty()) return std::nullopt;
  std::string decoded = base::utf8_lossy(percent_decode(rest));
  if (rest.front() == '/') return decoded;
  size_t first = decoded.find_first_not_of('/');
  return "/" + (first == std::string::npos ? std::string() : decoded.substr(first));
}

// "  IMG\A.PNG " becomes "img/a.png", so keys compare regardless of case, surrounding white space
// or slash direction.
std::string normalize_lookup_key(std::string_view text) {
  std::string key = base::ascii_lower(base::trim_unicode_white_space(text));
  std::replace(key.begin(), key.end(), '\\', '/');
  return key;
}

std::vector<std::string> lookup_keys(std::string_view source) {
  std::string_view s = base::trim_unicode_white_space(source);
  std::vector<std::string> keys;
  if (s.empty()) return keys;
  keys.push_back(normalize_lookup_key(s));
  if (auto path = file_uri_to_path_buf(s)) {
    keys.push_back(normalize_lookup_key(*path));
    add_file_name_key(keys, *path);
  } else {
    add_file_name_key(keys, s);
  }
  sort_unique(keys);
  return keys;
}

std::optional<std::string> infer_image_mime_from_label(std::string_view label) {
  // For example, "chart.JPG?v=2#top" lowercases to "chart.jpg" once the query and fragment are
  // cut, and gives image/jpeg.
  std::string lower = base::ascii_lower(cut_at(cut_at(label, '#'), '?'));
  // The shortest accepted label is four characters, such as ".png" or ".gif" on their own.
  if (lower.size() < 4) return std::nullopt;
  for (const MimeEnding& e : kMimeEndings) {
    if (ends_with(lower, e.ending)) return std::string(e.mime);
  }
  return std::nullopt;
}

// Checks in this order: a MIME type containing svg, a label ending in ".svg", then UTF-8 text
// beginning with "<svg" after byte order marks and white space. Raster sniffing of the bytes comes
// last, and when nothing matches the result is "unknown".
std::string content_kind_for(const std::optional<std::string>& mime, std::string_view label, std::string_view bytes) {
  if (mime && mime->find("svg") != std::string::npos) return "svg";
  if (ends_with(base::ascii_lower(label), ".svg")) return "svg";
  if (base::is_valid_utf8(bytes)) {
    std::string_view text = bytes;
    while (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
    std::string_view trimmed = base::trim_unicode_white_space(text);
    if (trimmed.substr(0, 4) == "<svg") return "svg";
  }
  if (imaging::sniff_image_format(bytes)) return "raster_image";
  return "unknown";
}

ResolvedAsset resolve_local_path(std::string_view shown_source, std::string_view path, std::string_view resolver) {
  ResolvedAsset out;
  AssetResolutionTrace& t = out.trace;
  std::string normalized = base::utf8_lossy(path);
  t.source_uri = display_source_uri(shown_source);
  t.resolver = std::string(resolver);
  t.normalized_uri = normalized;
  // shown_source is only for display; the file read uses path, which for file URIs is the decoded
  // path.
  auto read = base::read_document_file(std::string(path));
  if (read) {
    t.mime = infer_image_mime_from_label(normalized);
    t.content_kind = content_kind_for(t.mime, normalized, *read);
    apply_outcome(t);
    t.success = true;
    out.bytes = std::move(*read);
  } else {
    // On failure the MIME guess comes from what the caller wrote rather than from the path. The
    // trace then carries the read error's message, and success is not set.
    t.mime = infer_image_mime_from_label(shown_source);
    t.content_kind = "unknown";
    t.render_outcome = "unresolved";
    t.message = read.error().message;
  }
  return out;
}

// Tries resolvers in a fixed order: empty source, data URI, bundle asset, file URI, and finally
// the text as a local path. The first one that applies produces the result, and each result
// carries a trace.
ResolvedAsset resolve_image_asset(const AssetBundle* bundle, std::string_view source) {
  std::string_view s = base::trim_unicode_white_space(source);
  if (s.empty()) {
    ResolvedAsset out;
    out.trace.resolver = "empty";
    out.trace.content_kind = "unknown";
    out.trace.render_outcome = "unresolved";
    out.trace.message = "image source is empty";
    return out;
  }
  if (auto data = parse_data_uri_bytes(s)) {
    ResolvedAsset out;
    AssetResolutionTrace& t = out.trace;
    t.source_uri = display_source_uri(s);
    t.normalized_uri = t.source_uri;
    t.resolver = "data_uri";
    // The kind is worked out from the data's MIME type before that type is moved into the trace,
    // so these two lines cannot swap.
    t.content_kind = content_kind_for(data->first, s, data->second);
    t.mime = std::move(data->first);
    apply_outcome(t);
    t.success = true;
    out.bytes = std::move(data->second);
    return out;
  }
  if (bundle != nullptr) {
    std::vector<std::string> keys = lookup_keys(s);
    // The first image-like asset in bundle order that shares any key wins, even when later assets
    // also match.
    for (const Asset& a : bundle->assets) {
      if (!is_image_like(a) || !shares_key(asset_keys(a), keys)) continue;
      ResolvedAsset out;
      AssetResolutionTrace& t = out.trace;
      std::optional<std::string> mime;
      if (a.source) mime = infer_image_mime_from_label(*a.source);
      if (!mime) mime = infer_image_mime_from_label(a.name);
      t.source_uri = display_source_uri(s);
      t.resolver = "bundle";
      // mime is read here, before it is moved into the trace a few lines below.
      t.content_kind = content_kind_for(mime, a.name, a.data);
      apply_outcome(t);
      t.normalized_uri = "bundle://" + a.name;
      t.mime = std::move(mime);
      t.asset_name = a.name;
      t.success = true;
      // The bytes are copied, so the bundle keeps its own asset data.
      out.bytes = a.data;
      return out;
    }
  }
  if (auto path = file_uri_to_path_buf(s)) return resolve_local_path(s, *path, "file_uri");
  // Any other source is read as a path exactly as written, relative ones included.
  return resolve_local_path(s, s, "local_path");
}

namespace {

// Builds what a renderer is handed. Bundle bytes are rewritten as a base64 data URI with their
// inferred MIME type, or application/octet-stream when there is none. A data URI is passed as the
// caller's trimmed text, and a file read is passed as its normalised path.
std::optional<std::string> renderable_of(const ResolvedAsset& r, std::string_view source) {
  if (!r.trace.success) return std::nullopt;
  if (r.trace.resolver == "bundle") {
    return "data:" + r.trace.mime.value_or(std::string(kOctetStream)) + ";base64," + base::base64_encode(r.bytes);
  }
  if (r.trace.resolver == "data_uri") return std::string(base::trim_unicode_white_space(source));
  return r.trace.normalized_uri;
}

std::optional<std::string> svg_text_of(const ResolvedAsset& r) {
  // Only successful SVG content that is valid UTF-8 is returned as text, with byte order marks
  // removed.
  if (!r.trace.success || r.trace.content_kind != "svg" || !base::is_valid_utf8(r.bytes)) return std::nullopt;
  std::string_view text = r.bytes;
  while (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
  return std::string(text);
}

}  // namespace

std::optional<PixelSize> raster_pixel_size(std::string_view bytes) {
  const std::optional<imaging::ImageFormat> format = imaging::sniff_image_format(bytes);
  using F = imaging::ImageFormat;
  // Only PNG, JPEG, GIF and BMP are measured; any other format, WebP included, gives no size.
  if (!format || (*format != F::Png && *format != F::Jpeg && *format != F::Gif && *format != F::Bmp)) {
    return std::nullopt;
  }
  const std::optional<imaging::DeclaredSize> size = imaging::declared_size(bytes, *format);
  // A missing header size, or one beyond the pixel budget, also gives no size.
  if (!size || !imaging::within_pixel_budget(size->width, size->height)) return std::nullopt;
  return PixelSize{uint32_t(size->width), uint32_t(size->height)};
}

// Resolves once and derives all three views from that one result. The pixel size is looked up only
// when the source resolved and is not SVG text.
PictureSource resolve_picture_source(const AssetBundle* bundle, std::string_view source) {
  const ResolvedAsset r = resolve_image_asset(bundle, source);
  PictureSource out;
  out.svg_text = svg_text_of(r);
  out.renderable = renderable_of(r, source);
  if (!out.svg_text && r.trace.success) out.pixel_size = raster_pixel_size(r.bytes);
  return out;
}

// Each of these two calls resolves the source afresh.
std::optional<std::string> renderable_image_source(const AssetBundle* bundle, std::string_view source) {
  return renderable_of(resolve_image_asset(bundle, source), source);
}

std::optional<std::string> load_svg_xml_from_image_source(const AssetBundle* bundle, std::string_view source) {
  return svg_text_of(resolve_image_asset(bundle, source));
}

}  // namespace vellora::assets
