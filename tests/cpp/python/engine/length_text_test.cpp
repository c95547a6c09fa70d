// The exact length parser and the colour parser of the constructor options. The binding is not part of the core
// library, so its Python-free parsers are compiled into this test directly.
#include "python/engine/length_text.cpp"  // NOLINT(bugprone-suspicious-include)

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "types/pt.h"

namespace vellora::python {
namespace {

// Each case pairs an input text with its expected value in thousandths of a point, or nullopt when
// the parser must reject the text; for example "8.5in" expects 612000, which ConvertsExactly turns
// into 612.0f.
struct LengthCase {
  const char* text;
  std::optional<int64_t> milli;  // expected thousandths of a point, or absent
};

// Only called for values whose thousandths lie strictly inside ±2^31·1000; the guard in
// ConvertsExactly skips the int64 extremes of the table.
int64_t milli_of(float pts) { return types::Pt::from_f32(pts).to_milli(); }

class LengthText : public ::testing::TestWithParam<LengthCase> {};

// The parser's result must equal the expected thousandths divided by 1000 in float arithmetic.
// This fixes rounding at the thousandth; a float parse of the text would not be enough.
TEST_P(LengthText, ConvertsExactly) {
  const LengthCase& c = GetParam();
  std::optional<float> v = parse_length_to_points(c.text);
  ASSERT_EQ(v.has_value(), c.milli.has_value()) << c.text;
  if (v) {
    EXPECT_EQ(*v, static_cast<float>(*c.milli) / 1000.0f) << c.text;
    // Within the range of a length, the float converts back to the same thousandths.
    if (*c.milli > -(int64_t(1) << 31) * 1000 && *c.milli < (int64_t(1) << 31) * 1000) {
      // The bound is 2^31·1000 = 2147483648000 thousandths, so the two cases at the int64 limits
      // skip this round-trip check.
      EXPECT_EQ(milli_of(*v), *c.milli) << c.text;
    }
  }
}

// Results are rounded to the nearest thousandth, with halves going away from zero. "210mm" is
// 210·72/25.4 = 595.2756 pt, giving 595276, and "0.0005pt" gives 1. Case-insensitive units and
// surrounding Unicode spaces (U+00A0, U+2003) are accepted. Exponents, "%", "em", repeated signs
// and trailing text are rejected. "9223372036854775.808pt" is one thousandth past INT64_MAX and so
// rejected.
INSTANTIATE_TEST_SUITE_P(
    Cases, LengthText,
    ::testing::Values(
        LengthCase{"8.5in", 612000}, LengthCase{"11in", 792000}, LengthCase{"12", 12000}, LengthCase{"12pt", 12000},
        LengthCase{"12 PT", 12000}, LengthCase{" 12 pt ", 12000}, LengthCase{"1px", 750}, LengthCase{".5in", 36000},
        LengthCase{"5.", 5000}, LengthCase{"-1in", -72000}, LengthCase{"+2pt", 2000},
        LengthCase{"210mm", 595276}, LengthCase{"297mm", 841890}, LengthCase{"1cm", 28346},
        LengthCase{"20mm", 56693}, LengthCase{"0.0005pt", 1}, LengthCase{"-0.0005pt", -1},
        LengthCase{"0.3333333333pt", 333}, LengthCase{"1.0000000005in", 72000}, LengthCase{"2.9999999995pt", 3000},
        LengthCase{"1.23456789949pt", 1235}, LengthCase{"\u00a012mm\u2003", 34016},
        LengthCase{"1e3", std::nullopt}, LengthCase{"1.2.3pt", std::nullopt}, LengthCase{"pt", std::nullopt},
        LengthCase{"", std::nullopt}, LengthCase{"   ", std::nullopt}, LengthCase{"+", std::nullopt},
        LengthCase{".", std::nullopt}, LengthCase{"-.", std::nullopt}, LengthCase{"1 inch", std::nullopt},
        LengthCase{"10%", std::nullopt}, LengthCase{"1in2", std::nullopt}, LengthCase{"1-2", std::nullopt},
        LengthCase{"+-1", std::nullopt}, LengthCase{"1em", std::nullopt},
        LengthCase{"9223372036854775.807pt", std::numeric_limits<int64_t>::max()},
        LengthCase{"-9223372036854775.808pt", std::numeric_limits<int64_t>::min()},
        LengthCase{"9223372036854775.808pt", std::nullopt}, LengthCase{"100000000000000000pt", std::nullopt},
        LengthCase{"999999999999999999999999999999999999999999999999999in", std::nullopt},
        LengthCase{"-999999999999999999999999999999999999999999999999999mm", std::nullopt}));

TEST(LengthText, LargestLengthIsTheNearestFloat) {
  // 2^63 - 1 milli-points is not a float; the value is that integer's nearest float divided by 1000.
  std::optional<float> v = parse_length_to_points("9223372036854775.807pt");
  ASSERT_TRUE(v);
  // The nearest float to INT64_MAX is 2^63, so the expected value is 2^63 divided by 1000 in
  // float.
  EXPECT_EQ(*v, static_cast<float>(std::numeric_limits<int64_t>::max()) / 1000.0f);
}

// Halves round away from zero: 5/10 gives 1 and -5/10 gives -1. Only n's sign sets the result's
// sign, so 7/-2 is 3.5 rounded to 4 and min128/min128 is -1. A zero divisor or a quotient outside
// int64 gives nullopt.
TEST(DivRound, HalvesAwayFromZeroAndRange) {
  EXPECT_EQ(div_round_i128(5, 10), 1);
  EXPECT_EQ(div_round_i128(-5, 10), -1);
  EXPECT_EQ(div_round_i128(4, 10), 0);
  EXPECT_EQ(div_round_i128(-4, 10), 0);
  EXPECT_EQ(div_round_i128(7, -2), 4);  // the sign of d is not applied
  EXPECT_EQ(div_round_i128(1, 0), std::nullopt);
  __int128 big = static_cast<__int128>(1) << 100;
  EXPECT_EQ(div_round_i128(big, 1), std::nullopt);
  // The minimum is built from an unsigned shift and negation, because shifting a signed 1 by 127
  // would overflow.
  __int128 min128 = -(static_cast<__int128>((static_cast<unsigned __int128>(1) << 127) - 1)) - 1;
  EXPECT_EQ(div_round_i128(min128, 1), std::nullopt);
  EXPECT_EQ(div_round_i128(min128, min128), -1);
}

// Accepts '#' plus exactly six hex digits in either case, with surrounding spaces trimmed. Each
// channel is its byte over 255, so 0x80 gives 128/255.
TEST(ColorHex, ReadsSixDigitsOnly) {
  auto c = parse_color_hex("#FF8000");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->r, 1.0f);
  EXPECT_EQ(c->g, 128.0f / 255.0f);
  EXPECT_EQ(c->b, 0.0f);
  auto d = parse_color_hex(" #ff8000 ");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->g, c->g);
  for (const char* bad : {"#abc", "ff8000", "#ff80001", "#gg0000", "#\u00e9\u00e9\u00e9", ""}) {
    EXPECT_FALSE(parse_color_hex(bad)) << bad;
  }
}

// Trimming covers Unicode spaces such as U+00A0 and newlines, but lowering is ASCII only: "ÉTÉ"
// becomes "ÉtÉ".
TEST(TrimLower, UnicodeTrimAsciiLower) {
  EXPECT_EQ(trim_lower("\u00a0 SUM:+3 \n"), "sum:+3");
  EXPECT_EQ(trim_lower("\u00c9T\u00c9"), "\u00c9t\u00c9");
}

}  // namespace
}  // namespace vellora::python
