// WinAnsiEncoding of single characters, shared by the PDF writer and the measuring of standard fonts.
#include "font/winansi.h"

namespace vellora::font {

namespace {

struct WinAnsiMapping {
  char32_t code_point;
  uint8_t code;
};

// Characters outside Latin-1 that Windows-1252 holds.
constexpr std::array<WinAnsiMapping, 27> kWinAnsiExtras = {{
    {0x0152, 140}, {0x0153, 156}, {0x0160, 138}, {0x0161, 154}, {0x0178, 159}, {0x017D, 142}, {0x017E, 158},
    {0x0192, 131}, {0x02C6, 136}, {0x02DC, 152}, {0x2013, 150}, {0x2014, 151}, {0x2018, 145}, {0x2019, 146},
    {0x201A, 130}, {0x201C, 147}, {0x201D, 148}, {0x201E, 132}, {0x2020, 134}, {0x2021, 135}, {0x2022, 149},
    {0x2026, 133}, {0x2030, 137}, {0x2039, 139}, {0x203A, 155}, {0x20AC, 128}, {0x2122, 153},
}};

struct CodePointRange {
  char32_t first;
  char32_t last;
};

// Default_Ignorable_Code_Point without U+00AD, in ascending order.
constexpr std::array<CodePointRange, 16> kInvisible = {{
    {0x034F, 0x034F}, {0x061C, 0x061C}, {0x115F, 0x1160}, {0x17B4, 0x17B5}, {0x180B, 0x180F}, {0x200B, 0x200F},
    {0x202A, 0x202E}, {0x2060, 0x206F}, {0x3164, 0x3164}, {0xFE00, 0xFE0F}, {0xFEFF, 0xFEFF}, {0xFFA0, 0xFFA0},
    {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
}};

}  // namespace

bool is_invisible_format_char(char32_t c) {
  for (const CodePointRange& r : kInvisible) {
    if (c < r.first) return false;
    if (c <= r.last) return true;
  }
  return false;
}

WinAnsiCode winansi_code(char32_t c) {
  WinAnsiCode out;
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
    out.codes[0] = static_cast<uint8_t>(c);
    return out;
  }
  if (c == 0x202F) {
    // The narrow no-break space has no code of its own: the no-break space, drawn at the space's width.
    out.codes[0] = 0xA0;
    return out;
  }
  if (c == 0x2264 || c == 0x2265) {
    out.codes = {c == 0x2264 ? uint8_t('<') : uint8_t('>'), uint8_t('=')};
    out.count = 2;
    return out;
  }
  for (const WinAnsiMapping& m : kWinAnsiExtras) {
    if (m.code_point == c) {
      out.codes[0] = m.code;
      return out;
    }
  }
  out.codes[0] = '?';
  out.replaced = true;
  return out;
}

WinAnsiCode standard_font_code(char32_t c) {
  if (!is_invisible_format_char(c)) return winansi_code(c);
  WinAnsiCode out;
  out.count = 0;
  return out;
}

}  // namespace vellora::font
