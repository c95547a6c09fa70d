// Kept white space that wraps (pre-wrap, break-spaces): a line-feed piece that fits is one line as written, a wider
// one wraps where word wrap may, its spaces kept inside a line and hanging where it ends; zero-width spaces are
// break points without a hyphen in every wrapping mode and shown by no line. Without a registry, in a family that
// is no standard font (every character 6 pt wide at 10 pt).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string_view>

#include "flowable/flowable_test_support.h"
#include "flowable/line_break.h"
#include "flowable/paragraph.h"

namespace {

using namespace vellora;
using flowable::WordBreakMode;
using flowtest::pt;
using flowtest::texts;
using types::Pt;

// The marks are string literals, so they join the adjacent literals in the case tables into one
// text; tests refer to them only by these names.
#define SHY "\xC2\xAD"
#define ZWSP "\xE2\x80\x8B"

// Short aliases keep each case row on one line.
const auto N = WordBreakMode::Normal;
const auto BA = WordBreakMode::BreakAll;
const auto AW = WordBreakMode::Anywhere;

// Kept sets preserve_spaces and leaves wrapping on; Words clears preserve_spaces; None sets both
// preserve_spaces and no_wrap.
enum class Wrap : uint8_t { Kept, Words, None };

// Builds a 10 pt paragraph in a family with no metrics, so each character measures 6 pt. A zero
// cell leaves cell_wrap off.
flowable::Paragraph para(std::string text, Wrap wrap = Wrap::Kept, WordBreakMode wb = N, uint8_t cell = 0) {
  flowable::TextStyle s;
  s.font_name = std::make_shared<const std::string>("Estimated Sans");
  s.font_size = pt(10);
  s.word_break = wb;
  flowable::Paragraph p = flowable::Paragraph(std::move(text)).with_style(s);
  p.preserve_spaces = wrap == Wrap::Words ? 0 : 1;
  p.no_wrap = wrap == Wrap::None ? 1 : 0;
  p.cell_wrap = cell;
  return p;
}

// Rows left at their defaults lay out with kept spaces, the Normal word-break mode and no cell
// wrapping.
struct SpaceCase {
  const char* name;
  const char* text;
  double width;  // pt; 6 pt a character
  std::vector<std::string> lines;
  Wrap wrap = Wrap::Kept;
  WordBreakMode wb = N;
  uint8_t cell = 0;
};

class SpaceWrap : public ::testing::TestWithParam<SpaceCase> {};

TEST_P(SpaceWrap, Lines) {
  const SpaceCase& c = GetParam();
  // For example, "ab    cd ef" at 48 pt (eight characters): "ab    cd" is exactly 48 pt and fits.
  // The space after it hangs, so "ef" starts the next line.
  const auto lines = para(c.text, c.wrap, c.wb, c.cell).layout_lines(pt(c.width));
  EXPECT_EQ(texts(lines), c.lines);
  // No mark and no hanging white space is shown or measured.
  flowtest::expect_lines_as_shown(lines);
}

// Each row's name becomes its gtest name, so it may hold only letters and digits. For example, in
// CutPieceThenKeptRunTooWide 30 pt holds five characters: "abcdefgh" is cut to "abcde". "fgh  ij"
// would need seven characters, so the run hangs after "fgh" and "ij" goes on a line of its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpaceWrap,
    ::testing::Values(
        SpaceCase{"FitsAsWritten", "  ab  cd  ", 60, {"  ab  cd  "}},
        SpaceCase{"RunInsideALineKept", "ab    cd ef", 48, {"ab    cd", "ef"}},
        SpaceCase{"LeadingWhiteSpaceOnTheFirstLine", "  ab cd ef", 36, {"  ab", "cd ef"}},
        SpaceCase{"LeadingWhiteSpaceHangsWhenTheWordDoesNotFollow", "    abc", 30, {"", "abc"}},
        SpaceCase{"TrailingRunHangs", "ab cd   ", 24, {"ab", "cd"}},
        SpaceCase{"WiderOnlyByItsTrailingRun", "ab" "          ", 24, {"ab"}},
        SpaceCase{"WhiteSpaceOnlyFits", "   ", 24, {"   "}},
        SpaceCase{"WhiteSpaceOnlyTooWideIsOneEmptyLine", "        ", 24, {""}},
        SpaceCase{"LineFeedsKept", "ab cd\n\nef\n", 18, {"ab", "cd", "", "ef", ""}},
        SpaceCase{"LongWordWhole", "ab cdefghij k", 30, {"ab", "cdefghij", "k"}},
        SpaceCase{"LongWordCutUnderBreakAll", "ab cdefghij k", 30, {"ab", "cdefg", "hij k"}, Wrap::Kept, BA},
        SpaceCase{"LongWordCutUnderAnywhere", "ab cdefghij k", 30, {"ab", "cdefg", "hij k"}, Wrap::Kept, AW},
        // Under break-all a line still ends at a space, not between any two characters.
        SpaceCase{"BreakAllWrapsAtSpaces", "ab cd", 24, {"ab", "cd"}, Wrap::Kept, BA},
        SpaceCase{"CutPieceThenKeptRunTooWide", "abcdefgh  ij", 30, {"abcde", "fgh", "ij"}, Wrap::Kept, BA},
        SpaceCase{"CutPieceJoinedByItsRun", "abcdefg  i", 30, {"abcde", "fg  i"}, Wrap::Kept, BA},
        SpaceCase{"CellCutsOnlyALongWord", "ab cdefghij", 30, {"ab", "cdefg", "hij"}, Wrap::Kept, N, 1},
        SpaceCase{"CellKeepsItsRuns", "a  b  c", 30, {"a  b", "c"}, Wrap::Kept, N, 1},
        SpaceCase{"SoftHyphens", "Donau" SHY "dampf" SHY "schiff", 60, {"Donau-", "dampf-", "schiff"}},
        SpaceCase{"SoftHyphenEndsAKeptLine", "a  Donau" SHY "dampf", 60, {"a  Donau-", "dampf"}},
        SpaceCase{"SoftHyphensFitWithoutThem", "Donau" SHY "dampf", 60, {"Donaudampf"}},
        SpaceCase{"ZeroWidthSpaces", "long" ZWSP "Identifier" ZWSP "Name", 72, {"long", "Identifier", "Name"}},
        SpaceCase{"ZeroWidthSpacesInWordWrap", "long" ZWSP "Identifier" ZWSP "Name", 72,
                  {"long", "Identifier", "Name"}, Wrap::Words},
        SpaceCase{"ZeroWidthSpacesFit", "long" ZWSP "Id" ZWSP, 72, {"longId"}},
        SpaceCase{"ZeroWidthSpacesFitInWordWrap", "long" ZWSP "Id x", 72, {"longId x"}, Wrap::Words},
        SpaceCase{"ZeroWidthSpacesLeftOutOfUnwrappedLines", ZWSP "ab" ZWSP "cd ef", 6, {"abcd ef"}, Wrap::None},
        SpaceCase{"ZeroWidthSpaceJoinsTheGapAround", "a " ZWSP " b", 18, {"a", "b"}},
        SpaceCase{"ZeroWidthSpaceInAGapKeptAsSpaces", "a " ZWSP " b cdef", 30, {"a  b", "cdef"}},
        SpaceCase{"ZeroWidthSpacesOnly", ZWSP ZWSP, 6, {""}},
        SpaceCase{"ZeroWidthSpacesOnlyInWordWrap", ZWSP " " ZWSP, 6, {""}, Wrap::Words},
        SpaceCase{"MarksRunWithAZeroWidthSpaceDrawsNoHyphen", "abc" SHY ZWSP "def", 24, {"abc", "def"}},
        SpaceCase{"ZeroWidthSpaceCutThenWidthCut", "ab" ZWSP "cdefghij", 30, {"ab", "cdefg", "hij"}, Wrap::Kept,
                  BA}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SpaceWrap, HangingSpacesAreNotMeasuredForAlignment) {
  // Right alignment places a line by its width: the run where it wraps is not part of it.
  auto p = para("ab   cd");
  p.text_align = 2;
  const auto lines = p.layout_lines(pt(24));
  ASSERT_EQ(texts(lines), (std::vector<std::string>{"ab", "cd"}));
  // Only "ab" is measured: 2 × 6 = 12 pt. With the three hanging spaces it would be 30 pt, wider
  // than the 24 pt offered.
  EXPECT_EQ((*lines)[0].width, pt(12));
  // The first value wrap reports at the same width matches the line, 12 pt, not the 24 pt
  // available.
  EXPECT_EQ(p.wrap(pt(24), pt(100)).first, pt(12));
}

// min and max are the expected min-content and unwrapped widths, in points.
struct WidthCase {
  const char* name;
  const char* text;
  WordBreakMode wb;
  uint8_t cell;
  double min, max;  // pt
};

class SpaceWrapWidths : public ::testing::TestWithParam<WidthCase> {};

TEST_P(SpaceWrapWidths, MinAndMaxContent) {
  const WidthCase& c = GetParam();
  const auto p = para(c.text, Wrap::Kept, c.wb, c.cell);
  // Both width queries return something dereferenced here, so each must yield a value for these
  // inputs.
  EXPECT_EQ(*p.min_content_width(), pt(c.min));
  EXPECT_EQ(*p.intrinsic_width(), pt(c.max));
  // At its unwrapped width every piece is one line as written.
  const std::string_view text = c.text;
  // "  ab   cdef \nx" has one line feed, so it gives two lines at 72 pt: the twelve-character
  // first piece, spaces included, exactly fills that width.
  EXPECT_EQ(p.layout_lines(pt(c.max))->size(), static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
}

// Worked widths: in the first piece the widest word "cdef" is 24 pt, and its full twelve
// characters give 72 pt. Under break-all or anywhere, a single 6 pt character is the narrowest
// piece. At the marks, "Identifier" plus its hyphen is 11 × 6 = 66 pt, and the joined 15
// characters give 90 pt. White space alone needs no minimum, and its six spaces measure 36 pt.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpaceWrapWidths,
    ::testing::Values(WidthCase{"WidestWord", "  ab   cdef \nx", N, 0, 24, 72},
                      WidthCase{"WidestWordInACell", "  ab   cdef \nx", N, 1, 24, 72},
                      WidthCase{"WidestCharacterUnderBreakAll", "  ab   cdef \nx", BA, 0, 6, 72},
                      WidthCase{"WidestCharacterUnderAnywhereInACell", "  ab   cdef \nx", AW, 1, 6, 72},
                      WidthCase{"WidestPartAtMarks", "long" ZWSP "Identifier" SHY "x", N, 0, 66, 90},
                      WidthCase{"WhiteSpaceOnly", "      ", N, 0, 0, 36}),
    [](const auto& info) { return std::string(info.param.name); });

// Each input is laid out at two sizes four times apart. The check fails when the time grows much
// faster than the size.
TEST(SpaceWrap, HostileInputsStayLinear) {
  struct Hostile {
    const char* name;
    std::string (*text)(size_t n);
    size_t (*lines)(size_t n);  // the lines at 60 pt
  } cases[] = {
      {"spaces", [](size_t n) { return std::string(n, ' '); }, [](size_t) -> size_t { return 1; }},
      {"tabs", [](size_t n) { return std::string(n, '\t'); }, [](size_t) -> size_t { return 1; }},
      {"one word", [](size_t n) { return std::string(n, 'x'); }, [](size_t) -> size_t { return 1; }},
      {"line feeds", [](size_t n) { return std::string(n, '\n'); }, [](size_t n) { return n + 1; }},
      {"words", [](size_t n) {
         // Each chunk is eight characters, "abcd" plus a four-space run. At 60 pt, ten characters
         // fit, so each chunk fills one line with its run hanging, which gives (n + 7) / 8 lines.
         std::string t;
         while (t.size() < n) t += "abcd    ";
         return t;
       },
       [](size_t n) { return (n + 7) / 8; }},
      {"zero-width spaces in a word", [](size_t n) {
         // Each chunk is five bytes ("ab" plus the three escaped bytes), so there are (n + 4) / 5
         // chunks. Each shows two characters, 12 pt, so five chunks fill a 60 pt line; hence the
         // outer division by five.
         std::string t;
         while (t.size() < n) t += "ab" ZWSP;
         return t;
       },
       [](size_t n) { return ((n + 4) / 5 + 4) / 5; }},
      {"zero-width spaces only", [](size_t n) {
         std::string t;
         while (t.size() < n) t += ZWSP;
         return t;
       },
       [](size_t) -> size_t { return 1; }},
  };
  for (const Hostile& h : cases) {
    // Only layout is timed; building the text and the paragraph happens before the clock starts.
    auto run = [&](size_t n) {
      const auto p = para(h.text(n));
      const auto start = std::chrono::steady_clock::now();
      const auto lines = p.layout_lines(pt(60));
      EXPECT_EQ(lines->size(), h.lines(n)) << h.name << " " << n;
      return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    // Running the small size first also absorbs one-time start-up costs before the larger run is
    // timed.
    const double small = run(25000);
    // The added 200 ms keeps very fast small runs from making the bound too tight to meet.
    const double large = run(100000);
    // Quadratic would take sixteen times as long.
    EXPECT_LT(large, small * 8 + 200) << h.name << ": " << small << " ms vs " << large << " ms";
  }
}

TEST(SpaceWrap, EveryWordOnceAndWhole) {
  // A long kept-space text at several widths: the words of its lines are its words, in order.
  std::string text;
  // Every seventh word gets two leading spaces and the "word" prefix, and every eleventh ends with
  // a line feed. For example, i = 0 gives "  word0\n".
  for (int i = 0; i < 300; ++i) text += (i % 7 == 0 ? "  word" : " w") + std::to_string(i) + (i % 11 == 0 ? "\n" : "");
  // Splits on spaces and line feeds only, so a word cut across lines or dropped shows up as a
  // mismatch.
  const auto words = [](std::string_view s) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < s.size()) {
      while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\n')) ++pos;
      const size_t start = pos;
      while (pos < s.size() && s[pos] != ' ' && s[pos] != '\n') ++pos;
      if (pos > start) out.emplace_back(s.substr(start, pos - start));
    }
    return out;
  };
  // 1 pt is narrower than any character, so each word must still come whole. 1000 pt is wider than
  // any piece, so there the only breaks are the line feeds.
  for (double w : {1.0, 30.0, 61.0, 150.0, 1000.0}) {
    std::string joined;
    // The line feed appended after each line keeps the last word of one line from merging with the
    // first word of the next.
    for (const std::string& l : texts(para(text).layout_lines(pt(w)))) joined += l + "\n";
    EXPECT_EQ(words(joined), words(text)) << w;
  }
}

}  // namespace
