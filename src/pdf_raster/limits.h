// Bounds on what rasterising one existing PDF may cost: nesting, forms, operators, commands and decoded data.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vellora::pdf_raster {

// A `q` beyond this stack depth saves nothing (it is only counted, so the matching `Q` stays balanced).
inline constexpr size_t kMaxStateDepth = 1000;
// Form XObjects nested deeper than this draw nothing.
inline constexpr size_t kMaxFormNesting = 32;
// Form XObjects drawn per page; further form `Do`s draw nothing.
inline constexpr uint64_t kMaxFormsPerPage = 65536;
// Operators read and commands made per page, forms included; reaching either ends the page without an error.
inline constexpr uint64_t kMaxOperatorsPerPage = 33554432;
inline constexpr uint64_t kMaxCommandsPerPage = 16777216;
// Commands kept per page, in bytes of command records: the command count above alone would allow 2.4 GB.
inline constexpr uint64_t kMaxCommandBytesPerPage = uint64_t(512) << 20;
// Decoded stream data per page (content, forms, images, fonts read for it).
inline constexpr uint64_t kMaxDecodedBytesPerPage = uint64_t(1) << 30;
// Bytes of DrawImage resource ids per page; further placements draw nothing.
inline constexpr uint64_t kMaxImageIdBytesPerPage = uint64_t(256) << 20;
// Codes one font's ToUnicode ranges and W ranges may assign.
inline constexpr uint64_t kMaxRangeCodesPerFont = 4194304;

}  // namespace vellora::pdf_raster
