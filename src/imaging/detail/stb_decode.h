// Private to imaging: the stb_image decoders for the less common formats.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vellora::imaging::detail {

struct StbPixels {
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t channels = 0;
  std::string rgba;
};

// Checks the header against the pixel budget, then decodes to RGBA; nothing on any failure.
std::optional<StbPixels> stb_decode_rgba(std::string_view bytes);

// The size the header declares, when stb_image can read it (sides above 32767 are not read).
struct StbSize {
  uint32_t width = 0;
  uint32_t height = 0;
};
std::optional<StbSize> stb_header_size(std::string_view bytes);

}  // namespace vellora::imaging::detail
