// Bounds of the rasteriser: page images, nesting, caches and the host-font search.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vellora::raster {

// dpi used when 0 is asked.
inline constexpr uint32_t kDefaultDpi = 150;
// A page image has sides of 1..32767 pixels and at most 2^28 pixels (1 GiB as RGBA).
inline constexpr uint32_t kMaxPageSide = 32767;
inline constexpr uint64_t kMaxPagePixels = uint64_t(1) << 28;
// DrawForm nested deeper than this draws nothing (a form drawing itself ends here).
inline constexpr int kMaxFormDepth = 32;
// Forms drawn per page, nested ones included; further DrawForms draw nothing (a form drawing itself twice per
// level would otherwise make 2^32 draws within the depth cap).
inline constexpr uint32_t kMaxFormDrawsPerPage = 65536;
// Path segments painted or clipped per page, counted each time a path is used (so once per form draw); a path
// that would pass the budget draws nothing. Cairo's cost grows with crossing and page-high edges faster than with
// the count: at this budget one path of page-spanning crossing lines, the worst we measured, takes about ten
// seconds at 150 dpi, while ordinary drawings stay far below it.
inline constexpr uint64_t kMaxPathSegmentsPerPage = 16384;
// Colour stops given to one gradient; more are resampled to this many evenly spaced stops (Cairo inserts each
// stop in linear time).
inline constexpr size_t kMaxGradientStops = 1024;
// Decoded images kept per call, in bytes of pixels; the least recently drawn goes first beyond it.
inline constexpr uint64_t kImageCacheBudgetBytes = uint64_t(512) * 1024 * 1024;
// Debug text lines show at most this many characters.
inline constexpr size_t kDebugTextChars = 48;
// Host-font cache keys kept per process; the least recently used goes first beyond it.
inline constexpr size_t kMaxHostFontKeys = 1024;
// The subdirectory index of the host-font search: levels below each directory and entries per process.
inline constexpr int kMaxFontDirDepth = 4;
inline constexpr size_t kMaxFontDirEntries = 20000;

}  // namespace vellora::raster
