// Alignment bytes of flex items and inline-block boxes.
#pragma once

#include <cstdint>

namespace vellora::flowable {

// Cross-axis alignment of flex items; the values of the style's align-items, in its order.
enum class AlignItems : uint8_t { FlexStart = 0, FlexEnd = 1, Center = 2, Stretch = 3 };

// Vertical alignment of an inline-block box in its line; any value past Middle aligns to the bottom.
enum class VerticalAlign : uint8_t { Top = 0, Middle = 1, Bottom = 2 };

}  // namespace vellora::flowable
