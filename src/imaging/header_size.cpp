// Header sizes of PNG (ISO/IEC 15948), JPEG (ITU T.81), GIF and BMP, and of the other formats through stb_image.
#include "imaging/header_size.h"

#include <string_view>

#include "imaging/detail/stb_decode.h"

namespace vellora::imaging {

namespace {

uint32_t be16(std::string_view b, size_t at) { return (uint32_t(uint8_t(b[at])) << 8) | uint32_t(uint8_t(b[at + 1])); }
uint32_t be32(std::string_view b, size_t at) { return (be16(b, at) << 16) | be16(b, at + 2); }
uint32_t le16(std::string_view b, size_t at) { return uint32_t(uint8_t(b[at])) | (uint32_t(uint8_t(b[at + 1])) << 8); }
uint32_t le32(std::string_view b, size_t at) { return le16(b, at) | (le16(b, at + 2) << 16); }

// The frame size of the first start-of-frame marker.
std::optional<DeclaredSize> jpeg_size(std::string_view b) {
  size_t p = 2;
  while (p + 4 <= b.size()) {
    if (uint8_t(b[p]) != 0xFF) return std::nullopt;
    uint8_t marker = uint8_t(b[p + 1]);
    if (marker == 0xFF) {  // fill byte
      ++p;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // markers without a length
      p += 2;
      continue;
    }
    const uint32_t len = be16(b, p + 2);
    if (len < 2) return std::nullopt;
    const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (sof) {
      if (p + 9 > b.size()) return std::nullopt;
      return DeclaredSize{be16(b, p + 7), be16(b, p + 5)};
    }
    if (marker == 0xDA || marker == 0xD9) return std::nullopt;  // scan data before any frame header
    p += 2 + len;
  }
  return std::nullopt;
}

// The info header after the 14-byte file header: the old core header has 16-bit sides, and a negative height
// only means the rows run top to bottom.
std::optional<DeclaredSize> bmp_size(std::string_view b) {
  if (b.size() < 18) return std::nullopt;
  const uint32_t header = le32(b, 14);
  if (header == 12) {
    if (b.size() < 22) return std::nullopt;
    return DeclaredSize{le16(b, 18), le16(b, 20)};
  }
  if (header < 40 || b.size() < 26) return std::nullopt;
  const int64_t w = int32_t(le32(b, 18));
  const int64_t h = int32_t(le32(b, 22));
  if (w <= 0) return std::nullopt;
  return DeclaredSize{uint64_t(w), uint64_t(h < 0 ? -h : h)};
}

}  // namespace

std::optional<DeclaredSize> declared_size(std::string_view b, ImageFormat format) {
  switch (format) {
    case ImageFormat::Png:
      if (b.size() >= 24 && b.substr(12, 4) == "IHDR") return DeclaredSize{be32(b, 16), be32(b, 20)};
      return std::nullopt;
    case ImageFormat::Jpeg: return jpeg_size(b);
    case ImageFormat::Gif:
      if (b.size() >= 10) return DeclaredSize{le16(b, 6), le16(b, 8)};
      return std::nullopt;
    case ImageFormat::Bmp: return bmp_size(b);
    default: {
      auto s = detail::stb_header_size(b);
      if (!s) return std::nullopt;
      return DeclaredSize{s->width, s->height};
    }
  }
}

}  // namespace vellora::imaging
