// Shaping and glyph facts of a registered font for the measuring code and the PDF writer, without exposing
// the shaping library.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "font/registry.h"

namespace vellora::font {

enum class TextDirection : uint8_t { LeftToRight, RightToLeft };

// Right-to-left when any character lies in U+0590..U+08FF, U+FB1D..U+FDFF, U+FE70..U+FEFF or U+1EE00..U+1EEFF.
TextDirection text_direction_for(std::string_view utf8);

// One shaped glyph; advances and offsets in font units, `cluster` the byte offset in the UTF-8 text.
struct ShapedGlyph {
  uint32_t glyph_id = 0;
  uint32_t cluster = 0;
  int32_t x_advance = 0;
  int32_t y_advance = 0;
  int32_t x_offset = 0;
  int32_t y_offset = 0;
};

// Shapes a whole UTF-8 text in one direction with no features (language "und", script guessed from the text).
// Glyphs come in visual order, as the shaper gives them.
std::vector<ShapedGlyph> shape_text(const RegisteredFont& font, std::string_view utf8, TextDirection direction);

// The parsed face of a registered font (valid while the font lives).
const sfnt::Face& sfnt_face(const RegisteredFont& font);
// Units per em from the head table, 0 taken as 1.
uint32_t units_per_em(const RegisteredFont& font);
// The glyph of a character by the font's symbol selection; 0 when none.
uint16_t glyph_id_for_char(const RegisteredFont& font, char32_t c);
// A glyph's horizontal advance in font units.
std::optional<uint16_t> glyph_advance(const RegisteredFont& font, uint16_t glyph);

}  // namespace vellora::font
