// Image formats recognised by their file signature.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vellora::imaging {

enum class ImageFormat : uint8_t {
  Png,
  Jpeg,
  Gif,
  WebP,
  Tiff,
  Bmp,
  Ico,
  Dds,
  Hdr,
  OpenExr,
  Avif,
  Qoi,
  Pnm,
  Farbfeld,
};

// The format whose signature the bytes begin with; none for anything else.
std::optional<ImageFormat> sniff_image_format(std::string_view bytes);

}  // namespace vellora::imaging
