// The simple-font view of a face in 1000 units per em: widths and glyphs of codes 32..255, their kerning, and
// the descriptor values a PDF font needs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "sfnt/face.h"
#include "types/pt.h"

namespace vellora::font {

// The key of a kerning pair: left glyph in the high 16 bits, right glyph in the low 16 bits.
constexpr uint32_t kern_key(uint16_t left, uint16_t right) { return (uint32_t(left) << 16) | right; }

// Metrics of one registered font; computed once at registration and read-only afterwards.
struct FontMetrics {
  static constexpr uint32_t kFirstChar = 32;
  static constexpr uint32_t kLastChar = 255;
  static constexpr size_t kCodeCount = kLastChar - kFirstChar + 1;

  std::array<uint16_t, kCodeCount> widths{};     // index = code - 32
  std::array<uint16_t, kCodeCount> glyph_ids{};  // 0 where the face has none
  std::unordered_map<uint32_t, int16_t> kerning;  // kern_key(left, right) -> non-zero value
  std::array<int16_t, 4> bbox{};                 // x_min, y_min, x_max, y_max
  std::optional<std::pair<int16_t, int16_t>> underline;  // position, thickness
  std::optional<std::pair<int16_t, int16_t>> strikeout;  // position, thickness
  int16_t ascent = 0;
  int16_t descent = 0;
  int16_t line_gap = 0;
  int16_t cap_height = 0;
  int16_t italic_angle = 0;
  int16_t stem_v = 80;
  uint16_t missing_width = 0;
  bool fixed_pitch = false;
  bool symbolic = false;
  uint8_t first_char = kFirstChar;
  uint8_t last_char = kLastChar;

  // The metrics of a parsed face and whether it has a 'CFF ' table. Absent tables give defaults.
  static std::pair<FontMetrics, bool> from_face(const sfnt::Face& face);

  // The width of the text by the table alone (no shaping); allocates nothing.
  types::Pt measure_text_width(types::Pt size, std::string_view text) const;
};

}  // namespace vellora::font
