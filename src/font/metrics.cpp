// Simple-font metrics of a face (codes 32..255 in 1000 units per em) and the table width measure.
#include "font/metrics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/number_text.h"
#include "base/unicode.h"
#include "font/glyph_lookup.h"
#include "sfnt/kern.h"
#include "sfnt/tables.h"

namespace vellora::font {

namespace {

// Clamps to the 16-bit range, so 40000 becomes 32767 and -40000 becomes -32768.
int16_t clamp16(int32_t v) {
  return static_cast<int16_t>(std::clamp<int32_t>(v, std::numeric_limits<int16_t>::min(),
                                                  std::numeric_limits<int16_t>::max()));
}

// A signed font-unit value in 1000 units per em, rounded half away from zero and clamped to 16 bits.
int16_t scale_value(int32_t v, float scale) {
  // The product stays in float until it is rounded; at 2048 units per em the scale is about 0.488,
  // so an ascender of 1854 gives 905.27 and then 905.
  float scaled = static_cast<float>(v) * scale;
  return clamp16(base::saturating_cast<int32_t>(std::round(scaled)));
}

// A zero advance, a width that rounds below 1, or a NaN all give 0, and anything from 65535 up is
// capped. An advance of 1229 at 2048 units per em rounds 600.1 to 600.
uint16_t scale_width(uint16_t advance, float scale) {
  float w = std::round(static_cast<float>(advance) * scale);
  if (std::isnan(w) || w < 1.0f) return 0;
  if (w >= 65535.0f) return 65535;
  return static_cast<uint16_t>(w);
}

// The sum is taken in 64 bits and then clamped, so long texts and kerning totals stop at the int32
// limits instead of wrapping.
int32_t saturating_add(int32_t a, int32_t b) {
  int64_t s = int64_t(a) + b;
  return static_cast<int32_t>(std::clamp<int64_t>(s, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Only plain horizontal pair subtables are kept. Every ordered pair of the glyphs mapped from
// codes 32..255 is tried, up to 224 × 224 = 50176 pairs, and glyph 0 is skipped on both sides.
// Values from all kept subtables are summed in font units before the sum is scaled.
void build_kerning(const sfnt::Face& face, float scale, FontMetrics& m) {
  std::vector<sfnt::KernSubtable> kept;
  for (const sfnt::KernSubtable& s : sfnt::kern_subtables(face)) {
    if (s.horizontal && !s.cross_stream && !s.has_state_machine()) kept.push_back(s);
  }
  // With no usable subtable, the pair loop is skipped altogether.
  if (kept.empty()) return;
  for (uint16_t left : m.glyph_ids) {
    if (left == 0) continue;
    for (uint16_t right : m.glyph_ids) {
      if (right == 0) continue;
      int32_t sum = 0;
      for (const sfnt::KernSubtable& s : kept) {
        if (auto v = sfnt::kern_pair(face, s, left, right)) sum = saturating_add(sum, *v);
      }
      if (sum == 0) continue;
      // The sum is clamped to 16 bits before scaling, so a sum of -150 at 2048 units per em
      // becomes -73. A value that scales to 0 is not stored.
      int16_t value = scale_value(clamp16(sum), scale);
      if (value != 0) m.kerning[kern_key(left, right)] = value;
    }
  }
}

}  // namespace

std::pair<FontMetrics, bool> FontMetrics::from_face(const sfnt::Face& face) {
  FontMetrics m;
  // A face claiming 0 units per em is treated as 1, which avoids a division by zero. At 1000 units
  // per em the scale is exactly 1.
  uint16_t upem = face.units_per_em() == 0 ? 1 : face.units_per_em();
  float scale = 1000.0f / static_cast<float>(upem);

  SymbolSelection selection = select_symbol_subtable(face);
  m.symbolic = selection.symbolic;
  // Code c is stored at index c - 32. A code with no glyph gets glyph 0 and width 0.
  for (uint32_t code = kFirstChar; code <= kLastChar; ++code) {
    size_t i = code - kFirstChar;
    auto glyph = glyph_index_for_codepoint(face, code, selection.subtable);
    m.glyph_ids[i] = glyph.value_or(0);
    uint16_t advance = 0;
    if (glyph) advance = sfnt::glyph_advance(face, *glyph).value_or(0);
    m.widths[i] = scale_width(advance, scale);
  }
  // Codes outside the table are measured with the width of code 32.
  m.missing_width = m.widths[0];

  sfnt::VerticalMetrics v = sfnt::vertical_metrics(face);
  m.ascent = scale_value(v.ascender, scale);
  m.descent = scale_value(v.descender, scale);
  m.line_gap = scale_value(v.line_gap, scale);
  auto cap = sfnt::cap_height(face);
  // Without a cap-height value, the ascent is used in its place.
  m.cap_height = cap ? scale_value(*cap, scale) : m.ascent;

  if (auto post = sfnt::post_info(face)) {
    m.underline = std::pair<int16_t, int16_t>{scale_value(post->underline_position, scale),
                                              scale_value(post->underline_thickness, scale)};
    // The italic angle is in degrees, so it is rounded but not scaled to the em.
    m.italic_angle = clamp16(base::saturating_cast<int32_t>(std::round(post->italic_angle)));
    m.fixed_pitch = post->fixed_pitch;
  }
  if (auto strike = sfnt::strikeout(face)) {
    m.strikeout = std::pair<int16_t, int16_t>{scale_value((*strike)[0], scale), scale_value((*strike)[1], scale)};
  }
  auto bbox = sfnt::global_bbox(face);
  for (size_t i = 0; i < 4; ++i) m.bbox[i] = scale_value(bbox[i], scale);

  // This must run after the loop above, because it reads glyph_ids.
  build_kerning(face, scale, m);
  return {std::move(m), face.has_table(sfnt::tag("CFF "))};
}

// Each code point adds its table width, or missing_width when out of range, and then any kerning
// between the previous glyph and this one. Out-of-range codes use glyph 0, which never has a
// kerning entry. "AV" with widths 667 and 667 and kerning -80 totals 1254, so at 12 pt the width
// is 12 × 1254/1000.
types::Pt FontMetrics::measure_text_width(types::Pt size, std::string_view text) const {
  if (text.empty()) return types::Pt();
  int32_t total = 0;
  uint16_t previous = 0;
  bool first = true;
  bool has_kerning = !kerning.empty();
  size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = base::next_code_point(text, pos);
    uint16_t glyph = 0;
    uint16_t advance = missing_width;
    if (c >= first_char && c <= last_char) {
      glyph = glyph_ids[c - kFirstChar];
      advance = widths[c - kFirstChar];
    }
    total = saturating_add(total, advance);
    if (!first && has_kerning) {
      auto it = kerning.find(kern_key(previous, glyph));
      if (it != kerning.end()) total = saturating_add(total, it->second);
    }
    first = false;
    previous = glyph;
  }
  // Heavy negative kerning can drive the total below zero; such a total gives zero width.
  if (total <= 0) return types::Pt();
  return size.mul_ratio(total, 1000);
}

}  // namespace vellora::font
