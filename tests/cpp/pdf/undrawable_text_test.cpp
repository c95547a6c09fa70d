// Characters a composite font lacks: they draw nothing, but the text operand moves the pen by glyph 0's advance,
// the width measuring gave them, shaped or not; text the font holds whole keeps its operand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>

#include "font/registry.h"
#include "font/shaping.h"
#include "pdf/fonts.h"
#include "pdf/pdf_tools.h"
#include "pdf/text.h"

namespace vellora::pdf {
namespace {

using namespace testing;
using canvas::Command;

const char* kMono = VELLORA_FIXTURES_DIR "/fonts/DejaVuSansMono.ttf";
const std::string kPrivate = "\xEE\x80\x80";  // U+E000: no glyph in DejaVu Sans Mono
const std::string kFiller = "\xE3\x85\xA4";   // U+3164, a Hangul filler: none either, and the shaper keeps it

// The text operand of a DrawString in DejaVu Sans Mono at 10 pt, with "{A}" and "{B}" in the expected operands
// standing for the glyph ids of A and B as four hexadecimal digits. Glyph 0 advances 1233 of 2048 units: 602.
struct OperandCase {
  bool shape;
  bool unicode_metrics;
  std::string text;
  std::string operand;
};

class PdfUndrawable : public ::testing::TestWithParam<OperandCase> {};

std::string hex4(uint16_t g) {
  char buf[5];
  std::snprintf(buf, sizeof buf, "%04X", g);
  return buf;
}

// The pen's move over a TJ array or glyph string, in thousandths of the size: the glyphs' widths less the numbers.
int64_t operand_advance(const std::string& operand, const font::RegisteredFont& face) {
  int64_t total = 0;
  static const std::regex item("<([0-9A-F]*)>|(-?[0-9]+)");
  for (std::sregex_iterator it(operand.begin(), operand.end(), item), end; it != end; ++it) {
    if ((*it)[2].matched) {
      total -= std::stoll((*it)[2].str());
      continue;
    }
    const std::string glyphs = (*it)[1].str();
    for (size_t k = 0; k + 4 <= glyphs.size(); k += 4) {
      const auto g = static_cast<uint16_t>(std::stoul(glyphs.substr(k, 4), nullptr, 16));
      total += std::lround(font::glyph_advance(face, g).value_or(0) * 1000.0 / font::units_per_em(face));
    }
  }
  return total;
}

TEST_P(PdfUndrawable, GlyphZeroTakesItsAdvance) {
  const OperandCase& c = GetParam();
  auto reg = std::make_shared<font::FontRegistry>();
  reg->register_file_with_source(kMono, font::FontSourceKind::File);
  reg->set_unicode_metrics(c.unicode_metrics);
  const font::RegisteredFont* face = reg->resolve("DejaVu Sans Mono");
  ASSERT_NE(face, nullptr);
  PdfOptions o;
  o.shape_text = c.shape;
  auto bytes = std::make_shared<std::string>();
  auto made = PdfStreamWriter::create(Sink::memory(*bytes), pt(612), pt(842), reg, o, std::nullopt, std::nullopt);
  ASSERT_TRUE(made.ok());
  PdfStreamWriter w = std::move(*made);
  auto r = w.render_commands({canvas::SetFontName{"DejaVu Sans Mono"}, canvas::SetFontSize{pt(10)},
                              canvas::DrawString{pt(0), pt(0), c.text}},
                             w.page_height, true, 0);
  ASSERT_TRUE(r.ok());
  std::string expected = c.operand;
  for (const auto& [key, ch] : {std::pair{"{A}", U'A'}, std::pair{"{B}", U'B'}}) {
    for (size_t at; (at = expected.find(key)) != std::string::npos;) {
      expected.replace(at, 3, hex4(reg->map_glyph_id_for_char("DejaVu Sans Mono", ch)));
    }
  }
  EXPECT_EQ(*r, "BT\n/F1 10 Tf\n0 832 Td\n" + expected + "ET\n");
  if (!c.unicode_metrics) return;
  // The pen ends where measuring put the text's end.
  const double measured = reg->measure_text_width("DejaVu Sans Mono", pt(10), c.text).to_milli() / 1000.0;
  EXPECT_NEAR(operand_advance(expected, *face) / 100.0, measured, 0.01) << *r;
}

INSTANTIATE_TEST_SUITE_P(
    Operands, PdfUndrawable,
    ::testing::Values(
        // Shaped: glyph 0 becomes its advance, and a text of glyph 0 only is a TJ array too.
        OperandCase{true, true, "A" + kPrivate + "B", "[<{A}> -602 <{B}>] TJ\n"},
        OperandCase{true, true, kPrivate, "[-602] TJ\n"},
        OperandCase{true, true, kPrivate + kPrivate + "A", "[-602 -602 <{A}>] TJ\n"},
        OperandCase{true, true, "AB", "[<{A}> <{B}>] TJ\n"},
        // Unshaped: a glyph string unless the text holds glyph 0, else a TJ array of strings and advances.
        OperandCase{false, true, "AB", "<{A}{B}> Tj\n"},
        OperandCase{false, true, "", "<> Tj\n"},
        OperandCase{false, true, "A" + kPrivate + "B", "[<{A}> -602 <{B}>] TJ\n"},
        OperandCase{false, true, "AB" + kPrivate, "[<{A}{B}> -602] TJ\n"},
        OperandCase{false, true, kPrivate + kPrivate + "AB", "[-602 -602 <{A}{B}>] TJ\n"},
        OperandCase{false, true, kPrivate, "[-602] TJ\n"},
        // A filler is not removed like the invisible characters around it: glyph 0 too, shaped or not.
        OperandCase{true, true, "A" + kFiller + "\xE2\x81\xA0" "B", "[<{A}> -602 <{B}>] TJ\n"},
        OperandCase{false, true, "A" + kFiller + "\xE2\x81\xA0" "B", "[<{A}> -602 <{B}>] TJ\n"},
        // Measured by the font's table, as before: glyph 0 is left out shaped and written unshaped.
        OperandCase{true, false, "A" + kPrivate + "B", "[<{A}> <{B}>] TJ\n"},
        OperandCase{true, false, kPrivate, "<0000> Tj\n"},
        OperandCase{false, false, "A" + kPrivate + "B", "<{A}0000{B}> Tj\n"}));

TEST(PdfUndrawableText, RunOfGlyphZeroIsCachedAndKeptInTheGlyphMap) {
  auto reg = std::make_shared<font::FontRegistry>();
  reg->register_file_with_source(kMono, font::FontSourceKind::File);
  auto bytes = std::make_shared<std::string>();
  auto made = PdfStreamWriter::create(Sink::memory(*bytes), pt(612), pt(842), reg, PdfOptions{}, std::nullopt,
                                      std::nullopt);
  ASSERT_TRUE(made.ok());
  PdfStreamWriter w = std::move(*made);
  const std::vector<Command> page = {canvas::SetFontName{"DejaVu Sans Mono"},
                                     canvas::DrawString{pt(0), pt(0), kPrivate + kPrivate}};
  ASSERT_TRUE(w.render_commands(page, w.page_height, true, 0).ok());
  EXPECT_EQ(w.tj_cache.size(), 1u);
  ASSERT_TRUE(w.render_commands(page, w.page_height, true, 0).ok());
  EXPECT_EQ(w.tj_cache.size(), 1u);
}

TEST(PdfUndrawableText, LongRunOfGlyphZeroStaysLinear) {
  // 20,000 characters without a glyph, unshaped: one number each, written in one pass.
  auto reg = std::make_shared<font::FontRegistry>();
  reg->register_file_with_source(kMono, font::FontSourceKind::File);
  PdfOptions o;
  o.shape_text = false;
  auto bytes = std::make_shared<std::string>();
  auto made = PdfStreamWriter::create(Sink::memory(*bytes), pt(612), pt(842), reg, o, std::nullopt, std::nullopt);
  ASSERT_TRUE(made.ok());
  PdfStreamWriter w = std::move(*made);
  std::string text;
  for (int i = 0; i < 20000; ++i) text += i % 100 == 0 ? "A" : kPrivate;
  auto r = w.render_commands({canvas::SetFontName{"DejaVu Sans Mono"}, canvas::DrawString{pt(0), pt(0), text}},
                             w.page_height, true, 0);
  ASSERT_TRUE(r.ok());
  size_t numbers = 0;
  for (size_t at = 0; (at = r->find("-602", at)) != std::string::npos; ++at) ++numbers;
  EXPECT_EQ(numbers, 19800u);
}

}  // namespace
}  // namespace vellora::pdf
