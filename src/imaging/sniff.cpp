// The one table of image file signatures.
#include "imaging/sniff.h"

#include <cstddef>

namespace vellora::imaging {

namespace {

struct Signature {
  size_t offset;
  std::string_view bytes;
  ImageFormat format;
};

using namespace std::string_view_literals;

// Scanned in order and the first match wins, so the one-byte PNM entry sits last; GIF and HDR each
// take two entries for one format.
constexpr Signature kSignatures[] = {
    {0, "\x89PNG\r\n\x1A\n"sv, ImageFormat::Png},
    {0, "\xFF\xD8\xFF"sv, ImageFormat::Jpeg},
    {0, "GIF87a"sv, ImageFormat::Gif},
    {0, "GIF89a"sv, ImageFormat::Gif},
    {0, "II*\0"sv, ImageFormat::Tiff},
    {0, "MM\0*"sv, ImageFormat::Tiff},
    {0, "BM"sv, ImageFormat::Bmp},
    {0, "\0\0\x01\0"sv, ImageFormat::Ico},
    {0, "DDS "sv, ImageFormat::Dds},
    {0, "#?RADIANCE"sv, ImageFormat::Hdr},
    {0, "#?RGBE"sv, ImageFormat::Hdr},
    {0, "\x76\x2F\x31\x01"sv, ImageFormat::OpenExr},
    {4, "ftypavif"sv, ImageFormat::Avif},
    {0, "qoif"sv, ImageFormat::Qoi},
    {0, "farbfeld"sv, ImageFormat::Farbfeld},
    // RIFF containers are WebP only with the form type at offset 8 (checked below).
    {0, "RIFF"sv, ImageFormat::WebP},
    // P1..P7: the digit is checked below.
    {0, "P"sv, ImageFormat::Pnm},
};

// True when the signature's bytes sit at its offset, plus the second check that the RIFF and PNM
// entries need.
bool matches(std::string_view bytes, const Signature& s) {
  // Length is checked first so substr is never asked for bytes past the end; the AVIF entry needs
  // at least 12 bytes (4 + 8).
  if (bytes.size() < s.offset + s.bytes.size()) return false;
  if (bytes.substr(s.offset, s.bytes.size()) != s.bytes) return false;
  if (s.format == ImageFormat::WebP) return bytes.size() >= 12 && bytes.substr(8, 4) == "WEBP";
  // "P6" gives Pnm; "PK" fails here, and since this is the last entry the input then goes
  // unrecognised.
  if (s.format == ImageFormat::Pnm) return bytes.size() >= 2 && bytes[1] >= '1' && bytes[1] <= '7';
  return true;
}

}  // namespace

std::optional<ImageFormat> sniff_image_format(std::string_view bytes) {
  for (const Signature& s : kSignatures) {
    if (matches(bytes, s)) return s.format;
  }
  return std::nullopt;
}

}  // namespace vellora::imaging
