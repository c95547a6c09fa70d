#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "base/file_io.h"
#include "base/unicode.h"
#include "font/registry.h"
#include "font/shaping.h"
#include "imaging/blur.h"
#include "raster/host_fonts.h"
#include "raster_test_util.h"

namespace vellora::raster::test {
namespace {

namespace fs = std::filesystem;
const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string read_file(const char* p) { return *base::read_document_file(p); }

// Rows and columns of non-white pixels.
struct Ink {
  int min_x = 1 << 30, min_y = 1 << 30, max_x = -1, max_y = -1;
  int count = 0;
};
Ink ink_of(const Image& img) {
  Ink k;
  for (uint32_t y = 0; y < img.height; ++y)
    for (uint32_t x = 0; x < img.width; ++x)
      if (img.at(x, y)[0] < 200) {
        k.min_x = std::min<int>(k.min_x, x);
        k.max_x = std::max<int>(k.max_x, x);
        k.min_y = std::min<int>(k.min_y, y);
        k.max_y = std::max<int>(k.max_y, y);
        ++k.count;
      }
  return k;
}

// No host fonts at all, and text switch lines captured from standard error.
class RasterText : public ::testing::Test {
 protected:
  void SetUp() override {
    empty_ = fs::temp_directory_path() / ("vellora-rtext-" + std::to_string(::getpid()));
    fs::create_directories(empty_);
    testing::set_system_font_dirs(std::vector<std::string>{empty_.string()});
    if (const char* h = std::getenv("HOME")) home_ = h;
    ::setenv("HOME", empty_.c_str(), 1);
    ::unsetenv("VELLORA_FONT_DIR");
    registry_.register_file_with_source(kDejaVu, font::FontSourceKind::File);
  }
  void TearDown() override {
    if (home_) ::setenv("HOME", home_->c_str(), 1);
    ::unsetenv("VELLORA_RASTER_DEBUG_TEXT");
    testing::set_system_font_dirs(std::nullopt);
    fs::remove_all(empty_);
  }
  std::string stderr_of(const canvas::Document& doc) {
    ::testing::internal::CaptureStderr();
    auto r = document_to_png_pages(doc, 72, &registry_, true);
    EXPECT_TRUE(r.ok());
    return ::testing::internal::GetCapturedStderr();
  }
  fs::path empty_;
  std::optional<std::string> home_;
  font::FontRegistry registry_;
};

TEST_F(RasterText, BaselineOneFontSizeBelowTheTop) {
  auto doc = doc_of(200, 792, {{canvas::SetFontName{"DejaVu Sans"}, canvas::SetFontSize{pt(12)},
                                canvas::DrawString{pt(10), pt(20), "HHHH"}}});
  Image img = render_one(doc, 72, &registry_);
  Ink k = ink_of(img);
  ASSERT_GT(k.count, 0);
  // Baseline at page y 760: pixel row 32; capitals sit on it and rise about 8.8 pt.
  EXPECT_NEAR(k.max_y, 31, 1);
  EXPECT_NEAR(k.min_y, 32 - 9, 1);
  EXPECT_NEAR(k.min_x, 11, 1);
  auto placements = layout_text_glyphs(read_file(kDejaVu), "H", true, 12, 10, 760);
  ASSERT_EQ(placements.size(), 1u);
  EXPECT_FLOAT_EQ(placements[0].y, 760.0f);
}

TEST_F(RasterText, DebugSwitchAndSkipLines) {
  auto doc = doc_of(100, 100, {{canvas::SetFontName{"Nope"}, canvas::DrawString{pt(0), pt(0), "hi"}}});
  struct SwitchCase {
    const char* value;
    bool on;
  };
  for (SwitchCase s : {SwitchCase{"0", false}, {"FALSE", false}, {"", false}, {"1", true}, {"yes", true},
                       {"off", true}}) {
    ::setenv("VELLORA_RASTER_DEBUG_TEXT", s.value, 1);
    EXPECT_EQ(raster_debug_text_enabled(), s.on) << s.value;
    const std::string err = stderr_of(doc);
    EXPECT_EQ(err, s.on ? "[raster-text] skip: unresolved font='Nope' text='hi'\n" : "") << s.value;
  }
  ::setenv("VELLORA_RASTER_DEBUG_TEXT", "1", 1);
  // Size 0 draws and prints nothing.
  EXPECT_EQ(stderr_of(doc_of(100, 100, {{canvas::SetFontSize{pt(0)}, canvas::DrawString{pt(0), pt(0), "x"}}})), "");
  const std::string err = stderr_of(doc_of(
      100, 100, {{canvas::SetFontName{"DejaVu Sans"}, canvas::DrawString{pt(1), pt(2), "A"}}}));
  EXPECT_EQ(err,
            "[raster-text] draw font='DejaVu Sans' fallback=false size=12.00 fill_opacity=1.00 clip=false glyphs=1 "
            "at=(1.00,86.00) first=(1.00,86.00) text='A'\n");
}

TEST(RasterTextPure, TruncateDebugText) {
  EXPECT_EQ(truncate_debug_text(std::string(60, 'a')), std::string(48, 'a') + "...");
  EXPECT_EQ(truncate_debug_text(std::string(48, 'b')), std::string(48, 'b'));
  EXPECT_EQ(truncate_debug_text("a\nb\x7f"), "a b ");
}

TEST(RasterTextPure, UnshapedGapAndMissingAdvance) {
  const std::string bytes = read_file(kDejaVu);
  // U+E000 is not in DejaVu Sans: no placement, the pen moves half the size.
  auto with_gap = layout_text_glyphs_unshaped(bytes, "A\xEE\x80\x80" "A", 10, 0, 0);
  auto plain = layout_text_glyphs_unshaped(bytes, "AA", 10, 0, 0);
  ASSERT_EQ(with_gap.size(), 2u);
  ASSERT_EQ(plain.size(), 2u);
  EXPECT_FLOAT_EQ(with_gap[1].x - plain[1].x, 5.0f);
  EXPECT_TRUE(layout_text_glyphs_unshaped("not a font", "A", 10, 0, 0).empty());
}

TEST(RasterTextPure, UnshapedNoBreakSpacesAreTheFacesOwnElseItsSpace) {
  const char* kLiberationMono = "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf";
  if (!fs::exists(kLiberationMono)) GTEST_SKIP() << "needs Liberation Mono (fonts-liberation2)";
  struct Case {
    const char* font;
    const char* text;
    bool like_space;  // laid out exactly as "1 2"
  } cases[] = {
      // Liberation Mono has U+00A0 (drawn as its own glyph, which looks like the space) but no U+202F.
      {kLiberationMono, "1\xE2\x80\xAF" "2", true},
      {kLiberationMono, "1\xC2\xA0" "2", true},
      // DejaVu Sans has a narrow no-break space of its own, narrower than its space.
      {kDejaVu, "1\xE2\x80\xAF" "2", false},
  };
  for (const Case& c : cases) {
    const std::string bytes = read_file(c.font);
    const auto got = layout_text_glyphs_unshaped(bytes, c.text, 10, 0, 0);
    const auto space = layout_text_glyphs_unshaped(bytes, "1 2", 10, 0, 0);
    ASSERT_EQ(got.size(), 3u) << c.text;
    ASSERT_EQ(space.size(), 3u);
    EXPECT_EQ(got[2].x == space[2].x, c.like_space) << c.font << " " << c.text;
    EXPECT_NE(got[1].glyph_id, 0) << c.text;
  }
}

TEST(RasterTextPure, MixedLinesAreLaidOutInBidiOrder) {
  // Each text and its characters as a browser shows them, left to right; the pen ends where the text measures.
  font::FontRegistry reg;
  reg.register_file_with_source(kDejaVu, font::FontSourceKind::File);
  const font::RegisteredFont* sans = reg.resolve("DejaVu Sans");
  ASSERT_NE(sans, nullptr);
  const std::string alef = "\xD7\x90", bet = "\xD7\x91", gimel = "\xD7\x92";
  const std::pair<std::string, std::string> cases[] = {
      {"ab " + alef + bet + " 12", "ab 12 " + bet + alef},
      {alef + bet + " 123 " + gimel, gimel + " 123 " + bet + alef},
      {"Invoice 12 " + alef + " " + gimel, "Invoice 12 " + gimel + " " + alef},
  };
  for (const auto& [text, shown] : cases) {
    const auto placements = layout_text_glyphs(read_file(kDejaVu), text, true, 10, 5, 0);
    std::vector<uint16_t> ids, expected;
    for (const GlyphPlacement& g : placements) ids.push_back(g.glyph_id);
    for (char32_t c : base::utf8_to_u32(shown)) expected.push_back(reg.map_glyph_id_for_char("DejaVu Sans", c));
    EXPECT_EQ(ids, expected) << text;
    ASSERT_FALSE(placements.empty());
    const float end = placements.back().x + placements.back().scale * float(*font::glyph_advance(*sans, ids.back()));
    // Measuring rounds each advance to a thousandth of an em: at most 0.005 pt a glyph at 10 pt.
    EXPECT_NEAR(end - 5.0f, reg.measure_text_width("DejaVu Sans", pt(10), text).to_f32(), 0.005f * float(ids.size()))
        << text;
  }
}

TEST_F(RasterText, GlyphRunOfZeroIdsDrawsNothing) {
  auto doc = doc_of(100, 100, {{canvas::SetFontName{"DejaVu Sans"},
                                canvas::DrawGlyphRun{pt(10), pt(50), {0, 0}, {}, 1, 0, 0, 1}}});
  Image img = render_one(doc, 72, &registry_);
  EXPECT_EQ(ink_of(img).count, 0);
  // Glyph 36 ('A' in DejaVu Sans) twice with no advances given: the second comes from the font's advance.
  auto two = doc_of(100, 100, {{canvas::SetFontName{"DejaVu Sans"}, canvas::SetFontSize{pt(20)},
                                canvas::DrawGlyphRun{pt(10), pt(50), {36, 36}, {}, 1, 0, 0, 1}}});
  Ink k = ink_of(render_one(two, 72, &registry_));
  EXPECT_GT(k.count, 0);
  // Two 'A's one advance (13.7 pt) apart, each about 13.5 pt wide.
  EXPECT_NEAR(k.max_x - k.min_x, 27, 2);
}

TEST_F(RasterText, BrokenRegistryFontFallsBackToHost) {
  font::FontRegistry reg;
  // Bytes that parse at registration are required; a registered font whose face is unusable is simulated by a
  // name the registry does not know but the host serves.
  fs::copy_file(kDejaVu, empty_ / "LiberationSans-Regular.ttf", fs::copy_options::overwrite_existing);
  testing::set_system_font_dirs(std::vector<std::string>{empty_.string()});
  ::setenv("VELLORA_RASTER_DEBUG_TEXT", "1", 1);
  ::testing::internal::CaptureStderr();
  auto r = document_to_png_pages(doc_of(100, 100, {{canvas::DrawString{pt(0), pt(0), "A"}}}), 72, &reg, true);
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(r.ok());
  EXPECT_NE(err.find("[raster-text] draw font='Helvetica' fallback=true"), std::string::npos) << err;
  EXPECT_GT(ink_of(decode(r->front())).count, 0);
}

TEST(Backdrop, SigmaAndSpread) {
  const Transform b150{150.0f / 72.0f, 0, 0, -150.0f / 72.0f, 0, 0};
  EXPECT_NEAR(backdrop_blur_sigma_px(pt(4), b150), 8.33, 0.01);
  EXPECT_EQ(backdrop_blur_sigma_px(pt(0), b150), 0.0f);
  // A one-pixel dot spreads with that standard deviation.
  for (float sigma : {1.2f, 8.33f, 30.0f}) {
    const uint32_t n = 301;
    // A stripe three pixels wide, so rounding to bytes does not eat the tails.
    std::vector<uint8_t> big(n * n * 4, 0);
    for (uint32_t y = 0; y < n; ++y)
      for (int dx = -1; dx <= 1; ++dx) big[(y * n + 150 + dx) * 4] = 255;
    imaging::gaussian_blur_rgba(big, n, n, sigma);
    double total = 0, var = 0;
    for (uint32_t y = 0; y < n; ++y)
      for (uint32_t x = 0; x < n; ++x) {
        const double v = big[(y * n + x) * 4];
        total += v;
        var += v * (double(x) - 150) * (double(x) - 150);
      }
    // The stripe's own width adds a variance of 2/3 px^2.
    const double measured = std::sqrt(var / total - 2.0 / 3.0);
    EXPECT_NEAR(measured, sigma, sigma * 0.05 + 0.05) << sigma;
  }
}

std::vector<Command> colourful() {
  return {canvas::SetFillColor{{1, 0, 0}}, canvas::DrawRect{pt(0), pt(0), pt(50), pt(100)},
          canvas::SetFillColor{{0, 0, 1}}, canvas::DrawRect{pt(50), pt(0), pt(50), pt(100)}};
}

canvas::ApplyBackdropFilter filter(float saturate, double blur) {
  canvas::ApplyBackdropFilter f{pt(20), pt(20), pt(60), pt(60), pt(5), types::PaintFilterSpec{saturate, pt(blur)}};
  return f;
}

TEST(Backdrop, NoOpGreyAndClip) {
  const Image base = render_one(doc_of(100, 100, {colourful()}));
  auto with = [](std::vector<Command> pre, Command f) {
    auto c = colourful();
    for (auto& p : pre) c.push_back(p);
    c.push_back(std::move(f));
    return render_one(doc_of(100, 100, {c}));
  };
  EXPECT_EQ(with({}, filter(1, 0)).rgba, base.rgba);
  Image grey = with({}, filter(0, 0));
  for (uint32_t y = 0; y < 100; ++y)
    for (uint32_t x = 0; x < 100; ++x) {
      const auto p = grey.at(x, y), q = base.at(x, y);
      EXPECT_EQ(p[3], 255);
      const bool inside = x >= 22 && x < 78 && y >= 22 && y < 78;
      const bool outside = x < 19 || x > 81 || y < 19 || y > 81;
      if (inside) {
        EXPECT_NEAR(p[0], p[1], 1);
        EXPECT_NEAR(p[1], p[2], 1);
      }
      if (outside) {
        EXPECT_EQ(p, q);
      }
    }
  // A clip that excludes the box: nothing changes.
  EXPECT_EQ(with({canvas::ClipRect{pt(0), pt(0), pt(10), pt(10)}}, filter(0, 4)).rgba, base.rgba);
  // A blur mixes red and blue at the seam inside the box, not outside it.
  Image blurred = with({}, filter(1, 4));
  EXPECT_GT(blurred.at(48, 50)[2], 20);
  EXPECT_EQ(blurred.at(48, 5), base.at(48, 5));
}

TEST(Backdrop, HugeBlurCostsAboutTheSame) {
  auto page = [](double blur) {
    auto c = colourful();
    c.push_back(canvas::ApplyBackdropFilter{pt(0), pt(0), pt(595.28), pt(841.89), pt(0),
                                            types::PaintFilterSpec{1, pt(blur)}});
    return doc_of(595.28, 841.89, {c});
  };
  // The page is painted on this thread alone, so its CPU time does not count the time other processes take on a
  // loaded machine; the best of interleaved rounds keeps cache and frequency noise out.
  auto time = [](const canvas::Document& d) {
    timespec a{}, b{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
    EXPECT_TRUE(document_to_png_pages(d, 150, nullptr, true).ok());
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
    return double(b.tv_sec - a.tv_sec) + double(b.tv_nsec - a.tv_nsec) * 1e-9;
  };
  const auto small = page(3), large = page(1500);  // 4 px and 2000 px at CSS's 0.75 pt per px
  time(small);
  double ts = 1e9, tl = 1e9;
  for (int round = 0; round < 5; ++round) {
    ts = std::min(ts, time(small));
    tl = std::min(tl, time(large));
  }
  EXPECT_LE(tl, 2.0 * ts + 0.05) << ts << " vs " << tl;
}

}  // namespace
}  // namespace vellora::raster::test

namespace vellora::raster::test {
namespace {

// The real host: with fonts-liberation2 installed by the set-up script, the default Helvetica reaches Liberation
// Sans through the subdirectory search even with nothing registered.
TEST(RealHostFonts, DefaultFontDrawsWithNothingRegistered) {
  auto doc = doc_of(200, 100, {{canvas::DrawString{pt(10), pt(10), "Hello"}}});
  Image img = render_one(doc, 72, nullptr);
  EXPECT_GT(ink_of(img).count, 20);
}


// A host face stands in for a font the PDF writes in WinAnsi: the narrow no-break space is drawn as the no-break
// space there, at the space's width, so the picture is the same as with U+00A0.
TEST(RealHostFonts, NarrowNoBreakSpaceDrawsAsTheNoBreakSpace) {
  auto draw = [](const char* text) {
    return render_one(doc_of(200, 100, {{canvas::SetFontName{"Helvetica"}, canvas::SetFontSize{pt(40)},
                                          canvas::DrawString{pt(10), pt(10), text}}}));
  };
  const Image narrow = draw("1\xE2\x80\xAF" "2");
  EXPECT_GT(ink_of(narrow).count, 20);
  EXPECT_EQ(narrow.rgba, draw("1\xC2\xA0" "2").rgba);
}

}  // namespace
}  // namespace vellora::raster::test
