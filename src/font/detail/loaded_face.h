// The parsed form of a registered font, built once at registration and shared read-only: the font bytes, the
// sfnt face over them, its symbol selection and an immutable HarfBuzz font for shaping.
#pragma once

#include <hb.h>

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "font/glyph_lookup.h"
#include "font/registry.h"
#include "sfnt/face.h"

namespace vellora::font {

struct LoadedFace {
  std::shared_ptr<const std::string> bytes;
  sfnt::Face face;  // views *bytes
  SymbolSelection selection;
  uint32_t units_per_em = 1;  // head value, 0 taken as 1
  // Bit c set when the look-up of character c (below U+0080) finds a glyph, so coverage tests of ASCII text
  // need no cmap search.
  std::array<uint64_t, 2> ascii_covered{};
  hb_font_t* hb_font = nullptr;  // immutable; safe to shape with from many threads
  // Per script tag: whether text in it may be shaped word by word (see font::word_shaping_script); worked out at
  // first need, as the face is shared read-only between threads.
  mutable std::mutex word_verdicts_mutex;
  mutable std::vector<std::pair<uint32_t, bool>> word_verdicts;

  LoadedFace(std::shared_ptr<const std::string> b, sfnt::Face f);
  // Whether the character has a glyph by the face's look-up.
  bool covers(char32_t c) const {
    if (c < 0x80) return (ascii_covered[c >> 6] >> (c & 63)) & 1;
    return glyph_index_for_codepoint(face, static_cast<uint32_t>(c), selection.subtable).has_value();
  }
  ~LoadedFace();
  LoadedFace(const LoadedFace&) = delete;
  LoadedFace& operator=(const LoadedFace&) = delete;
};

// Parses face 0 of the bytes once; none when they are no font.
std::shared_ptr<const LoadedFace> load_face(std::shared_ptr<const std::string> bytes);

}  // namespace vellora::font
