// The one compilation of stb_image, restricted to GIF (first frame), BMP, PNM and HDR.
#include "imaging/detail/stb_decode.h"

#include "imaging/decode.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
#define STBI_ONLY_PNM
#define STBI_ONLY_HDR
// stb_image refuses images wider or taller than this.
#define STBI_MAX_DIMENSIONS 32767
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace vellora::imaging::detail {

// Reads the header first so the pixel budget is checked before stb_image allocates the decoded
// image, then decodes once with four channels forced.
std::optional<StbPixels> stb_decode_rgba(std::string_view bytes) {
  // stb_image takes an int length, so inputs above INT_MAX are turned away rather than truncated
  // by the cast below.
  if (bytes.size() > 0x7FFFFFFF) return std::nullopt;
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int len = static_cast<int>(bytes.size());
  int w = 0, h = 0, n = 0;
  if (!stbi_info_from_memory(data, len, &w, &h, &n)) return std::nullopt;
  if (!within_pixel_budget(uint64_t(w), uint64_t(h))) return std::nullopt;
  // Requesting 4 components makes the buffer RGBA whatever the source holds; n still receives the
  // source's own channel count, which is what channels keeps.
  stbi_uc* px = stbi_load_from_memory(data, len, &w, &h, &n, 4);
  if (px == nullptr) return std::nullopt;
  StbPixels out;
  out.width = static_cast<uint32_t>(w);
  out.height = static_cast<uint32_t>(h);
  out.channels = static_cast<uint8_t>(n);
  // The size is computed in size_t so w·h·4 cannot overflow int; the buffer is copied out and
  // freed on the next line.
  out.rgba.assign(reinterpret_cast<const char*>(px), size_t(w) * size_t(h) * 4);
  stbi_image_free(px);
  return out;
}

// Header-only size, with no decoding and no pixel budget check.
std::optional<StbSize> stb_header_size(std::string_view bytes) {
  if (bytes.size() > 0x7FFFFFFF) return std::nullopt;
  int w = 0, h = 0, n = 0;
  if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()), &w, &h,
                             &n) ||
      w < 0 || h < 0) {
    return std::nullopt;
  }
  return StbSize{static_cast<uint32_t>(w), static_cast<uint32_t>(h)};
}

}  // namespace vellora::imaging::detail
