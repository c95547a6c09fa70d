// Bounds on what the sfnt reader walks in one font, so crafted tables cannot make look-ups or metrics hang.
#pragma once

#include <cstdint>

namespace vellora::sfnt {

// cmap subtables read per face; real fonts carry about a dozen at most, and every glyph look-up may walk them all.
inline constexpr uint32_t kMaxCmapSubtables = 64;

// kern subtables read per face; the kerning table tests every pair of 224 glyphs against each of them.
inline constexpr uint32_t kMaxKernSubtables = 64;

// Table reads one scan of GSUB/GPOS lookups may make: real fonts need a few hundred thousand, and crafted shared
// offsets could otherwise multiply the work.
inline constexpr uint64_t kMaxLayoutScanSteps = 1u << 22;

}  // namespace vellora::sfnt
