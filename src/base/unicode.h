// Unicode facts and conversions shared by every module: ICU properties, root-locale case mapping and bidi runs,
// lossy UTF-8 decoding, UTF-16BE, and the Windows-1252 table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellora::base {

// Binary properties through ICU (White_Space, Alphabetic, Uppercase, Default_Ignorable_Code_Point) and control
// characters (category Cc).
bool is_unicode_white_space(char32_t c);
bool is_unicode_alphabetic(char32_t c);
bool is_unicode_uppercase(char32_t c);
bool is_unicode_default_ignorable(char32_t c);
bool is_unicode_control(char32_t c);
// Grapheme_Extend (combining marks and the like), and the characters a debug quote writes as escapes: the
// categories Cc, Cf, Cs, Co, Cn, Zl, Zp and Zs other than U+0020.
bool is_grapheme_extend(char32_t c);
// Non-spacing and enclosing marks (categories Mn, Me): they take no column of their own.
bool is_combining_mark(char32_t c);
bool is_debug_unprintable(char32_t c);

// Full case mapping in the root locale (Final_Sigma applies; "ß" upper-cases to "SS"). Input is UTF-8.
std::string to_upper_full(std::string_view utf8);
std::string to_lower_full(std::string_view utf8);

// A stretch of a line in one direction: `start` and `length` in bytes of the UTF-8 text it was cut from.
struct BidiRun {
  size_t start = 0;
  size_t length = 0;
  bool right_to_left = false;
  bool operator==(const BidiRun&) const = default;
};

// The level runs of a UTF-8 line in visual order, left to right, by the Unicode Bidirectional Algorithm
// (UAX #9 up to rule L2, glyphs not mirrored) at a left-to-right paragraph level, as HTML's default direction.
// Invalid bytes read as U+FFFD. Empty text, or ICU failing, gives no runs.
std::vector<BidiRun> visual_bidi_runs(std::string_view utf8);

// Reads one code point of UTF-8 at `pos` and advances it; an invalid or truncated sequence reads as U+FFFD and
// advances by the maximal invalid prefix (as the WHATWG decoder does).
char32_t next_code_point(std::string_view utf8, size_t& pos);

// UTF-8 with every invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);
std::u32string utf8_to_u32(std::string_view utf8);
void append_utf8(std::string& out, char32_t c);

// UTF-16BE bytes of a UTF-8 text (lossy decoding first), without a byte-order mark.
std::string utf8_to_utf16be(std::string_view utf8);

// Trims Unicode White_Space at both ends.
std::string_view trim_unicode_white_space(std::string_view utf8);

// The Unicode code point of a Windows-1252 byte (undefined bytes map to themselves, as browsers do).
char32_t windows1252_to_unicode(uint8_t b);

}  // namespace vellora::base
