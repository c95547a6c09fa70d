// The PDF writer's own zlib encoder: independent 128 KiB chunks deflated in parallel with the fixed Huffman code,
// and an Adler-32 computed over 1 MiB chunks and combined. Its output bytes are fixed for every input and do not
// depend on the number of threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellora::flate_native {

// Bytes per independently compressed chunk (one DEFLATE block each).
inline constexpr uint64_t kLz77ChunkBytes = 131072;
// Chunks planned (in parallel) before their blocks are written; bounds the match plans held at once.
inline constexpr size_t kPlanBatchChunks = 64;
// Bytes per Adler-32 chunk.
inline constexpr uint64_t kAdlerChunkBytes = 1048576;
// Longest and shortest matches DEFLATE can express, and its window.
inline constexpr uint32_t kMaxMatch = 258;
inline constexpr uint32_t kMinMatch = 3;
inline constexpr uint32_t kWindowBytes = 32768;
// Candidates visited per position before the chain walk gives up.
inline constexpr uint32_t kMaxChainCandidates = 64;

// A byte range [start, end) of the input.
struct ChunkRange {
  uint64_t start = 0;
  uint64_t end = 0;
  bool operator==(const ChunkRange&) const = default;
};

// One LZ77 token: a literal byte (kind 0) or a back-reference (kind 1) of 3..258 bytes at distance 1..32768.
struct Token {
  uint8_t kind = 0;
  uint8_t literal = 0;
  uint16_t length = 0;
  uint16_t distance = 0;
  bool operator==(const Token&) const = default;
};

// The match finder's result for one chunk: its tokens in input order.
struct ChunkPlan {
  std::vector<Token> tokens;
};

// The Adler-32 sums of one chunk: s1 = 1 + sum of bytes, s2 = sum of the successive s1, both modulo 65521.
struct AdlerPartial {
  uint64_t length = 0;
  uint32_t s1 = 1;
  uint32_t s2 = 0;
};

// ceil(length / size) ascending ranges of `size` bytes (the last may be shorter); length 0 gives one empty range.
std::vector<ChunkRange> chunk_ranges(uint64_t length, uint64_t chunk_size);

// Greedy LZ77 over one chunk with bounded hash chains; nothing outside the chunk is referenced.
ChunkPlan plan_chunk(std::string_view chunk);

// Adler-32 sums of a byte range, starting from s1 = 1, s2 = 0.
AdlerPartial adler32_partial(std::string_view bytes);

// The sums of the concatenation a then b, in unsigned modular arithmetic that never goes negative.
AdlerPartial adler32_combine(const AdlerPartial& a, const AdlerPartial& b);

// Adler-32 of the whole input, computed per 1 MiB chunk on the worker pool and combined in order; 1 when empty.
uint32_t adler32_parallel(std::string_view input);

// The complete zlib stream (header 78 01, fixed-Huffman blocks, Adler-32) of the input. Never fails.
std::string zlib_deflate_parallel(std::string_view input);

}  // namespace vellora::flate_native
