/*
 * Checks the conversion of page sizes, given in thousandths of a point, to pixel counts, and the
 * checks `document_to_png_pages` makes on a whole call. `pt_milli_to_px_u32` computes milli * dpi
 * / 72000, rounds half away from zero, and rejects a dpi of 0, results below 1, and results beyond
 * 32 bits, with the exact messages checked here. The page tests also check that size errors are
 * reported even when the document has no pages, that a blank page is an opaque white 8-bit RGBA
 * PNG, and that forms and image decodes are kept across all pages of one call.
 */
#include <gtest/gtest.h>

#include "raster/detail/context.h"
#include "raster_test_util.h"

namespace vellora::raster::test {
namespace {

// One conversion: thousandths of a point, dots per inch, and the expected pixel count.
struct PxCase {
  int64_t milli;
  uint32_t dpi;
  uint32_t px;
};

// 595280 * 150 / 72000 = 1240.17 gives 1240, and 841890 gives 1753.94, so 1754. 240 * 150 / 72000
// = 0.5 exactly rounds up to 1.
TEST(PixelSize, RoundsHalfAwayFromZero) {
  const PxCase cases[] = {{595280, 150, 1240}, {841890, 150, 1754}, {612000, 72, 612}, {240, 150, 1}};
  for (const PxCase& c : cases) {
    auto r = pt_milli_to_px_u32(c.milli, c.dpi);
    ASSERT_TRUE(r.ok()) << c.milli;
    EXPECT_EQ(*r, c.px) << c.milli;
  }
}

// 200 * 150 / 72000 = 0.42 rounds to 0, and -1000 gives -2.08, so -2; both are refused as
// non-positive. 595280 at the largest uint32 dpi gives 35509835158, beyond 32 bits.
TEST(PixelSize, Errors) {
  EXPECT_EQ(pt_milli_to_px_u32(1000, 0).error().to_string(), "invalid configuration: dpi must be > 0");
  EXPECT_EQ(pt_milli_to_px_u32(200, 150).error().to_string(),
            "invalid configuration: invalid non-positive pixel dimension 0 for pt_milli=200 dpi=150");
  EXPECT_EQ(pt_milli_to_px_u32(-1000, 150).error().to_string(),
            "invalid configuration: invalid non-positive pixel dimension -2 for pt_milli=-1000 dpi=150");
  EXPECT_EQ(pt_milli_to_px_u32(595280, 4294967295u).error().to_string(),
            "invalid configuration: pixel dimension out of range: 35509835158 for pt_milli=595280 dpi=4294967295");
}

// `doc_of(0.2, 100, {})` has no pages, yet its size error is still reported, so sizes are checked
// before any page is drawn. At 100000 dpi each side fits in 32 bits but the raster size is
// refused.
TEST(PageRaster, SizeErrorsComeBeforeAnyPage) {
  auto none = document_to_png_pages(doc_of(0.2, 100, {}), 150, nullptr, true);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().to_string(),
            "invalid configuration: invalid non-positive pixel dimension 0 for pt_milli=200 dpi=150");
  auto neg = document_to_png_pages(doc_of(-1, 100, {{}}), 150, nullptr, true);
  EXPECT_EQ(neg.error().to_string(),
            "invalid configuration: invalid non-positive pixel dimension -2 for pt_milli=-1000 dpi=150");
  auto huge = document_to_png_pages(doc_of(595.28, 841.89, {{}}), 100000, nullptr, true);
  EXPECT_EQ(huge.error().to_string(), "invalid configuration: invalid raster size 826778x1169292 at 100000 DPI");
  // 16,385 x 16,384 px is within each side but over the pixel budget: refused without allocating.
  auto over = document_to_png_pages(doc_of(16385, 16384, {{}}), 72, nullptr, true);
  EXPECT_EQ(over.error().to_string(), "invalid configuration: invalid raster size 16385x16384 at 72 DPI");
  auto wide = document_to_png_pages(doc_of(595.28, 841.89, {{}}), 4294967295u, nullptr, true);
  EXPECT_EQ(wide.error().to_string(),
            "invalid configuration: pixel dimension out of range: 35509835158 for pt_milli=595280 dpi=4294967295");
}

// A dpi of 0 gives 1240 x 1754, the same as 150 dpi, so 0 is not passed on to the conversion that
// rejects it.
TEST(PageRaster, EmptyDocumentAndBlankPage) {
  auto empty = document_to_png_pages(doc_of(595.28, 841.89, {}), 150, nullptr, true);
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());

  auto pages = document_to_png_pages(doc_of(595.28, 841.89, {{}}), 0, nullptr, true);
  ASSERT_TRUE(pages.ok());
  ASSERT_EQ(pages->size(), 1u);
  const std::string& png = pages->front();
  // IHDR: width, height, bit depth 8, colour type 6.
  auto be32 = [&](size_t at) {
    return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
           (uint32_t(uint8_t(png[at + 2])) << 8) | uint32_t(uint8_t(png[at + 3]));
  };
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  EXPECT_EQ(be32(16), 1240u);
  EXPECT_EQ(be32(20), 1754u);
  EXPECT_EQ(uint8_t(png[24]), 8);
  EXPECT_EQ(uint8_t(png[25]), 6);
  Image img = decode(png);
  bool all_white = true;
  // Every byte is 255, alpha included, so the blank page is opaque white.
  for (size_t i = 0; i < img.rgba.size(); ++i) all_white = all_white && uint8_t(img.rgba[i]) == 255;
  EXPECT_TRUE(all_white);
}

// The form defined on page 1 draws red at (25, 25) on page 2, inside its 20..30 box. Page 1 only
// defines it and stays white there.
TEST(PageRaster, FormsAndFailedImagesLiveForTheWholeCall) {
  canvas::DefineForm form;
  form.resource_id = "f";
  form.width = pt(10);
  form.height = pt(10);
  form.commands = {canvas::SetFillColor{{1, 0, 0}}, canvas::DrawRect{pt(0), pt(0), pt(10), pt(10)}};
  auto doc = doc_of(100, 100,
                    {{form, canvas::DrawImage{pt(0), pt(0), pt(5), pt(5), "/nonexistent/broken.png"}},
                     {canvas::DrawForm{pt(20), pt(20), pt(10), pt(10), "f"},
                      canvas::DrawImage{pt(0), pt(0), pt(5), pt(5), "/nonexistent/broken.png"}}});
  const uint64_t before = detail::decode_attempts();
  auto pages = document_to_png_pages(doc, 72, nullptr, true);
  ASSERT_TRUE(pages.ok());
  ASSERT_EQ(pages->size(), 2u);
  Image p1 = decode((*pages)[0]), p2 = decode((*pages)[1]);
  EXPECT_EQ(p1.at(25, 25), white());
  EXPECT_EQ(p2.at(25, 25), (std::array<int, 4>{255, 0, 0, 255}));
  // The missing file failed before any decode; a data URI of bad bytes is decoded once, not per page.
  auto bad = doc_of(50, 50, {{canvas::DrawImage{pt(0), pt(0), pt(5), pt(5), "data:image/png;base64,AAAA"}},
                             {canvas::DrawImage{pt(0), pt(0), pt(5), pt(5), "data:image/png;base64,AAAA"}}});
  // `mid` equals `before`, so the missing file made no decode attempt. The bad data URI on two
  // pages is then attempted once, because the failure is kept for the call.
  const uint64_t mid = detail::decode_attempts();
  EXPECT_EQ(mid, before);
  ASSERT_TRUE(document_to_png_pages(bad, 72, nullptr, true).ok());
  EXPECT_EQ(detail::decode_attempts() - mid, 1u);
}

}  // namespace
}  // namespace vellora::raster::test
