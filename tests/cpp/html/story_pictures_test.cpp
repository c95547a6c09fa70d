// The size of img pictures: a missing side follows the picture's own proportions, an unsized picture takes its
// own size (1 px = 0.75 pt) narrowed to the width offered, a percentage width is of that width; pictures given
// both sides, or that cannot be read, keep the size they had.
#include <gtest/gtest.h>

#include <string>

#include "assets/picture_headers.h"
#include "base/base64.h"
#include "flowable/svg_flowable.h"
#include "html/story_tools.h"

namespace {

using namespace vellora;
using flowable::WrapSize;
using types::Pt;
using html::testing::picture_of;

std::string data_uri(const std::string& mime, const std::string& bytes) {
  return "data:" + mime + ";base64," + base::base64_encode(bytes);
}

// {png} and friends stand for a 400 x 100 px logo in that format, {wide} for a 2000 x 100 px PNG, {lying} for
// a PNG that states a width of 0 and {svg:ATTRS} for an SVG document whose root carries ATTRS.
std::string expand(std::string html) {
  const std::pair<std::string, std::string> names[] = {
      {"{png}", data_uri("image/png", vellora::testing::png_header(400, 100))},
      {"{jpeg}", data_uri("image/jpeg", vellora::testing::jpeg_header(400, 100))},
      {"{gif}", data_uri("image/gif", vellora::testing::gif_header(400, 100))},
      {"{bmp}", data_uri("image/bmp", vellora::testing::bmp_header(400, 100))},
      {"{wide}", data_uri("image/png", vellora::testing::png_header(2000, 100))},
      {"{lying}", data_uri("image/png", vellora::testing::png_header(0, 100))},
  };
  for (const auto& [name, uri] : names) {
    for (size_t at; (at = html.find(name)) != std::string::npos;) html.replace(at, name.size(), uri);
  }
  for (size_t at; (at = html.find("{svg:")) != std::string::npos;) {
    const size_t end = html.find('}', at);
    const std::string attrs = html.substr(at + 5, end - at - 5);
    html.replace(at, end + 1 - at,
                 data_uri("image/svg+xml", "<svg xmlns='http://www.w3.org/2000/svg' " + attrs + "></svg>"));
  }
  return html;
}

struct SizeCase {
  const char* html;
  const char* css;
  double offered;  // the width the picture is wrapped at
  double width, height;
};

class PictureSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PictureSizes, WrapAtTheWidthOffered) {
  const SizeCase& k = GetParam();
  const html::Story s = html::testing::story(expand(k.html), k.css);
  const flowable::Flowable& f = picture_of(s);
  EXPECT_EQ(f.wrap(Pt::from_f32(float(k.offered)), flowable::kUnboundedHeight),
            WrapSize(Pt::from_f32(float(k.width)), Pt::from_f32(float(k.height))))
      << k.html << " " << k.css << " " << f.debug_name();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PictureSizes,
    ::testing::Values(
        SizeCase{"<img src='{png}' style='width:200pt'>", "", 500, 200, 50},
        SizeCase{"<img src='{png}' style='height:50pt'>", "", 500, 200, 50},
        SizeCase{"<img src='{png}' width=200>", "", 500, 150, 37.5},
        SizeCase{"<img src='{png}' height=40>", "", 500, 120, 30},
        SizeCase{"<img src='{png}'>", "img{height:20pt}", 500, 80, 20},
        SizeCase{"<img src='{png}'>", "", 500, 300, 75},
        SizeCase{"<img src='{png}'>", "", 200, 200, 50},
        SizeCase{"<img src='{jpeg}'>", "", 500, 300, 75},
        SizeCase{"<img src='{gif}'>", "", 500, 300, 75},
        SizeCase{"<img src='{bmp}'>", "", 500, 300, 75},
        SizeCase{"<img src='{wide}'>", "", 523.28, 523.28, 26.164},
        SizeCase{"<img src='{png}'>", "img{width:50%}", 400, 200, 50},
        SizeCase{"<img src='{png}' height=40>", "img{width:50%}", 400, 200, 30},
        SizeCase{"<img src='{png}' width=80>", "img{width:50%}", 400, 60, 15},
        SizeCase{"<img src='{png}' style='width:200pt'>", "img{height:50%}", 500, 200, 50},
        SizeCase{"<img src='{png}'>", "img{width:50%;height:50%}", 400, 200, 50},
        // An SVG picture's own size comes from its root as an inline svg element's would.
        SizeCase{"<img src=\"{svg:width='400' height='100'}\">", "", 500, 300, 75},
        SizeCase{"<img src=\"{svg:viewBox='0 0 400 100'}\" style='width:200pt'>", "", 500, 200, 50},
        SizeCase{"<img src=\"{svg:}\">", "", 500, 225, 112.5},
        SizeCase{"<img src=\"{svg:viewBox='0 0 400 100'}\">", "", 150, 150, 37.5},
        // Both sides given, or a picture that cannot be read: the size it always had.
        SizeCase{"<img src='{png}' width=100 height=10>", "", 50, 75, 7.5},
        SizeCase{"<img src='{png}' style='width:20pt'>", "img{height:10pt}", 500, 20, 10},
        SizeCase{"<img src=missing.png>", "", 10, 48, 36},
        SizeCase{"<img src=missing.png>", "img{width:50%}", 400, 150, 36},
        SizeCase{"<img src=missing.png style='width:200pt'>", "", 500, 200, 36},
        SizeCase{"<img src='{lying}'>", "", 500, 48, 36},
        SizeCase{"<img src='data:image/webp;base64,UklGRg=='>", "", 500, 48, 36},
        SizeCase{"<img src='data:image/svg+xml,<svg'>", "", 500, 48, 36}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(PictureSizes, PicturesOfOneSourceKeepTheirOwnSizes) {
  // Two pictures of one source, one of another: each draws its own source at its own size.
  const html::Story s =
      html::testing::story(expand("<img src='{png}'><img src='{png}' style='width:100pt'><img src='{gif}'>"));
  const auto* line = html::testing::as<flowable::InlineBlockLayoutFlowable>(html::testing::unwrap_meta(*s.at(0)));
  ASSERT_NE(line, nullptr) << html::testing::dump(s);
  std::vector<std::pair<std::string, WrapSize>> seen;
  for (const auto& [f, align] : line->items) {
    const auto* img = html::testing::as<flowable::ImageFlowable>(html::testing::unwrap_meta(*f));
    ASSERT_NE(img, nullptr);
    seen.emplace_back(img->source.substr(11, 3), img->wrap(Pt::from_f32(500), Pt::from_f32(500)));
  }
  const std::vector<std::pair<std::string, WrapSize>> want = {
      {"png", {Pt::from_f32(300), Pt::from_f32(75)}},
      {"png", {Pt::from_f32(100), Pt::from_f32(25)}},
      {"gif", {Pt::from_f32(300), Pt::from_f32(75)}}};
  EXPECT_EQ(seen, want);
}

}  // namespace
