// Bounds and fixed constants of box layout and box painting.
#pragma once

#include <cstdint>

#include "types/pt.h"

namespace vellora::flowable {

// A forced break inside an auto-height box measured at unbounded height counts one US Letter page.
inline constexpr int64_t kForcedBreakStepMilli = 792'000;

// A child preferring its container's draw space gets the container's height only below this (1e8 pt).
inline constexpr int64_t kDrawSpaceLimitMilli = 100'000'000'000;

// A blurred shadow is painted as this many concentric layers at least and at most (one per 1.5 pt of blur).
inline constexpr int kShadowLayersMin = 6;
inline constexpr int kShadowLayersMax = 24;
inline constexpr float kShadowLayerStep = 1.5f;

// A conic gradient is built from this many wedges at least and at most.
inline constexpr int kConicWedgesMin = 128;
inline constexpr int kConicWedgesMax = 720;

// Control distance of a quarter circle drawn as one cubic: 4/3 x (sqrt(2) - 1) as the nearest float.
inline constexpr float kCircleControl = 0.5522848f;

// Box nesting deeper than this lays out and draws as empty, so hostile stories cannot exhaust the stack.
inline constexpr int kMaxBoxNesting = 1024;

}  // namespace vellora::flowable
