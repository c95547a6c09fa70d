// Limits of the font module.
#pragma once

#include <cstdint>

namespace vellora::font {

// Font files come from the caller's own configuration, not from documents, and large CJK collections exceed the
// document-file cap; they are still read only as regular files, under this bound.
inline constexpr uint64_t kMaxFontFileBytes = 256ull * 1024 * 1024;

}  // namespace vellora::font
