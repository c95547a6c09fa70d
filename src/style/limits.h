// Limits of the style layer's value readers and compute-time var() resolution, so hostile CSS stays bounded.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vellora::style {

// Nesting depth up to which lengths, font stacks and transform lists follow var() references.
inline constexpr uint32_t kMaxCustomLengthDepth = 16;
// Nesting depth up to which colours and numbers follow var() references.
inline constexpr uint32_t kMaxCustomColorDepth = 12;
// Steps a colour lookup may take through custom properties that name other custom properties.
inline constexpr uint32_t kMaxColorNameSteps = 9;
// Inner-resolver calls one top-level resolution (a pending slot, or one compute-time gradient, colour or number)
// may make; further calls give absent, so shared and nested references cannot cost exponential time.
inline constexpr uint32_t kMaxVarResolveCalls = 10000;
// Nesting of repeat() inside a grid track list beyond which the inner list counts no tracks.
inline constexpr uint32_t kMaxGridRepeatDepth = 8;
// Grid start lines above this read as this, so a huge line cannot make millions of filler cells.
inline constexpr int32_t kMaxGridLine = 1000;

// Styles one document build keeps for sharing between elements that compute the same style (about 4 KB each);
// beyond this, styles are computed afresh.
inline constexpr size_t kMaxSharedStyles = 4096;

}  // namespace vellora::style
