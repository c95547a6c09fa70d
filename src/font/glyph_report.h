// The glyph report: characters no registered font of a stack could draw, by code point.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vellora::glyph_report {

// One character that went missing, with the fonts tried when it first did.
struct MissingGlyph {
  uint32_t codepoint = 0;
  char32_t character = 0;
  std::vector<std::string> fonts_tried;
  uint64_t count = 0;

  bool operator==(const MissingGlyph&) const = default;
};

// Entries by ascending code point; owned by the caller and filled across calls.
using GlyphReport = std::map<uint32_t, MissingGlyph>;

}  // namespace vellora::glyph_report
