// Where word wrap may break a word: at a soft hyphen (drawing "-"), just after a hyphen between two letters (the head
// keeps its hyphen), whichever is the last place that fits the line's end, part by part through a word wider than a
// line (a part too wide cut by width or standing whole), after the last piece of a cut word (the text goes on), and the
// widths that follow from it: minimums of text that may break anywhere, at soft hyphens or hyphens, unwrapped widths
// that keep a line whole when laid out at them, and huge inputs of such words. Without a registry, in a family that is
// no standard font (every character 0.6 x size wide) unless a case names Helvetica.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "flowable/flowable_test_support.h"
#include "flowable/line_break.h"
#include "flowable/line_slice.h"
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
const auto AW = WordBreakMode::Anywhere;
const auto BW = WordBreakMode::BreakWord;

// At 10 pt every character, "-" included, is 6 pt wide.
flowable::Paragraph para(std::string text, WordBreakMode wb = N, uint8_t cell = 0, uint8_t no_wrap = 0,
                         uint8_t preserve = 0) {
  flowable::TextStyle s;
  s.font_name = std::make_shared<const std::string>("Estimated Sans");
  s.font_size = pt(10);
  s.word_break = wb;
  flowable::Paragraph p = flowable::Paragraph(std::move(text)).with_style(s);
  p.cell_wrap = cell;
  p.no_wrap = no_wrap;
  p.preserve_spaces = preserve;
  return p;
}

flowable::Paragraph helvetica(std::string text, double size, WordBreakMode wb = N) {
  flowable::Paragraph p = para(std::move(text), wb);
  p.style.font_name = std::make_shared<const std::string>("Helvetica");
  p.style.font_size = pt(size);
  return p;
}

struct WordBreakCase {
  const char* name;
  const char* text;
  double width;
  WordBreakMode wb;
  std::vector<std::string> lines;
  uint8_t cell = 0;
  uint8_t no_wrap = 0;
  uint8_t preserve = 0;
};

class WordBreaks : public ::testing::TestWithParam<WordBreakCase> {};

TEST_P(WordBreaks, Lines) {
  const WordBreakCase& c = GetParam();
  const auto p = para(c.text, c.wb, c.cell, c.no_wrap, c.preserve);
  const auto lines = p.layout_lines(pt(c.width));
  EXPECT_EQ(texts(lines), c.lines);
  // No soft hyphen is shown or measured.
  flowtest::expect_lines_as_shown(lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WordBreaks,
    ::testing::Values(
        // "cdef-" ends the line of "ab" (8 characters fit); the rest fits a line of its own and "mn" does not
        // join it.
        WordBreakCase{"HeadEndsTheCurrentLine", "ab cdef" SHY "ghij" SHY "kl mn", 48, N, {"ab cdef-", "ghijkl", "mn"}},
        WordBreakCase{"SameInACellParagraph", "ab cdef" SHY "ghij" SHY "kl mn", 48, N, {"ab cdef-", "ghijkl", "mn"},
                      1},
        WordBreakCase{"SameUnderBreakAll", "ab cdef" SHY "ghij" SHY "kl mn", 48, BA, {"ab cdef-", "ghijkl", "mn"}},
        // No head fits the rest of the line: a word that fits a line of its own moves there whole.
        WordBreakCase{"FitsItsOwnLineNoCut", "abcdef gh" SHY "ij", 48, N, {"abcdef", "ghij"}},
        WordBreakCase{"FitsWholeNoHyphen", "ab" SHY "cd ef", 1000, N, {"abcd ef"}},
        WordBreakCase{"CutAgainAndAgain", "aaaa" SHY "bbbb" SHY "cccc" SHY "dddd", 30, N,
                      {"aaaa-", "bbbb-", "cccc-", "dddd"}},
        WordBreakCase{"RestOpenForNextWords", "aaaa" SHY "bb x", 30, N, {"aaaa-", "bb x"}},
        WordBreakCase{"LastCutThatFits", "a" SHY "b" SHY "c" SHY "d" SHY "e" SHY "f" SHY "g", 30, N,
                      {"abcd-", "efg"}},
        WordBreakCase{"RunOfSoftHyphensIsOneCut", "aaa" SHY SHY SHY "bbb", 30, N, {"aaa-", "bbb"}},
        WordBreakCase{"NoCutAtWordEnds", SHY "abcdef" SHY, 30, N, {"abcdef"}},
        WordBreakCase{"SoftHyphensOnlyAreNoWord", "a " SHY SHY " b", 100, N, {"a b"}},
        WordBreakCase{"OnlySoftHyphens", SHY SHY SHY, 100, N, {""}},
        // No head fits an empty line: the first part stands whole with its "-", or a run of characters is cut by
        // width where cuts anywhere are allowed.
        WordBreakCase{"NoHeadFitsFirstPartWhole", "abcdefgh" SHY "ij", 30, N, {"abcdefgh-", "ij"}},
        WordBreakCase{"NoHeadFitsIsCut", "abcdefgh" SHY "ij", 30, BA, {"abcde", "fghij"}},
        WordBreakCase{"EachPartOnItsLine", "abcdefgh" SHY "ijklmnop" SHY "qr", 30, N, {"abcdefgh-", "ijklmnop-", "qr"}},
        // After a cut by width the line still ends at the last soft hyphen that fits.
        WordBreakCase{"WidthCutThenSoftHyphen", "abcdefgh" SHY "ijklmnop" SHY "qr", 30, BA,
                      {"abcde", "fgh-", "ijklm", "nopqr"}},
        WordBreakCase{"WidthCutThenSoftHyphenInACell", "abcdefgh" SHY "ijklmnop" SHY "qr", 30, N,
                      {"abcde", "fgh-", "ijklm", "nopqr"}, 1},
        // A cut by width just before a soft hyphen adds no "-".
        WordBreakCase{"WidthCutAtTheSoftHyphen", "abcde" SHY "fghij", 30, BA, {"abcde", "fghij"}},
        WordBreakCase{"HeadThenCutRest", "ab" SHY "cdefghij", 30, BA, {"ab-", "cdefg", "hij"}},
        WordBreakCase{"CellCutsRestWithoutHyphens", "ab" SHY "cdefghij", 30, N, {"ab-", "cdefg", "hij"}, 1},
        // The last piece of a cut word stays open: following words join it when they fit.
        WordBreakCase{"CutWordLastPieceJoined", "Data: abcdefghijklmn and i", 60, BA,
                      {"Data:", "abcdefghij", "klmn and i"}},
        WordBreakCase{"SameUnderAnywhere", "Data: abcdefghijklmn and i", 60, AW,
                      {"Data:", "abcdefghij", "klmn and i"}},
        WordBreakCase{"SameUnderBreakWord", "Data: abcdefghijklmn and i", 60, BW,
                      {"Data:", "abcdefghij", "klmn and i"}},
        WordBreakCase{"CellLastPieceJoined", "x abcdefgh y", 30, N, {"x", "abcde", "fgh y"}, 1},
        WordBreakCase{"LastPieceTooFullStaysAlone", "abcdefghi yy", 30, BA, {"abcde", "fghi", "yy"}},
        // Modes that never cut at a soft hyphen show the text without it.
        WordBreakCase{"NoWrapDropsThem", "ab" SHY "cd ef", 12, N, {"abcd ef"}, 0, 1},
        // Kept white space wraps at them as word wrap does; a text that fits shows none.
        WordBreakCase{"SpaceWrapFitsWithoutThem", "ab" SHY "cd", 24, N, {"abcd"}, 0, 0, 1},
        WordBreakCase{"SpaceWrapCutsThere", "a  ab" SHY "cd", 36, N, {"a  ab-", "cd"}, 0, 0, 1},
        WordBreakCase{"SpaceWrapBreakAllCutsThere", "ab" SHY "cd", 18, BA, {"ab-", "cd"}, 0, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WordBreaks, CutLinesKeepTheirFillingSum) {
  // "ab cdef-" is filled as 12 + 6 + 30 and measured whole as 48: no sum kept beside it.
  const auto lines = para("ab cdef" SHY "ghijk").layout_lines(pt(48));
  ASSERT_EQ(lines->size(), 2u);
  EXPECT_EQ((*lines)[0].fill, Pt::zero());
  EXPECT_EQ((*lines)[0].needed(), pt(48));
}

struct MinCase {
  const char* name;
  const char* text;
  WordBreakMode wb;
  uint8_t cell;
  double min;  // pt
};

class Minimums : public ::testing::TestWithParam<MinCase> {};

TEST_P(Minimums, Helvetica10) {
  const MinCase& c = GetParam();
  auto p = helvetica(c.text, 10, c.wb);
  p.cell_wrap = c.cell;
  EXPECT_EQ(*p.min_content_width(), pt(c.min));
}

// Helvetica at 10 pt: "i" 2.22, "m" 8.33, "W" 9.44, "-" 3.33, "mm" 16.66.
INSTANTIATE_TEST_SUITE_P(
    Cases, Minimums,
    ::testing::Values(MinCase{"WidestWord", "i mm W", N, 0, 16.66},
                      MinCase{"BreakWordKeepsWidestWord", "i mm W", BW, 0, 16.66},
                      MinCase{"BreakAllWidestCharacter", "i mm W", BA, 0, 9.44},
                      MinCase{"AnywhereWidestCharacter", "i mm W", AW, 0, 9.44},
                      // The style decides: a cell paragraph cuts long words yet asks for its widest word.
                      MinCase{"CellParagraphKeepsWidestWord", "i mm W", N, 1, 16.66},
                      MinCase{"CellParagraphBreakAll", "i mm W", BA, 1, 9.44},
                      // The soft hyphen is neither a character of the words nor measured.
                      MinCase{"BreakAllSkipsSoftHyphen", "i" SHY "i", BA, 0, 2.22},
                      // Parts: "mm-" 19.99, "i-" 5.55, "mm" 16.66.
                      MinCase{"WidestPartWithHyphen", "mm" SHY "i" SHY "mm", N, 0, 19.99},
                      MinCase{"LastPartWithoutHyphen", "i" SHY "mmm", N, 0, 24.99}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WordBreaks, WidestWordHelpersSkipSoftHyphens) {
  const auto p = helvetica("", 10);
  const flowable::MeasureText measure = [&p](std::string_view t) { return p.measure_text_width(t); };
  EXPECT_EQ(flowable::widest_word(SHY " " SHY SHY, measure), Pt::zero());
  EXPECT_EQ(flowable::widest_word("i" SHY "i", measure), pt(5.55));
  EXPECT_EQ(flowable::widest_word_character("i" SHY "\u200bi", measure), pt(2.22));
  EXPECT_EQ(flowable::widest_word_character("i" SHY " i\u00a0", measure), pt(2.78));  // the no-break space
  EXPECT_EQ(flowable::without_soft_hyphens("a" SHY SHY "b" SHY), "ab");
  EXPECT_EQ(flowable::without_soft_hyphens("\xC2\xAE\xC3\xAD"), "\xC2\xAE\xC3\xAD");
}

// Laid out at its unwrapped width, a paragraph keeps each line-feed piece on one line, and wrap reports the width
// that does so, while the line keeps its whole measure for alignment.
struct UnwrappedCase {
  const char* name;
  const char* text;
  double letter_spacing;
  uint8_t no_wrap, preserve;
  WordBreakMode wb;
  double unwrapped;  // pt
  size_t lines;
};

class Unwrapped : public ::testing::TestWithParam<UnwrappedCase> {};

TEST_P(Unwrapped, KeepsPiecesWhole) {
  const UnwrappedCase& c = GetParam();
  auto p = para(c.text, c.wb, 0, c.no_wrap, c.preserve);
  p.style.letter_spacing = pt(c.letter_spacing);
  const Pt w = *p.intrinsic_width();
  EXPECT_EQ(w, pt(c.unwrapped));
  EXPECT_EQ(p.layout_lines(w)->size(), c.lines);
  EXPECT_EQ(p.wrap(w, pt(1000)).first, w);
}

// With -1 pt letter spacing "a b c" measures 30 - 4 = 26 whole, but word wrap fills 6 + 6 + 6 + 6 + 6 = 30.
INSTANTIATE_TEST_SUITE_P(
    Cases, Unwrapped,
    ::testing::Values(UnwrappedCase{"WordWrapFillingSum", "a b c", -1, 0, 0, N, 30, 1},
                      UnwrappedCase{"WidestPiece", "a b c\naaaa", -1, 0, 0, N, 30, 2},
                      UnwrappedCase{"KeptSpacesBreakAllWhole", "ab c", -1, 0, 1, BA, 21, 1},
                      UnwrappedCase{"NoWrapWhole", "a b c", -1, 1, 0, N, 26, 1},
                      UnwrappedCase{"KeptSpacesWhole", "a b c", -1, 0, 1, N, 26, 1},
                      UnwrappedCase{"PlainText", "ab cd", 0, 0, 0, N, 30, 1},
                      UnwrappedCase{"WithoutSoftHyphens", "ab" SHY "cd ef", 0, 0, 0, N, 42, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WordBreaks, FilledLineReportsItsSumAndDrawsItsMeasure) {
  auto p = para("a b c");
  p.style.letter_spacing = pt(-1);
  const auto lines = p.layout_lines(pt(100));
  ASSERT_EQ(lines->size(), 1u);
  EXPECT_EQ((*lines)[0].width, pt(26));
  EXPECT_EQ((*lines)[0].fill, pt(30));
  EXPECT_EQ(p.wrap(pt(100), pt(100)).first, pt(30));
  // Fragments cut from these lines report the same.
  EXPECT_EQ(flowable::LineStore::make(0, lines)->widest_from[0], pt(30));
}

TEST(WordBreaks, AccountHolderStaysOnOneLineAtItsOwnWidth) {
  // Helvetica 10.5 pt: 70.035 measured whole, 70.036 as words and a space.
  const auto p = helvetica("Account holder", 10.5);
  EXPECT_EQ(p.measure_text_width("Account holder"), pt(70.035));
  const Pt w = *p.intrinsic_width();
  EXPECT_EQ(w, pt(70.036));
  EXPECT_EQ(texts(p.layout_lines(w)), std::vector<std::string>{"Account holder"});
  EXPECT_EQ(p.wrap(w, pt(100)).first, w);
  EXPECT_EQ((*p.layout_lines(w))[0].width, pt(70.035));
}

TEST(WordBreaks, HugeSoftHyphenInputsKeepEveryCharacter) {
  std::string word;
  for (int i = 0; i < 50000; ++i) word += i == 0 ? "ab" : SHY "ab";
  for (WordBreakMode wb : {N, BA}) {
    const auto lines = para(word, wb).layout_lines(pt(60));
    std::string joined;
    for (const auto& l : *lines) {
      ASSERT_LE(l.width, pt(60));
      joined += l.text.back() == '-' && &l != &lines->back() ? l.text.substr(0, l.text.size() - 1) : l.text;
    }
    EXPECT_EQ(joined.size(), 100000u);
    // Four parts and "-" per line (54 pt) until ten characters are left whole, with the last cut: 8 left.
    EXPECT_EQ(lines->size(), 12500u);
    EXPECT_EQ(lines->back().text, "abababab");
  }
  std::string only;
  for (int i = 0; i < 100000; ++i) only += SHY;
  EXPECT_EQ(texts(para(only).layout_lines(pt(60))), std::vector<std::string>{""});
  EXPECT_EQ(*para(only).min_content_width(), Pt::zero());
  EXPECT_EQ(*para(only).intrinsic_width(), Pt::zero());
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
        // A head too wide for an empty line: its part stands whole, or is cut by width where cuts anywhere are
        // allowed; each line after it still ends at the last hyphen that fits.
        HyphenCase{"FirstHeadTooWideStandsWhole", "abcdefgh-ij", 30, {"abcdefgh-", "ij"}},
        HyphenCase{"FirstHeadTooWideIsCut", "abcdefgh-ij", 30, {"abcde", "fgh-", "ij"}, Box::Paragraph, BA},
        HyphenCase{"EachPartOnItsLine", "aaaaaaa-bbbbbbb-ccccccc-dd", 30, {"aaaaaaa-", "bbbbbbb-", "ccccccc-", "dd"}},
        HyphenCase{"WidePartBetweenNarrowOnes", "ab-cdefghij-kl-mn", 30, {"ab-", "cdefghij-", "kl-mn"}},
        HyphenCase{"WidePartCutBetweenNarrowOnes", "ab-cdefghij-kl-mn", 30, {"ab-", "cdefg", "hij-", "kl-mn"},
                   Box::Paragraph, BA},
        HyphenCase{"WidePartCutInCellText", "ab-cdefghij-kl-mn", 30, {"ab-", "cdefg", "hij-", "kl-mn"}, Box::CellText},
        HyphenCase{"WidePartCutInACellParagraph", "ab-cdefghij-kl-mn", 30, {"ab-", "cdefg", "hij-", "kl-mn"},
                   Box::CellParagraph},
        HyphenCase{"WordsJoinTheLastPart", "x abcdefgh-ij kl", 30, {"x", "abcdefgh-", "ij kl"}},
        // Where cuts anywhere are allowed, a hyphen that fits comes first: "abc-" rather than "abcdefghij".
        HyphenCase{"AnywherePrefersTheHyphen", "abc-defghijklm", 60, {"abc-", "defghijklm"}, Box::Paragraph, AW},
        HyphenCase{"AnywhereHyphenAfterAWidthCut", "mail@abcdefgh-ijklm.de", 60, {"mail@abcde", "fgh-", "ijklm.de"},
                   Box::Paragraph, AW},
        HyphenCase{"BreakWordHyphenAfterAWidthCut", "mail@abcdefgh-ijklm.de x", 60,
                   {"mail@abcde", "fgh-", "ijklm.de x"}, Box::Paragraph, BW},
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
    auto p = helvetica("Müller-Lüdenscheidt-Oberhausen", 10);
    p.cell_wrap = cell;
    const Pt widest = std::max({p.measure_text_width("Müller-"), p.measure_text_width("Lüdenscheidt-"),
                                p.measure_text_width("Oberhausen")});
    EXPECT_EQ(*p.min_content_width(), widest);
    EXPECT_LT(widest, p.measure_text_width("Müller-Lüdenscheidt-Oberhausen"));
    // The unwrapped width is the whole word.
    EXPECT_EQ(*p.intrinsic_width(), p.measure_text_width("Müller-Lüdenscheidt-Oberhausen"));
  }
  const auto number = helvetica("Az. 2024-118833 x-5", 10);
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

TEST(HyphenBreaks, HugeWordOfPartsTooWideForTheLineKeepsEveryCharacter) {
  // 10,000 parts of 30 pt in a 20 pt box: each part stands whole on its line, or, where cuts by width are allowed,
  // "abc" is cut and "de-" ends the next line at its hyphen.
  std::string word;
  for (int i = 0; i < 10000; ++i) word += i == 0 ? "abcde" : "-abcde";
  struct Where {
    WordBreakMode wb;
    uint8_t cell;
    size_t lines_per_part;
  };
  for (const Where& w : {Where{N, 0, 1}, Where{BA, 0, 2}, Where{N, 1, 2}}) {
    const auto lines = para(word, w.wb, w.cell).layout_lines(pt(20));
    ASSERT_EQ(lines->size(), 10000 * w.lines_per_part);
    std::string joined;
    for (const auto& l : *lines) joined += l.text;
    EXPECT_EQ(joined, word);
    EXPECT_EQ(lines->back().text, w.lines_per_part == 1 ? "abcde" : "de");
  }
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
