// The WinAnsiEncoding codes the PDF writer puts down for a character of a simple font.
#pragma once

#include <array>
#include <cstdint>

namespace vellora::font {

// The code or codes standing for one character: one code, two for the "<=" and ">=" spellings of U+2264 and
// U+2265, or "?" for a character the encoding lacks.
struct WinAnsiCode {
  std::array<uint8_t, 2> codes{};
  uint8_t count = 1;
  bool replaced = false;  // the character was replaced by "?"
};

// Whether a character is one of the no-break spaces U+00A0 and U+202F, which a font lacking them draws as its
// space.
constexpr bool is_no_break_space(char32_t c) { return c == 0xA0 || c == 0x202F; }

// The WinAnsi code(s) of a Unicode character: ASCII and U+00A0..U+00FF as themselves, the narrow no-break
// space U+202F as the no-break space 0xA0, the 27 Windows-1252 characters of codes 128..159 as those codes,
// everything else (C1 controls included) as "?".
WinAnsiCode winansi_code(char32_t c);

}  // namespace vellora::font
