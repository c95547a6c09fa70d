// Text widths in the twelve standard PDF text fonts, from the generated AFM width table and the writer's WinAnsi
// encoding.
#include "font/standard_fonts.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <limits>

#include "base/ascii.h"
#include "base/unicode.h"
#include "font/registry.h"
#include "font/winansi.h"

namespace vellora::font {

namespace {

struct StandardFont {
  std::string_view key;       // the name in ASCII lower case
  StandardFontWidths widths;  // by WinAnsi code, 1/1000 em
};

constexpr StandardFont kStandardFonts[] = {
#include "font/standard_widths.inc"
};

// Four faces per family, in this order; the look-up searches only the family of the name's initial.
constexpr size_t kFacesPerFamily = 4;
constexpr std::string_view kFamilyInitials = "cht";
static_assert(std::size(kStandardFonts) == kFacesPerFamily * kFamilyInitials.size());
static_assert(kStandardFonts[0].key.front() == 'c' && kStandardFonts[4].key.front() == 'h' &&
              kStandardFonts[8].key.front() == 't');

// The names run from "courier" to "helvetica-boldoblique"; other lengths are rejected at once.
constexpr size_t kShortestName = 7;
constexpr size_t kLongestName = 21;

bool ascii_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

const StandardFont* find_standard_font(std::string_view name) {
  // Trimming tests Unicode white space and costs more than the rest of a short word's measure; a name that
  // starts and ends with an ASCII letter or digit has nothing to trim.
  std::string_view key = name;
  if (key.empty() || !ascii_alnum(key.front()) || !ascii_alnum(key.back())) key = trim_font_name(name);
  if (key.size() < kShortestName || key.size() > kLongestName) return nullptr;
  const size_t family = kFamilyInitials.find(base::ascii_lower(key.front()));
  if (family == std::string_view::npos) return nullptr;
  for (size_t i = family * kFacesPerFamily; i < (family + 1) * kFacesPerFamily; ++i) {
    const std::string_view candidate = kStandardFonts[i].key;
    if (candidate.size() != key.size()) continue;
    size_t k = 0;
    while (k < key.size() && base::ascii_lower(key[k]) == candidate[k]) ++k;
    if (k == key.size()) return &kStandardFonts[i];
  }
  return nullptr;
}

}  // namespace

const StandardFontWidths* standard_font_widths(std::string_view font_name) {
  const StandardFont* font = find_standard_font(font_name);
  return font != nullptr ? &font->widths : nullptr;
}

std::optional<char32_t> standard_font_character(uint8_t code) {
  if (code < 32) return std::nullopt;
  constexpr char32_t kBullet = 0x2022;
  if (code == 127) return kBullet;
  const char32_t c = base::windows1252_to_unicode(code);
  // Windows-1252 leaves five codes of 128..159 unassigned and gives them back as C1 controls.
  return c >= 0x80 && c <= 0x9F ? kBullet : c;
}

std::optional<types::Pt> standard_font_text_width(std::string_view font_name, types::Pt size, std::string_view text) {
  const StandardFontWidths* widths = standard_font_widths(font_name);
  if (widths == nullptr) return std::nullopt;
  // At most 2 x 65535 per byte of text, so the sum cannot overflow 64 bits.
  int64_t total = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    const auto b = static_cast<unsigned char>(text[pos]);
    if (b < 0x80) {
      total += (*widths)[b];
      ++pos;
      continue;
    }
    const WinAnsiCode code = standard_font_code(base::next_code_point(text, pos));
    for (uint8_t i = 0; i < code.count; ++i) total += (*widths)[code.codes[i]];
  }
  const auto clamped = static_cast<int32_t>(std::min<int64_t>(total, std::numeric_limits<int32_t>::max()));
  return size.mul_ratio(clamped, 1000);
}

}  // namespace vellora::font
