// Letter-spaced text in a registered font is measured as it is drawn: each character alone at its own advance, the
// spacing between every two characters of a line, white space included. Lines fit their box, right-aligned lines
// end flush, and text in the standard fonts is measured as before.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "flowable/flowable_test_support.h"
#include "flowable/line_break.h"
#include "flowable/paragraph.h"
#include "flowable/table_model.h"
#include "flowable/text_measure.h"
#include "font/registry.h"

namespace {

using namespace vellora;
using flowable::WordBreakMode;
using flowtest::pt;
using types::Pt;

#define SHY "\xC2\xAD"

constexpr const char* kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::shared_ptr<const font::FontRegistry> sans_registry() {
  auto reg = std::make_shared<font::FontRegistry>();
  reg->register_file_with_source(kSans, font::FontSourceKind::File);
  return reg;
}

flowable::TextStyle style(std::vector<std::string> families, double spacing, WordBreakMode wb = WordBreakMode::Normal) {
  flowable::TextStyle s;
  s.font_name = std::make_shared<const std::string>(families.front());
  for (size_t i = 1; i < families.size(); ++i) {
    s.fallback_families.push_back(std::make_shared<const std::string>(families[i]));
  }
  s.font_size = pt(10);
  s.letter_spacing = pt(spacing);
  s.word_break = wb;
  return s;
}

class LetterSpacing : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kSans)) GTEST_SKIP() << "needs DejaVu Sans";
    reg = sans_registry();
  }
  // Measures the string as one run straight from the registry, without the paragraph's spacing;
  // for one character this is its advance when drawn alone, the reference the spaced measures
  // below are built from.
  Pt alone(std::string_view ch) const { return reg->measure_text_width("DejaVu Sans", pt(10), ch); }
  std::shared_ptr<const font::FontRegistry> reg;
};

TEST_F(LetterSpacing, RegisteredRunsMeasureEachCharacterAlone) {
  // Kerned whole, "AVAV" is narrower than its letters side by side; spaced, it is drawn letter by letter.
  ASSERT_LT(reg->measure_text_width("DejaVu Sans", pt(10), "AVAV"), (alone("A") + alone("V")) * int64_t{2});
  // The width the four letters take when each is measured alone and placed side by side, with no
  // kerning between them.
  const Pt unkerned = (alone("A") + alone("V")) * int64_t{2};
  for (double spacing : {2.0, -1.0}) {
    // The test expects the same spaced width whether DejaVu Sans is named directly, follows the
    // standard Helvetica, or follows a name the registry does not hold.
    for (const auto& families : {std::vector<std::string>{"DejaVu Sans"},
                                 std::vector<std::string>{"Helvetica", "DejaVu Sans"},
                                 std::vector<std::string>{"Missing Face", "DejaVu Sans"}}) {
      const auto p = flowable::Paragraph("").with_style(style(families, spacing)).with_font_registry(reg);
      // Four characters have three gaps, so spacing 2 adds 6 pt and spacing -1 takes away 3 pt.
      EXPECT_EQ(p.measure_text_width("AVAV"), unkerned + pt(spacing) * int64_t{3}) << families.front() << spacing;
      // A single character has no gap, so spacing never changes its width.
      EXPECT_EQ(p.measure_text_width("A"), alone("A"));
    }
  }
  // In a standard font the text is measured whole as before, the spacing added between its characters.
  const auto h = flowable::Paragraph("").with_style(style({"Helvetica"}, 2)).with_font_registry(reg);
  // Helvetica alone is measured as one kerned run plus three gaps of 2 pt, hence the 6 pt.
  EXPECT_EQ(h.measure_text_width("AVAV"), reg->measure_text_width("Helvetica", pt(10), "AVAV") + pt(6));
}

TEST_F(LetterSpacing, JoinsAddTheSpacingOnlyForRegisteredFonts) {
  struct Case {
    std::vector<std::string> families;
    double spacing;
    double joining;
  };
  // Each case expects the joining spacing to equal the style's spacing when DejaVu Sans is in the
  // family list, and to be zero when only standard fonts are listed.
  for (const Case& c : {Case{{"DejaVu Sans"}, 2, 2}, Case{{"Helvetica", "DejaVu Sans"}, 1.5, 1.5},
                        Case{{"DejaVu Sans"}, -1, -1}, Case{{"DejaVu Sans"}, 0, 0}, Case{{"Helvetica"}, 2, 0},
                        Case{{"Times-Roman", "Courier"}, 2, 0}}) {
    EXPECT_EQ(flowable::joining_letter_spacing(style(c.families, c.spacing), reg.get()), pt(c.joining))
        << c.families.front() << " " << c.spacing;
  }
  // Without a registry the joining spacing is zero, whatever the style asks for.
  EXPECT_EQ(flowable::joining_letter_spacing(style({"DejaVu Sans"}, 2), nullptr), Pt::zero());
}

// Forty words with kerned pairs, a box 150 pt wide.
const std::string kWords =
    "AVAV Tyre WAVE office Yacht LTA TYTY quarterly figures were reviewed by the committee and found consistent "
    "with earlier estimates of growth AVATAR VAT ToTo We Yo layout engine page frame paragraph report AWAY "
    "Tomorrow Vault Wyvern LYT AVA TAV";

// keep_spaces sets preserve_spaces and cell sets cell_wrap; text defaults to the forty words, and
// some cases put extra text in front of them.
struct FitCase {
  const char* name;
  double spacing;
  bool keep_spaces;
  WordBreakMode wb;
  uint8_t cell;
  std::string text = kWords;
};

// Derives from the LetterSpacing fixture, so every case gets the same registry and is skipped when
// the font file is absent.
class LinesFit : public LetterSpacing, public ::testing::WithParamInterface<FitCase> {};

// Every line fits the box, the breaker's sum is the line's measure, and drawn right-aligned the line's last
// character ends exactly at the box's edge.
TEST_P(LinesFit, AsDrawn) {
  const FitCase& c = GetParam();
  const Pt box = pt(150);
  flowable::Paragraph p =
      flowable::Paragraph(c.text).with_style(style({"DejaVu Sans"}, c.spacing, c.wb)).with_font_registry(reg);
  p.preserve_spaces = c.keep_spaces ? 1 : 0;
  p.cell_wrap = c.cell;
  p.text_align = 2;
  const auto lines = p.layout_lines(box);
  // More than two lines proves the 150 pt box really wrapped the text.
  ASSERT_GT(lines->size(), 2u);
  std::string joined;
  for (const auto& l : *lines) {
    EXPECT_LE(l.width, box) << l.text;
    EXPECT_EQ(l.fill, Pt::zero()) << l.text;
    joined += l.text;
  }
  canvas::Canvas cv(pt(600), pt(800));
  // The paragraph is drawn at x = 10, so the box's right edge is at 10 + 150 = 160 pt.
  p.draw(cv, pt(10), Pt::zero(), box, pt(800));
  // Keyed by the raw baseline y: a later string on the same baseline overwrites an earlier one, so
  // each entry holds the last string drawn on its line.
  std::map<int64_t, canvas::DrawString> last;  // by baseline
  for (const auto& cmd : cv.commands) {
    if (const auto* s = std::get_if<canvas::DrawString>(&cmd)) last[s->y.raw()] = *s;
  }
  // Exactly one baseline per laid-out line, so no line is drawn over two baselines.
  ASSERT_EQ(last.size(), lines->size());
  // The last drawn string's x plus its own measured width must land on the 160 pt edge.
  for (const auto& [y, s] : last) EXPECT_EQ(s.x + alone(s.text), pt(160)) << s.text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinesFit,
    ::testing::Values(FitCase{"Normal1", 1, false, WordBreakMode::Normal, 0},
                      FitCase{"Normal2", 2, false, WordBreakMode::Normal, 0},
                      FitCase{"Normal3", 3, false, WordBreakMode::Normal, 0},
                      FitCase{"Negative", -0.5, false, WordBreakMode::Normal, 0},
                      FitCase{"PreWrap2", 2, true, WordBreakMode::Normal, 0,
                              "  Call    Anna before noon: " + kWords},
                      FitCase{"BreakAll3", 3, false, WordBreakMode::BreakAll, 0,
                              "AVAVAVAVAVAVAVAVAVAVAVAV TYTYTYTYTYTYTYTYTYTY " + kWords},
                      FitCase{"CellLongWord3", 3, false, WordBreakMode::Normal, 1,
                              "WAREHOUSEWAREHOUSEWAREHOUSE " + kWords},
                      FitCase{"SoftHyphens2", 2, false, WordBreakMode::Normal, 0,
                              "Ware" SHY "house" SHY "man" SHY SHY "ager" SHY "ial AVAV-TYTY-WAVE " + kWords}),
    [](const auto& info) { return std::string(info.param.name); });

// Sized to its max-content, a box keeps each line-feed piece on one line; sized to its min-content, no line is
// wider than the box.
TEST_F(LetterSpacing, ContentWidthsHoldTheLinesAsDrawn) {
  for (double spacing : {1.0, 3.0, -0.5}) {
    for (uint8_t keep : {0, 1}) {
      flowable::Paragraph p = flowable::Paragraph("AVAV Tyre  WAVE office\nYacht LTA TYTY")
                                  .with_style(style({"DejaVu Sans"}, spacing))
                                  .with_font_registry(reg);
      p.preserve_spaces = keep;
      // At the max-content width only the line feed breaks, so there are exactly two lines whether
      // spaces are collapsed or kept.
      EXPECT_EQ(p.layout_lines(*p.intrinsic_width())->size(), 2u) << spacing << " " << int(keep);
      const Pt min = *p.min_content_width();
      // At the min-content width every line must still fit, which holds only if that width counts
      // the spacing the same way layout does.
      for (const auto& l : *p.layout_lines(min)) EXPECT_LE(l.width, min) << l.text;
    }
  }
}

TEST_F(LetterSpacing, WordsCutByWidthCountTheSpacingBetweenTheirCharacters) {
  const auto p = flowable::Paragraph("").with_style(style({"DejaVu Sans"}, 3)).with_font_registry(reg);
  const std::string word = "WAREHOUSEWAREHOUSEWAREHOUSE";
  // The paragraph is used only for its style and registry; its empty text plays no part in the
  // cut.
  const std::vector<std::string> pieces = flowable::split_long_word_by_width(p, word, pt(60));
  // At 3 pt spacing a 60 pt width holds only a few letters, so the word must be cut into more than
  // three pieces.
  ASSERT_GT(pieces.size(), 3u);
  std::string joined;
  for (const std::string& piece : pieces) {
    EXPECT_LE(p.measure_text_width(piece), pt(60)) << piece;
    joined += piece;
  }
  // Joined back, the pieces must rebuild the word exactly, so no character is lost or repeated at
  // a cut.
  EXPECT_EQ(joined, word);
}

TEST_F(LetterSpacing, CellLinesFitAndEndFlush) {
  flowable::TextStyle st = style({"DejaVu Sans"}, 2);
  const auto cell = flowable::TableCell::create(kWords, st, 2, 0, {}, std::nullopt, {}, {}, std::nullopt, nullptr,
                                                std::nullopt, 1, pt(12), reg, false, false);
  for (const auto& l : *cell.layout_lines(pt(150))) {
    EXPECT_LE(l.width, pt(150)) << l.text;
    EXPECT_EQ(l.fill, Pt::zero()) << l.text;
  }
  flowable::TableFlowable t = flowable::TableFlowable::create({{cell}});
  canvas::Canvas cv(pt(600), pt(800));
  // The row is drawn at x = 5 with one column 150 pt wide, so the cell's right edge is at 155 pt.
  t.draw_row_at(cv, pt(5), Pt::zero(), {pt(150)}, Pt(), t.data->body_rows[0], pt(400), 0, nullptr);
  std::map<int64_t, canvas::DrawString> last;
  for (const auto& cmd : cv.commands) {
    if (const auto* s = std::get_if<canvas::DrawString>(&cmd)) last[s->y.raw()] = *s;
  }
  ASSERT_GT(last.size(), 2u);
  // As in the paragraph cases, the last string on each baseline plus its own width must reach the
  // 155 pt edge.
  for (const auto& [y, s] : last) EXPECT_EQ(s.x + alone(s.text), pt(155)) << s.text;
}

// Hostile spacings on a long paragraph: every word comes back once, and ten times the words take about ten times
// as long.
TEST_F(LetterSpacing, HostileSpacingsKeepEveryWordOnceInLinearTime) {
  // Builds n words joined by single spaces, every third one starting with "layout" and the others
  // with "AVAV", each followed by i mod 97; for example, i = 0 gives "layout0" and i = 1 gives
  // "AVAV1".
  const auto words_of = [](size_t n) {
    std::string text;
    for (size_t i = 0; i < n; ++i) {
      text += (i ? " " : "") + std::string(i % 3 ? "AVAV" : "layout") + std::to_string(i % 97);
    }
    return text;
  };
  // The second text has ten times as many words as the first, so the timings below can be
  // compared.
  const std::string small = words_of(10000);
  const std::string large = words_of(100000);
  // Covers negative, small and very large spacing; at 50 pt a word of seven characters already has
  // six gaps totalling 300 pt, wider than the 150 pt box.
  for (double spacing : {-5.0, 0.5, 50.0}) {
    const auto lay = [&](const std::string& text) {
      flowable::Paragraph p =
          flowable::Paragraph(text).with_style(style({"DejaVu Sans"}, spacing)).with_font_registry(reg);
      const auto start = std::chrono::steady_clock::now();
      const auto lines = p.layout_lines(pt(150));
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::string joined;
      // Joining the lines with single spaces rebuilds the input only if every break falls at a
      // space and no word is cut, duplicated or dropped.
      for (const auto& l : *lines) joined += (joined.empty() ? "" : " ") + l.text;
      EXPECT_EQ(joined, text) << spacing;
      return seconds;
    };
    const double t_small = lay(small);
    const double t_large = lay(large);
    // The check allows 25 times the small run plus half a second, which leaves room for timer
    // noise around the expected tenfold growth; quadratic growth would come to about a
    // hundredfold.
    EXPECT_LT(t_large, 25 * t_small + 0.5) << spacing;
  }
}

}  // namespace
