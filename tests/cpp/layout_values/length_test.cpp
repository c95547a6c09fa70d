// LengthSpec and CalcLength resolution: scaled terms on the milli-point grid, non-finite terms, saturation.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "layout_values/length.h"

namespace {

using vellora::flowable::CalcLength;
using vellora::flowable::LengthSpec;
using vellora::types::Pt;

// Feeds an infinite em factor, so the product is non-finite rather than merely too large.
constexpr float kInf = std::numeric_limits<float>::infinity();
// The largest raw Pt value; results that saturate upward are compared against it.
constexpr int64_t kMaxRaw = std::numeric_limits<int64_t>::max();

// Builds a Pt from a float in points. Results are compared in milli-points, so 100000 means 100
// pt.
Pt pt(float v) { return Pt::from_f32(v); }

// Each row holds a spec, the percent, em and rem bases passed to both axes, and the expected
// result in milli-points.
struct Case {
  const char* name;
  LengthSpec length;
  float percent_base, em_base, rem_base;
  int64_t expected_milli;
};

class Resolve : public ::testing::TestWithParam<Case> {};

// Each row also checks that height equals width, so the axis makes no difference for any of these
// specs.
TEST_P(Resolve, BothAxesAgree) {
  const Case& c = GetParam();
  Pt w = c.length.resolve_width(pt(c.percent_base), pt(c.em_base), pt(c.rem_base));
  Pt h = c.length.resolve_height(pt(c.percent_base), pt(c.em_base), pt(c.rem_base));
  EXPECT_EQ(w.to_milli(), c.expected_milli) << c.name;
  EXPECT_EQ(w, h) << c.name;
}

// Argument order is the fixed points, then the factors applied to the percent, em and rem bases.
CalcLength calc(float p, float percent, float em, float rem) { return {pt(p), percent, em, rem}; }

// Worked rows: 1/3 of 100 pt lands on 33333; the em row ignores its percent and rem bases
// (1.5*12=18 pt); auto, inherit and initial give zero; NaN, infinite and float-overflowing
// products (3e38*100) give zero; calc adds 10+0.5*100+1*12=72 pt; a NaN calc term drops only that
// term, giving 10+12=22 pt.
INSTANTIATE_TEST_SUITE_P(
    Table, Resolve,
    ::testing::Values(Case{"half of 200", LengthSpec::Percent(0.5f), 200, 0, 0, 100000},
                      Case{"third of 100", LengthSpec::Percent(1.0f / 3.0f), 100, 0, 0, 33333},
                      Case{"em", LengthSpec::Em(1.5f), 99, 12, 77, 18000},
                      Case{"rem", LengthSpec::Rem(2.0f), 99, 77, 16, 32000},
                      Case{"auto", LengthSpec::Auto(), 100, 100, 100, 0},
                      Case{"inherit", LengthSpec::Inherit(), 100, 100, 100, 0},
                      Case{"initial", LengthSpec::Initial(), 100, 100, 100, 0},
                      Case{"nan factor", LengthSpec::Percent(std::nanf("")), 100, 0, 0, 0},
                      Case{"infinite factor", LengthSpec::Em(kInf), 0, 12, 0, 0},
                      Case{"overflowing product", LengthSpec::Percent(3e38f), 100, 0, 0, 0},
                      Case{"calc sum", LengthSpec::Calc(calc(10, 0.5f, 1, 0)), 100, 12, 0, 72000},
                      Case{"calc nan term", LengthSpec::Calc(calc(10, std::nanf(""), 1, 0)), 100, 12, 0, 22000}),
    [](const auto& info) {
      // Parameter names may hold only letters, digits and underscores, so "half of 200" becomes
      // "half_of_200".
      std::string n = info.param.name;
      for (char& ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return n;
    });

// A product that is finite but beyond the raw range, such as 1e12*1000 pt, clamps to the int64
// limits. The overflowing-product row, which is infinite in float, gives zero instead.
TEST(LengthSpec, FiniteProductBeyondRangeSaturates) {
  Pt big = LengthSpec::Percent(1e12f).resolve_width(pt(1000), Pt(), Pt());
  EXPECT_EQ(big.raw(), kMaxRaw);
  Pt small = LengthSpec::Em(-1e12f).resolve_width(Pt(), pt(1000), Pt());
  EXPECT_EQ(small.raw(), std::numeric_limits<int64_t>::min());
}

// A Points spec keeps its raw value off the milli grid. A calc with the same fixed term is snapped
// to whole milli-points.
TEST(LengthSpec, PointsAreNotSnappedButCalcIs) {
  Pt off_grid = Pt::from_raw(12345);  // not a whole milli-point
  EXPECT_EQ(LengthSpec::Points(off_grid).resolve_width(Pt(), Pt(), Pt()).raw(), 12345);
  CalcLength c{off_grid, 0, 0, 0};
  EXPECT_EQ(c.resolve(Pt(), Pt(), Pt()), Pt::from_milli(off_grid.to_milli()));
}

// The positive terms (50+12+12 pt) are added to a fixed term already at the maximum, and the
// result stays at the maximum instead of wrapping.
TEST(LengthSpec, CalcStaysAtLargestPt) {
  CalcLength c{Pt::from_raw(kMaxRaw), 0.5f, 1.0f, 1.0f};
  EXPECT_EQ(c.resolve(pt(100), pt(12), pt(12)).raw(), kMaxRaw);
}

}  // namespace
