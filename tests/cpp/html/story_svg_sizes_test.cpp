// The size of an SVG picture given by width and height attributes that carry a CSS unit: an inline svg element
// reads them against its own font sizes, an SVG file's root against 12 pt; bare numbers and px read as before,
// and what is no absolute, em or rem length stays unread.
#include <gtest/gtest.h>

#include <string>

#include "base/base64.h"
#include "flowable/svg_flowable.h"
#include "html/story_tools.h"

namespace {

using namespace vellora;
using flowable::WrapSize;
using types::Pt;
using html::testing::picture_of;

// {svg:ATTRS} stands for a data URI of an SVG document whose root carries ATTRS.
std::string expand(std::string html) {
  for (size_t at; (at = html.find("{svg:")) != std::string::npos;) {
    const size_t end = html.find('}', at);
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' " + html.substr(at + 5, end - at - 5) + "></svg>";
    html.replace(at, end + 1 - at, "data:image/svg+xml;base64," + base::base64_encode(svg));
  }
  return html;
}

struct SizeCase {
  const char* html;
  const char* css;
  double width, height;  // wrapped at 500 pt
};

class SvgUnitSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SvgUnitSizes, BoxOfThePicture) {
  const SizeCase& k = GetParam();
  const html::Story s = html::testing::story(expand(k.html), k.css);
  const flowable::Flowable& f = picture_of(s);
  ASSERT_NE(html::testing::as<flowable::SvgFlowable>(f), nullptr) << html::testing::dump(s);
  EXPECT_EQ(f.wrap(Pt::from_f32(500), flowable::kUnboundedHeight),
            WrapSize(Pt::from_f32(float(k.width)), Pt::from_f32(float(k.height))))
      << k.html << " " << k.css;
}

const char* const kTenPoint = "svg{font-size:10pt}";

INSTANTIATE_TEST_SUITE_P(
    Inline, SvgUnitSizes,
    ::testing::Values(
        SizeCase{"<svg width='18pt' height='18pt'></svg>", kTenPoint, 18, 18},
        SizeCase{"<svg width='2em' height='1.5em'></svg>", kTenPoint, 20, 15},
        SizeCase{"<svg width='2rem' height='1rem'></svg>", kTenPoint, 24, 12},
        SizeCase{"<svg width='10mm' height='1cm'></svg>", "", 28.346, 28.346},
        SizeCase{"<svg width='0.5in' height='3pc'></svg>", "", 36, 36},
        SizeCase{"<svg width='40q' height='24PX'></svg>", "", 28.346, 18},
        SizeCase{"<svg width=' 18PT ' height='2Em'></svg>", kTenPoint, 18, 20},
        SizeCase{"<svg width='1em' viewBox='0 0 24 24'></svg>", kTenPoint, 10, 10},
        SizeCase{"<svg width='300pt' height='90pt'></svg>", "", 300, 90},
        // Below the style attribute, above the style sheet.
        SizeCase{"<svg class=i width='1em' height='1em'></svg>", ".i{width:3em;height:3em;font-size:10pt}", 10, 10},
        SizeCase{"<svg width='1em' height='1em' style='width:3em;height:3rem'></svg>", kTenPoint, 30, 36},
        SizeCase{"<svg width='24' height='24' style='width:2em'></svg>", kTenPoint, 20, 18},
        SizeCase{"<svg width='1em' height='1em' style='width:50%;height:calc(3em)'></svg>", kTenPoint, 10, 10},
        // Bare numbers and px as before.
        SizeCase{"<svg width='24' height='24px'></svg>", "", 18, 18},
        SizeCase{"<svg width='24 px' height='24pxpx'></svg>", "", 18, 18},
        // Unread: the style sheet's size, else the default 225 x 112.5 pt.
        SizeCase{"<svg width='50%' height='2ex'></svg>", "", 225, 112.5},
        SizeCase{"<svg width='2ch' height='2vw'></svg>", "svg{width:40pt}", 40, 112.5},
        SizeCase{"<svg width='18 pt' height='calc(1px)'></svg>", "", 225, 112.5},
        SizeCase{"<svg width='NaNpt' height=''></svg>", "", 225, 112.5},
        SizeCase{"<svg width='pt' height='1e5'></svg>", "", 225, 75000},
        // Not above 0 or not finite: the 1 pt side a bare number gives.
        SizeCase{"<svg width='-5pt' height='0mm'></svg>", "", 1, 1},
        SizeCase{"<svg width='1e39in' height='-1em'></svg>", "", 1, 1}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

INSTANTIATE_TEST_SUITE_P(
    File, SvgUnitSizes,
    ::testing::Values(
        SizeCase{"<img src=\"{svg:width='18pt' height='18pt'}\">", "", 18, 18},
        SizeCase{"<img src=\"{svg:width='2em' height='1rem'}\">", "img{font-size:10pt}", 24, 12},
        SizeCase{"<img src=\"{svg:width='10mm' height='0.5in'}\">", "", 28.346, 36},
        SizeCase{"<img src=\"{svg:width='300pt' height='90pt'}\">", "", 300, 90},
        SizeCase{"<img src=\"{svg:width='1em' viewBox='0 0 24 24'}\">", "", 12, 12},
        // Too wide for the 500 pt offered: narrowed, proportions kept.
        SizeCase{"<img src=\"{svg:width='210mm' height='297mm'}\">", "", 500, 707.143},
        SizeCase{"<img src=\"{svg:width='50%' height='2ex'}\">", "", 225, 112.5},
        SizeCase{"<img src=\"{svg:width='-5pt' height='18 pt'}\">", "", 1, 112.5},
        // The img element's own width and height stay HTML pixels: a unit leaves them unread.
        SizeCase{"<img src=\"{svg:width='18pt' height='18pt'}\" width='36pt'>", "", 18, 18},
        SizeCase{"<img src=\"{svg:width='18pt' height='18pt'}\" width='36'>", "", 27, 27}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(SvgUnitSizes, HugeSizesSaturate) {
  // Far past any page: the inline box is as wide as a bare number of that size makes it, and a file's own size
  // too large for its proportions leaves the picture at the size an unreadable one takes.
  const html::Story bare = html::testing::story("<svg width='1e13' height='1'></svg>");
  const html::Story unit = html::testing::story("<svg width='1e12in' height='1'></svg>");
  EXPECT_EQ(picture_of(unit).wrap(Pt::from_f32(500), flowable::kUnboundedHeight),
            picture_of(bare).wrap(Pt::from_f32(500), flowable::kUnboundedHeight));
  const html::Story file = html::testing::story(expand("<img src=\"{svg:width='1e9mm' height='1e30em'}\">"));
  EXPECT_EQ(picture_of(file).wrap(Pt::from_f32(500), flowable::kUnboundedHeight),
            WrapSize(Pt::from_f32(48), Pt::from_f32(36)));
}

}  // namespace
