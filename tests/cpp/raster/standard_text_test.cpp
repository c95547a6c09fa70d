// Text in the standard fonts drawn by a host font standing in for them: each code of the writer's WinAnsi text at
// the standard width, without kerning, so the picture places words where the PDF does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "base/unicode.h"
#include "raster/host_fonts.h"
#include "raster_test_util.h"

namespace vellora::raster::test {
namespace {

namespace fs = std::filesystem;
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr double kSize = 40;
constexpr double kX = 10;
constexpr double kY = 20;

// A host whose only font is DejaVu Sans under the file names the Helvetica, Times and Courier families look for:
// it kerns "AV", "To" and "Wa", so kerned placement and standard placement differ.
class StandardText : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vellora-stdtext-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    for (const char* name : {"arial.ttf", "times.ttf", "cour.ttf"}) fs::copy_file(kDejaVu, dir_ / name);
    testing::set_system_font_dirs(std::vector<std::string>{dir_.string()});
    if (const char* h = std::getenv("HOME")) home_ = h;
    ::setenv("HOME", dir_.c_str(), 1);
    ::unsetenv("VELLORA_FONT_DIR");
  }
  void TearDown() override {
    if (home_) ::setenv("HOME", home_->c_str(), 1);
    testing::set_system_font_dirs(std::nullopt);
    fs::remove_all(dir_);
  }
  fs::path dir_;
  std::optional<std::string> home_;
};

// Pieces of text, each drawn by its own command at an offset from the start in thousandths of an em.
using Pieces = std::vector<std::pair<int, std::string>>;

std::vector<Command> draw(const std::string& font, const Pieces& pieces, bool transformed) {
  std::vector<Command> out = {canvas::SetFontName{font}, canvas::SetFontSize{pt(kSize)}};
  for (const auto& [offset, text] : pieces) {
    const double x = kX + offset * kSize / 1000.0;
    if (transformed) {
      out.push_back(canvas::DrawStringTransformed{pt(x), pt(kY), text});
    } else {
      out.push_back(canvas::DrawString{pt(x), pt(kY), text});
    }
  }
  return out;
}

Image picture(const std::string& font, const Pieces& pieces, bool transformed) {
  return render_one(doc_of(400, 80, {draw(font, pieces, transformed)}));
}

// The number of pixels whose channels differ by more than the anti-aliasing of a shared edge, which one fill and
// two fills blend a few levels apart.
int differing_pixels(const Image& a, const Image& b) {
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  int n = 0;
  for (uint32_t y = 0; y < std::min(a.height, b.height); ++y) {
    for (uint32_t x = 0; x < std::min(a.width, b.width); ++x) {
      const auto p = a.at(x, y), q = b.at(x, y);
      for (int c = 0; c < 4; ++c) {
        if (std::abs(p[c] - q[c]) > 16) {
          ++n;
          break;
        }
      }
    }
  }
  return n;
}

struct Case {
  const char* label;
  const char* font;
  const char* text;  // drawn by one command
  Pieces pieces;     // the same picture, piece by piece
  bool same;         // whether the two pictures agree
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

// Widths from the standard metrics: Helvetica A 667, V 667, W 944; Times-Roman T 611; Times-Bold T 667;
// Courier 600 for every code.
const Case kCases[] = {
    {"helvetica_unkerned", "Helvetica", "AVAV", {{0, "A"}, {667, "V"}, {1334, "A"}, {2001, "V"}}, true},
    {"times_unkerned", "Times-Roman", "To", {{0, "T"}, {611, "o"}}, true},
    {"bold_face_widths", "Times-Bold", "To", {{0, "T"}, {667, "o"}}, true},
    {"courier_unkerned", "Courier-Oblique", "Wa", {{0, "W"}, {600, "a"}}, true},
    {"name_as_written", " 'helvetica-bold' ", "Wa", {{0, "W"}, {944, "a"}}, true},
    // Characters the writer spells with other codes are drawn as those codes.
    {"less_or_equal", "Helvetica", "a\u2264b", {{0, "a<=b"}}, true},
    {"outside_winansi", "Times-Roman", "x\u2192y \u05e9", {{0, "x?y ?"}}, true},
    {"narrow_no_break_space", "Courier", "1\u202f000", {{0, "1\u00a0000"}}, true},
    // Names that are no standard text font keep the host font's own layout.
    {"other_family_kerned", "Arial", "AVAV", {{0, "A"}, {667, "V"}, {1334, "A"}, {2001, "V"}}, false},
};

class StandardTextCases : public StandardText, public ::testing::WithParamInterface<std::tuple<Case, bool>> {};

TEST_P(StandardTextCases, OneCommandDrawsAsItsCodesAtTheStandardWidths) {
  const auto& [c, transformed] = GetParam();
  const Image whole = picture(c.font, {{0, c.text}}, transformed);
  const Image pieces = picture(c.font, c.pieces, transformed);
  // A glyph moved by kerning changes over a thousand pixels.
  const int differing = differing_pixels(whole, pieces);
  if (c.same) {
    EXPECT_EQ(differing, 0);
  } else {
    EXPECT_GT(differing, 400);
  }
  // Something was drawn at all.
  EXPECT_GT(differing_pixels(whole, picture(c.font, {}, transformed)), 100);
}

INSTANTIATE_TEST_SUITE_P(Cases, StandardTextCases,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).label) +
                                  (std::get<1>(info.param) ? "_transformed" : "_upright");
                         });

// Every character a text can hold, in each of the twelve faces, in time linear in its length.
TEST_F(StandardText, EveryCodeInEveryFaceDrawsInLinearTime) {
  std::string every;
  for (char32_t c = 1; c <= 0x2200; ++c) {
    if (c < 0xD800) base::append_utf8(every, c);
  }
  every += "\u2264\u2265\U0010FFFF\xff\xfe";  // the two-code spellings, a character outside, invalid bytes
  std::string longer;
  for (int i = 0; i < 20; ++i) longer += every;
  const char* faces[] = {"Courier",   "Courier-Bold",         "Courier-Oblique",   "Courier-BoldOblique",
                         "Helvetica", "Helvetica-Bold",       "Helvetica-Oblique", "Helvetica-BoldOblique",
                         "Times-Roman", "Times-Bold",         "Times-Italic",      "Times-BoldItalic"};
  auto seconds = [&](const std::string& text) {
    std::vector<Command> page;
    for (const char* face : faces) {
      page.push_back(canvas::SetFontName{face});
      page.push_back(canvas::SetFontSize{pt(1)});
      page.push_back(canvas::DrawString{pt(0), pt(10), text});
      page.push_back(canvas::DrawStringTransformed{pt(0), pt(10), text});
    }
    const auto start = std::chrono::steady_clock::now();
    auto pages = document_to_png_pages(doc_of(200, 100, {page}), 72, nullptr, true);
    EXPECT_TRUE(pages.ok());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  const double once = seconds(every);
  const double twenty = seconds(longer);
  EXPECT_LT(twenty, 60 * once + 2.0);
}

}  // namespace
}  // namespace vellora::raster::test
