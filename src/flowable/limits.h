// Bounds of the layout module's caches and of the table sizes hostile documents may ask for.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vellora::flowable {

// Distinct texts whose widths a paragraph or table cell remembers; small enough for a linear walk.
inline constexpr size_t kTextWidthCacheEntries = 64;

// Widths at which a paragraph or table cell keeps its line layout (wrap, split and draw at one width need one).
inline constexpr size_t kTextLayoutCacheEntries = 4;

// A table cell spans at most this many columns; larger spans (and 0) are clamped into 1..this.
inline constexpr uint32_t kMaxTableColspan = 1000;
// A table has at most this many columns; a cell that would start at this column or later is ignored by the
// column widths.
inline constexpr uint32_t kMaxTableColumns = 1000;

// Column-width sets a table remembers for layouts outside its cache (one per width, column count and mode).
inline constexpr size_t kTableWidthMemoEntries = 4;
// Row heights a table remembers for layouts outside its cache; the memo starts afresh beyond this.
inline constexpr size_t kTableRowMemoEntries = size_t{1} << 18;

// Child-size sets a block box's children remember (one per content width and child height).
inline constexpr size_t kContainerSizeMemoEntries = 4;

// A blurred box shadow is painted as this many concentric layers at least and at most.
inline constexpr int kShadowLayersMin = 6;
inline constexpr int kShadowLayersMax = 24;

// A conic gradient is built from this many filled wedges at least and at most.
inline constexpr int kConicWedgesMin = 128;
inline constexpr int kConicWedgesMax = 720;

// Boxes (containers, flex and inline-block runs, positioned wrappers) nested deeper than this on one thread lay
// out as empty and draw nothing, so hostile nesting stops short of the stack's end.
inline constexpr int kMaxBoxNesting = 1024;

}  // namespace vellora::flowable
