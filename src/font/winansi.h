// The WinAnsiEncoding codes the PDF writer puts down for a character of a simple font.
#pragma once

#include <array>
#include <cstdint>

namespace vellora::font {

// The code or codes standing for one character: one code, two for the "<=" and ">=" spellings of U+2264 and
// U+2265, "?" for a character the encoding lacks, or none for an invisible format character in a standard font.
struct WinAnsiCode {
  std::array<uint8_t, 2> codes{};
  uint8_t count = 1;
  bool replaced = false;  // the character was replaced by "?"
};

// Whether a character is one of the no-break spaces U+00A0 and U+202F, which a font lacking them draws as its
// space.
constexpr bool is_no_break_space(char32_t c) { return c == 0xA0 || c == 0x202F; }

// Whether a character is an invisible format character: the zero-width space U+200B, the joiners U+200C and
// U+200D, the direction marks U+200E and U+200F, the bidi controls U+202A..U+202E and U+2066..U+2069, the word
// joiner U+2060 and U+FEFF. A shaped font hides them; the standard fonts have no glyph for them.
constexpr bool is_invisible_format_char(char32_t c) {
  return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || c == 0x2060 ||
         (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

// The WinAnsi code(s) of a Unicode character: ASCII and U+00A0..U+00FF as themselves, the narrow no-break
// space U+202F as the no-break space 0xA0, the 27 Windows-1252 characters of codes 128..159 as those codes,
// everything else (C1 controls included) as "?".
WinAnsiCode winansi_code(char32_t c);

// The code(s) a standard font is drawn and measured with: those of winansi_code, but none for an invisible format
// character, which would otherwise show as "?" where a browser shows nothing.
WinAnsiCode standard_font_code(char32_t c);

}  // namespace vellora::font
