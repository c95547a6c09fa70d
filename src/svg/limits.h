// Bounds of the SVG compiler, so hostile documents compile at once and in bounded memory.
#pragma once

#include <cstddef>

namespace vellora::svg {

// An element deeper than this many levels (levels entered through `use` included) compiles to nothing, and
// selector matching looks at no more ancestors than this.
inline constexpr std::size_t kMaxDepth = 256;
// Elements compiled on behalf of `use` in one document; from here on every further `use` draws nothing, so
// nested references cannot multiply into billions of items.
inline constexpr std::size_t kMaxUseElements = 100000;

}  // namespace vellora::svg
