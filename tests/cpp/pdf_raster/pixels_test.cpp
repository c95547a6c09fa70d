// Page images of engine-written PDFs, their cairo re-writes and a merge of two, against pdftoppm.
#include <cmath>

#include "base/base64.h"

#include "imaging/decode.h"
#include "imaging/encode.h"
#include "lib/vellora.h"
#include "pdf_raster_test_util.h"

namespace vellora::pdf_raster_test {
namespace {

using pdftest::TempDir;

// The block measure: both images are averaged over square blocks (8 px at 72 dpi, 16 px at 150 dpi), which
// evens out the two renderers' different anti-aliasing and hinting of text, then compared block by block: mean
// absolute difference per channel, and the share of blocks whose largest channel difference exceeds 64 levels.
constexpr double kMaxMeanDiff = 4.0;
// At most 1% of blocks may differ by more than 64 levels in any channel.
constexpr double kMaxShareOver64 = 0.01;

struct Diff {
  bool sizes_match = false;
  double mean = 0;
  double share = 0;
  // Close only if sizes match and both figures stay strictly under their bounds.
  bool close() const { return sizes_match && mean < kMaxMeanDiff && share < kMaxShareOver64; }
};

// Compares the common area in whole blocks; partial blocks at the right and bottom edges are
// dropped. For each block and RGB channel, the difference of sums divided by the block area is the
// difference of block means; alpha is skipped. With block 8, a channel of 255 against 0 gives sums
// 16,320 and 0, so v = 255 and the block counts as over.
Diff compare(const imaging::DecodedImage& a, const imaging::DecodedImage& b, uint32_t block) {
  Diff d;
  // A difference of one pixel per side still matches, allowing the two renderers to round the page
  // size differently.
  d.sizes_match = std::abs(int64_t(a.width) - int64_t(b.width)) <= 1 && std::abs(int64_t(a.height) - int64_t(b.height)) <= 1;
  const uint32_t w = std::min(a.width, b.width), h = std::min(a.height, b.height);
  // Too small for one block: comes back with mean and share 0. Past this, there is at least one
  // block, so the divisions below are never by zero.
  if (w < block || h < block) return d;
  uint64_t blocks = 0, over = 0;
  double sum = 0;
  for (uint32_t by = 0; by + block <= h; by += block) {
    for (uint32_t bx = 0; bx + block <= w; bx += block) {
      double worst = 0;
      for (int c = 0; c < 3; ++c) {
        uint64_t sa = 0, sb = 0;
        for (uint32_t y = by; y < by + block; ++y) {
          for (uint32_t x = bx; x < bx + block; ++x) {
            sa += static_cast<uint8_t>(a.rgba[(size_t(y) * a.width + x) * 4 + c]);
            sb += static_cast<uint8_t>(b.rgba[(size_t(y) * b.width + x) * 4 + c]);
          }
        }
        const double v = std::fabs(double(sa) - double(sb)) / (double(block) * block);
        sum += v;
        worst = std::max(worst, v);
      }
      ++blocks;
      over += worst > 64.0;
    }
  }
  // Averaged over three channel values per block.
  d.mean = sum / (double(blocks) * 3);
  d.share = double(over) / double(blocks);
  return d;
}

// 8 px at 72 dpi is 8 pt and 16 px at 150 dpi is about 7.7 pt, so both sizes cover roughly the
// same page area.
uint32_t block_for(uint32_t dpi) { return dpi >= 150 ? 16 : 8; }

// A failed decode is recorded and yields an empty image, which `compare` reports as a size
// mismatch against any real page.
imaging::DecodedImage decode(const std::string& png) {
  auto d = imaging::decode_png_image(png);
  EXPECT_TRUE(d);
  return d ? *d : imaging::DecodedImage{};
}

// `-singlefile` writes `prefix.png` with no page suffix. The prefix carries page and dpi, so
// renders do not overwrite each other.
imaging::DecodedImage poppler_page(const std::string& pdf, int page, uint32_t dpi, const TempDir& dir) {
  const std::string prefix = dir / ("ref" + std::to_string(page) + "_" + std::to_string(dpi));
  pdftest::must_run("pdftoppm -r " + std::to_string(dpi) + " -png -f " + std::to_string(page) + " -l " +
                    std::to_string(page) + " -singlefile '" + pdf + "' '" + prefix + "'");
  return decode(pdftest::read_file(prefix + ".png"));
}

// `w`·`h` opaque RGBA pixels, with a stride of `w`·4 bytes.
std::string solid_png(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b) {
  std::string px;
  for (uint32_t i = 0; i < w * h; ++i) px += std::string{char(r), char(g), char(b), char(255)};
  return *imaging::encode_png_rgba(reinterpret_cast<const uint8_t*>(px.data()), w, h, w * 4);
}

// Page p uses a font size of 10+4p pt, 40+15p lines, and an image of (300−80p) × (60+50p) pt. Page
// 0 is 10 pt, 40 lines and 300 × 60; page 2 is 18 pt, 70 lines and 140 × 160.
std::string report_html(const std::string& title) {
  std::string img = "data:image/png;base64," + base::base64_encode(solid_png(40, 20, 200, 40, 40));
  std::string html = "<h1 style=\"font-family: 'DejaVu Sans'\">" + title + "</h1>";
  for (int p = 0; p < 3; ++p) {
    // Each page differs in text size, amount and image size, so that neighbouring pages tell apart.
    html += "<p style=\"font-family: 'DejaVu Sans'; font-size: " + std::to_string(10 + 4 * p) + "pt\">";
    for (int i = 0; i < 40 + 15 * p; ++i) html += title + " line " + std::to_string(i) + " of page " + std::to_string(p);
    html += "</p><img src=\"" + img + "\" style=\"width: " + std::to_string(300 - 80 * p) + "pt; height: " +
            std::to_string(60 + 50 * p) + "pt\"/>";
    html += "<table style=\"border-collapse: collapse; font-family: 'DejaVu Sans'\">";
    for (int r = 0; r < 8; ++r) {
      html += "<tr>";
      for (int c = 0; c < 4; ++c)
        html += "<td style=\"border: 1pt solid black; padding: 4pt\">" + title + std::to_string(r * 4 + c) + "</td>";
      html += "</tr>";
    }
    html += "</table><div style=\"page-break-after: always\"></div>";
  }
  return html;
}

// The engine knows only DejaVu Sans. A build or render failure is recorded and gives an empty
// string.
std::string engine_pdf(const std::string& title) {
  VelloraBuilder b;
  b.font_files = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
  auto e = std::move(b).build();
  EXPECT_TRUE(e);
  auto pdf = e->render_to_buffer(report_html(title), "");
  EXPECT_TRUE(pdf) << (pdf ? "" : pdf.error().to_string());
  return pdf ? *pdf : std::string();
}

// All three poppler tools are needed by the tests that skip without them.
bool tools() {
  return pdftest::tool_available("pdftoppm") && pdftest::tool_available("pdftocairo") &&
         pdftest::tool_available("pdfunite");
}

// Every page we render is checked against pdftoppm's render of the same page. If
// `VELLORA_TEST_KEEP_PAGES` names a directory, both images are copied there under `what`, the page
// number and the dpi.
void expect_close_to_poppler(const std::string& path, uint32_t dpi, const TempDir& dir, const char* what) {
  auto ours = pdf_path_to_png_pages(path, dpi, nullptr, true);
  ASSERT_TRUE(ours) << what << ": " << ours.error().to_string();
  for (size_t i = 0; i < ours->size(); ++i) {
    auto mine = decode((*ours)[i]);
    auto ref = poppler_page(path, int(i + 1), dpi, dir);
    if (const char* keep = std::getenv("VELLORA_TEST_KEEP_PAGES")) {
      const std::string stem = std::string(keep) + "/" + what + std::to_string(i + 1) + "_" + std::to_string(dpi);
      pdftest::write_file(stem + "_ours.png", (*ours)[i]);
      pdftest::must_run("cp '" + dir / ("ref" + std::to_string(i + 1) + "_" + std::to_string(dpi) + ".png") + "' '" +
                        stem + "_ref.png'");
    }
    Diff d = compare(mine, ref, block_for(dpi));
    std::printf("[pixels] %s page %zu at %u dpi: mean %.2f share %.4f\n", what, i + 1, dpi, d.mean, d.share);
    EXPECT_TRUE(d.close()) << what << " page " << i + 1 << " at " << dpi << " dpi: sizes " << mine.width << "x"
                           << mine.height << " vs " << ref.width << "x" << ref.height << ", mean " << d.mean
                           << ", share " << d.share;
  }
}

// Two engine PDFs, each rewritten by pdftocairo, with the cairo copies joined by pdfunite. The
// original, the first rewrite and the merge are each checked at 72 and 150 dpi.
TEST(Pixels, EngineWrittenPdfsAgainstPoppler) {
  if (!tools()) GTEST_SKIP() << "poppler tools missing";
  TempDir dir;
  const std::string a = dir / "a.pdf", b = dir / "b.pdf";
  pdftest::write_file(a, engine_pdf("Alpha"));
  pdftest::write_file(b, engine_pdf("Omega"));
  pdftest::must_run("pdftocairo -pdf '" + a + "' '" + (dir / "ca.pdf") + "'");
  pdftest::must_run("pdftocairo -pdf '" + b + "' '" + (dir / "cb.pdf") + "'");
  pdftest::must_run("pdfunite '" + (dir / "ca.pdf") + "' '" + (dir / "cb.pdf") + "' '" + (dir / "u.pdf") + "'");
  for (uint32_t dpi : {72u, 150u}) {
    expect_close_to_poppler(a, dpi, dir, "engine");
    expect_close_to_poppler(dir / "ca.pdf", dpi, dir, "cairo");
    expect_close_to_poppler(dir / "u.pdf", dpi, dir, "united");
  }
  // The measure tells pages apart: a page against its neighbour, and against a blank page.
  auto ours = pdf_path_to_png_pages(a, 72, nullptr, true);
  ASSERT_TRUE(ours);
  ASSERT_GE(ours->size(), 2u);
  // Our page 1 against poppler's page 2 must not pass, and neither may page 1 against an all-white
  // copy of itself. The bounds are thus tight enough to tell pages apart.
  Diff neighbour = compare(decode((*ours)[0]), poppler_page(a, 2, 72, dir), 8);
  EXPECT_FALSE(neighbour.close()) << neighbour.mean << " " << neighbour.share;
  auto first = decode((*ours)[0]);
  imaging::DecodedImage blank = first;
  std::fill(blank.rgba.begin(), blank.rgba.end(), char(255));
  Diff empty = compare(first, blank, 8);
  EXPECT_FALSE(empty.close()) << empty.mean << " " << empty.share;
  std::printf("[pixels] controls: neighbour mean %.2f share %.4f, blank mean %.2f share %.4f\n", neighbour.mean,
              neighbour.share, empty.mean, empty.share);
}

// Needs no poppler tools, so it never skips. Both paths must give the same page count, and each
// page must pass the block measure.
TEST(Pixels, PdfPagesMatchTheEnginesOwnPngPages) {
  // One render two ways: HTML straight to PNG pages, and HTML to PDF to PNG pages through the interpreter.
  VelloraBuilder b;
  b.font_files = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
  auto e = std::move(b).build();
  ASSERT_TRUE(e);
  const std::string html = report_html("Direct");
  auto direct = e->render_image_pages(html, "", 72);
  auto pdf = e->render_to_buffer(html, "");
  ASSERT_TRUE(direct && pdf);
  TempDir dir;
  pdftest::write_file(dir / "r.pdf", *pdf);
  auto through = e->render_finalized_pdf_image_pages(dir / "r.pdf", 72);
  ASSERT_TRUE(through) << through.error().to_string();
  ASSERT_EQ(direct->size(), through->size());
  for (size_t i = 0; i < direct->size(); ++i) {
    Diff d = compare(decode((*direct)[i]), decode((*through)[i]), 8);
    std::printf("[pixels] own png page %zu: mean %.2f share %.4f\n", i + 1, d.mean, d.share);
    EXPECT_TRUE(d.close()) << "page " << i + 1 << ": mean " << d.mean << ", share " << d.share;
  }
}

// Different titles use different letters, so each cairo file carries a different subset of the
// same font.
TEST(Pixels, MergedSubsetsDrawTheirOwnGlyphsAndRunsRepeat) {
  if (!tools()) GTEST_SKIP() << "poppler tools missing";
  TempDir dir;
  // One font, different texts: cairo subsets it differently in each file.
  pdftest::write_file(dir / "a.pdf", engine_pdf("Quartz"));
  pdftest::write_file(dir / "b.pdf", engine_pdf("Jumping"));
  pdftest::must_run("pdftocairo -pdf '" + (dir / "a.pdf") + "' '" + (dir / "ca.pdf") + "'");
  pdftest::must_run("pdftocairo -pdf '" + (dir / "b.pdf") + "' '" + (dir / "cb.pdf") + "'");
  pdftest::must_run("pdfunite '" + (dir / "ca.pdf") + "' '" + (dir / "cb.pdf") + "' '" + (dir / "u.pdf") + "'");
  expect_close_to_poppler(dir / "u.pdf", 72, dir, "united subsets");
  auto once = pdf_path_to_png_pages(dir / "u.pdf", 72, nullptr, true);
  auto twice = pdf_path_to_png_pages(dir / "u.pdf", 72, nullptr, true);
  ASSERT_TRUE(once && twice);
  // Two renders of one file must give identical bytes.
  EXPECT_EQ(*once, *twice);
  // Below the bounds, the bounded road gives the same bytes.
  auto unbounded = testing::pdf_path_to_png_pages_unbounded(dir / "u.pdf", 72, nullptr, true);
  ASSERT_TRUE(unbounded);
  EXPECT_EQ(*once, *unbounded);
  auto interp = testing::interpret_pdf_bytes(pdftest::read_file(dir / "u.pdf"));
  ASSERT_TRUE(interp);
  bool relabelled = false;
  // After the merge, at least one font program label is expected to contain "~".
  for (const auto& [label, program] : interp->font_programs) relabelled |= label.find('~') != std::string::npos;
  EXPECT_TRUE(relabelled);
}

}  // namespace
}  // namespace vellora::pdf_raster_test
