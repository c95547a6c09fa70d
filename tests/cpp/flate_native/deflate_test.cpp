// The parallel zlib encoder: fixed bytes for small inputs, block layout, match finding, and round trips through
// zlib's own inflate and Adler-32 for any thread count.
#include "flate_native/deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>

#include "base/pool.h"

namespace vellora::flate_native {
namespace {

std::string hex(const std::string& s) {
  static const char* d = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (!out.empty()) out += ' ';
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

// Inflates with zlib; an error or trailing bytes fail the test.
std::string inflate_all(const std::string& z, size_t expected) {
  std::string out(expected + 16, '\0');
  uLongf len = out.size();
  int rc = uncompress(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(z.data()), z.size());
  EXPECT_EQ(rc, Z_OK);
  out.resize(len);
  return out;
}

uint32_t zlib_adler(const std::string& s) {
  return static_cast<uint32_t>(adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(s.data()), s.size()));
}

std::string random_text(size_t n, uint32_t seed, int alphabet) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>('a' + rng() % alphabet);
  return s;
}

TEST(Deflate, FixedBytesForTinyInputs) {
  EXPECT_EQ(hex(zlib_deflate_parallel("")), "78 01 03 00 00 00 00 01");
  EXPECT_EQ(hex(zlib_deflate_parallel("abc")), "78 01 4B 4C 4A 06 00 02 4D 01 27");
}

TEST(Deflate, ChunkRanges) {
  EXPECT_EQ(chunk_ranges(0, 10), (std::vector<ChunkRange>{{0, 0}}));
  EXPECT_EQ(chunk_ranges(10, 10), (std::vector<ChunkRange>{{0, 10}}));
  EXPECT_EQ(chunk_ranges(21, 10), (std::vector<ChunkRange>{{0, 10}, {10, 20}, {20, 21}}));
}

TEST(Deflate, ShortInputsAreLiterals) {
  for (std::string s : {"a", "ab", "aa"}) {
    auto plan = plan_chunk(s);
    ASSERT_EQ(plan.tokens.size(), s.size());
    for (auto& t : plan.tokens) EXPECT_EQ(t.kind, 0);
  }
}

TEST(Deflate, RunOfEqualBytesUsesLongestMatches) {
  auto plan = plan_chunk(std::string(1000, 'x'));
  ASSERT_EQ(plan.tokens.size(), 5u);
  EXPECT_EQ(plan.tokens[0], (Token{0, 'x', 0, 0}));
  const uint16_t lengths[] = {258, 258, 258, 225};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(plan.tokens[i + 1], (Token{1, 0, lengths[i], 1}));
}

// The match finder written as plainly as its definition reads: every candidate compared in full.
std::vector<Token> reference_plan(const std::string& s) {
  const int32_t n = static_cast<int32_t>(s.size());
  const auto* d = reinterpret_cast<const unsigned char*>(s.data());
  std::vector<int32_t> head(32768, -1), prev(s.size(), -1);
  auto hash = [&](int32_t p) {
    uint32_t v = (uint32_t(d[p]) << 16) | (uint32_t(d[p + 1]) << 8) | d[p + 2];
    return (v * 0x1E35A7BDu) >> 17;
  };
  std::vector<Token> out;
  int32_t j = 0;
  while (j < n) {
    if (j + 3 > n) {
      out.push_back({0, d[j++], 0, 0});
      continue;
    }
    uint32_t h = hash(j);
    int32_t c = head[h];
    prev[j] = c;
    head[h] = j;
    int32_t best = 0, best_dist = 0, max_len = std::min(n - j, 258);
    for (int visited = 0; c != -1 && visited < 64; ++visited, c = prev[c]) {
      if (j - c > 32768) break;
      int32_t len = 0;
      while (len < max_len && d[c + len] == d[j + len]) ++len;
      if (len >= 3 && (len > best || (len == best && j - c < best_dist))) best = len, best_dist = j - c;
      if (len == 258) break;
    }
    if (best < 3) {
      out.push_back({0, d[j++], 0, 0});
      continue;
    }
    out.push_back({1, 0, uint16_t(best), uint16_t(best_dist)});
    for (int32_t p = j + 1; p < j + best; ++p) {
      if (p + 3 <= n) {
        uint32_t hp = hash(p);
        prev[p] = head[hp];
        head[hp] = p;
      }
    }
    j += best;
  }
  return out;
}

TEST(Deflate, MatchFinderEqualsThePlainDefinition) {
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    std::string s = random_text(40000, seed, seed == 1 ? 2 : 4 * static_cast<int>(seed));
    s += std::string(700, 'z') + s.substr(100, 5000);
    EXPECT_EQ(plan_chunk(s).tokens, reference_plan(s)) << seed;
  }
}

TEST(Deflate, ChunksNeverReferenceEachOther) {
  std::string half = random_text(kLz77ChunkBytes, 7, 26);
  std::string twice = half + half;
  // The second chunk compresses exactly as the first did on its own.
  auto z = zlib_deflate_parallel(twice);
  auto single = zlib_deflate_parallel(half);
  EXPECT_GT(z.size(), 2 * (single.size() - 6) - 2);
  EXPECT_EQ(inflate_all(z, twice.size()), twice);
}

TEST(Deflate, BlockBoundaries) {
  // 131,072 bytes: one final block; 131,073: a second block holding one literal, the only final one.
  for (size_t n : {size_t(131072), size_t(131073)}) {
    std::string s = random_text(n, 3, 4);
    auto z = zlib_deflate_parallel(s);
    EXPECT_EQ(inflate_all(z, n), s);
    // The first block header is the first bit after the zlib header: BFINAL set only for the single-block input.
    EXPECT_EQ(static_cast<unsigned char>(z[2]) & 1, n == 131072 ? 1 : 0);
  }
}

TEST(Deflate, AdlerCombinationMatchesZlib) {
  // A first 1 MiB chunk whose bytes sum to 65,520 modulo 65,521 makes its s1 zero, the case that a naive
  // "s1_a - 1" underflows on.
  std::string s(kAdlerChunkBytes + 1000, '\0');
  s[0] = static_cast<char>(0xFF);
  uint32_t sum = 0xFF;
  size_t i = 1;
  while (sum + 0xFF <= 65520) {
    s[i++] = static_cast<char>(0xFF);
    sum += 0xFF;
  }
  s[i] = static_cast<char>(65520 - sum);
  for (size_t k = kAdlerChunkBytes; k < s.size(); ++k) s[k] = static_cast<char>(k * 7);
  EXPECT_EQ(adler32_partial(std::string_view(s).substr(0, kAdlerChunkBytes)).s1, 0u);
  EXPECT_EQ(adler32_parallel(s), zlib_adler(s));
  EXPECT_EQ(inflate_all(zlib_deflate_parallel(s), s.size()), s);
}

TEST(Deflate, RoundTripsAndIgnoresThreadCount) {
  const std::string inputs[] = {
      std::string(5, 'q'),
      random_text(300000, 1, 3),
      random_text(2500000, 2, 200),
      std::string(3 * kAdlerChunkBytes + 17, '\xEE'),
  };
  for (const auto& s : inputs) {
    const std::string all = zlib_deflate_parallel(s);
    std::string one;
    base::with_pool_concurrency(1, [&] { one = zlib_deflate_parallel(s); });
    std::string three;
    base::with_pool_concurrency(3, [&] { three = zlib_deflate_parallel(s); });
    EXPECT_EQ(one, all);
    EXPECT_EQ(three, all);
    EXPECT_EQ(inflate_all(all, s.size()), s);
    EXPECT_EQ(adler32_parallel(s), zlib_adler(s));
    EXPECT_LE(all.size(), 2 * s.size() + 66);
  }
}

}  // namespace
}  // namespace vellora::flate_native
