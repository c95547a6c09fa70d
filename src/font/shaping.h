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

// A stretch of a text shaped in one direction: `start` and `length` in bytes of the text.
struct DirectionalRun {
  size_t start = 0;
  size_t length = 0;
  TextDirection direction = TextDirection::LeftToRight;
  bool operator==(const DirectionalRun&) const = default;
};

// The runs of a text holding a right-to-left character, left to right in visual order, each to be shaped alone
// in its direction: the bidi level runs at a left-to-right paragraph level. Where the bidi algorithm gives none
// (ICU failing, a text beyond its length bound), the whole text in one right-to-left run, as before runs.
std::vector<DirectionalRun> bidi_runs(std::string_view utf8);

// Calls `run(DirectionalRun)` for each run a text is shaped in, in visual order: the whole text left to right,
// after one scan, when it holds no right-to-left character; else its `bidi_runs`.
template <class F>
void for_each_directional_run(std::string_view utf8, F&& run) {
  if (text_direction_for(utf8) == TextDirection::LeftToRight) {
    run(DirectionalRun{0, utf8.size(), TextDirection::LeftToRight});
    return;
  }
  for (const DirectionalRun& r : bidi_runs(utf8)) run(r);
}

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
// Glyphs come in visual order, as the shaper gives them; default-ignorable characters give none, their text
// merged into a neighbouring glyph's cluster.
std::vector<ShapedGlyph> shape_text(const RegisteredFont& font, std::string_view utf8, TextDirection direction);

// Whether the shaper removes a character, leaving it no glyph and no advance in any font: the invisible format
// characters and the soft hyphen, except the fillers U+115F, U+1160, U+3164, U+FFA0 and U+1BCA0..U+1BCA3, which
// it keeps as ordinary characters.
bool shaping_removes(char32_t c);

// Whether shaping gives a text no glyph in any font: each of its characters is one the shaper removes. True for
// the empty text.
bool shapes_to_nothing(std::string_view utf8);

// A script as the shaper numbers it (an ISO 15924 tag; 0 for none).
struct ShapeScript {
  uint32_t tag = 0;
  bool operator==(const ShapeScript&) const = default;
};

// The script the shaper guesses for a text lying below U+0590 (scripts it shapes without joining or syllable
// rules): that of the first character with a script of its own. None for a text with a character at or above
// U+0590 (or not valid UTF-8).
std::optional<ShapeScript> simple_script_of(std::string_view utf8);

// Whether such a text may be shaped in pieces: no lookup the font applies for the script, nor its kerning table,
// can see or skip the space glyph, and it has no AAT layout tables. Pieces cut after a space that a printable
// ASCII character follows, each shaped with `shape_piece`, then give the glyphs of the whole text. Worked out
// once per font and script.
bool shapes_word_by_word(const RegisteredFont& font, ShapeScript script);

// Shapes a piece of such a text left to right in the given script (nothing guessed), as `shape_text` shapes
// the whole.
std::vector<ShapedGlyph> shape_piece(const RegisteredFont& font, std::string_view utf8, ShapeScript script);

// The parsed face of a registered font (valid while the font lives).
const sfnt::Face& sfnt_face(const RegisteredFont& font);
// Units per em from the head table, 0 taken as 1.
uint32_t units_per_em(const RegisteredFont& font);
// The glyph of a character by the font's symbol selection; 0 when none.
uint16_t glyph_id_for_char(const RegisteredFont& font, char32_t c);
// A glyph's horizontal advance in font units.
std::optional<uint16_t> glyph_advance(const RegisteredFont& font, uint16_t glyph);

}  // namespace vellora::font
