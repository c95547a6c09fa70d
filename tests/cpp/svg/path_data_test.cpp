// Path data (tokenizer, commands, control-point state, arcs) and the basic shapes.
#include <gtest/gtest.h>

#include <cmath>

#include "svg/detail/paths.h"
#include "svg_test_support.h"
#include "xml/dom.h"

namespace {

using namespace vellora::svg;
using S = PathSeg;

// One row of the path table: the path text and the exact segments parse_path_data must return. The
// expected lists hold only absolute moves, lines, cubics and closes, so relative, shorthand,
// quadratic and arc commands must come back already resolved.
struct PathCase {
  const char* data;
  std::vector<PathSeg> want;
};

class PathData : public ::testing::TestWithParam<PathCase> {};

// The whole vector is compared, so an extra or missing segment fails as surely as a wrong number,
// and the path text is printed to name the failing row.
TEST_P(PathData, GivesTheSegments) { EXPECT_EQ(parse_path_data(GetParam().data), GetParam().want) << GetParam().data; }

// Worked rows: after "m10 10" the extra pair is a relative line, 10+20 = 30; Q raises its control
// to cubic ones, 0 + 2/3·10 = 6.666667 and 20 − 2/3·10 = 13.333333; S after a line takes the
// current point (10, 10) as its first control; a zero radius or an arc ending where it starts
// becomes a line; "1.5.5" splits at the second dot; a bad number or short argument list drops that
// segment, and text before any command gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathData,
    ::testing::Values(
        PathCase{"M10 10 20 20", {S::move_to(10, 10), S::line_to(20, 20)}},
        PathCase{"m10 10 20 20", {S::move_to(10, 10), S::line_to(30, 30)}},
        PathCase{"M0 0 L10 0 Z m5 5", {S::move_to(0, 0), S::line_to(10, 0), S::close(), S::move_to(5, 5)}},
        PathCase{"M0 0 Q10 10 20 0",
                 {S::move_to(0, 0), S::curve_to(6.666667f, 6.666667f, 13.333333f, 6.666667f, 20, 0)}},
        // 20 + 0.6666667 * 10 in floats is an exact tie between 26.666666 and 26.666668, which rounds to even.
        PathCase{"M0 0 Q10 10 20 0 T40 0",
                 {S::move_to(0, 0), S::curve_to(6.666667f, 6.666667f, 13.333333f, 6.666667f, 20, 0),
                  S::curve_to(26.666668f, -6.666667f, 33.333332f, -6.666667f, 40, 0)}},
        PathCase{"M0 0 C0 10 10 10 10 0 S20 -10 20 0",
                 {S::move_to(0, 0), S::curve_to(0, 10, 10, 10, 10, 0), S::curve_to(10, -10, 20, -10, 20, 0)}},
        PathCase{"M0 0 L10 10 S20 20 30 30", {S::move_to(0, 0), S::line_to(10, 10), S::curve_to(10, 10, 20, 20, 30, 30)}},
        PathCase{"M5 5 A0 10 0 0 1 20 0", {S::move_to(5, 5), S::line_to(20, 0)}},
        PathCase{"M5 5 A10 10 0 0 1 5 5", {S::move_to(5, 5), S::line_to(5, 5)}},
        PathCase{"M0 0 L10 x", {S::move_to(0, 0)}},
        PathCase{"M0 0 C1 2 3 4 5 L9 9", {S::move_to(0, 0), S::line_to(9, 9)}},
        PathCase{"M0 0 X L5 5", {S::move_to(0, 0), S::line_to(5, 5)}},
        PathCase{"M1.5.5 -1-2", {S::move_to(1.5f, 0.5f), S::line_to(-1, -2)}},
        PathCase{"M0,0h10v5H2V1z", {S::move_to(0, 0), S::line_to(10, 0), S::line_to(10, 5), S::line_to(2, 5),
                                    S::line_to(2, 1), S::close()}},
        PathCase{"M10e1 0", {S::move_to(100, 0)}},
        PathCase{"M10e 0 L1 1", {S::line_to(1, 1)}},
        // Places the reader cannot move past end it with what was read.
        PathCase{"M0 0 L5 5 # L9 9", {S::move_to(0, 0), S::line_to(5, 5)}},
        PathCase{"M0 0;L5 5", {S::move_to(0, 0)}},
        PathCase{"M0 0 Z 5 5", {S::move_to(0, 0), S::close()}},
        PathCase{"10 10 L5 5", {}},
        PathCase{"", {}}));

// A smooth cubic after a quadratic reflects the cubic control the quadratic became, (13.333333,
// 6.666667), about (20, 0), not the quadratic control (10, 10), which would give (30, −10).
TEST(PathData, QuadraticThenSmoothCubicReflectsTheConvertedControl) {
  auto segs = parse_path_data("M0 0 Q10 10 20 0 S30 10 40 0");
  ASSERT_EQ(segs.size(), 3u);
  EXPECT_EQ(segs[2].x1, 26.666668f);  // 40 - 13.333333: a tie, rounded to even
  EXPECT_EQ(segs[2].y1, -6.666667f);
}

// In "0120" the two flags are read one digit each, large-arc 0 and sweep 1, and the rest is x =
// 20, so both strings give the same half circle of radius 10 split into two cubics.
TEST(PathData, ArcFlagsMayTouchTheNextNumber) {
  const auto a = parse_path_data("M0 0 A10 10 0 0120 0");
  const auto b = parse_path_data("M0 0 A10 10 0 0 1 20 0");
  EXPECT_EQ(a, b);
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[1].tag, PathSeg::Tag::CurveTo);
  EXPECT_EQ(a[2].tag, PathSeg::Tag::CurveTo);
  // Two quarter turns around (10, 0): through about (10, -10) to about (20, 0).
  EXPECT_NEAR(a[1].x, 10, 1e-4);
  // Only the size of y is checked, so the test holds whichever way the sweep turns relative to the
  // y axis.
  EXPECT_NEAR(std::fabs(a[1].y), 10, 1e-4);
  EXPECT_NEAR(a[2].x, 20, 1e-4);
  EXPECT_NEAR(a[2].y, 0, 1e-4);
  for (const auto& s : a) {
    if (s.tag == PathSeg::Tag::CurveTo) {
      // Each cubic ends on the circle about (10, 0) with radius 10.
      EXPECT_NEAR(std::hypot(s.x - 10, s.y), 10, 1e-4);
    }
  }
  // The arc's end point stays the current point for what follows.
  auto c = parse_path_data("M0 0 A10 10 0 0 1 20 0 l1 1");
  // The relative l starts from the arc's end (20, 0), giving (21, 1).
  EXPECT_EQ(c.back(), S::line_to(21, 1));
}

// Each input is long enough that a reader that fails to advance or that works per character in a
// costly way would stall; only returning matters here.
TEST(PathData, HostileTextEndsAtOnce) {
  for (std::string d : {std::string(200000, '#'), "M0 0" + std::string(200000, ';'), std::string(100000, 'Z'),
                        "M" + std::string(100000, '1') + "e"}) {
    (void)parse_path_data(d);
  }
  std::string many = "M0 0";
  for (int i = 0; i < 50000; ++i) many += " Z 1";
  // The first stray "1" after Z ends the parse, leaving the move and one close, not 50000 closes.
  EXPECT_EQ(parse_path_data(many).size(), 2u);
}

// One shape row: the element markup and the path it should give, where nullopt means the shape
// draws nothing.
struct ShapeCase {
  const char* element;
  std::optional<std::vector<PathSeg>> want;
};

class Shapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(Shapes, GiveTheirPath) {
  const std::string text = std::string("<svg xmlns='http://www.w3.org/2000/svg'>") + GetParam().element + "</svg>";
  auto doc = vellora::xml::Document::parse(text);
  ASSERT_TRUE(doc);
  // The shape is taken as the first child of node 0, the wrapping svg element.
  const vellora::xml::NodeId el = doc->first_child(0);
  const std::string_view name = doc->local_name(el);
  // An element name not listed below leaves got empty, which matches only a nullopt row.
  std::optional<std::vector<PathSeg>> got;
  if (name == "rect") got = rect_to_path(*doc, el);
  if (name == "circle") got = circle_to_path(*doc, el);
  if (name == "ellipse") got = ellipse_to_path(*doc, el);
  if (name == "line") got = line_to_path(*doc, el);
  // The boolean closes the outline for polygon and leaves polyline open.
  if (name == "polygon") got = poly_points_to_path(*doc, el, true);
  if (name == "polyline") got = poly_points_to_path(*doc, el, false);
  EXPECT_EQ(got, GetParam().want) << GetParam().element;
}

// The usual cubic-quadrant constant, 4/3·(√2 − 1); each circle control sits k·r from an axis
// point, so for r = 2 at (10, 20) the first control is (12, 21.1045696).
const float k = 0.5522848f;

INSTANTIATE_TEST_SUITE_P(
    Cases, Shapes,
    ::testing::Values(
        ShapeCase{"<rect x='1' y='2' width='10' height='5' rx='5'/>", vellora::svgtest::rect_segs(1, 2, 10, 5)},
        ShapeCase{"<rect width='10' height='5'/>", vellora::svgtest::rect_segs(0, 0, 10, 5)},
        ShapeCase{"<rect x='bad' width='10' height='5'/>", vellora::svgtest::rect_segs(0, 0, 10, 5)},
        ShapeCase{"<rect width='0' height='5'/>", std::nullopt},
        ShapeCase{"<rect height='5'/>", std::nullopt},
        ShapeCase{"<rect width='-1' height='5'/>", std::nullopt},
        ShapeCase{"<circle r='0'/>", std::nullopt},
        ShapeCase{"<circle cx='5' cy='5'/>", std::nullopt},
        ShapeCase{"<circle cx='10' cy='20' r='2'/>",
                  std::vector<PathSeg>{S::move_to(12, 20), S::curve_to(12, 20 + k * 2, 10 + k * 2, 22, 10, 22),
                                       S::curve_to(10 - k * 2, 22, 8, 20 + k * 2, 8, 20),
                                       S::curve_to(8, 20 - k * 2, 10 - k * 2, 18, 10, 18),
                                       S::curve_to(10 + k * 2, 18, 12, 20 - k * 2, 12, 20), S::close()}},
        ShapeCase{"<ellipse rx='3'/>", std::nullopt},
        ShapeCase{"<line x2='4' y2='5'/>", std::vector<PathSeg>{S::move_to(0, 0), S::line_to(4, 5)}},
        ShapeCase{"<line/>", std::vector<PathSeg>{S::move_to(0, 0), S::line_to(0, 0)}},
        ShapeCase{"<polygon points='10,10 20,20 30'/>",
                  std::vector<PathSeg>{S::move_to(10, 10), S::line_to(20, 20), S::close()}},
        ShapeCase{"<polyline points='1 2 3 4 5 6'/>",
                  std::vector<PathSeg>{S::move_to(1, 2), S::line_to(3, 4), S::line_to(5, 6)}},
        ShapeCase{"<polygon points='10,10'/>", std::nullopt},
        ShapeCase{"<polygon points='10-5,20'/>", std::nullopt},
        ShapeCase{"<polygon/>", std::nullopt}));

// Unlike width='0', which rect_to_path rejects, a NaN width still compiles to a path, with the
// width taken as 0, so the corner after the start is (0 + 0, 0).
TEST(Shapes, NanSizePassesAndIsStoredAsZero) {
  auto p = vellora::svgtest::paths(vellora::svgtest::compile("<rect width='nan' height='5'/>"));
  ASSERT_EQ(p.size(), 1u);
  for (const auto& s : p[0].segments) {
    EXPECT_FALSE(std::isnan(s.x));
    EXPECT_FALSE(std::isnan(s.y));
  }
  EXPECT_EQ(p[0].segments[1], S::line_to(0, 0));
}

}  // namespace
