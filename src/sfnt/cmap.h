// Character-map look-ups in one cmap subtable (formats 0, 2, 4, 6, 10, 12 and 13) and across the Unicode ones.
#pragma once

#include <cstdint>
#include <optional>

#include "sfnt/face.h"

namespace vellora::sfnt {

// Platform 0; Windows 3/1; or Windows 3/10 in format 12 or 13.
bool is_unicode_subtable(const CmapSubtable& sub);

// The glyph the subtable maps `code` to; a code it does not map, glyph 0, and formats we cannot read give none.
std::optional<uint16_t> cmap_lookup(const Face& face, const CmapSubtable& sub, uint32_t code);

// The first Unicode subtable in table order that maps the character.
std::optional<uint16_t> unicode_glyph(const Face& face, uint32_t code);

}  // namespace vellora::sfnt
