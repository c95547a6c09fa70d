// PNG encoding of 8-bit straight RGBA pixels through libpng.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/result.h"

namespace vellora::imaging {

// Encodes `height` rows of `width` RGBA pixels, `stride` bytes apart, as a PNG of colour type 6, bit depth 8.
// A libpng failure gives its message.
base::Result<std::string, std::string> encode_png_rgba(const uint8_t* rgba, uint32_t width, uint32_t height,
                                                       size_t stride);

}  // namespace vellora::imaging
