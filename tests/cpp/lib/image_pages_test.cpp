/*
 * Tests page rendering to PNG images on a built engine, the PNG directory writer, its stem check
 * and HTML text escaping. A successful render logs a raster span and counts to the perf log and a
 * summary line to the debug log, while a failing render leaves the summary out. The writer names
 * files from a stem and page number, stops at the first page it cannot write, and refuses stems
 * that hold a path or a NUL. Each test works in its own directory, keyed by process id and name.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "imaging/decode.h"
#include "lib/image_pages.h"
#include "lib/vellora.h"

namespace vellora {
namespace {

namespace fs = std::filesystem;

// Removing and recreating the directory gives every test an empty start, which the stem test's
// is_empty check depends on.
fs::path temp_dir(const std::string& name) {
  fs::path p = fs::temp_directory_path() / ("vellora-imgpages-" + std::to_string(::getpid()) + "-" + name);
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

// Reads the whole file into one string.
std::string slurp(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Uses a system DejaVu Sans font file and expects a single page image of 1240 by 1754 pixels.
TEST(ImagePages, RendersAndLogs) {
  const fs::path dir = temp_dir("logs");
  VelloraBuilder b;
  b.debug_out = (dir / "debug.jsonl").string();
  b.perf_out = (dir / "perf.jsonl").string();
  b.font_files = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
  auto engine = std::move(b).build();
  ASSERT_TRUE(engine.ok());
  auto pages = engine->render_image_pages("<p style=\"font-family: 'DejaVu Sans'\">Hello</p>", "", 0);
  ASSERT_TRUE(pages.ok()) << pages.error().to_string();
  ASSERT_EQ(pages->size(), 1u);
  auto img = imaging::decode_image(pages->front());
  ASSERT_TRUE(img.has_value());
  EXPECT_EQ(img->width, 1240u);
  EXPECT_EQ(img->height, 1754u);
  int dark = 0;
  // Steps 4 bytes per RGBA pixel and counts pixels whose red byte is below 128.
  for (size_t i = 0; i < img->rgba.size(); i += 4) dark += uint8_t(img->rgba[i]) < 128 ? 1 : 0;
  EXPECT_GT(dark, 50);  // the text is drawn
  const std::string perf = slurp(dir / "perf.jsonl");
  // The raster step logs both a span and a counts line under doc id 0, the id passed to
  // render_image_pages.
  EXPECT_NE(perf.find("{\"type\":\"perf.span\",\"name\":\"raster\",\"doc_id\":0,"), std::string::npos) << perf;
  EXPECT_NE(perf.find("{\"type\":\"perf.counts\",\"name\":\"raster\",\"doc_id\":0,\"counts\":{\"pages\":1}}"),
            std::string::npos)
      << perf;
  EXPECT_NE(slurp(dir / "debug.jsonl").find("render_image_pages"), std::string::npos);
  fs::remove_all(dir);
}

TEST(ImagePages, FailingRenderWritesNoSummary) {
  const fs::path dir = temp_dir("fail");
  VelloraBuilder b;
  b.debug_out = (dir / "debug.jsonl").string();
  // The smallest page the engine takes, at a resolution that gives it less than half a pixel.
  b.page_size = types::Size{types::Pt::from_milli(1000), types::Pt::from_milli(1000)};
  b.page_size_explicit = true;
  b.margins = Margins::all(types::Pt::zero());
  auto engine = std::move(b).build();
  ASSERT_TRUE(engine.ok());
  // One point at 35 dpi is 35/72 of a pixel, about 0.49, so the page is 0 pixels wide and the
  // raster step fails with that dimension in the message.
  auto pages = engine->render_image_pages("<p>x</p>", "", 35);
  ASSERT_FALSE(pages.ok());
  EXPECT_EQ(pages.error().to_string(),
            "invalid configuration: invalid non-positive pixel dimension 0 for pt_milli=1000 dpi=35");
  // No summary, but the lines the layout wrote before the raster step failed reach the file.
  const std::string debug = slurp(dir / "debug.jsonl");
  EXPECT_EQ(debug.find("render_image_pages"), std::string::npos) << debug;
  EXPECT_NE(debug.find("\"type\":\"jit.page_setup\""), std::string::npos) << debug;
  fs::remove_all(dir);
}

// Each file is named stem + "_page" + a 1-based number + ".png"; an empty or all-space stem
// becomes "render", while " a " keeps its spaces. Missing parent directories such as "deep/er" are
// created, and every iteration writes into the same directory again.
TEST(ImagePages, DirectoryWriter) {
  const fs::path dir = temp_dir("dir");
  const std::vector<std::string> pages{"one", "two"};
  struct StemCase {
    std::string stem;
    std::string first;
  };
  for (const StemCase& c : {StemCase{"   ", "render_page1.png"}, {" a ", " a _page1.png"}, {"", "render_page1.png"},
                            {"x", "x_page1.png"}}) {
    auto r = write_png_pages_to_dir(pages, (dir / "deep" / "er").string(), c.stem);
    ASSERT_TRUE(r.ok()) << r.error().to_string();
    ASSERT_EQ(r->size(), 2u);
    EXPECT_EQ((*r)[0], (dir / "deep" / "er" / c.first).string());
    EXPECT_EQ(slurp((*r)[1]), "two");
  }
  // A regular file in the parent path makes the directory creation fail; rfind at position 0
  // checks only the "io error: " prefix.
  std::ofstream(dir / "file") << "x";
  auto bad = write_png_pages_to_dir(pages, (dir / "file" / "sub").string(), "s");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().to_string().rfind("io error: ", 0), 0u);
  // A page that cannot be written stops the call; the pages before it stay on disk.
  const fs::path partial = dir / "partial";
  // A directory already standing at the second page's file name makes that write fail.
  fs::create_directories(partial / "p_page2.png");
  auto stopped = write_png_pages_to_dir({"one", "two", "three"}, partial.string(), "p");
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error().to_string(), "io error: Is a directory (os error 21)");
  EXPECT_EQ(slurp(partial / "p_page1.png"), "one");
  EXPECT_FALSE(fs::exists(partial / "p_page3.png"));
  // Apostrophe, angle brackets, double quote and ampersand each become an entity.
  EXPECT_EQ(escape_html_text("it's <b>"), "it&#39;s &lt;b&gt;");
  EXPECT_EQ(escape_html_text("\"A & B\""), "&quot;A &amp; B&quot;");
  fs::remove_all(dir);
}

// A stem names a file inside the directory: a separator is refused before the directory is made, a NUL before the
// separators, with the error every output path gives it.
TEST(ImagePages, StemHoldingAPathIsRefusedBeforeTheDirectory) {
  // Both '/' and '\\' count as separators, so "..", rooted paths and a bare "/" are all refused;
  // the checker and the writer must give the same message, and an empty dir after each case shows
  // "out" was never made.
  const fs::path dir = temp_dir("stems");
  struct StemCase {
    std::string stem;
    const char* error;
  };
  const char* const kPath = "invalid configuration: stem must name a file, not a path";
  const char* const kNul = "io error: Invalid argument (os error 22)";
  // The length argument keeps the embedded NUL, which a plain literal would end at.
  for (const StemCase& c : {StemCase{"../x", kPath}, {"a/b", kPath}, {"/abs/x", kPath}, {"a\\b", kPath},
                            {"/", kPath}, {std::string("a/\0b", 4), kNul}, {std::string("\0\\", 2), kNul}}) {
    EXPECT_EQ(check_png_page_stem(c.stem).error().to_string(), c.error) << c.stem;
    auto r = write_png_pages_to_dir({"one"}, (dir / "out").string(), c.stem);
    ASSERT_FALSE(r.ok()) << c.stem;
    EXPECT_EQ(r.error().to_string(), c.error) << c.stem;
    EXPECT_TRUE(fs::is_empty(dir)) << c.stem;
  }
  // None of these holds a separator or NUL, so ".." passes too: it only prefixes a name such as
  // ".._page1.png".
  for (const char* stem : {"", " ", ".", "..", ".hidden", "a.b", "x-1_2", "\xC3\xA4"}) {
    EXPECT_TRUE(check_png_page_stem(stem).ok()) << stem;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vellora
