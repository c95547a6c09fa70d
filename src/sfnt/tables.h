// Metric and style values of the head, hhea, hmtx, OS/2 and post tables.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "sfnt/face.h"

namespace vellora::sfnt {

// The horizontal advance of a glyph in font units (glyphs past the hmtx metrics take the last advance); none
// for a glyph past the glyph count or without hmtx data.
std::optional<uint16_t> glyph_advance(const Face& face, uint16_t glyph);

// Ascender, descender and line gap in font units by the OpenType selection rules (USE_TYPO_METRICS, hhea, then
// the OS/2 typographic and Windows values).
struct VerticalMetrics {
  int32_t ascender = 0;
  int32_t descender = 0;
  int32_t line_gap = 0;
};
VerticalMetrics vertical_metrics(const Face& face);

// sCapHeight of an OS/2 table of version 2 or later.
std::optional<int16_t> cap_height(const Face& face);

// The post table's values; none without a post table.
struct PostInfo {
  int16_t underline_position = 0;
  int16_t underline_thickness = 0;
  double italic_angle = 0;  // degrees
  bool fixed_pitch = false;
};
std::optional<PostInfo> post_info(const Face& face);

// The OS/2 strikeout (position, thickness); a table too short for them gives zeros; none without OS/2.
std::optional<std::array<int16_t, 2>> strikeout(const Face& face);

// The head table's x_min, y_min, x_max, y_max.
std::array<int16_t, 4> global_bbox(const Face& face);

// A face's slant, weight class and width class, which tell its place in its family.
struct StyleClass {
  bool italic = false;   // OS/2 fsSelection ITALIC or OBLIQUE; without OS/2, head macStyle's italic bit
  uint16_t weight = 400; // OS/2 usWeightClass
  uint16_t width = 5;    // OS/2 usWidthClass (5 is normal)
};
StyleClass style_class(const Face& face);

}  // namespace vellora::sfnt
