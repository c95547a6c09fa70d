// Breaks inside words at a line's end: just after a hyphen between two letters (the head keeps its hyphen) and at
// any soft hyphen (drawing "-"), whichever is the last place that fits, in paragraphs, cell paragraphs and plain
// cell text; the minimum widths that follow; and huge inputs of such words. Without a registry, in a family that is
// no standard font (every character 6 pt wide at 10 pt) unless a case names Helvetica.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "flowable/flowable_test_support.h"
#include "flowable/line_break.h"
#include "flowable/paragraph.h"
#include "flowable/table_model.h"
#include "flowable/table_test_util.h"

namespace {

using namespace vellora;
using flowable::WordBreakMode;
using flowtest::pt;
using flowtest::texts;
using types::Pt;

#define SHY "\xC2\xAD"

const auto N = WordBreakMode::Normal;
const auto BA = WordBreakMode::BreakAll;

flowable::Paragraph para(std::string text, WordBreakMode wb = N, uint8_t cell = 0, const char* font = nullptr,
                         double size = 10) {
  flowable::TextStyle s;
  s.font_name = std::make_shared<const std::string>(font != nullptr ? font : "Estimated Sans");
  s.font_size = pt(size);
  s.word_break = wb;
  flowable::Paragraph p = flowable::Paragraph(std::move(text)).with_style(s);
  p.cell_wrap = cell;
  return p;
}

// Where a case is laid out: a paragraph, a paragraph inside a cell, or a cell's own text.
enum class Box { Paragraph, CellParagraph, CellText };

struct HyphenCase {
  const char* name;
  const char* text;
  double width;
  std::vector<std::string> lines;
  Box box = Box::Paragraph;
  WordBreakMode wb = N;
};

flowable::SharedLines lines_of(const HyphenCase& c) {
  if (c.box == Box::CellText) return table_test::cell(c.text, 10).layout_lines(pt(c.width));
  return para(c.text, c.wb, c.box == Box::CellParagraph ? 1 : 0).layout_lines(pt(c.width));
}

class HyphenBreaks : public ::testing::TestWithParam<HyphenCase> {};

TEST_P(HyphenBreaks, Lines) {
  const HyphenCase& c = GetParam();
  const auto lines = lines_of(c);
  EXPECT_EQ(texts(lines), c.lines);
  for (const auto& l : *lines) EXPECT_FALSE(flowable::has_soft_hyphen(l.text)) << l.text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HyphenBreaks,
    ::testing::Values(
        // After a hyphen between letters: the head ends the line with its own hyphen, nothing added.
        HyphenCase{"HeadEndsTheLine", "ab cd-efgh ij", 48, {"ab cd-", "efgh ij"}},
        HyphenCase{"SameInACellParagraph", "ab cd-efgh ij", 48, {"ab cd-", "efgh ij"}, Box::CellParagraph},
        HyphenCase{"SameInCellText", "ab cd-efgh ij", 48, {"ab cd-", "efgh ij"}, Box::CellText},
        HyphenCase{"CutAgainAndAgain", "aaaa-bbbb-cccc", 30, {"aaaa-", "bbbb-", "cccc"}},
        HyphenCase{"RestOpenForNextWords", "aaaa-bb x", 30, {"aaaa-", "bb x"}},
        // A cell cuts at the hyphen before it cuts by width.
        HyphenCase{"CellTextAtTheHyphen", "abc-defgh", 30, {"abc-", "defgh"}, Box::CellText},
        HyphenCase{"CellParagraphAtTheHyphen", "abc-defgh", 30, {"abc-", "defgh"}, Box::CellParagraph},
        // No head fits the rest of the line: the word moves, and is cut there only when wider than a line.
        HyphenCase{"MovesThenCut", "abc defg-hij", 36, {"abc", "defg-", "hij"}},
        HyphenCase{"MovesWhole", "abcd ef-gh", 36, {"abcd", "ef-gh"}},
        // The first head wider than the line: handled as a word without a hyphen.
        HyphenCase{"FirstHeadTooWideStaysWhole", "abcdefgh-ij", 30, {"abcdefgh-ij"}},
        HyphenCase{"FirstHeadTooWideIsCut", "abcdefgh-ij", 30, {"abcde", "fgh-i", "j"}, Box::Paragraph, BA},
        HyphenCase{"RestCutByWidth", "ab-cdefghij", 30, {"ab-", "cdefg", "hij"}, Box::Paragraph, BA},
        // Only between two letters: not next to a digit, a word's end, another hyphen or a soft hyphen.
        HyphenCase{"NoBreakNearDigitsOrEnds", "ab 2024-11 x-5 -ab ab- a--b", 30,
                   {"ab", "2024-11", "x-5", "-ab", "ab-", "a--b"}},
        HyphenCase{"DigitAfterLetter", "abcd-1234", 30, {"abcd-1234"}},
        HyphenCase{"SoftHyphenIsNoLetter", "abc" SHY "-defg", 30, {"abc-", "-defg"}},
        HyphenCase{"NonAsciiLetters", "Müller-Lüdenscheidt", 60, {"Müller-", "Lüdenscheidt"}},
        HyphenCase{"Hyphen2010", "Hohen\u2010zollern", 48, {"Hohen\u2010", "zollern"}},
        HyphenCase{"Greek", "αβ-γδ", 24, {"αβ-", "γδ"}},
        HyphenCase{"NonBreakingHyphen", "abcd\u2011efgh", 30, {"abcd\u2011efgh"}},
        HyphenCase{"EnDash", "abcd\u2013efgh", 30, {"abcd\u2013efgh"}},
        HyphenCase{"EmDash", "abcd\u2014efgh", 30, {"abcd\u2014efgh"}},
        // A soft hyphen is a place to break for any word that meets the line's end, not only a too-wide one.
        HyphenCase{"SoftHyphenFillsTheLine", "ab cdef" SHY "gh", 48, {"ab cdef-", "gh"}},
        HyphenCase{"SoftHyphenInCellText", "ab cdef" SHY "gh", 48, {"ab cdef-", "gh"}, Box::CellText},
        HyphenCase{"SoftHyphenInCellParagraph", "ab cdef" SHY "gh", 48, {"ab cdef-", "gh"}, Box::CellParagraph},
        HyphenCase{"NoSoftHeadFitsTheRest", "abcdef gh" SHY "ij", 48, {"abcdef", "ghij"}},
        // The last place that fits wins, whichever kind.
        HyphenCase{"SoftAfterHyphen", "x ab-cd" SHY "efgh", 48, {"x ab-cd-", "efgh"}},
        HyphenCase{"HyphenAfterSoft", "x ab" SHY "cd-efgh", 48, {"x abcd-", "efgh"}},
        HyphenCase{"HyphenBeforeTooLongSoftHead", "x ab-cdef" SHY "gh", 48, {"x ab-", "cdefgh"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HyphenBreaks, HeadLinesKeepTheirFillingSum) {
  // "ab cd-" is filled as 12 + 6 + 18 and measured whole as 36: no sum kept beside it.
  const auto lines = para("ab cd-efgh").layout_lines(pt(48));
  ASSERT_EQ(lines->size(), 2u);
  EXPECT_EQ((*lines)[0].width, pt(36));
  EXPECT_EQ((*lines)[0].needed(), pt(36));
}

TEST(HyphenBreaks, MinimumIsTheWidestPart) {
  for (uint8_t cell : {0, 1}) {
    const auto p = para("Müller-Lüdenscheidt-Oberhausen", N, cell, "Helvetica");
    const Pt widest = std::max({p.measure_text_width("Müller-"), p.measure_text_width("Lüdenscheidt-"),
                                p.measure_text_width("Oberhausen")});
    EXPECT_EQ(*p.min_content_width(), widest);
    EXPECT_LT(widest, p.measure_text_width("Müller-Lüdenscheidt-Oberhausen"));
    // The unwrapped width is the whole word.
    EXPECT_EQ(*p.intrinsic_width(), p.measure_text_width("Müller-Lüdenscheidt-Oberhausen"));
  }
  const auto number = para("Az. 2024-118833 x-5", N, 0, "Helvetica");
  EXPECT_EQ(*number.min_content_width(), number.measure_text_width("2024-118833"));
  // Parts end as their lines do: "ab-" after a soft hyphen, "cd-" with its own hyphen.
  EXPECT_EQ(*para("ab" SHY "cd-efgh").min_content_width(), pt(24));
  EXPECT_EQ(*para("ab" SHY "cd-e").min_content_width(), pt(18));
}

// Each line as drawn, with the "-" a soft-hyphen cut added taken off.
std::string joined_without_added_hyphens(const flowable::SharedLines& lines, const std::vector<bool>& added) {
  std::string out;
  for (size_t i = 0; i < lines->size(); ++i) {
    const std::string& t = (*lines)[i].text;
    out += added[i] ? t.substr(0, t.size() - 1) : t;
  }
  return out;
}

TEST(HyphenBreaks, HugeHyphenatedWordKeepsEveryCharacter) {
  std::string word;
  while (word.size() < 100000) word += "ab-";
  for (WordBreakMode wb : {N, BA}) {
    const auto start = std::chrono::steady_clock::now();
    const auto lines = para(word, wb).layout_lines(pt(60));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // Three parts per line (54 pt), each keeping its hyphen.
    ASSERT_EQ(lines->size(), (word.size() + 8) / 9);
    std::string joined;
    for (const auto& l : *lines) {
      ASSERT_LE(l.width, pt(60));
      joined += l.text;
    }
    EXPECT_EQ(joined, word);
  }
  EXPECT_EQ(*para(word).min_content_width(), pt(18));
}

TEST(HyphenBreaks, AlternatingSoftHyphensAndHyphensKeepEveryCharacter) {
  std::string word;
  for (int i = 0; i < 50000; ++i) word += SHY "-";
  const auto start = std::chrono::steady_clock::now();
  const auto lines = para(word).layout_lines(pt(60));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  // No hyphen lies between letters: the word is cut at its soft hyphens only, each line but the last ending in an
  // added "-" after nine shown ones.
  std::vector<bool> added(lines->size(), true);
  added.back() = false;
  for (const auto& l : *lines) ASSERT_LE(l.width, pt(60));
  EXPECT_EQ(joined_without_added_hyphens(lines, added), std::string(50000, '-'));
  EXPECT_EQ(lines->front().text, std::string(10, '-'));
}

TEST(HyphenBreaks, LongParagraphOneWordInSevenHyphenatedKeepsEveryCharacter) {
  std::string text;
  size_t shown = 0;
  for (size_t i = 0; i < 300000; ++i) {
    const char* w = i % 7 == 6 ? (i % 14 == 6 ? "well-known" : "Haupt" SHY "bahnhof") : "word";
    if (i != 0) text += ' ';
    text += w;
    shown += flowable::without_soft_hyphens(w).size();
  }
  const auto start = std::chrono::steady_clock::now();
  const auto lines = para(text).layout_lines(pt(300));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  size_t kept = 0;
  for (const auto& l : *lines) {
    ASSERT_LE(l.width, pt(300));
    kept += static_cast<size_t>(std::count_if(l.text.begin(), l.text.end(), [](char c) { return c != ' '; }));
    // A line ending in "Haupt-" carries a "-" the soft hyphen added.
    if (l.text.ends_with("Haupt-")) --kept;
  }
  EXPECT_EQ(kept, shown);
}

}  // namespace
