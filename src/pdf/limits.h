// Named limits of the PDF writer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "types/limits.h"

namespace vellora::pdf {

// Pages per intermediate page-tree node.
inline constexpr size_t kPagesPerNode = 256;
// Form definitions nested deeper than this define nothing (guards the recursion against hostile input).
inline constexpr int kMaxFormDepth = 32;
// Glyph entries per "beginbfchar" block of a ToUnicode map.
inline constexpr size_t kToUnicodeBlock = 100;
// Characters of text kept in the samples of debug lines.
inline constexpr size_t kPreviewChars = 80;
// The page-side bounds belong to the document model; the writer's limits name them too.
using types::kMaxPageSidePt;
using types::kMinPageSidePt;
// Two page sizes within this many milli-points count as equal.
inline constexpr int64_t kPageSizeToleranceMilli = 10;

// Bytes of each block a document's shaped-run cache takes from the allocator.
inline constexpr size_t kTjCacheArenaChunk = 64 * 1024;
// Distinct word pieces one document's shaped-run cache keeps; past it, runs are shaped whole.
inline constexpr size_t kMaxCachedPieces = 1 << 18;
// Pages whose content streams are emitted and deflated together on the worker pool, and the drawing commands
// after which such a run closes early; together they bound the content a document's writer holds at once (about
// 16 MiB of content text at 32 bytes a command).
inline constexpr size_t kDeflateRunPages = 64;
inline constexpr uint64_t kDeflateRunCommands = 1u << 19;

}  // namespace vellora::pdf
