// Image decoding to 8-bit pixels: PNG through libpng, JPEG through libjpeg-turbo, GIF, BMP, PNM (P5/P6) and HDR
// through stb_image, each chosen by the sniffed signature. Headers are checked against the pixel budget before any
// pixel is decoded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vellora::imaging {

// Decoded images are limited to sides of 1..32767 and at most 2^26 pixels (256 MiB as RGBA).
inline constexpr uint32_t kMaxImageSide = 32767;
inline constexpr uint64_t kMaxImagePixels = uint64_t(1) << 26;

// The format a decoder recognised.
enum class DecodedFormat : uint8_t { Png, Jpeg, Gif, Bmp, Pnm, Hdr };

// A decoded picture: straight (not premultiplied) 8-bit RGBA rows, top to bottom.
struct DecodedImage {
  DecodedFormat format = DecodedFormat::Png;
  uint32_t width = 0;
  uint32_t height = 0;
  // Channels of the source: 1 grey, 2 grey and alpha, 3 colour, 4 colour and alpha (or CMYK for JPEG).
  uint8_t source_channels = 0;
  // For JPEG with four components: stored inverted (an Adobe marker is present).
  bool adobe_inverted = false;
  std::string rgba;
};

// True when width and height lie within the pixel budget.
bool within_pixel_budget(uint64_t width, uint64_t height);

// Decodes by the bytes' own format; nothing when the format is unknown, the data is damaged or too large.
std::optional<DecodedImage> decode_image(std::string_view bytes);

// Decodes the bytes as the named format only (PNG or JPEG); nothing when they are not that format.
std::optional<DecodedImage> decode_png_image(std::string_view bytes);
std::optional<DecodedImage> decode_jpeg_image(std::string_view bytes);

// The leading bytes are a JPEG start-of-image marker (FF D8 FF).
bool has_jpeg_signature(std::string_view bytes);

}  // namespace vellora::imaging
