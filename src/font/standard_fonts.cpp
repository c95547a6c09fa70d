// Text widths in the twelve standard PDF text fonts, from the generated AFM width table and the writer's WinAnsi
// encoding.
#include "font/standard_fonts.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "base/ascii.h"
#include "base/unicode.h"
#include "font/registry.h"
#include "font/winansi.h"

namespace vellora::font {

namespace {

struct StandardFontWidths {
  std::string_view name;
  std::array<uint16_t, 256> widths;  // by WinAnsi code, 1/1000 em
};

constexpr StandardFontWidths kStandardFonts[] = {
#include "font/standard_widths.inc"
};

const StandardFontWidths* find_standard_font(std::string_view name) {
  const std::string_view key = trim_font_name(name);
  for (const StandardFontWidths& f : kStandardFonts) {
    if (base::ascii_iequals(f.name, key)) return &f;
  }
  return nullptr;
}

}  // namespace

std::optional<types::Pt> standard_font_text_width(std::string_view font_name, types::Pt size, std::string_view text) {
  const StandardFontWidths* font = find_standard_font(font_name);
  if (font == nullptr) return std::nullopt;
  // At most 2 x 65535 per byte of text, so the sum cannot overflow 64 bits.
  int64_t total = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    const auto b = static_cast<unsigned char>(text[pos]);
    if (b < 0x80) {
      total += font->widths[b];
      ++pos;
      continue;
    }
    const WinAnsiCode code = winansi_code(base::next_code_point(text, pos));
    for (uint8_t i = 0; i < code.count; ++i) total += font->widths[code.codes[i]];
  }
  const auto clamped = static_cast<int32_t>(std::min<int64_t>(total, std::numeric_limits<int32_t>::max()));
  return size.mul_ratio(clamped, 1000);
}

}  // namespace vellora::font
