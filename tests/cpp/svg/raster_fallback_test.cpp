// The raster-fallback test: elements and attributes the compiler does not draw.
#include <gtest/gtest.h>

#include "svg/svg.h"

namespace {

// One fallback row: the markup placed inside an svg root and the expected answer.
struct FallbackCase {
  const char* body;
  bool want;
};

class RasterFallback : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(RasterFallback, Answers) {
  const std::string text = std::string("<svg xmlns='http://www.w3.org/2000/svg'>") + GetParam().body + "</svg>";
  EXPECT_EQ(vellora::svg::svg_needs_raster_fallback(text), GetParam().want) << GetParam().body;
}

// The rows show that element names match case-sensitively, that text counts even inside defs, that
// an empty filter attribute counts, that only rotate or skew in an image's own transform counts
// (with any letter case), and that mask in style or a namespaced filter attribute does not count.
INSTANTIATE_TEST_SUITE_P(
    Cases, RasterFallback,
    ::testing::Values(FallbackCase{"<defs><text>a</text></defs>", true}, FallbackCase{"<Text>a</Text>", false},
                      FallbackCase{"<rect filter=''/>", true}, FallbackCase{"<g mask='url(#m)'/>", true},
                      FallbackCase{"<image transform='translate(5,5) Rotate(10)'/>", true},
                      FallbackCase{"<image transform='SKEWX(3)'/>", true},
                      FallbackCase{"<image transform='scale(2)'/>", false},
                      FallbackCase{"<rect transform='rotate(45)'/>", false},
                      FallbackCase{"<g transform='rotate(45)'><image/></g>", false},
                      FallbackCase{"<use href='#s'/><symbol id='s'/>", true},
                      FallbackCase{"<foreignObject/>", true}, FallbackCase{"<marker/>", true},
                      FallbackCase{"<pattern/>", true}, FallbackCase{"<mask/>", true}, FallbackCase{"<filter/>", true},
                      FallbackCase{"<rect style='mask: url(#m)'/>", false},
                      FallbackCase{"<rect xmlns:x='urn:x' x:filter='a'/>", false},
                      FallbackCase{"<rect width='5' height='5'/>", false}));

// Text that fails to parse, including a doctype, answers false, while a root other than svg is
// still searched.
TEST(RasterFallback, UnreadableDocumentsAnswerFalse) {
  EXPECT_FALSE(vellora::svg::svg_needs_raster_fallback("<svg><text>"));
  EXPECT_FALSE(vellora::svg::svg_needs_raster_fallback("<!DOCTYPE svg><svg><text/></svg>"));
  EXPECT_TRUE(vellora::svg::svg_needs_raster_fallback("<doc><text/></doc>"));  // no svg element needed
}

}  // namespace
