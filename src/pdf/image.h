// Image intake of the PDF writer: a resource id (data URI or file path) becomes the samples and dictionary values
// of an image XObject, JPEG passed through and everything else as Flate-compressed RGB with an optional soft mask.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vellora::pdf {

// The soft mask of an image: one 8-bit alpha value per pixel, compressed.
struct SoftMask {
  std::string bytes;
  std::string filter;
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t bits_per_component = 8;
};

// One decoded picture ready to be written.
struct ImageData {
  std::string samples;
  std::optional<SoftMask> soft_mask;
  std::string color_space;  // "/DeviceGray", "/DeviceRGB" or, for four-component JPEG, "/DeviceCMYK"
  std::string filter;       // "/DCTDecode" or "/FlateDecode"
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t bits_per_component = 8;
  // " /Decode [...]" for JPEG whose inks are stored inverted; empty otherwise.
  std::string decode_entry;
};

// Loads a "data:" URI or a file (regular, at most 64 MiB); nothing when no decodable picture results.
std::optional<ImageData> load_image(std::string_view resource_id);

// Decodes bytes with an optional media-type hint; nothing when the decoder rejects them.
std::optional<ImageData> decode_image_bytes(std::string_view bytes, std::optional<std::string_view> hint);

// SipHash-1-3 over the length-prefixed samples and, when present, the length-prefixed soft mask.
uint64_t hash_image(const ImageData& image);

// The dictionary entries of the soft-mask and image streams ("/SMask n 0 R" added when mask_id is given).
std::string soft_mask_entries(const SoftMask& mask);
std::string image_entries(const ImageData& image, std::optional<uint64_t> mask_id);

}  // namespace vellora::pdf
