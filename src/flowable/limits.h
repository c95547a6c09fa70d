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

// Line sets a wrapping flex row's items remember (one per width, height, gap and font-size bases).
inline constexpr size_t kFlexLineMemoEntries = 4;

// A blurred box shadow is painted as this many concentric layers at least and at most.
inline constexpr int kShadowLayersMin = 6;
inline constexpr int kShadowLayersMax = 24;

// A conic gradient is built from this many filled wedges at least and at most.
inline constexpr int kConicWedgesMin = 128;
inline constexpr int kConicWedgesMax = 720;

// Boxes (containers, flex and inline-block runs, positioned and metadata wrappers) nested deeper than this on one
// thread lay out as empty and draw nothing. One HTML element nests at most seven boxes (inline-block run,
// metadata, positioning and its inner box, its own box, flex box, flex item box), so the 256 element levels of a
// parsed document stay below it; at the cap the thread has used about 1 MiB of stack.
inline constexpr int kMaxBoxNesting = 2048;

// A box entered with less stack than this left on its thread counts as past the cap: layout also runs on threads
// whose stack the engine does not size, and uncounted frames (a nested table's own, a paragraph's line breaking)
// run between two counted boxes.
inline constexpr std::size_t kMinStackHeadroomBytes = std::size_t{128} << 10;

// Records of box edges a thread keeps for sharing with the next boxes built: enough for the styles of the boxes
// one level of a document alternates between; a style past them gets a record of its own.
inline constexpr std::size_t kMaxInternedValues = 16;

}  // namespace vellora::flowable
