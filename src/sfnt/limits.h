// Bounds on what the sfnt reader walks in one font, so crafted tables cannot make look-ups or metrics hang.
#pragma once

#include <cstdint>

namespace vellora::sfnt {

// cmap subtables read per face; real fonts carry about a dozen at most, and every glyph look-up may walk them all.
inline constexpr uint32_t kMaxCmapSubtables = 64;

// kern subtables read per face; the kerning table tests every pair of 224 glyphs against each of them.
inline constexpr uint32_t kMaxKernSubtables = 64;

}  // namespace vellora::sfnt
