// Symbol-subtable selection and per-code glyph look-up.
#include "font/glyph_lookup.h"

#include "sfnt/cmap.h"

namespace vellora::font {

namespace {

// Symbol fonts place their codes in the private-use page U+F000..U+F0FF.
constexpr uint32_t kSymbolPageOffset = 0xF000;

}  // namespace

SymbolSelection select_symbol_subtable(const sfnt::Face& face) {
  const auto& subs = face.cmap_subtables();
  if (!face.has_cmap() || subs.empty()) return {};
  bool has_unicode = false;
  std::optional<sfnt::CmapSubtable> symbol;
  for (const sfnt::CmapSubtable& s : subs) {
    if (sfnt::is_unicode_subtable(s)) has_unicode = true;
    if (s.platform_id == 3 && s.encoding_id == 0) symbol = s;
  }
  // A face with any Unicode subtable gets the empty selection: the Unicode look-up alone serves
  // it, with no subtable to fall back on.
  if (has_unicode) return {};
  if (symbol) return SymbolSelection{true, symbol};
  // Without a (3,0) symbol subtable, the first subtable serves as the fallback, not flagged as
  // symbol.
  return SymbolSelection{false, subs.front()};
}

std::optional<uint16_t> glyph_index_for_codepoint(const sfnt::Face& face, uint32_t code_point,
                                                  const std::optional<sfnt::CmapSubtable>& subtable) {
  // Surrogates and values past U+10FFFF are not scalar values, so they skip the Unicode look-up.
  bool scalar = code_point <= 0x10FFFF && !(code_point >= 0xD800 && code_point <= 0xDFFF);
  if (scalar) {
    if (auto g = sfnt::unicode_glyph(face, code_point)) return g;
  }
  if (!subtable) return std::nullopt;
  if (auto g = sfnt::cmap_lookup(face, *subtable, code_point)) return g;
  // The guard keeps the addition from wrapping; a code such as 0x41 that misses directly is
  // retried as 0xF041.
  if (code_point <= 0xFFFFFFFFu - kSymbolPageOffset) {
    return sfnt::cmap_lookup(face, *subtable, code_point + kSymbolPageOffset);
  }
  return std::nullopt;
}

}  // namespace vellora::font
