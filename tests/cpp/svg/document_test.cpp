// Whole documents: the viewBox fit, the root, style elements, groups, use, clips, images and what is not drawn.
#include <gtest/gtest.h>

#include <thread>

#include "svg_test_support.h"

namespace {

using namespace vellora;
using namespace vellora::svg;
using svgtest::compile;
using svgtest::images;
using svgtest::paths;
using svgtest::rect_segs;

struct FitCase {
  const char* root_attrs;
  std::vector<PathSeg> want;  // a 100 x 50 rect at the origin in a 200 x 200 box
};

class ViewBoxFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(ViewBoxFit, PlacesTheContent) {
  auto p = paths(compile("<rect width='100' height='50'/>", GetParam().root_attrs));
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].segments, GetParam().want) << GetParam().root_attrs;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewBoxFit,
    ::testing::Values(FitCase{"viewBox='0 0 100 50'", rect_segs(0, 50, 200, 100)},
                      FitCase{"viewBox='0,0,100,50'", rect_segs(0, 50, 200, 100)},
                      FitCase{"viewBox=' 0, 0 100 ,50 9'", rect_segs(0, 50, 200, 100)},
                      FitCase{"viewBox='50 0 100 50'", rect_segs(-100, 50, 200, 100)},
                      // A viewBox whose scale is 1 is fitted as any other: one point a unit, centred.
                      FitCase{"viewBox='0 0 200 200'", rect_segs(0, 0, 100, 50)},
                      FitCase{"viewBox='0 0 200 100'", rect_segs(0, 50, 100, 50)},
                      // Without a usable viewBox a user unit is a CSS pixel (0.75 pt) from the top-left corner,
                      // whatever size the root names.
                      FitCase{"viewBox='0 0 100'", rect_segs(0, 0, 75, 37.5)},
                      FitCase{"viewBox='0 0 0 50'", rect_segs(0, 0, 75, 37.5)},
                      FitCase{"viewBox='0 0 100 -50'", rect_segs(0, 0, 75, 37.5)},
                      FitCase{"viewBox='0 0 100px 50'", rect_segs(0, 0, 75, 37.5)},
                      FitCase{"width='10cm' height='1in'", rect_segs(0, 0, 75, 37.5)},
                      FitCase{"viewBox='' width='-5' height='100%'", rect_segs(0, 0, 75, 37.5)}));

TEST(Documents, UnreadableOrRootlessGiveNothing) {
  const auto w = svgtest::pt(100);
  for (const char* text :
       {"", "<svg", "<!DOCTYPE svg><svg xmlns='http://www.w3.org/2000/svg'><rect width='5' height='5'/></svg>",
        "<!DOCTYPE svg [<!ENTITY a 'b'>]><svg><rect width='5' height='5'/></svg>",
        "<svg><x:rect width='5' height='5'/></svg>", "<svg><rect width='5' width='5' height='5'/></svg>",
        "<svg>&undefined;</svg>", "<g><rect width='5' height='5'/></g>"}) {
    EXPECT_TRUE(svg::compile_svg(text, w, w).empty()) << text;
  }
  // The root may lie deeper, in no namespace; found in any case, it is then compiled by its exact name.
  EXPECT_EQ(svg::compile_svg("<doc><svg><rect width='5' height='5'/></svg></doc>", w, w).size(), 1u);
  EXPECT_TRUE(svg::compile_svg("<doc><SVG><rect width='5' height='5'/></SVG><svg/></doc>", w, w).empty());
}

TEST(Documents, ClipPathActsOnShapesOnly) {
  const std::string clip =
      "<defs><clipPath id='c' clip-rule='evenodd'><rect width='10' height='10'/><circle r='5'/></clipPath></defs>";
  auto on_group = paths(compile(clip + "<g clip-path='url(#c)'><rect width='50' height='50'/></g>"));
  ASSERT_EQ(on_group.size(), 1u);
  EXPECT_FALSE(on_group[0].clip);
  auto on_rect = paths(compile(clip + "<g transform='translate(5 0)'><rect clip-path='url(#c)' width='50' "
                                      "height='50'/></g>"));
  ASSERT_EQ(on_rect.size(), 1u);
  ASSERT_TRUE(on_rect[0].clip);
  EXPECT_TRUE(on_rect[0].clip->evenodd);
  ASSERT_EQ(on_rect[0].clip->segments.size(), 11u);  // one path made of both outlines
  EXPECT_EQ(on_rect[0].clip->segments[0], PathSeg::move_to(5, 0));
  // A reference to something that is not a clipPath is ignored.
  auto not_clip = paths(compile("<rect id='r' width='5' height='5'/><rect clip-path='url(#r)' width='5' height='5'/>"));
  ASSERT_EQ(not_clip.size(), 2u);
  EXPECT_FALSE(not_clip[1].clip);
}

TEST(Documents, UseDrawsItsTargetInPlace) {
  auto p = paths(compile("<rect width='1' height='1' fill='red'/><use href='#a' x='10'/>"
                         "<defs><rect id='a' width='2' height='2'/></defs><use xlink:href='#missing'/>"
                         "<rect id='a' width='9' height='9'/>"));
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].style.fill.color, (types::Color{1, 0, 0}));
  EXPECT_EQ(p[1].segments, rect_segs(10, 0, 2, 2));  // the first element with the id
  EXPECT_EQ(p[2].segments, rect_segs(0, 0, 9, 9));
  // The use element's style is the target's parent style.
  auto styled = paths(compile("<defs><rect id='a' width='2' height='2'/></defs><use href='#a' fill='blue'/>"));
  ASSERT_EQ(styled.size(), 1u);
  EXPECT_EQ(styled[0].style.fill.color, (types::Color{0, 0, 1}));
}

TEST(Documents, ImagesKeepTheirBoxOrAreDropped) {
  auto scaled = images(compile("<g transform='scale(2)'><image href='a.png' x='1' y='2' width='10' height='5'/></g>"));
  ASSERT_EQ(scaled.size(), 1u);
  EXPECT_EQ(scaled[0], (CompiledImage{"a.png", 2, 4, 20, 10}));
  EXPECT_TRUE(images(compile("<g transform='rotate(30)'><image href='a.png' width='10' height='5'/></g>")).empty());
  EXPECT_TRUE(images(compile("<image href='a.png' width='0' height='5'/>")).empty());
  EXPECT_TRUE(images(compile("<image width='10' height='5'/>")).empty());
  EXPECT_TRUE(images(compile("<image href='' width='10' height='5'/>")).empty());
  auto flipped = images(compile("<image xlink:href=' b.png' width='10' height='5' transform='scale(-1 1)'/>"));
  ASSERT_EQ(flipped.size(), 1u);
  EXPECT_EQ(flipped[0], (CompiledImage{" b.png", -10, 0, 10, 5}));
}

TEST(Documents, GroupsAndElementsThatDrawNothing) {
  // A nested svg is a plain group; display and visibility are not read.
  auto nested = paths(compile("<svg viewBox='0 0 10 10' x='50'><rect width='5' height='5' display='none' "
                              "visibility='hidden'/></svg>"));
  ASSERT_EQ(nested.size(), 1u);
  EXPECT_EQ(nested[0].segments, rect_segs(0, 0, 5, 5));
  // Under a root without a viewBox its content is in the root's CSS pixels.
  auto in_pixels = paths(compile("<svg viewBox='0 0 10 10' width='400'><rect width='8' height='4'/></svg>",
                                 "width='200' height='100'"));
  ASSERT_EQ(in_pixels.size(), 1u);
  EXPECT_EQ(in_pixels[0].segments, rect_segs(0, 0, 6, 3));
  const char* hidden[] = {"<a><rect width='5' height='5'/></a>", "<switch><rect width='5' height='5'/></switch>",
                          "<symbol><rect width='5' height='5'/></symbol>", "<text><rect width='5' height='5'/></text>",
                          "<defs><rect width='5' height='5'/></defs>", "<G><rect width='5' height='5'/></G>"};
  for (const char* body : hidden) EXPECT_TRUE(compile(body).empty()) << body;
}

TEST(Documents, StyleElementsInAnyCaseAndCdata) {
  auto p = paths(compile("<STYLE><![CDATA[ rect { fill: blue } ]]></STYLE><style>  </style>"
                         "<style><!-- c --> rect { fill: red }</style><rect width='5' height='5'/>"));
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].style.fill.color, (types::Color{0, 0, 1}));
}

TEST(Documents, CompilingIsRepeatableOnAnyThread) {
  const std::string body =
      "<style>.a { stroke: blue; stroke-width: 2 }</style><defs><radialGradient id='g'><stop offset='0' "
      "stop-color='red'/></radialGradient><clipPath id='c'><circle r='9'/></clipPath></defs>"
      "<g transform='rotate(10) scale(1.5)'><path class='a' d='M0 0 Q5 9 10 0 A4 4 0 1 1 20 0' fill='url(#g)'/>"
      "<rect clip-path='url(#c)' width='30' height='20'/><use href='#c'/></g>";
  const auto once = compile(body, "viewBox='0 0 50 50'");
  ASSERT_EQ(once.size(), 2u);
  std::vector<std::vector<CompiledItem>> results(4);
  std::vector<std::thread> threads;
  for (auto& r : results) threads.emplace_back([&r, &body] { r = compile(body, "viewBox='0 0 50 50'"); });
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r, once);
}

}  // namespace
