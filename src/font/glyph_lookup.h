// Which glyph of a face draws a character code: the Unicode maps first, then the one symbol (or fallback)
// subtable that fonts without a Unicode map are read through.
#pragma once

#include <cstdint>
#include <optional>

#include "sfnt/face.h"

namespace vellora::font {

// The subtable used for codes the Unicode look-up does not map; `symbolic` is set for a Windows symbol map.
struct SymbolSelection {
  bool symbolic = false;
  std::optional<sfnt::CmapSubtable> subtable;
};

// Picks the symbol selection of a face: none when it has a Unicode map, else its last 3/0 subtable, else its
// first subtable.
SymbolSelection select_symbol_subtable(const sfnt::Face& face);

// The glyph for a code point: the Unicode look-up (for scalar values), then the selected subtable at the code
// and at the code plus 0xF000.
std::optional<uint16_t> glyph_index_for_codepoint(const sfnt::Face& face, uint32_t code_point,
                                                  const std::optional<sfnt::CmapSubtable>& subtable);

}  // namespace vellora::font
