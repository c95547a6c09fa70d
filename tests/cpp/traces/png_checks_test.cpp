/*
 * Exercises the render-preview checks with hand-built images: the contrast estimate on RGBA pages,
 * the sparse-page header comparison on grey pages, the percentile and grid helpers beneath them,
 * and the file-loading wrappers with their error texts. rgba_image and paint build and edit RGBA
 * buffers. grey, square and header do the same for one-byte-per-pixel images. temp_file writes raw
 * bytes to a per-process path for the file tests. Each test feeds a crafted image to one entry
 * point and checks the verdict, the counts and the exact message it returns.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "imaging/encode.h"
#include "traces/png_checks.h"

namespace vellora::traces {
namespace {

// Builds a w × h RGBA buffer of one colour, four bytes per pixel in row order. Alpha defaults to
// opaque, so only the transparency tests pass it.
imaging::DecodedImage rgba_image(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  imaging::DecodedImage img;
  img.width = w;
  img.height = h;
  for (uint32_t i = 0; i < w * h; ++i) img.rgba += std::string{char(r), char(g), char(b), char(a)};
  return img;
}

// Sets the RGB bytes of a rectangle to grey v and leaves alpha untouched. Pixel (x, y) starts at
// byte (y × width + x) × 4. Indices are not range-checked, so callers must keep the rectangle
// inside the image.
void paint(imaging::DecodedImage& img, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h, uint8_t v) {
  for (uint32_t y = y0; y < y0 + h; ++y)
    for (uint32_t x = x0; x < x0 + w; ++x)
      for (int c = 0; c < 3; ++c) img.rgba[(size_t(y) * img.width + x) * 4 + c] = char(v);
}

// Walks the verdict ladder in order: no opaque pixels, no ink, too little ink, a clear pass, and
// the pass/warn boundary around 4.5:1.
TEST(RenderContrast, VerdictsOnHandMadePages) {
  // With alpha 0 everywhere there is nothing to measure. The result keeps a zero background
  // luminance and leaves the foreground and the ratio empty.
  auto transparent = analyze_render_contrast_seed(rgba_image(10, 10, 0, 0, 0, 0));
  EXPECT_EQ(transparent.verdict, "manual_needed");
  EXPECT_EQ(transparent.confidence, "low");
  EXPECT_EQ(transparent.message, "Render preview PNG has no opaque pixels; contrast could not be estimated.");
  EXPECT_EQ(transparent.background_luminance, 0.0);
  EXPECT_FALSE(transparent.foreground_luminance.has_value());
  EXPECT_FALSE(transparent.estimated_contrast_ratio.has_value());

  // A white page has 10,000 opaque pixels and none of them is darker than the background, so there
  // is no foreground to estimate.
  auto white = analyze_render_contrast_seed(rgba_image(100, 100, 255, 255, 255));
  EXPECT_EQ(white.verdict, "manual_needed");
  EXPECT_EQ(white.message, "Insufficient foreground signal in render preview PNG for contrast estimation.");
  EXPECT_EQ(white.opaque_pixel_count, 10000u);
  EXPECT_EQ(white.ink_pixel_count, 0u);
  EXPECT_EQ(white.background_luminance, 1.0);

  // Places n single black pixels on a white 100 × 100 page, one per column along every third row.
  // For example, i = 150 lands at x = 50, y = 3.
  auto dots = [](uint32_t n) {
    auto img = rgba_image(100, 100, 255, 255, 255);
    for (uint32_t i = 0; i < n; ++i) paint(img, i % 100, i / 100 * 3, 1, 1, 0);
    return analyze_render_contrast_seed(img);
  };
  // 31 ink pixels still give manual_needed while 32 give a real verdict, which pins the minimum
  // ink count on this page between the two.
  auto d31 = dots(31);
  EXPECT_EQ(d31.verdict, "manual_needed");
  EXPECT_EQ(d31.ink_pixel_count, 31u);
  auto d32 = dots(32);
  EXPECT_EQ(d32.verdict, "pass");
  EXPECT_EQ(d32.confidence, "medium");
  ASSERT_TRUE(d32.estimated_contrast_ratio.has_value());
  // Black on white gives the extreme ratio of 21:1, and the message prints it with two decimals.
  EXPECT_DOUBLE_EQ(*d32.estimated_contrast_ratio, 21.0);
  EXPECT_EQ(*d32.foreground_luminance, 0.0);
  EXPECT_EQ(d32.message, "Render-based contrast seed estimate is 21.00:1 (>= 4.5:1).");

  struct Grey {
    uint8_t v;
    const char* verdict;
    const char* shown;
  };
  // Two neighbouring greys straddle the threshold. 0x76 passes at 4.54:1 and 0x77 warns at 4.48:1,
  // and the messages show that ≥ 4.5 passes while < 4.5 asks for manual confirmation.
  for (const Grey& g : {Grey{0x76, "pass", "4.54:1 (>= 4.5:1)."},
                        Grey{0x77, "warn", "4.48:1 (< 4.5:1); manual confirmation required."}}) {
    auto img = rgba_image(100, 100, 255, 255, 255);
    // A 20 × 20 grey square gives 400 ink pixels, far above the minimum probed by the dot pages.
    paint(img, 40, 40, 20, 20, g.v);
    auto a = analyze_render_contrast_seed(img);
    EXPECT_EQ(a.verdict, g.verdict);
    EXPECT_EQ(a.ink_pixel_count, 400u);
    EXPECT_EQ(a.message, std::string("Render-based contrast seed estimate is ") + g.shown);
  }
}

// Checks that the ink threshold depends on the background luminance, and which colour becomes the
// background when most of the page is dark.
TEST(RenderContrast, ThresholdFollowsTheBackground) {
  // A light grey page (luminance <= 0.9) uses the 0.05 offset: a grey just 0.03 darker is not ink.
  auto img = rgba_image(100, 100, 0xE0, 0xE0, 0xE0);  // L ~ 0.745
  const double bg = relative_luminance(0xE0, 0xE0, 0xE0);
  // Steps the grey down from the background until it is at least 0.03 darker in luminance. That
  // grey is still inside the 0.05 offset, so none of its 100 pixels count as ink.
  uint8_t close = 0xE0;
  while (relative_luminance(close, close, close) > bg - 0.03) --close;
  paint(img, 0, 0, 10, 10, close);
  auto a = analyze_render_contrast_seed(img);
  EXPECT_EQ(a.background_luminance, bg);
  EXPECT_EQ(a.ink_pixel_count, 0u);
  // On white (> 0.9) the offset is 0.02: a grey 0.03 darker is ink.
  auto w = rgba_image(100, 100, 255, 255, 255);
  // The same search on white. Because the offset above 0.9 is only 0.02, the 10 × 10 square of
  // this grey is all ink.
  uint8_t near = 255;
  while (relative_luminance(near, near, near) > 1.0 - 0.03) --near;
  paint(w, 0, 0, 10, 10, near);
  EXPECT_EQ(analyze_render_contrast_seed(w).ink_pixel_count, 100u);
  // Light text on a dark page: well above 2 % light pixels, the light colour is the background.
  auto dark = rgba_image(50, 50, 0, 0, 0);
  paint(dark, 0, 0, 50, 10, 255);
  auto inv = analyze_render_contrast_seed(dark);
  EXPECT_EQ(inv.background_luminance, 1.0);
  EXPECT_EQ(inv.ink_pixel_count, 2000u);
  // Well below 2 %: the dark colour is the background and nothing is ink.
  auto sparse = rgba_image(100, 100, 0, 0, 0);
  paint(sparse, 0, 0, 10, 1, 255);
  auto none = analyze_render_contrast_seed(sparse);
  EXPECT_EQ(none.background_luminance, 0.0);
  EXPECT_EQ(none.verdict, "manual_needed");
}

// Randomised cross-check with a fixed seed, so every run sees the same 20 pages. Each page has its
// own random palette, in which about one colour in four is fully transparent.
TEST(RenderContrast, CountsPickTheSameElementsAsSortingEveryPixel) {
  // The per-colour counting must select exactly what sorting one luminance per opaque pixel selects.
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    // Width grows by one per round, and the palette grows by three colours per round, from 2 up to
    // 59 colours.
    const uint32_t w = 37 + round, h = 23;
    imaging::DecodedImage img = rgba_image(w, h, 250, 250, 250);
    const int colours = 2 + round * 3;
    std::vector<std::array<uint8_t, 4>> palette;
    for (int i = 0; i < colours; ++i)
      palette.push_back({uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng() % 4 == 0 ? 0 : 255)});
    std::vector<double> all;
    for (uint32_t i = 0; i < w * h; ++i) {
      const auto& c = palette[rng() % palette.size()];
      for (int k = 0; k < 4; ++k) img.rgba[i * 4 + k] = char(c[k]);
      // The reference list takes only opaque pixels, matching what the analysis counts. Alpha here
      // is always either 0 or 255.
      if (c[3] != 0) all.push_back(relative_luminance(c[0], c[1], c[2]));
    }
    std::sort(all.begin(), all.end());
    auto a = analyze_render_contrast_seed(img);
    ASSERT_EQ(a.opaque_pixel_count, all.size());
    // If every chosen colour was transparent there is nothing more to compare than the zero count.
    if (all.empty()) continue;
    const double bg = _percentile(all, 0.98);
    EXPECT_EQ(a.background_luminance, bg);
    // Rebuilds the ink threshold the same way ThresholdFollowsTheBackground describes it: 0.02
    // below a background brighter than 0.9, otherwise 0.05 below.
    const double thr = bg > 0.9 ? bg - 0.02 : bg - 0.05;
    std::vector<double> ink;
    for (double v : all)
      if (v < thr) ink.push_back(v);
    EXPECT_EQ(a.ink_pixel_count, ink.size());
    // The foreground is compared only when the analysis reported one, because too little ink
    // leaves it empty.
    if (a.foreground_luminance) {
      EXPECT_EQ(*a.foreground_luminance, _percentile(ink, 0.05));
    }
  }
}

// The cases fit index = (n − 1) × p rounded half away from zero, clamped to n − 1, with 0 for an
// empty list. For example, (10 − 1) × 1.5 = 13.5 is clamped to 9.
TEST(RenderContrast, PercentileRoundsHalvesAwayFromZero) {
  EXPECT_EQ(percentile_index(0, 0.98), 0u);
  EXPECT_EQ(percentile_index(1, 0.98), 0u);
  EXPECT_EQ(percentile_index(51, 0.05), 3u);  // 2.5 -> 3
  EXPECT_EQ(percentile_index(11, 0.05), 1u);  // 0.5 -> 1
  EXPECT_EQ(percentile_index(100, 0.98), 97u);  // 97.02
  EXPECT_EQ(percentile_index(10, 1.5), 9u);
  // An empty list yields 0.0 instead of failing. For {1, 2, 3} at p 0.5 the index is (3 − 1) × 0.5
  // = 1, which picks 2.0.
  EXPECT_EQ(_percentile({}, 0.5), 0.0);
  EXPECT_EQ(_percentile({1.0, 2.0, 3.0}, 0.5), 2.0);
}

// Makes a w × h single-channel image filled with v, white by default, one byte per pixel in row
// order.
imaging::GreyImage grey(uint32_t w, uint32_t h, uint8_t v = 255) {
  return imaging::GreyImage{w, h, std::string(size_t(w) * h, char(v))};
}

// Paints a size × size square of value v, black by default. There is no bounds check, so callers
// keep the square inside the image.
void square(imaging::GreyImage& g, uint32_t x0, uint32_t y0, uint32_t size, uint8_t v = 0) {
  for (uint32_t y = y0; y < y0 + size; ++y)
    for (uint32_t x = x0; x < x0 + size; ++x) g.pixels[size_t(y) * g.width + x] = char(v);
}

// Black squares in the top grid row (cells 20 x 20 at 240 x 320), in the given columns.
imaging::GreyImage header(std::initializer_list<uint32_t> columns, uint32_t scale = 1) {
  // At scale 2 every dimension and square doubles, which lets the scaled test check that a 480 ×
  // 640 input lands back on the same grid.
  imaging::GreyImage g = grey(240 * scale, 320 * scale);
  // Column c covers x from 20c to 20c + 19 at scale 1. Six squares of 400 pixels give 2,400 ink
  // pixels out of 76,800, which is the 0.03125 ink ratio asserted below.
  for (uint32_t c : columns) square(g, c * 20 * scale, 0, 20 * scale);
  return g;
}

// Covers each verdict of the pair comparison (fail, warn, pass and both not_applicable reasons),
// then the ink-retention rule and the downscaling of large inputs.
TEST(SparsePagePair, Verdicts) {
  // Six header cells in the source and a blank render: all six are missing, so the omission ratio
  // of 1.0 gives a fail with high confidence.
  auto fail = compare_sparse_page_pair(header({0, 2, 4, 6, 8, 10}), grey(240, 320));
  EXPECT_EQ(fail.verdict, "fail");
  EXPECT_EQ(fail.confidence, "high");
  EXPECT_TRUE(fail.header_omission_detected);
  EXPECT_TRUE(fail.sparse_source_page);
  EXPECT_EQ(fail.source_ink_ratio, 0.03125);
  EXPECT_EQ(fail.source_header_occupied_cells, 6u);
  EXPECT_EQ(fail.missing_header_cell_count, 6u);
  EXPECT_EQ(fail.header_omission_ratio, 1.0);
  EXPECT_EQ(fail.message, "Sparse-page header omission detected: 6 of 6 source header cells are missing in the render.");

  // The source has four header cells and the render keeps only column 3. Three of four missing is
  // reported as drift and a warn, not as an omission.
  auto warn = compare_sparse_page_pair(header({0, 3, 6, 9}), header({3}));
  EXPECT_EQ(warn.verdict, "warn");
  EXPECT_FALSE(warn.header_omission_detected);
  EXPECT_EQ(warn.message, "Sparse-page header drift detected: 3 of 4 source header cells are missing in the render.");

  auto same = compare_sparse_page_pair(header({0, 2, 4, 6, 8, 10}), header({0, 2, 4, 6, 8, 10}));
  EXPECT_EQ(same.verdict, "pass");
  EXPECT_EQ(same.missing_header_cell_count, 0u);
  EXPECT_EQ(same.header_omission_ratio, 0.0);
  EXPECT_EQ(same.message, "Sparse-page header cluster is materially preserved in the render preview.");

  // A blank source has no header cluster. The verdict is not_applicable here even though the
  // render is solid black.
  auto blank = compare_sparse_page_pair(grey(240, 320), grey(240, 320, 0));
  EXPECT_EQ(blank.verdict, "not_applicable");
  EXPECT_TRUE(blank.sparse_source_page);
  EXPECT_EQ(blank.message, "Sparse-page source does not contain a prominent header cluster to compare.");

  imaging::GreyImage dense = grey(240, 320);
  square(dense, 0, 100, 100);  // 10,000 / 76,800 > 12 %
  // The 100 × 100 block makes the source too dense, so no header comparison is attempted and
  // sparse_source_page is false.
  auto not_sparse = compare_sparse_page_pair(dense, grey(240, 320));
  EXPECT_EQ(not_sparse.verdict, "not_applicable");
  EXPECT_FALSE(not_sparse.sparse_source_page);
  EXPECT_EQ(not_sparse.message, "Source page is not sparse enough for sparse-page header omission diagnostics.");

  // 5 of 8 missing, but the render's header band keeps more ink than 0.65 x the source's: "warn".
  imaging::GreyImage src8 = header({0, 1, 2, 3, 4, 5, 6, 7});
  // The render keeps only columns 5–7 of the eight source cells. It then gains three 30 × 30
  // squares that start at row 25, below the first grid row.
  imaging::GreyImage ren = header({5, 6, 7});
  square(ren, 0, 25, 30);  // ink below row 20 of the band, in cells of rows 1 and 2
  square(ren, 60, 25, 30);
  square(ren, 120, 25, 30);
  auto kept = compare_sparse_page_pair(src8, ren);
  // These are bounds rather than exact counts. The point is only that enough cells are missing
  // while the band's ink stays above the 0.65 share.
  EXPECT_GE(kept.missing_header_cell_count, 4u);
  EXPECT_GT(kept.render_header_ink_ratio, 0.65 * kept.source_header_ink_ratio);
  EXPECT_EQ(kept.verdict, "warn");

  // Larger inputs are brought to 240 x 320 first.
  auto scaled = compare_sparse_page_pair(header({0, 2, 4, 6, 8, 10}, 2), grey(480, 640));
  EXPECT_EQ(scaled.width, 240u);
  EXPECT_EQ(scaled.height, 320u);
  EXPECT_EQ(scaled.verdict, "fail");
}

TEST(SparsePagePair, GridUsesFloorsAndOnePixelCells) {
  // An image with zero width gives an empty occupancy vector, not a grid of empty cells.
  EXPECT_TRUE(_grid_occupancy(grey(0, 5)).empty());
  // 240 x 320: a cell is occupied from 4 ink pixels (1 %) on.
  imaging::GreyImage g = grey(240, 320);
  square(g, 0, 0, 2);  // 4 pixels in cell 0
  square(g, 20, 0, 1);  // 1 pixel in cell 1
  auto cells = _grid_occupancy(g);
  // 192 cells is 12 columns × 16 rows of 20-pixel cells on a 240 × 320 image.
  ASSERT_EQ(cells.size(), 192u);
  EXPECT_TRUE(cells[0]);
  EXPECT_FALSE(cells[1]);
  // A tiny image: every cell has at least one pixel, rows repeat the pixel they share.
  imaging::GreyImage tiny = grey(3, 2);
  // Only the top-left pixel of the 3 × 2 image is black. With 16 rows over 2 pixel rows and 12
  // columns over 3 pixel columns, that pixel feeds 8 rows × 4 columns of cells.
  tiny.pixels[0] = 0;
  auto t = _grid_occupancy(tiny);
  ASSERT_EQ(t.size(), 192u);
  EXPECT_EQ(std::count(t.begin(), t.end(), true), 32);  // rows 0..7 x columns 0..3
}

// Writes bytes to a file under TMPDIR, or under /tmp when TMPDIR is unset or empty. The file name
// carries the process id plus the suffix, so concurrent test processes do not collide. The
// temporary ofstream closes the file at the end of the statement, before the path is returned.
std::string temp_file(const std::string& name, const std::string& bytes) {
  const char* dir = std::getenv("TMPDIR");
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/vlr_png_checks_" + std::to_string(::getpid()) + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Checks that each failure of the file wrappers names the step that failed: opening, format
// detection or decoding.
TEST(PreviewFiles, ErrorTextsNameTheStep) {
  const std::string text = temp_file("a.png", "not an image");
  auto c = analyze_render_contrast_seed_png(text);
  ASSERT_FALSE(c.ok());
  EXPECT_EQ(c.error(), "failed to detect render preview image format: unrecognised image signature");
  // A missing path fails at open with the operating-system error text. The root directory fails at
  // the same step as not a regular file.
  auto missing = analyze_render_contrast_seed_png(text + ".missing");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "failed to open render preview PNG: No such file or directory (os error 2)");
  auto dir = analyze_render_contrast_seed_png("/");
  ASSERT_FALSE(dir.ok());
  EXPECT_EQ(dir.error(), "failed to open render preview PNG: not a regular file");

  // An all-white 240 × 320 RGBA image, encoded with a row stride of 240 × 4 bytes.
  std::string px(240 * 320 * 4, '\xFF');
  auto png = imaging::encode_png_rgba(reinterpret_cast<const uint8_t*>(px.data()), 240, 320, 240 * 4);
  ASSERT_TRUE(png.ok());
  const std::string good = temp_file("b.png", *png);
  // Keeping the first 60 bytes preserves the PNG signature but cuts the data, so format detection
  // passes and decoding fails.
  const std::string damaged = temp_file("c.png", png->substr(0, 60));
  // A good source with a missing render fails when opening the render. This wrapper's messages say
  // "preview" rather than "render preview".
  auto p = analyze_sparse_page_visual_pair(good, text + ".missing");
  ASSERT_FALSE(p.ok());
  EXPECT_EQ(p.error(), "failed to open preview PNG: No such file or directory (os error 2)");
  // The source is loaded first.
  p = analyze_sparse_page_visual_pair(text, text + ".missing");
  ASSERT_FALSE(p.ok());
  EXPECT_EQ(p.error(), "failed to detect preview image format: unrecognised image signature");
  p = analyze_sparse_page_visual_pair(damaged, good);
  ASSERT_FALSE(p.ok());
  EXPECT_EQ(p.error(), "failed to decode preview image: invalid or truncated PNG data");
  // Two white pages load correctly. The source has no header cluster, so the pair is
  // not_applicable, and the result records the source path.
  p = analyze_sparse_page_visual_pair(good, good);
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p->source_preview_png_path, good);
  EXPECT_EQ(p->verdict, "not_applicable");
  // Removes the temporary files. The .missing paths were never created.
  for (const auto& f : {text, good, damaged}) std::remove(f.c_str());
}

}  // namespace
}  // namespace vellora::traces
