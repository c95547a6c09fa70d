// Limits of the HTML layer, so hostile documents cannot exhaust the stack or the process's memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vellora::html {

// No node of a document snapshot has more element ancestors than this; deeper nodes hang from the ancestor at
// this depth (or the nearest one above it that takes flow content), in document order, so callers may recurse
// over the tree.
inline constexpr std::size_t kMaxElementDepth = 256;

// A node met with less stack than this left on its thread converts to nothing: the conversion runs on threads
// whose stack the engine does not size, and one table level costs about 16 KiB of it.
inline constexpr std::size_t kMinConvertStackHeadroomBytes = std::size_t{128} << 10;

// The parser's working memory may not exceed this base plus so many bytes per input byte. Ordinary documents
// stay below 70 bytes per input byte; mis-nested formatting tags can make the tree grow with the square of the
// input, and those parses are stopped instead.
inline constexpr std::uint64_t kParseMemoryBaseBytes = std::uint64_t(64) << 20;
inline constexpr std::uint64_t kParseMemoryPerInputByte = 128;

// The parser's memory comes in chunks of this size (larger requests get a chunk of their own).
inline constexpr std::size_t kParseArenaChunkBytes = std::size_t(1) << 20;

// A grid item's cell number (its order key) stops here, so a huge start line cannot make more than this many
// filler cells.
inline constexpr std::uint64_t kMaxGridOrderKey = 99'999;

// Distinct structure roles one thread keeps as shared texts (the HTML layer uses about twenty).
inline constexpr std::size_t kMaxSharedRoles = 64;

// Distinct row keys, and distinct cell keys, whose computed style one table keeps for reuse: a table whose rows
// all differ (an id each) then holds a few hundred styles of about 4 KiB, not one per row.
inline constexpr std::size_t kMaxTableStyleSlots = 256;

}  // namespace vellora::html
