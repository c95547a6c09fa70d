// Bounds of the paint plan's debug lines.
#pragma once

#include <cstddef>

namespace vellora::jit {

// Values of an Every entry listed in a jit.docplan line; longer lists are marked truncated with their total.
inline constexpr size_t kDocplanEveryLimit = 200;

}  // namespace vellora::jit
