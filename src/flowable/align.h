// Alignment bytes of flex items, inline-block boxes and lines of text.
#pragma once

#include <algorithm>
#include <cstdint>

#include "types/pt.h"

namespace vellora::flowable {

// Cross-axis alignment of flex items; the values of the style's align-items, in its order.
enum class AlignItems : uint8_t { FlexStart = 0, FlexEnd = 1, Center = 2, Stretch = 3 };

// Vertical alignment of an inline-block box in its line; any value past Middle aligns to the bottom.
enum class VerticalAlign : uint8_t { Top = 0, Middle = 1, Bottom = 2 };

// Where a line `line_w` wide starts in `avail_w` by a text-align byte: 0 left, 1 centre, any other right.
inline types::Pt align_offset(uint8_t align, types::Pt avail_w, types::Pt line_w) {
  if (align == 0) return types::Pt::zero();
  const types::Pt free = std::max(avail_w - line_w, types::Pt::zero());
  // The free space is never negative, so halving with halves rounded up is (m + 1) / 2.
  return align == 1 ? types::Pt::from_milli((free.to_milli() + 1) / 2) : free;
}

}  // namespace vellora::flowable
