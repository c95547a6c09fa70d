// The engine's two operations on existing PDFs: pages in memory and written into a directory, with their logs.
#include <filesystem>
#include <thread>

#include "imaging/decode.h"
#include "lib/vellora.h"
#include "pdf_raster_test_util.h"

namespace vellora::pdf_raster_test {
namespace {

using pdftest::TempDir;

// Builds a throwaway engine with one font file and renders three paragraphs into PDF bytes. On
// failure the EXPECTs record it and an empty string comes back, so the later render call fails
// instead of the helper crashing.
std::string three_page_a4() {
  VelloraBuilder b;
  b.font_files = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
  auto e = std::move(b).build();
  EXPECT_TRUE(e);
  std::string html;
  for (int i = 1; i <= 3; ++i) {
    html += "<p style=\"font-family: 'DejaVu Sans'\">Page " + std::to_string(i) + "</p>";
    // Breaks go only between paragraphs, so two breaks give the three pages the tests assert.
    if (i < 3) html += "<div style=\"page-break-after: always\"></div>";
  }
  auto pdf = e->render_to_buffer(html, "");
  EXPECT_TRUE(pdf);
  return pdf ? *pdf : std::string();
}

TEST(EngineOps, FinalizedPdfPagesWithLogs) {
  TempDir dir;
  const std::string pdf = dir / "doc.pdf";
  pdftest::write_file(pdf, three_page_a4());
  VelloraBuilder b;
  // Both log paths are set on the builder before build(), and the test reads the files back after
  // the calls.
  b.debug_out = dir / "debug.jsonl";
  b.perf_out = dir / "perf.jsonl";
  auto e = std::move(b).build();
  ASSERT_TRUE(e);
  // A dpi of 0 must give the same 1240 by 1754 pixels as 150. The two passes are also the two
  // successful calls the debug count expects.
  for (uint32_t dpi : {150u, 0u}) {
    auto pages = e->render_finalized_pdf_image_pages(pdf, dpi);
    ASSERT_TRUE(pages) << pages.error().to_string();
    ASSERT_EQ(pages->size(), 3u);
    for (const auto& p : *pages) {
      auto img = imaging::decode_png_image(p);
      ASSERT_TRUE(img);
      // At 150 dpi, 1240 by 1754 pixels is about 8.27 by 11.69 inches, an A4 page.
      EXPECT_EQ(img->width, 1240u);
      EXPECT_EQ(img->height, 1754u);
    }
  }
  const std::string perf = pdftest::read_file(dir / "perf.jsonl");
  EXPECT_NE(perf.find("\"raster.finalized_pdf\""), std::string::npos) << perf;
  EXPECT_NE(perf.find("\"pages\":3"), std::string::npos) << perf;
  const std::string debug = pdftest::read_file(dir / "debug.jsonl");
  size_t summaries = 0;
  // Counts every occurrence of the operation name by restarting the search one past each hit.
  for (size_t p = debug.find("render_finalized_pdf_image_pages"); p != std::string::npos;
       p = debug.find("render_finalized_pdf_image_pages", p + 1))
    ++summaries;
  EXPECT_EQ(summaries, 2u) << debug;
  // A failing call writes no summary.
  auto missing = e->render_finalized_pdf_image_pages(dir / "nope.pdf", 150);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_string(), "io error: No such file or directory (os error 2)");
  // Bytes that are not a PDF fail in parsing rather than in opening. rfind at 0 checks only the
  // message prefix.
  pdftest::write_file(dir / "text.pdf", "just text");
  auto text = e->render_finalized_pdf_image_pages(dir / "text.pdf", 150);
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().to_string().rfind("invalid configuration: pdf raster error: ", 0), 0u);
  const std::string after = pdftest::read_file(dir / "debug.jsonl");
  size_t later = 0;
  for (size_t p = after.find("render_finalized_pdf_image_pages"); p != std::string::npos;
       p = after.find("render_finalized_pdf_image_pages", p + 1))
    ++later;
  EXPECT_EQ(later, 2u);
}

TEST(EngineOps, PagesWrittenIntoADirectory) {
  TempDir dir;
  const std::string pdf = dir / "doc.pdf";
  pdftest::write_file(pdf, three_page_a4());
  auto e = VelloraBuilder().build();
  ASSERT_TRUE(e);
  // None of a/b/c exists yet, so the call must create the whole chain.
  const std::string out = dir / "a/b/c";
  // Even with a blank-only last argument, the files are named render_pageN.png and numbered from
  // 1.
  auto paths = e->render_finalized_pdf_image_pages_to_dir(pdf, out, 72, "   ");
  ASSERT_TRUE(paths) << paths.error().to_string();
  ASSERT_EQ(paths->size(), 3u);
  EXPECT_EQ((*paths)[0], out + "/render_page1.png");
  EXPECT_EQ((*paths)[2], out + "/render_page3.png");
  EXPECT_TRUE(std::filesystem::is_regular_file((*paths)[1]));
  // A regular file in the path makes directory creation fail, and this surfaces as an io error
  // rather than a raster one.
  pdftest::write_file(dir / "file", "x");
  auto under_file = e->render_finalized_pdf_image_pages_to_dir(pdf, dir / "file/sub", 72, "s");
  ASSERT_FALSE(under_file);
  EXPECT_EQ(under_file.error().to_string().rfind("io error: ", 0), 0u);
}

TEST(EngineOps, TwoThreadsAtOnceOnOneEngine) {
  TempDir dir;
  const std::string pdf = dir / "doc.pdf";
  pdftest::write_file(pdf, three_page_a4());
  auto e = VelloraBuilder().build();
  ASSERT_TRUE(e);
  auto reference = e->render_finalized_pdf_image_pages(pdf, 72);
  ASSERT_TRUE(reference);
  std::vector<std::string> a, b;
  // value_or turns a failed call into an empty vector, so a failure in either thread shows up as a
  // mismatch with the single-threaded reference.
  std::thread t1([&] { a = e->render_finalized_pdf_image_pages(pdf, 72).value_or(std::vector<std::string>{}); });
  std::thread t2([&] { b = e->render_finalized_pdf_image_pages(pdf, 72).value_or(std::vector<std::string>{}); });
  t1.join();
  t2.join();
  EXPECT_EQ(a, *reference);
  EXPECT_EQ(b, *reference);
}

}  // namespace
}  // namespace vellora::pdf_raster_test
