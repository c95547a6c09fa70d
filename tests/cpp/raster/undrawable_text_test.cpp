// Characters a registered font lacks draw nothing in PNG pages and move the pen by the width measuring gave them,
// shaped or not, so the text after them lands where the layout put it.
#include <gtest/gtest.h>

#include <filesystem>

#include "font/registry.h"
#include "raster_test_util.h"

namespace vellora::raster::test {
namespace {

const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kMicroscope = "\xF0\x9F\x94\xAC";  // U+1F52C: no glyph in DejaVu Sans

// The leftmost column holding ink, or -1.
int first_ink_column(const Image& img) {
  for (uint32_t x = 0; x < img.width; ++x) {
    for (uint32_t y = 0; y < img.height; ++y) {
      if (img.at(x, y)[0] < 200) return static_cast<int>(x);
    }
  }
  return -1;
}

struct Case {
  bool shape;
  bool unicode_metrics;
  double gap;  // where "b" starts after three microscopes at 12 pt, in points
};

class RasterUndrawable : public ::testing::TestWithParam<Case> {};

TEST_P(RasterUndrawable, TextAfterTheCharacterStartsWhereMeasured) {
  if (!std::filesystem::exists(kDejaVu)) GTEST_SKIP() << "needs DejaVu Sans";
  const Case& c = GetParam();
  font::FontRegistry registry;
  registry.register_file_with_source(kDejaVu, font::FontSourceKind::File);
  registry.set_unicode_metrics(c.unicode_metrics);
  const std::string missing = kMicroscope + kMicroscope + kMicroscope;
  if (c.unicode_metrics) {
    // Glyph 0 advances 1229 of 2048 units: 7.2 pt each.
    ASSERT_NEAR(registry.measure_text_width("DejaVu Sans", pt(12), missing).to_milli(), c.gap * 1000, 1);
  }
  auto page = [&](double x, const std::string& text) {
    auto pages = document_to_png_pages(
        doc_of(100, 40, {{canvas::SetFontName{"DejaVu Sans"}, canvas::SetFontSize{pt(12)},
                          canvas::DrawString{pt(x), pt(10), text}}}),
        288, &registry, c.shape);
    EXPECT_TRUE(pages.ok());
    return pages.ok() ? decode(pages->front()) : Image{};
  };
  // At 288 dpi a point is 4 pixels.
  const int after = first_ink_column(page(4, missing + "b"));
  const int alone = first_ink_column(page(4 + c.gap, "b"));
  ASSERT_GE(alone, 0);
  EXPECT_NEAR(after, alone, 1) << "shape " << c.shape << ", unicode_metrics " << c.unicode_metrics;
}

INSTANTIATE_TEST_SUITE_P(Layouts, RasterUndrawable,
                         ::testing::Values(Case{true, true, 21.6}, Case{false, true, 21.6},
                                           // Measured by the table: unshaped text keeps half the size per character.
                                           Case{true, false, 21.6}, Case{false, false, 18.0}));

}  // namespace
}  // namespace vellora::raster::test
