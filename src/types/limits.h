// Bounds of the shared value types that every layer checks the same way.
#pragma once

#include <cstdint>

namespace vellora::types {

// Bounds of a page side in points: PDF's implementation limit on user space above, one point below.
inline constexpr int64_t kMinPageSidePt = 1;
inline constexpr int64_t kMaxPageSidePt = 14400;

}  // namespace vellora::types
