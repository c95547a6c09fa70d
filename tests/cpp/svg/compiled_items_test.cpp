// Path items: paint test, stroke scaling, the milli-point grid, gradient fills resolved against the box.
#include <gtest/gtest.h>

#include "svg/detail/compile.h"
#include "svg_test_support.h"

namespace {

using namespace vellora;
using namespace vellora::svg;
using svgtest::compile;
using svgtest::only_style;
using svgtest::paths;

// Each shape here either paints nothing or has nothing to paint. A fill of none with a zero-width
// stroke, or with a stroke that is only a url, gives no item. An empty d still gives one path item
// with no segments, while a path with no d at all gives none.
TEST(CompiledPaths, ItemsOnlyForShapesThatPaint) {
  EXPECT_TRUE(compile("<path d='M0 0 L5 5' fill='none'/>").empty());
  EXPECT_TRUE(compile("<path d='M0 0 L5 5' fill='none' stroke='red' stroke-width='0'/>").empty());
  EXPECT_TRUE(compile("<path d='M0 0 L5 5' fill='none' stroke='url(#g)'/>").empty());
  auto empty = paths(compile("<path d=''/>"));
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_TRUE(empty[0].segments.empty());
  EXPECT_TRUE(compile("<path/>").empty());
}

// The stroke width, dash lengths and dash offset are all multiplied by the transform's scale, so 3
// becomes 6 and {2,1} becomes {4,2}; the miter limit stays at 4. For scale(2, 8) the default width
// of 1 becomes 4, the square root of the determinant 16. The shear matrix(1 0 1 1 0 0) has
// determinant 1, so the width stays 1.
TEST(CompiledPaths, StrokesScaleWithTheTransform) {
  auto s = only_style("<g transform='scale(2)'><path d='M0 0 L5 5' fill='none' stroke='red' stroke-width='3' "
                      "stroke-dasharray='2 1' stroke-dashoffset='1'/></g>");
  EXPECT_EQ(s.stroke_width, 6.0f);
  EXPECT_EQ(s.dash_array, (std::vector<float>{4, 2}));
  EXPECT_EQ(s.dash_offset, 2.0f);
  EXPECT_EQ(s.miter_limit, 4.0f);
  EXPECT_EQ(only_style("<path d='M0 0' stroke='red' transform='scale(2, 8)'/>").stroke_width, 4.0f);
  EXPECT_EQ(only_style("<path d='M0 0' stroke='red' transform='matrix(1 0 1 1 0 0)'/>").stroke_width, 1.0f);
  // No stroke colour: nothing is scaled.
  auto unscaled = only_style("<g transform='scale(2)'><path d='M0 0' stroke-width='3' stroke-dashoffset='1' "
                             "stroke-dasharray='2'/></g>");
  EXPECT_EQ(unscaled.stroke_width, 3.0f);
  EXPECT_EQ(unscaled.dash_offset, 1.0f);
  // An empty dash list leaves the offset as it is.
  EXPECT_EQ(only_style("<path d='M0 0' stroke='red' stroke-dashoffset='1' transform='scale(2)'/>").dash_offset, 1.0f);
}

// Coordinates are rounded to thousandths, so 10.0004 becomes 10.000 and 10.0006 becomes 10.001.
TEST(CompiledPaths, CoordinatesSitOnTheMilliPointGrid) {
  // 1e39 overflows to infinity, which is stored as 0.
  auto p = paths(compile("<path d='M10.0004 10.0006 L1e39 -1e39 L-1e39 0'/>"));
  ASSERT_EQ(p.size(), 1u);
  const std::vector<PathSeg> want = {PathSeg::move_to(10.0f, 10.001f), PathSeg::line_to(0, 0),
                                     PathSeg::line_to(0, 0)};
  EXPECT_EQ(p[0].segments, want);
}

// Each case pairs a gradient with a group transform and the shading expected for a 100 by 50 rect
// at (10, 20).
struct GradientCase {
  std::string gradient;  // defines id "g"
  std::string transform;
  types::Shading want;
};

class GradientFills : public ::testing::TestWithParam<GradientCase> {};

// The gradient goes in defs and the rect goes inside the transformed group, so both the box and
// the group transform feed into the shading.
TEST_P(GradientFills, ResolveAgainstTheBox) {
  const std::string body = "<defs>" + GetParam().gradient + "</defs><g transform='" +
                           GetParam().transform + "'><rect x='10' y='20' width='100' height='50' fill='url(#g)'/></g>";
  auto s = only_style(body);
  ASSERT_TRUE(s.fill_shading) << body;
  EXPECT_EQ(*s.fill_shading, GetParam().want) << body;
}

// These are the stops kStopText must resolve to: red at 0 and blue at 1.
const std::vector<types::ShadingStop> kStops = {{0, {1, 0, 0}}, {1, {0, 0, 1}}};
const char* kStopText = "<stop offset='0' stop-color='red'/><stop offset='1' stop-color='blue'/>";

types::Shading axial(float x0, float y0, float x1, float y1) {
  return types::Shading{types::ShadingAxial{x0, y0, x1, y1, kStops}};
}
// The expected radial shading has its focus at the centre with a start radius of 0.
types::Shading radial(float cx, float cy, float r) {
  return types::Shading{types::ShadingRadial{cx, cy, 0, cx, cy, r, kStops}};
}

std::string grad(const std::string& tag, const std::string& attrs) {
  return "<" + tag + " id='g' " + attrs + ">" + kStopText + "</" + tag + ">";
}

// In bounding-box units a value is a fraction of the box. The default linear gradient therefore
// runs from x 10 to 110 at y 20. x1='5' x2='0.5' gives 10+5*100=510 and 10+0.5*100=60. The default
// radial gradient centres at (60, 45) with radius 25. Its gradientTransform acts on the resolved
// shading: (60,45)*2+(1,2) gives (121, 92), and the radius doubles to 50. A negative r resolves to
// 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, GradientFills,
    ::testing::Values(
        GradientCase{grad("linearGradient", ""), "", axial(10, 20, 110, 20)},
        GradientCase{grad("radialGradient", ""), "", radial(60, 45, 25)},
        GradientCase{grad("linearGradient", "gradientUnits='userSpaceOnUse' x1='5' x2='50%'"), "",
                     axial(5, 20, 60, 20)},
        GradientCase{grad("linearGradient", "gradientUnits='userSpaceOnUse' x1='5' x2='50%'"),
                     "scale(2)", axial(5, 40, 120, 40)},
        GradientCase{grad("linearGradient", "x1='5' x2='0.5'"), "", axial(510, 20, 60, 20)},
        GradientCase{grad("radialGradient", "gradientUnits='userSpaceOnUse' r='7'"), "",
                     radial(60, 45, 7)},
        GradientCase{grad("radialGradient", "gradientTransform='translate(1 2) scale(2)'"), "",
                     radial(121, 92, 50)},
        GradientCase{grad("radialGradient", "r='-1'"), "", radial(60, 45, 0)}));

TEST(CompiledPaths, UnresolvedGradientsDrawNoFill) {
  // A line has no area; an unknown id and a gradient without stops resolve nothing.
  auto line = only_style("<defs>" + grad("linearGradient", "") + "</defs><path d='M0 0 L10 0' fill='url(#g)' stroke='red'/>");
  EXPECT_FALSE(line.fill_shading);
  // The url is still recorded even though no shading was resolved from it.
  EXPECT_EQ(line.fill.url, "g");
  EXPECT_FALSE(only_style("<rect width='5' height='5' fill='url(#nope)'/>").fill_shading);
  // This gradient has an id but no stops.
  EXPECT_FALSE(only_style("<linearGradient id='g'/><rect width='5' height='5' fill='url(#g)'/>").fill_shading);
  // A fill colour wins over nothing: a colour after a url clears the url.
  EXPECT_FALSE(only_style("<rect width='5' height='5' fill='url(#g)' style='fill: red'/>").fill.url);
}

// transform_path_segs does not snap to the milli-point grid, so the 0.0001 translation survives:
// 2*1+0.0001 stays 2.0001.
TEST(ClipGeometry, TransformedWithoutRounding) {
  const Matrix m{2, 0, 0, 2, 0.0001f, 0};
  const auto out = transform_path_segs({PathSeg::move_to(1, 1), PathSeg::curve_to(1, 2, 3, 4, 5, 6), PathSeg::close()}, m);
  const std::vector<PathSeg> want = {PathSeg::move_to(2.0001f, 2), PathSeg::curve_to(2.0001f, 4, 6.0001f, 8, 10.0001f, 12),
                                     PathSeg::close()};
  EXPECT_EQ(out, want);
}

}  // namespace
