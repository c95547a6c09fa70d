// Pt arithmetic: milli-point rounding half away from zero, saturation, and the float conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "types/pt.h"
#include "types/values.h"

namespace {

using vellora::types::Pt;

// The raw saturation bounds that the tests below check against.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

Pt milli(int64_t m) { return Pt::from_milli(m); }

TEST(Pt, RawLayout) {
  // Raw is fixed point with 32 fractional bits: 1.0 pt is 2^32, and 12.0 pt is 12 * 2^32 =
  // 0xC00000000.
  EXPECT_EQ(Pt::from_f32(1.0f).raw(), int64_t(1) << 32);
  EXPECT_EQ(Pt::from_f32(12.0f).raw(), 0xC00000000LL);
  // 2^32 / 1000 = 4294967.296, which rounds to 4294967.
  EXPECT_EQ(milli(1).raw(), 4294967);  // nearest raw to 1/1000 pt
  EXPECT_EQ(milli(-1).raw(), -4294967);
}

// One row for PtFromF32: a float input and the milli-point value it must round to.
struct F32Case {
  float in;
  int64_t milli;
};

class PtFromF32 : public ::testing::TestWithParam<F32Case> {};

TEST_P(PtFromF32, RoundsToMilli) {
  Pt p = Pt::from_f32(GetParam().in);
  EXPECT_EQ(p.to_milli(), GetParam().milli);
  EXPECT_EQ(p, milli(GetParam().milli));
}

// 0.0625 is exactly 62.5 milli-points and rounds away from zero to 63 or -63; 0.0004 gives 0 and
// 0.0005f gives 1; -0.0, NaN and both infinities all give zero rather than a saturated value.
INSTANTIATE_TEST_SUITE_P(Table, PtFromF32,
                         ::testing::Values(F32Case{0.0625f, 63}, F32Case{-0.0625f, -63}, F32Case{0.0f, 0},
                                           F32Case{-0.0f, 0}, F32Case{1.001f, 1001}, F32Case{72.5f, 72500},
                                           F32Case{0.0004f, 0}, F32Case{0.0005f, 1}, F32Case{-0.0005f, -1},
                                           F32Case{std::nanf(""), 0},
                                           F32Case{std::numeric_limits<float>::infinity(), 0},
                                           F32Case{-std::numeric_limits<float>::infinity(), 0}));

TEST(Pt, FromF32Saturates) {
  EXPECT_EQ(Pt::from_f32(3.0e38f).raw(), kMax);
  EXPECT_EQ(Pt::from_f32(-3.0e38f).raw(), kMin);
  // 2147483647.0f is the float 2^31, and 2^31 * 2^32 = 2^63 exceeds the int64 range, so the result
  // saturates to kMax.
  EXPECT_EQ(Pt::from_f32(2147483647.0f).raw(), kMax);
}

TEST(Pt, ToF32) {
  float zero = Pt().to_f32();
  EXPECT_EQ(zero, 0.0f);
  // The default Pt converts to positive zero, not negative zero.
  EXPECT_FALSE(std::signbit(zero));
  EXPECT_EQ(Pt::from_f32(1.001f).to_f32(), 1.0010000467300415f);
  EXPECT_EQ(static_cast<double>(Pt::from_f32(1.001f).to_f32()), 1.0010000467300415);
  // kMax raw is just under 2^31 points, and the nearest float is 2147483648.0f.
  EXPECT_EQ(Pt::from_raw(kMax).to_f32(), 2147483648.0f);
  // Ties go to even: 2^24 + 1 raw units of 2^-32 sits halfway between two floats near 2^-8.
  EXPECT_EQ(Pt::from_raw((int64_t(1) << 24) + 1).to_f32(), 0x1p-8f);
  // Near 2^-7 pt one float step is 2^-30 pt, which is 4 raw units, so +6 raw is a step and a half;
  // the tie goes to the even mantissa (two steps), giving 2^-7 + 2^-29.
  EXPECT_EQ(Pt::from_raw((int64_t(1) << 25) + 6).to_f32(), 0x1p-7f + 0x1p-29f);
}

TEST(Pt, AddSubSaturateAndRound) {
  // Overflow stays at kMax or kMin instead of wrapping.
  EXPECT_EQ(Pt::from_raw(kMax) + Pt::from_f32(1.0f), Pt::from_raw(kMax));
  EXPECT_EQ(Pt::from_raw(kMin) - Pt::from_f32(1.0f), Pt::from_raw(kMin));
  // Each 2000000-raw operand is about 0.47 milli-points. The expected zero means each operand
  // rounds to 0 before the add, since the raw sum (about 0.93 milli) would round to 1.
  EXPECT_EQ(Pt::from_raw(2000000) + Pt::from_raw(2000000), Pt());
  EXPECT_EQ((milli(1500) + milli(250)).to_milli(), 1750);
  EXPECT_EQ((milli(1500) - milli(2500)).to_milli(), -1000);
  Pt acc;
  // Raw addition of milli(1) would give 1000 * 4294967, which is 296 units short of 2^32; the
  // equality shows that sums stay on the milli-point grid.
  for (int i = 0; i < 1000; ++i) acc += milli(1);
  EXPECT_EQ(acc, Pt::from_f32(1.0f));
}

struct DivCase {
  int64_t milli;
  int32_t d;
  int64_t expected;
};

class PtDiv : public ::testing::TestWithParam<DivCase> {};

TEST_P(PtDiv, RoundsHalfAwayFromZero) {
  EXPECT_EQ((milli(GetParam().milli) / GetParam().d).to_milli(), GetParam().expected);
}

// Division by zero gives 0. 1000 / 3 = 333.3 gives 333 and 2000 / 3 = 666.7 gives 667; 1 / 2 gives
// 1 and -1 / 2 gives -1 (half away from zero); 5 divided by INT32_MIN gives 0.
INSTANTIATE_TEST_SUITE_P(Table, PtDiv,
                         ::testing::Values(DivCase{1000, 0, 0}, DivCase{1000, 3, 333}, DivCase{2000, 3, 667},
                                           DivCase{1, 2, 1}, DivCase{-1, 2, -1}, DivCase{1000, -3, -333},
                                           DivCase{-2000, -3, 667}, DivCase{7, 7, 1},
                                           DivCase{5, std::numeric_limits<int32_t>::min(), 0}));

struct RatioCase {
  int64_t milli;
  int32_t num, den;
  int64_t expected;
};

class PtMulRatio : public ::testing::TestWithParam<RatioCase> {};

TEST_P(PtMulRatio, ExactScaling) {
  const auto& c = GetParam();
  EXPECT_EQ(milli(c.milli).mul_ratio(c.num, c.den).to_milli(), c.expected);
}

// The scaling is rounded once at the end: 10000 * 2 / 3 = 6666.7 gives 6667. A zero denominator
// gives 0, and the sign follows both num and den.
INSTANTIATE_TEST_SUITE_P(Table, PtMulRatio,
                         ::testing::Values(RatioCase{10000, 1, 3, 3333}, RatioCase{10000, 2, 3, 6667},
                                           RatioCase{10000, -2, 3, -6667}, RatioCase{1000, 3, 0, 0},
                                           RatioCase{10000, 2, -3, -6667}, RatioCase{-10000, -2, -3, -6667},
                                           RatioCase{1, 1, 2, 1},
                                           // Products on either side of 2^62 milli-points: 64-bit and 128-bit
                                           // arithmetic give the same quotients.
                                           RatioCase{int64_t(1) << 40, 1 << 21, 1 << 21, int64_t(1) << 40},
                                           RatioCase{int64_t(1) << 40, 1 << 22, 1 << 22, int64_t(1) << 40},
                                           RatioCase{-(int64_t(1) << 40), 1 << 22, -(1 << 22), int64_t(1) << 40},
                                           RatioCase{3, 1, std::numeric_limits<int32_t>::min(), 0}));

TEST(Pt, MulRatioSaturates) {
  EXPECT_EQ(Pt::from_raw(kMax).mul_ratio(std::numeric_limits<int32_t>::max(), 1).raw(), kMax);
  // A product too large in either direction saturates to the bound that has the product's sign.
  EXPECT_EQ(Pt::from_raw(kMax).mul_ratio(std::numeric_limits<int32_t>::min(), 1).raw(), kMin);
}

TEST(Pt, MulByFloat) {
  Pt one = Pt::from_f32(1.0f);
  // NaN, infinity and any product that overflows float all give zero, not a saturated value.
  EXPECT_EQ(one * std::nanf(""), Pt());
  EXPECT_EQ(one * std::numeric_limits<float>::infinity(), Pt());
  EXPECT_EQ((one * 0.5f).to_milli(), 500);
  EXPECT_EQ((Pt::from_raw(kMax) * 1e30f), Pt());  // the product overflows float
  EXPECT_EQ((Pt::from_f32(10.0f) * 0.3333f).to_milli(), 3333);
}

TEST(Pt, MulByInteger) {
  EXPECT_EQ((milli(1500) * int32_t{3}).to_milli(), 4500);
  EXPECT_EQ((milli(1500) * int64_t{-2}).to_milli(), -3000);
  EXPECT_EQ((Pt::from_raw(kMax) * std::numeric_limits<int64_t>::max()).raw(), kMax);
  // Integer multiplication saturates with the sign of the product, so kMax * INT64_MIN gives kMin.
  EXPECT_EQ((Pt::from_raw(kMax) * std::numeric_limits<int64_t>::min()).raw(), kMin);
  EXPECT_EQ(Pt::one(), Pt::from_f32(1.0f));
}

// The milli-point conversions in 128-bit arithmetic, as written out in full; the 64-bit fast paths must agree.
__int128 reference_raw_from_milli(__int128 m) {
  // Beyond ±2^80 milli-points the result already lies far outside the raw range, so it saturates
  // early; this also keeps m * 2^32 below 2^112, well within __int128.
  const __int128 limit = __int128(1) << 80;
  if (m > limit) return kMax;
  if (m < -limit) return kMin;
  __int128 p = m * (__int128(1) << 32);
  // Adds or subtracts half of the divisor so that the truncating division rounds half away from
  // zero.
  p = (p >= 0 ? p + 500 : p - 500) / 1000;
  return p > kMax ? kMax : p < kMin ? kMin : p;
}

int64_t reference_to_milli(int64_t raw) {
  __int128 p = __int128(raw) * 1000;
  // ±2^31 is half of 2^32, so the truncating division rounds half away from zero; raw * 1000
  // always fits in __int128.
  p = raw >= 0 ? p + (__int128(1) << 31) : p - (__int128(1) << 31);
  return static_cast<int64_t>(p / (__int128(1) << 32));
}

TEST(Pt, MilliConversionsAgreeAcrossTheFastPathBounds) {
  std::vector<int64_t> values = {0, 1, 499, 500, 501, 999, 1000, 12345, kMax, kMin, kMax - 1, kMin + 1};
  // Adds values within ±2 of each power of two from 2^29 to 2^62, where the fast paths hand over
  // to wider arithmetic.
  for (int shift : {29, 30, 31, 40, 51, 52, 53, 62}) {
    const int64_t b = int64_t(1) << shift;
    for (int64_t d : {-2, -1, 0, 1, 2}) values.push_back(b + d);
  }
  const size_t n = values.size();
  for (size_t i = 0; i < n; ++i) {
    // kMin is skipped because its negation does not fit in int64.
    if (values[i] != kMin) values.push_back(-values[i]);
  }
  for (int64_t v : values) {
    EXPECT_EQ(Pt::from_milli(v).raw(), static_cast<int64_t>(reference_raw_from_milli(v))) << v;
    EXPECT_EQ(Pt::from_raw(v).to_milli(), reference_to_milli(v)) << v;
  }
}

TEST(Pt, OrderingComparesRaw) {
  EXPECT_LT(milli(-1), Pt());
  EXPECT_LT(milli(999), Pt::from_f32(1.0f));
  EXPECT_EQ(vellora::types::debug_string(Pt::from_f32(12.5f)), "Pt(12.5)");
}

}  // namespace
