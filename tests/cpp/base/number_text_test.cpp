// Locale-free number text and the defined float conversions.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "base/number_text.h"

namespace {

using namespace vellora::base;

constexpr double kInf = std::numeric_limits<double>::infinity();

// Prints the fewest digits that read back to the same value and never uses an exponent: 1e20 is
// written out and 1e-7 becomes 0.0000001. A float is formatted as a float, so 0.1f gives 0.1.
TEST(NumberText, Shortest) {
  EXPECT_EQ(format_shortest(0.1f), "0.1");
  EXPECT_EQ(format_shortest(0.1), "0.1");
  EXPECT_EQ(format_shortest(1.5), "1.5");
  EXPECT_EQ(format_shortest(3.0f), "3");
  EXPECT_EQ(format_shortest(1e20), "100000000000000000000");
  EXPECT_EQ(format_shortest(1e-7), "0.0000001");
  EXPECT_EQ(format_shortest(-0.0), "-0");
  EXPECT_EQ(format_shortest(std::nan("")), "NaN");
  EXPECT_EQ(format_shortest(kInf), "inf");
  EXPECT_EQ(format_shortest(-kInf), "-inf");
}

// Rounding works on the exact binary value with ties to even: 2.5 to 0 places gives 2 and 0.125 to
// 2 places gives 0.12. 1.0005 is stored just below the tie, so it gives 1.000, and a value that
// rounds to zero keeps its sign.
TEST(NumberText, FixedTiesToEvenOnExactValue) {
  EXPECT_EQ(format_fixed(1.5, 3), "1.500");
  EXPECT_EQ(format_fixed(2.5, 0), "2");
  EXPECT_EQ(format_fixed(0.125, 2), "0.12");
  EXPECT_EQ(format_fixed(1.0005, 3), "1.000");  // binary value lies below the tie
  EXPECT_EQ(format_fixed(-0.0004, 3), "-0.000");
  EXPECT_EQ(format_fixed(12.3456789, 6), "12.345679");
}

// Integral values keep a .0; 1e-5 and 1e16 switch to exponent form, while 0.0001 stays plain.
TEST(NumberText, DebugFloat) {
  EXPECT_EQ(format_debug_float(1.0f), "1.0");
  EXPECT_EQ(format_debug_float(0.1f), "0.1");
  EXPECT_EQ(format_debug_float(-0.0f), "-0.0");
  EXPECT_EQ(format_debug_float(1e-5f), "1e-5");
  EXPECT_EQ(format_debug_float(1.5e-7), "1.5e-7");
  EXPECT_EQ(format_debug_float(1e16), "1e16");
  EXPECT_EQ(format_debug_float(1.25e17f), "1.25e17");
  EXPECT_EQ(format_debug_float(0.0001f), "0.0001");
  EXPECT_EQ(format_debug_float(std::nanf("")), "NaN");
}

TEST(NumberText, ParseF64) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  // Accepted: an optional sign, a missing side of the point, inf and Infinity, and overflow or
  // underflow to infinity or zero. Refused: spaces, hex, a bare exponent, a NaN payload, a comma
  // and a doubled sign.
  const Case cases[] = {
      {"1e3", 1000.0}, {"+1.5", 1.5},   {".5", 0.5},         {"5.", 5.0},      {"-2", -2.0},
      {"1E+2", 100.0}, {"inf", kInf},   {"-Infinity", -kInf}, {"1e400", kInf},  {"-1e400", -kInf},
      {"1e-400", 0.0}, {"0e999", 0.0},  {"", std::nullopt},   {"-", std::nullopt}, {".", std::nullopt},
      {" 1", std::nullopt}, {"1 ", std::nullopt}, {"0x10", std::nullopt}, {"1e", std::nullopt},
      {"nan(1)", std::nullopt}, {"1,5", std::nullopt}, {"++1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_f64(c.text), c.value) << c.text;
  EXPECT_TRUE(std::isnan(*parse_f64("NaN")));
}

// The last case lies just above the midpoint 1 + 2^-24 between 1.0f and the next float. Through
// double it would first round to that midpoint and then tie to 1.0f, while direct rounding gives 1
// + 2^-23.
TEST(NumberText, ParseF32RoundsOnce) {
  EXPECT_EQ(*parse_f32("0.1"), 0.1f);
  EXPECT_EQ(*parse_f32("-1.001"), -1.001f);
  EXPECT_EQ(*parse_f32("1e39"), std::numeric_limits<float>::infinity());
  EXPECT_EQ(*parse_f32("1e-50"), 0.0f);
  // A decimal whose double rounding would differ from direct float rounding.
  EXPECT_EQ(*parse_f32("1.00000005960464477539062500001"), 1.00000011920928955078125f);
}

TEST(NumberText, IgnoresProcessLocale) {
  // The name is copied at once because a later setlocale call may overwrite the returned string;
  // the locale is restored at the end.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  std::string saved = old ? old : "C";
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no German locale";
  EXPECT_EQ(format_shortest(1.5), "1.5");
  EXPECT_EQ(*parse_f64("1.5"), 1.5);
  std::setlocale(LC_NUMERIC, saved.c_str());
}

// NaN gives 0, out-of-range values clamp to the type's limits, and the rest truncate toward zero.
// 2147483648.0 is 2^31, one past the int32 maximum, and -3.7 becomes -3.
TEST(SaturatingCast, Table) {
  EXPECT_EQ(saturating_cast<int64_t>(std::nan("")), 0);
  EXPECT_EQ(saturating_cast<int64_t>(1e20), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(saturating_cast<int64_t>(-1e20), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(saturating_cast<int32_t>(2147483648.0), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(saturating_cast<int32_t>(-kInf), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(saturating_cast<uint32_t>(-1.0f), 0u);
  EXPECT_EQ(saturating_cast<uint64_t>(kInf), std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(saturating_cast<int32_t>(3.7), 3);
  EXPECT_EQ(saturating_cast<int32_t>(-3.7f), -3);
  EXPECT_EQ(saturating_cast<uint8_t>(300.0), 255);
}

TEST(NarrowToF32, OverflowGivesInfinity) {
  EXPECT_EQ(narrow_to_f32(1e39), std::numeric_limits<float>::infinity());
  EXPECT_EQ(narrow_to_f32(-1e300), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(narrow_to_f32(0.1), 0.1f);
  EXPECT_EQ(narrow_to_f32(static_cast<double>(std::numeric_limits<float>::max())),
            std::numeric_limits<float>::max());
  EXPECT_TRUE(std::isnan(narrow_to_f32(std::nan(""))));
}

}  // namespace
