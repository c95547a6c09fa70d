// Bounds on what reading an existing PDF may cost.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vellora::pdfobj {

// Decoded stream data past this many bytes is refused (a flate bomb would otherwise fill memory).
inline constexpr uint64_t kMaxDecodedStreamBytes = 268435456;

// Reference chains and page-tree climbs longer than this are treated as loops.
inline constexpr int kMaxReferenceDepth = 64;

// Content-stream operands nest at most this deep (arrays and dictionaries); deeper content is refused.
inline constexpr size_t kMaxOperandNesting = 256;

}  // namespace vellora::pdfobj
