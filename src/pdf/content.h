// Content-stream helpers shared by page and form translation: colour operators and the byte-content key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pdf/options.h"
#include "types/values.h"

namespace vellora::pdf {

// The fill-colour operator line body ("r g b rg" or "c m y k k"), without the line feed.
std::string color_to_pdf_fill(const types::Color& color, ColorSpace space);
// The stroke-colour operator ("RG" or "K").
std::string color_to_pdf_stroke(const types::Color& color, ColorSpace space);

// SipHash-1-3 (zero key) of the length as 64-bit little-endian followed by the bytes.
uint64_t hash_bytes(std::string_view bytes);

}  // namespace vellora::pdf
