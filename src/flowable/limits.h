// Bounds of the layout module's caches.
#pragma once

#include <cstddef>

namespace vellora::flowable {

// Distinct texts whose widths a paragraph or table cell remembers; small enough for a linear walk.
inline constexpr size_t kTextWidthCacheEntries = 64;

// Widths at which a paragraph or table cell keeps its line layout (wrap, split and draw at one width need one).
inline constexpr size_t kTextLayoutCacheEntries = 4;

}  // namespace vellora::flowable
