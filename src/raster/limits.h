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
