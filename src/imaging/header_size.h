// Picture sizes as file headers declare them, read before any pixel is decoded.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "imaging/sniff.h"

namespace vellora::imaging {

struct DeclaredSize {
  uint64_t width = 0;
  uint64_t height = 0;
};

// The size the header of bytes in this format declares: PNG, JPEG, GIF and BMP are read here, other formats
// through stb_image's header reader. None when the header is truncated or damaged; it is not checked against the
// pixel budget.
std::optional<DeclaredSize> declared_size(std::string_view bytes, ImageFormat format);

}  // namespace vellora::imaging
