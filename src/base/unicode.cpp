// ICU's C API behind plain functions; nothing here follows the process locale.
#include "base/unicode.h"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/ucasemap.h>
#include <unicode/utypes.h>

#include <limits>
#include <memory>

namespace vellora::base {

bool is_unicode_white_space(char32_t c) {
  // ASCII, by far the most common, has the white space of tab to carriage return and the space.
  if (c < 0x80) return c == U' ' || (c >= U'\t' && c <= U'\r');
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}
bool is_unicode_alphabetic(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }
bool is_unicode_uppercase(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE); }
bool is_unicode_default_ignorable(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}
bool is_unicode_control(char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_CONTROL_CHAR; }
bool is_grapheme_extend(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND); }
bool is_combining_mark(char32_t c) {
  int8_t type = u_charType(static_cast<UChar32>(c));
  return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK;
}

bool is_debug_unprintable(char32_t c) {
  // U+0020 is category Zs as well, so it is let through before the switch.
  if (c == U' ') return false;
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
      return true;
    default:
      return false;
  }
}

namespace {

using CaseFn = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

// Invalid bytes are first made lossy UTF-8, and the root locale ("") is opened for each call. A
// first pass writes into a buffer 16 bytes larger than the input. On U_BUFFER_OVERFLOW_ERROR, n
// holds the needed length and the mapping is redone into a buffer of exactly that size. Any other
// failure returns the lossy input unmapped.
std::string map_case(std::string_view in, CaseFn fn) {
  std::string src = utf8_lossy(in);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UCaseMap, void (*)(UCaseMap*)> map(ucasemap_open("", 0, &status), ucasemap_close);
  if (U_FAILURE(status) || !map) return src;
  std::string out(src.size() + 16, '\0');
  status = U_ZERO_ERROR;
  int32_t n = fn(map.get(), out.data(), static_cast<int32_t>(out.size()), src.data(),
                 static_cast<int32_t>(src.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.assign(static_cast<size_t>(n), '\0');
    status = U_ZERO_ERROR;
    n = fn(map.get(), out.data(), static_cast<int32_t>(out.size()), src.data(), static_cast<int32_t>(src.size()),
           &status);
  }
  if (U_FAILURE(status)) return src;
  out.resize(static_cast<size_t>(n));
  return out;
}

}  // namespace

std::string to_upper_full(std::string_view utf8) { return map_case(utf8, ucasemap_utf8ToUpper); }
std::string to_lower_full(std::string_view utf8) { return map_case(utf8, ucasemap_utf8ToLower); }

// Copies the text to UTF-16 with a map from each unit back to a byte offset, and lays it out as a
// paragraph at level 0. Each visual run's unit range is then turned into a byte range through that
// map.
std::vector<BidiRun> visual_bidi_runs(std::string_view utf8) {
  std::vector<BidiRun> runs;
  // ICU counts in 32-bit UTF-16 units; a line beyond that is not split.
  if (utf8.empty() || utf8.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max() / 2)) return runs;
  // The UTF-16 form ICU reads, and for each of its units the byte offset of the character it belongs to.
  std::u16string units;
  std::vector<uint32_t> offsets;
  units.reserve(utf8.size());
  offsets.reserve(utf8.size() + 1);
  size_t pos = 0;
  while (pos < utf8.size()) {
    const auto at = static_cast<uint32_t>(pos);
    const char32_t c = next_code_point(utf8, pos);
    // A supplementary code point needs a surrogate pair, so its byte offset is pushed twice, once
    // for each unit; e.g. a 4-byte character at byte 5 adds units mapped to 5 and 5.
    if (c >= 0x10000) {
      units += static_cast<char16_t>(0xD800 | ((c - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 | ((c - 0x10000) & 0x3FF));
      offsets.push_back(at);
    } else {
      units += static_cast<char16_t>(c);
    }
    offsets.push_back(at);
  }
  // The closing entry gives offsets units.size()+1 entries, so a run ending at the last unit maps
  // its end to the text's byte length.
  offsets.push_back(static_cast<uint32_t>(utf8.size()));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UBiDi, void (*)(UBiDi*)> bidi(ubidi_open(), ubidi_close);
  if (!bidi) return runs;
  const UBiDiLevel left_to_right = 0;  // the paragraph level
  ubidi_setPara(bidi.get(), units.data(), static_cast<int32_t>(units.size()), left_to_right, nullptr, &status);
  const int32_t count = U_SUCCESS(status) ? ubidi_countRuns(bidi.get(), &status) : 0;
  if (U_FAILURE(status)) return runs;
  runs.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    int32_t start = 0, length = 0;
    const UBiDiDirection dir = ubidi_getVisualRun(bidi.get(), i, &start, &length);
    // start+length indexes the run's end entry, whose largest valid value is units.size(). An
    // empty run, or a range past that entry, is skipped.
    if (start < 0 || length <= 0 || static_cast<size_t>(start) + static_cast<size_t>(length) >= offsets.size()) {
      continue;
    }
    const uint32_t from = offsets[static_cast<size_t>(start)];
    const uint32_t to = offsets[static_cast<size_t>(start + length)];
    // A run starting at unit 2 with length 3 reads offsets[2] and offsets[5]; if these are 2 and
    // 7, the run covers bytes 2 up to 7, length 5.
    runs.push_back(BidiRun{from, to - from, dir == UBIDI_RTL});
  }
  return runs;
}

// pos must be below s.size(). Lead bytes C2..DF, E0..EF and F0..F4 take 1, 2 or 3 continuation
// bytes; any other byte of 0x80 or more advances by one. The first continuation's range narrows
// for E0 to A0..BF, for ED to 80..9F, for F0 to 90..BF and for F4 to 80..8F; later continuations
// take 80..BF.
char32_t next_code_point(std::string_view s, size_t& pos) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char b0 = byte(pos);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int need;
  char32_t cp;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1, cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2, cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3, cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    ++pos;
    return 0xFFFD;
  }
  size_t i = pos + 1;
  for (int k = 0; k < need; ++k, ++i) {
    // The bad or missing byte is not consumed, so it is read again as the start of the next code
    // point; e.g. E2 82 41 gives U+FFFD after moving pos by 2, then 'A'.
    if (i >= s.size() || byte(i) < lo || byte(i) > hi) {
      pos = i;
      return 0xFFFD;
    }
    cp = cp << 6 | (byte(i) & 0x3F);
    lo = 0x80, hi = 0xBF;
  }
  pos = i;
  return cp;
}

// Values above U+10FFFF and surrogates become U+FFFD first. E.g. U+20AC is below 0x10000 and gives
// E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool is_valid_utf8(std::string_view s) {
  size_t pos = 0;
  while (pos < s.size()) {
    size_t before = pos;
    char32_t c = next_code_point(s, pos);
    // next_code_point also returns U+FFFD for a real EF BF BD in the input, which is valid; only
    // that exact three-byte read is let through.
    if (c == 0xFFFD && !(pos - before == 3 && s.substr(before, 3) == "\xEF\xBF\xBD")) return false;
  }
  return true;
}

// Valid input is copied unchanged. Otherwise each invalid stretch that next_code_point reads in
// one step becomes a single U+FFFD.
std::string utf8_lossy(std::string_view s) {
  if (is_valid_utf8(s)) return std::string(s);
  std::string out;
  out.reserve(s.size() + 8);
  size_t pos = 0;
  while (pos < s.size()) append_utf8(out, next_code_point(s, pos));
  return out;
}

std::u32string utf8_to_u32(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  size_t pos = 0;
  while (pos < s.size()) out += next_code_point(s, pos);
  return out;
}

// Each unit is written high byte first. E.g. U+1F600 gives v = 0xF600 and the pair D83D DE00.
std::string utf8_to_utf16be(std::string_view s) {
  std::string out;
  out.reserve(s.size() * 2);
  auto unit = [&](uint32_t u) {
    out += static_cast<char>(u >> 8);
    out += static_cast<char>(u & 0xFF);
  };
  size_t pos = 0;
  while (pos < s.size()) {
    char32_t c = next_code_point(s, pos);
    if (c >= 0x10000) {
      uint32_t v = c - 0x10000;
      unit(0xD800 | v >> 10);
      unit(0xDC00 | (v & 0x3FF));
    } else {
      unit(c);
    }
  }
  return out;
}

// Returns a view into s, so the result lives only as long as the text behind s.
std::string_view trim_unicode_white_space(std::string_view s) {
  size_t start = 0;
  while (start < s.size()) {
    size_t p = start;
    if (!is_unicode_white_space(next_code_point(s, p))) break;
    start = p;
  }
  size_t end = s.size();
  while (end > start) {
    // Step back to the start of the previous code point.
    size_t b = end - 1;
    while (b > start && (static_cast<unsigned char>(s[b]) & 0xC0) == 0x80 && end - b < 4) --b;
    // The decode from b must end exactly at end. If it does not, the last bytes are not one whole
    // code point, and they read as not white space, so trimming stops there.
    size_t p = b;
    char32_t c = next_code_point(s, p);
    if (p != end || !is_unicode_white_space(c)) break;
    end = b;
  }
  return s.substr(start, end - start);
}

char32_t windows1252_to_unicode(uint8_t b) {
  static constexpr char16_t kHigh[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  // Bytes outside 0x80..0x9F equal their code points, as in Latin-1. Inside that range the table
  // is indexed from 0x80; e.g. byte 0x85 reads entry 5.
  if (b >= 0x80 && b <= 0x9F) return kHigh[b - 0x80];
  return b;
}

}  // namespace vellora::base
