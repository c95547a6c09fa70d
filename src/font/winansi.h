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

// Whether a character is default-ignorable (Unicode's Default_Ignorable_Code_Point), the soft hyphen U+00AD
// aside, which has rules of its own: the zero-width space, joiners, direction marks and bidi controls, variation
// selectors, fillers, tags and the like. A shaped font hides them; the standard fonts have no glyph for them.
bool is_invisible_format_char(char32_t c);

// The WinAnsi code(s) of a Unicode character: ASCII and U+00A0..U+00FF as themselves, the narrow no-break
// space U+202F as the no-break space 0xA0, the 27 Windows-1252 characters of codes 128..159 as those codes,
// everything else (C1 controls included) as "?".
WinAnsiCode winansi_code(char32_t c);

// The code(s) a standard font is drawn and measured with: those of winansi_code, but none for an invisible format
// character, which would otherwise show as "?" where a browser shows nothing.
WinAnsiCode standard_font_code(char32_t c);

}  // namespace vellora::font
