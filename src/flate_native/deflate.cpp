// Parallel fixed-Huffman deflate (RFC 1950 / RFC 1951): match finding per chunk on the pool, bit writing and
// checksum combination on the calling thread.
#include "flate_native/deflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "base/pool.h"

namespace vellora::flate_native {

namespace {

constexpr uint32_t kAdlerMod = 65521;
// Largest run of bytes whose sums cannot overflow 32 bits before the modulo (zlib's NMAX).
constexpr size_t kAdlerBlock = 5552;
constexpr uint32_t kHashBits = 15;
constexpr uint32_t kHashSize = 1u << kHashBits;

constexpr std::array<uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint16_t, 30> kDistBase = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                                33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                                1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<uint8_t, 30> kDistExtra = {0, 0, 0, 0, 1, 1, 2, 2, 3,  3,  4,  4,  5,  5,  6,
                                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

uint32_t reverse_bits(uint32_t code, int len) {
  uint32_t r = 0;
  for (int i = 0; i < len; ++i) {
    r = (r << 1) | (code & 1);
    code >>= 1;
  }
  return r;
}

// The fixed code, bit-reversed for least-significant-first output, and the symbol of every length and distance.
struct Tables {
  std::array<uint16_t, 288> lit_code{};
  std::array<uint8_t, 288> lit_len{};
  std::array<uint8_t, 30> dist_code{};
  std::array<uint8_t, 259> length_symbol{};  // length -> index into kLengthBase
  std::array<uint8_t, 512> dist_small{};     // distance - 1 (< 512) -> distance code
  std::array<uint8_t, 256> dist_large{};     // (distance - 1) >> 7 -> distance code

  Tables() {
    for (uint32_t s = 0; s < 288; ++s) {
      uint32_t code;
      int len;
      if (s < 144) {
        code = 0x30 + s, len = 8;
      } else if (s < 256) {
        code = 0x190 + (s - 144), len = 9;
      } else if (s < 280) {
        code = s - 256, len = 7;
      } else {
        code = 0xC0 + (s - 280), len = 8;
      }
      lit_code[s] = static_cast<uint16_t>(reverse_bits(code, len));
      lit_len[s] = static_cast<uint8_t>(len);
    }
    for (uint32_t d = 0; d < 30; ++d) dist_code[d] = static_cast<uint8_t>(reverse_bits(d, 5));
    for (uint32_t len = 3; len <= 258; ++len) {
      uint8_t c = 0;
      while (c + 1 < 29 && kLengthBase[c + 1] <= len) ++c;
      length_symbol[len] = c;
    }
    auto code_of = [](uint32_t dist) {
      uint8_t c = 0;
      while (c + 1 < 30 && kDistBase[c + 1] <= dist) ++c;
      return c;
    };
    for (uint32_t i = 0; i < 512; ++i) dist_small[i] = code_of(i + 1);
    for (uint32_t i = 0; i < 256; ++i) dist_large[i] = code_of((i << 7) + 1);
  }

  uint8_t distance_symbol(uint32_t dist) const {
    return dist <= 512 ? dist_small[dist - 1] : dist_large[(dist - 1) >> 7];
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

// Least-significant-first bit packing into a buffer reserved by the caller.
class BitWriter {
 public:
  explicit BitWriter(std::string& out) : out_(out) {}
  void put(uint64_t bits, int count) {
    acc_ |= bits << n_;
    n_ += count;
    while (n_ >= 8) {
      out_.push_back(static_cast<char>(acc_ & 0xFF));
      acc_ >>= 8;
      n_ -= 8;
    }
  }
  void flush_byte() {
    if (n_ > 0) out_.push_back(static_cast<char>(acc_ & 0xFF));
    acc_ = 0;
    n_ = 0;
  }

 private:
  std::string& out_;
  uint64_t acc_ = 0;
  int n_ = 0;
};

inline uint32_t hash3(const unsigned char* p) {
  uint32_t v = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[2]);
  return (v * 0x1E35A7BDu) >> (32 - kHashBits);
}

// Length of the common prefix of a and b, at most `limit`, compared eight bytes at a time.
inline int32_t common_prefix(const unsigned char* a, const unsigned char* b, int32_t limit) {
  int32_t len = 0;
  while (std::endian::native == std::endian::little && len + 8 <= limit) {
    uint64_t x, y;
    std::memcpy(&x, a + len, 8);
    std::memcpy(&y, b + len, 8);
    if (x != y) return len + __builtin_ctzll(x ^ y) / 8;
    len += 8;
  }
  while (len < limit && a[len] == b[len]) ++len;
  return len;
}

void write_block(BitWriter& bw, const ChunkPlan& plan, bool final) {
  const Tables& t = tables();
  bw.put(final ? 1 : 0, 1);
  bw.put(1, 2);  // BTYPE 01: fixed Huffman
  for (const Token& tok : plan.tokens) {
    if (tok.kind == 0) {
      bw.put(t.lit_code[tok.literal], t.lit_len[tok.literal]);
      continue;
    }
    uint8_t li = t.length_symbol[tok.length];
    uint32_t sym = 257 + li;
    bw.put(t.lit_code[sym], t.lit_len[sym]);
    if (kLengthExtra[li]) bw.put(tok.length - kLengthBase[li], kLengthExtra[li]);
    uint8_t di = t.distance_symbol(tok.distance);
    bw.put(t.dist_code[di], 5);
    if (kDistExtra[di]) bw.put(tok.distance - kDistBase[di], kDistExtra[di]);
  }
  bw.put(t.lit_code[256], t.lit_len[256]);
}

}  // namespace

std::vector<ChunkRange> chunk_ranges(uint64_t length, uint64_t chunk_size) {
  if (length == 0 || chunk_size == 0) return {ChunkRange{0, length}};
  std::vector<ChunkRange> out;
  out.reserve(length / chunk_size + 1);
  for (uint64_t s = 0; s < length; s += chunk_size) out.push_back({s, std::min(s + chunk_size, length)});
  return out;
}

ChunkPlan plan_chunk(std::string_view chunk) {
  const auto* d = reinterpret_cast<const unsigned char*>(chunk.data());
  const int32_t n = static_cast<int32_t>(chunk.size());
  ChunkPlan plan;
  plan.tokens.reserve(chunk.size() / 2);
  std::vector<int32_t> head(kHashSize, -1);
  std::vector<int32_t> prev(chunk.size(), -1);
  auto insert = [&](int32_t pos) {
    uint32_t h = hash3(d + pos);
    prev[pos] = head[h];
    head[h] = pos;
  };
  int32_t j = 0;
  while (j < n) {
    if (j + 3 > n) {
      plan.tokens.push_back(Token{0, d[j], 0, 0});
      ++j;
      continue;
    }
    uint32_t h = hash3(d + j);
    int32_t cand = head[h];
    prev[j] = cand;
    head[h] = j;
    int32_t best_len = 0;
    int32_t best_dist = 0;
    const int32_t max_len = std::min<int32_t>(n - j, kMaxMatch);
    // Chain positions only decrease, so distances only grow: a later candidate wins only by being longer.
    // That lets a candidate be skipped when it differs at the current best length, and the walk end once the
    // best reaches the longest possible match; the chosen match is the same as a full comparison gives.
    for (uint32_t visited = 0; cand != -1 && visited < kMaxChainCandidates; ++visited) {
      const int32_t dist = j - cand;
      if (dist > static_cast<int32_t>(kWindowBytes) || best_len == max_len) break;
      if (best_len == 0 || d[cand + best_len] == d[j + best_len]) {
        const int32_t len = common_prefix(d + cand, d + j, max_len);
        if (len >= static_cast<int32_t>(kMinMatch) && len > best_len) {
          best_len = len;
          best_dist = dist;
        }
        if (len == static_cast<int32_t>(kMaxMatch)) break;
      }
      cand = prev[cand];
    }
    if (best_len < static_cast<int32_t>(kMinMatch)) {
      plan.tokens.push_back(Token{0, d[j], 0, 0});
      ++j;
      continue;
    }
    plan.tokens.push_back(Token{1, 0, static_cast<uint16_t>(best_len), static_cast<uint16_t>(best_dist)});
    for (int32_t p = j + 1; p < j + best_len; ++p) {
      if (p + 3 <= n) insert(p);
    }
    j += best_len;
  }
  return plan;
}

AdlerPartial adler32_partial(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t left = bytes.size();
  uint32_t s1 = 1, s2 = 0;
  while (left > 0) {
    size_t k = std::min(left, kAdlerBlock);
    left -= k;
    while (k--) {
      s1 += *p++;
      s2 += s1;
    }
    s1 %= kAdlerMod;
    s2 %= kAdlerMod;
  }
  return AdlerPartial{bytes.size(), s1, s2};
}

AdlerPartial adler32_combine(const AdlerPartial& a, const AdlerPartial& b) {
  const uint64_t r = b.length % kAdlerMod;
  const uint64_t s1 = (uint64_t(a.s1) + b.s1 + kAdlerMod - 1) % kAdlerMod;
  const uint64_t s2 = (uint64_t(a.s2) + b.s2 + r * a.s1 + kAdlerMod - r) % kAdlerMod;
  return AdlerPartial{a.length + b.length, static_cast<uint32_t>(s1), static_cast<uint32_t>(s2)};
}

uint32_t adler32_parallel(std::string_view input) {
  const auto ranges = chunk_ranges(input.size(), kAdlerChunkBytes);
  const auto parts = base::parallel_map<AdlerPartial>(ranges.size(), [&](size_t i) {
    return adler32_partial(input.substr(ranges[i].start, ranges[i].end - ranges[i].start));
  });
  AdlerPartial run;
  run.length = 0;
  for (const AdlerPartial& p : parts) {
    if (run.length == 0) {
      run = p;
    } else if (p.length != 0) {
      run = adler32_combine(run, p);
    }
  }
  return (run.s2 << 16) | run.s1;
}

std::string zlib_deflate_parallel(std::string_view input) {
  const auto ranges = chunk_ranges(input.size(), kLz77ChunkBytes);
  const uint32_t adler = adler32_parallel(input);
  std::string out;
  out.reserve(2 * input.size() + 66);
  out.push_back(static_cast<char>(0x78));
  out.push_back(static_cast<char>(0x01));
  BitWriter bw(out);
  // Chunks are planned a batch at a time and written before the next batch, so the token lists held at once stay
  // bounded however long the input is; the blocks, and so the bytes, are those of planning every chunk at once.
  for (size_t first = 0; first < ranges.size(); first += kPlanBatchChunks) {
    const size_t count = std::min<size_t>(kPlanBatchChunks, ranges.size() - first);
    const auto plans = base::parallel_map<ChunkPlan>(count, [&](size_t i) {
      const ChunkRange& r = ranges[first + i];
      return plan_chunk(input.substr(r.start, r.end - r.start));
    });
    for (size_t i = 0; i < count; ++i) write_block(bw, plans[i], first + i + 1 == ranges.size());
  }
  bw.flush_byte();
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((adler >> shift) & 0xFF));
  return out;
}

}  // namespace vellora::flate_native
