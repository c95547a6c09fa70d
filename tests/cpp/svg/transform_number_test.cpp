// Transform lists, float text, the number list rule, the plain number rule and gradient coordinates.
#include <gtest/gtest.h>

#include <cmath>

#include "svg/detail/paths.h"
#include "svg/detail/transform.h"

namespace {

using namespace vellora::svg;

// One parse case: a transform text, a point, and the exact float coordinates the parsed matrix
// must map it to; exact equality works because every case stays on small whole numbers.
struct MapCase {
  const char* text;
  float x, y;          // point mapped
  float want_x, want_y;
};

class TransformMaps : public ::testing::TestWithParam<MapCase> {};

TEST_P(TransformMaps, MapsThePoint) {
  const MapCase& c = GetParam();
  const Matrix m = parse_transform(c.text);
  EXPECT_EQ(m.map_x(c.x, c.y), c.want_x) << c.text;
  EXPECT_EQ(m.map_y(c.x, c.y), c.want_y) << c.text;
}

// "translate(10,20) scale(2)" scales (1,1) first to (2,2), then translates it to (12,22); the
// reverse order gives 2·(1+10, 1+20) = (22,42). One translate number moves x only, the unreadable
// "abc" is dropped so 7 becomes x, a surplus seventh matrix number is ignored, and an unclosed
// trailing item is dropped while the items before it are kept.
INSTANTIATE_TEST_SUITE_P(Cases, TransformMaps,
                         ::testing::Values(MapCase{"translate(10,20) scale(2)", 1, 1, 12, 22},
                                           MapCase{"scale(2) translate(10,20)", 1, 1, 22, 42},
                                           MapCase{"translate(5)", 0, 0, 5, 0},
                                           MapCase{"translate(abc 7)", 0, 0, 7, 0},
                                           MapCase{"scale(3)", 1, 1, 3, 3},
                                           MapCase{"matrix(1,0,0,1,5,6,7)", 0, 0, 5, 6},
                                           MapCase{"  scale(2)  translate(5", 1, 1, 2, 2}));

struct TextCase {
  const char* text;
  Matrix want;
};

class TransformTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(TransformTexts, GivesTheMatrix) { EXPECT_EQ(parse_transform(GetParam().text), GetParam().want) << GetParam().text; }

// The default Matrix, which the cases below expect whenever the text yields no usable item.
const Matrix kIdentity{};

// Each of the first eleven texts yields the identity: empty or blank text, "none", too few matrix
// numbers, skews, a capitalised name, an unclosed or empty call, and numbers with units. A comma
// after an item ends the list, so only translate(10) is kept, with or without spaces around it. A
// rotate centre given by one number is ignored, leaving a plain rotate.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransformTexts,
    ::testing::Values(TextCase{"", kIdentity}, TextCase{"   ", kIdentity}, TextCase{"none", kIdentity},
                      TextCase{"matrix(1 0 0 1 5)", kIdentity}, TextCase{"skewX(30)", kIdentity},
                      TextCase{"skewY(30)", kIdentity}, TextCase{"Scale(2)", kIdentity},
                      TextCase{"translate(10", kIdentity}, TextCase{"scale()", kIdentity},
                      TextCase{"translate(10px, 20px)", kIdentity}, TextCase{"rotate(45deg)", kIdentity},
                      TextCase{"translate(10),scale(2)", Matrix{1, 0, 0, 1, 10, 0}},
                      TextCase{"translate(10) , scale(2)", Matrix{1, 0, 0, 1, 10, 0}},
                      TextCase{"rotate(90 10)", parse_transform("rotate(90)")}));

// The angle is converted in float with the constant below, so the quarter turn maps (1,0) to
// exactly (cos θ, sin θ) of that float θ, and that cosine is a tiny nonzero value.
TEST(Transform, RotationsUseFloatSinesAndKeepTheirCentre) {
  const Matrix r = parse_transform("rotate(90)");
  const float theta = 90.0f * 0.017453292f;
  EXPECT_EQ(theta, 1.5707964f);
  EXPECT_EQ(r.map_x(1, 0), std::cos(theta));
  EXPECT_NE(r.map_x(1, 0), 0.0f);  // the cosine of the float angle is not exactly 0
  EXPECT_EQ(r.map_y(1, 0), std::sin(theta));
  // With a centre, the rotation leaves (10,10) fixed and turns (20,10) a quarter turn to (10,20),
  // within float rounding.
  const Matrix c = parse_transform("rotate(90, 10, 10)");
  EXPECT_NEAR(c.map_x(10, 10), 10.0f, 1e-5);
  EXPECT_NEAR(c.map_y(10, 10), 10.0f, 1e-5);
  EXPECT_NEAR(c.map_x(20, 10), 10.0f, 1e-5);
  EXPECT_NEAR(c.map_y(20, 10), 20.0f, 1e-5);
}

// mul makes the right operand act first: t·s maps x=1 to 2·1+10 = 12, s·t maps it to 2·(1+10) =
// 22.
TEST(Transform, ProductAppliesTheRightOperandFirst) {
  const Matrix t = Matrix::translate(10, 0);
  const Matrix s{2, 0, 0, 2, 0, 0};
  EXPECT_EQ(t.mul(s).map_x(1, 0), 12.0f);
  EXPECT_EQ(s.mul(t).map_x(1, 0), 22.0f);
}

// Accepted are an optional sign, digits with a point on either side, an exponent followed by
// digits, and the infinity and NaN names; surrounding spaces, hex, units, a lone point, a bare
// exponent and a comma are refused. An overflowing value such as 1e39 reads as infinity instead of
// failing.
TEST(FloatText, IsStricterThanStrtof) {
  for (const char* ok : {"5", "5.", ".5", "-0.25", "+1e2", "1E-2", "inf", "-Infinity", "NaN"}) {
    EXPECT_TRUE(parse_float_text(ok)) << ok;
  }
  for (const char* bad : {"", ".", " 5", "5 ", "0x10", "5px", "1e", "e5", "--1", "1,5"}) {
    EXPECT_FALSE(parse_float_text(bad)) << bad;
  }
  EXPECT_TRUE(std::isinf(*parse_float_text("1e39")));
}

// Pieces split at commas and white space, including a no-break space, and a piece that is not a
// whole number is dropped: "10-20" and "5px" vanish, and empty pieces between commas add nothing.
TEST(NumberList, SkipsPiecesThatDoNotRead) {
  EXPECT_EQ(parse_number_list("10,abc,20"), (std::vector<float>{10, 20}));
  EXPECT_EQ(parse_number_list("10-20 5px 3\u00A04"), (std::vector<float>{3, 4}));
  EXPECT_EQ(parse_number_list(" ,, 1\t2\n"), (std::vector<float>{1, 2}));
}

struct NumberCase {
  const char* text;
  std::optional<float> want;
};

class PlainNumbers : public ::testing::TestWithParam<NumberCase> {};

// Surrounding space is trimmed and units are dropped without conversion ("1in" reads 1). Stacked
// units depend on their order: "5ptpx" and "5pxpx" read 5, while "5pxpt" fails, and so does a
// percentage.
TEST_P(PlainNumbers, ReadOrNot) { EXPECT_EQ(parse_number(GetParam().text), GetParam().want) << GetParam().text; }

INSTANTIATE_TEST_SUITE_P(Cases, PlainNumbers,
                         ::testing::Values(NumberCase{" 3.5 ", 3.5f}, NumberCase{"12px", 12.0f},
                                           NumberCase{"1in", 1.0f}, NumberCase{"2.5mm", 2.5f},
                                           NumberCase{"1e2", 100.0f}, NumberCase{"5ptpx", 5.0f},
                                           NumberCase{"5pxpx", 5.0f}, NumberCase{"5 px", 5.0f},
                                           NumberCase{"5pxpt", std::nullopt}, NumberCase{"50%", std::nullopt},
                                           NumberCase{"abc", std::nullopt}, NumberCase{"", std::nullopt}));

// A percentage becomes a fraction flagged true (50% gives 0.5, with spaces allowed around it); a
// plain number, with or without px, is flagged false. An absent or unreadable value gives the
// passed default 7 unchanged, flagged true.
TEST(Coords, PercentagesPlainNumbersAndDefaults) {
  EXPECT_EQ(parse_coord("50%", 7), (Coord{true, 0.5f}));
  EXPECT_EQ(parse_coord(" 25 % ", 7), (Coord{true, 0.25f}));
  EXPECT_EQ(parse_coord("0.25", 7), (Coord{false, 0.25f}));
  EXPECT_EQ(parse_coord("12px", 7), (Coord{false, 12.0f}));
  EXPECT_EQ(parse_coord(std::nullopt, 7), (Coord{true, 7.0f}));
  EXPECT_EQ(parse_coord("abc", 7), (Coord{true, 7.0f}));
  EXPECT_EQ(parse_coord("x%", 7), (Coord{true, 7.0f}));
}

}  // namespace
