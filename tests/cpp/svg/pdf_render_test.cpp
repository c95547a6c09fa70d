// SVG pictures through the PDF writer and back through pdftoppm at 72 dpi: a square clipped to its box, a
// viewBox fit, and a gradient that lands the same inline and inside a form.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "canvas/canvas.h"
#include "flowable/svg_flowable.h"
#include "pdf/pdf_tools.h"
#include "pdf/writer.h"
#include "svg_test_support.h"

namespace {

using namespace vellora;
using svgtest::pt;

struct Image {
  int w = 0, h = 0;
  std::string rgb;
  std::array<int, 3> at(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 3;
    return {static_cast<unsigned char>(rgb[i]), static_cast<unsigned char>(rgb[i + 1]),
            static_cast<unsigned char>(rgb[i + 2])};
  }
};

// The picture drawn at the top-left corner of a 100 x 100 pt page, rendered at 72 dpi.
std::optional<Image> render(const flowable::SvgFlowable& f) {
  canvas::Canvas c(pt(100), pt(100));
  f.draw(c, pt(0), pt(0), pt(100), pt(100));
  auto pdf = pdf::document_to_pdf_with_metrics_and_registry_with_logs(std::move(c).finish(), nullptr,
                                                                      pdf::PdfOptions{}, std::nullopt, std::nullopt);
  EXPECT_TRUE(pdf);
  if (!pdf) return std::nullopt;
  pdf::testing::TempFile file(*pdf);
  const std::string out = file.path() + ".page";
  auto [rc, msg] = pdf::testing::run("pdftoppm -r 72 -singlefile '" + file.path() + "' '" + out + "' 2>&1");
  EXPECT_EQ(rc, 0) << msg;
  std::ifstream in(out + ".ppm", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::remove((out + ".ppm").c_str());
  Image im;
  std::string magic;
  int maxval = 0;
  ss >> magic >> im.w >> im.h >> maxval;
  ss.get();
  im.rgb = ss.str().substr(static_cast<std::size_t>(ss.tellg()));
  if (magic != "P6" || im.rgb.size() < static_cast<std::size_t>(im.w) * im.h * 3) return std::nullopt;
  return im;
}

// Width and height of the box holding the clearly red pixels.
std::pair<int, int> red_box(const Image& im) {
  int x0 = im.w, y0 = im.h, x1 = -1, y1 = -1;
  for (int y = 0; y < im.h; ++y) {
    for (int x = 0; x < im.w; ++x) {
      const auto p = im.at(x, y);
      if (p[0] > 200 && p[1] < 80 && p[2] < 80) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
    }
  }
  return {x1 - x0 + 1, y1 - y0 + 1};
}

TEST(SvgPdf, SquareIsClippedToItsBoxAndFitsItsViewBox) {
  if (!pdf::testing::tool_available("pdftoppm")) GTEST_SKIP() << "pdftoppm not installed";
  // A box of 75 pt (width 100 in CSS pixels); 200 user units are 150 pt, clipped to the box.
  auto plain = render(flowable::SvgFlowable::new_pt(
      pt(75), pt(75), "<svg width='100' height='100'><rect width='200' height='200' fill='red'/></svg>"));
  ASSERT_TRUE(plain);
  auto [w, h] = red_box(*plain);
  EXPECT_NEAR(w, 75, 1);
  EXPECT_NEAR(h, 75, 1);
  auto fitted = render(flowable::SvgFlowable::new_pt(
      pt(75), pt(75),
      "<svg width='100' height='100' viewBox='0 0 200 200'><rect width='100' height='100' fill='red'/></svg>"));
  ASSERT_TRUE(fitted);
  std::tie(w, h) = red_box(*fitted);
  EXPECT_NEAR(w, 37.5, 1);
  EXPECT_NEAR(h, 37.5, 1);
}

TEST(SvgPdf, GradientLandsTheSameInsideAForm) {
  if (!pdf::testing::tool_available("pdftoppm")) GTEST_SKIP() << "pdftoppm not installed";
  const std::string text =
      "<svg xmlns='http://www.w3.org/2000/svg'><defs><linearGradient id='g' x2='1' y2='1'>"
      "<stop offset='0' stop-color='red'/><stop offset='1' stop-color='blue'/></linearGradient></defs>"
      "<rect width='80' height='40' fill='url(#g)'/></svg>";
  auto inline_pic = flowable::SvgFlowable::new_pt(pt(80), pt(40), text);
  auto form_pic = flowable::SvgFlowable::new_pt(pt(80), pt(40), text);
  form_pic.draw_as_form = true;
  auto a = render(inline_pic);
  auto b = render(form_pic);
  ASSERT_TRUE(a && b);
  // A diagonal gradient, so that a shading placed by the page's height instead of the form's would show.
  for (int y : {5, 35}) {
    for (int x : {3, 40, 76}) {
      const auto pa = a->at(x, y), pb = b->at(x, y);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(pa[k], pb[k], 4) << "x " << x << " y " << y << " channel " << k;
    }
  }
  EXPECT_GT(a->at(3, 5)[0], 200);   // red at the top left
  EXPECT_GT(a->at(76, 35)[2], 200);  // blue at the bottom right
}

}  // namespace
