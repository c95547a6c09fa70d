// Line breaking in the three modes, long-word cutting, the ellipsis search and the layout cache key, through a
// paragraph without a registry in a family that is no standard font (every character estimated 0.6 x size wide,
// at least 1 pt).
#include <gtest/gtest.h>

#include "flowable/flowable_test_support.h"
#include "flowable/line_break.h"
#include "flowable/paragraph.h"

namespace {

using namespace vellora;
using flowable::LineBreakMode;
using flowable::WordBreakMode;
using flowtest::pt;
using flowtest::texts;
using types::Pt;

// At 10 pt every character is 6 pt wide.
flowable::Paragraph para(std::string text, uint8_t no_wrap = 0, uint8_t preserve = 0,
                         WordBreakMode wb = WordBreakMode::Normal, bool ellipsis = false, uint8_t cell = 0) {
  flowable::TextStyle s;
  s.font_name = std::make_shared<const std::string>("Estimated Sans");
  s.font_size = pt(10);
  s.word_break = wb;
  s.text_overflow = ellipsis ? style::TextOverflowMode::Ellipsis : style::TextOverflowMode::Clip;
  flowable::Paragraph p = flowable::Paragraph(std::move(text)).with_style(s);
  p.no_wrap = no_wrap;
  p.preserve_spaces = preserve;
  p.cell_wrap = cell;
  return p;
}

struct BreakCase {
  const char* name;
  const char* text;
  double width;
  uint8_t no_wrap, preserve;
  WordBreakMode wb;
  bool ellipsis;
  std::vector<std::string> lines;
  uint8_t cell = 0;  // drawn inside a table cell
};

class Breaking : public ::testing::TestWithParam<BreakCase> {};

TEST_P(Breaking, Lines) {
  const BreakCase& c = GetParam();
  const auto p = para(c.text, c.no_wrap, c.preserve, c.wb, c.ellipsis, c.cell);
  EXPECT_EQ(texts(p.layout_lines(pt(c.width))), c.lines);
}

const auto N = WordBreakMode::Normal;
const auto BA = WordBreakMode::BreakAll;

INSTANTIATE_TEST_SUITE_P(
    Modes, Breaking,
    ::testing::Values(
        BreakCase{"EmptyWord", "", 100, 0, 0, N, false, {""}},
        BreakCase{"EmptyNoWrap", "", 100, 1, 0, N, false, {""}},
        BreakCase{"EmptySpaceWrap", "", 100, 0, 1, N, false, {""}},
        BreakCase{"EmptySpaceWrapBreakAll", "", 100, 0, 1, BA, false, {""}},
        BreakCase{"TrailingLf", "a\n", 100, 0, 0, N, false, {"a", ""}},
        BreakCase{"TrailingLfNoWrap", "a\n", 100, 1, 0, N, false, {"a", ""}},
        BreakCase{"TrailingLfSpaceWrap", "a\n", 100, 0, 1, N, false, {"a", ""}},
        BreakCase{"TrailingLfSpaceWrapBreakAll", "a\n", 100, 0, 1, BA, false, {"a", ""}},
        BreakCase{"DoubleLf", "a\n\nb", 100, 0, 0, N, false, {"a", "", "b"}},
        BreakCase{"WhiteSegmentVanishes", "a\n   \nb", 100, 0, 0, N, false, {"a", "b"}},
        BreakCase{"SpacesOnly", "   ", 100, 0, 0, N, false, {""}},
        BreakCase{"CollapsesRuns", "a  \t b", 1000, 0, 0, N, false, {"a b"}},
        // No-break spaces join the word they stand in: kept, never collapsed, and no place to break.
        BreakCase{"NoBreakSpacesKeptOtherSpacesCollapse", "a\u00a0\u00a0b\u3000c", 1000, 0, 0, N, false,
                  {"a\u00a0\u00a0b c"}},
        // "1 234,00 EUR" is 12 characters (72 pt): it moves whole to the next line, then overflows whole.
        BreakCase{"NoBreakAmountMovesWhole", "Pay 1\u00a0234,00\u202fEUR now", 80, 0, 0, N, false,
                  {"Pay", "1\u00a0234,00\u202fEUR", "now"}},
        BreakCase{"NoBreakAmountOverflowsWhole", "Pay 1\u00a0234,00\u00a0EUR", 30, 0, 0, N, false,
                  {"Pay", "1\u00a0234,00\u00a0EUR"}},
        BreakCase{"NoBreakSpacesAloneAreAWord", " \u00a0 ", 100, 0, 0, N, false, {"\u00a0"}},
        BreakCase{"NoBreakSpacesAtWordEnds", "a\u00a0 \u202fb", 100, 0, 0, N, false, {"a\u00a0 \u202fb"}},
        BreakCase{"NoBreakWordCutWhenTooLong", "ab\u00a0cd\u00a0ef", 30, 0, 0, BA, false,
                  {"ab\u00a0cd", "\u00a0ef"}},
        BreakCase{"GreedyPacking", "aa bb cc dd", 30, 0, 0, N, false, {"aa bb", "cc dd"}},
        BreakCase{"ExactFit", "aa bbb", 36, 0, 0, N, false, {"aa bbb"}},
        BreakCase{"LongWordOverflows", "x abcdefgh y", 30, 0, 0, N, false, {"x", "abcdefgh", "y"}},
        BreakCase{"KeepAllLikeNormal", "abcdefgh y", 30, 0, 0, WordBreakMode::KeepAll, false, {"abcdefgh", "y"}},
        // The last piece of a cut word stays open for the words that follow.
        BreakCase{"BreakAllCuts", "x abcdefgh y", 30, 0, 0, BA, false, {"x", "abcde", "fgh y"}},
        BreakCase{"BreakWordCuts", "abcdefgh", 30, 0, 0, WordBreakMode::BreakWord, false, {"abcde", "fgh"}},
        BreakCase{"AnywhereCuts", "abcdefgh", 30, 0, 0, WordBreakMode::Anywhere, false, {"abcde", "fgh"}},
        // Kept white space wraps at spaces: the leading space of " x " does not fit before "x", so it hangs alone.
        BreakCase{"SpaceWrapWrapsAtSpaces", "ab cd ef gh\n x ", 6, 0, 1, N, false, {"ab", "cd", "ef", "gh", "", "x"}},
        BreakCase{"SpaceWrapFitsAsWritten", "ab cd ef gh\n x ", 66, 0, 1, N, false, {"ab cd ef gh", " x "}},
        BreakCase{"SpaceWrapBreakAllHangsTheSpace", "ab cd", 18, 0, 1, BA, false, {"ab", "cd"}},
        BreakCase{"NoWrapClip", "abcdefgh ij", 30, 1, 0, N, false, {"abcdefgh ij"}},
        BreakCase{"NoWrapEllipsisFits", "abcd", 30, 1, 0, N, true, {"abcd"}},
        // "…" is one character (6 pt): "abcd…" is 30 pt.
        BreakCase{"NoWrapEllipsisCuts", "abcdefgh", 30, 1, 0, N, true, {"abcd\u2026"}},
        BreakCase{"NoWrapEllipsisAlone", "abcdefgh", 6, 1, 0, N, true, {"\u2026"}},
        BreakCase{"NoWrapEllipsisBarelyFits", "abcdefgh", 6.001, 1, 0, N, true, {"\u2026"}},
        BreakCase{"NoWrapEllipsisOneChar", "abcdefgh", 12, 1, 0, N, true, {"a\u2026"}},
        BreakCase{"NoWrapEllipsisMultibyte", "\u00e9\u00e9\u00e9\u00e9\u00e9", 18, 1, 0, N, true,
                  {"\u00e9\u00e9\u2026"}},
        // Inside a table cell a paragraph wraps as the cell's text does, whatever its word-break says.
        BreakCase{"CellCutsLongWord", "x abcdefgh y", 30, 0, 0, N, false, {"x", "abcde", "fgh y"}, 1},
        BreakCase{"CellKeepAllCutsToo", "abcdefgh", 30, 0, 0, WordBreakMode::KeepAll, false, {"abcde", "fgh"}, 1},
        BreakCase{"CellCutsAmountOnlyWiderThanTheLine", "Pay 1\u00a0234,00\u00a0EUR", 30, 0, 0, N, false,
                  {"Pay", "1\u00a0234", ",00\u00a0E", "UR"}, 1},
        BreakCase{"CellPreWrapWrapsAtSpaces", "ab cd", 18, 0, 1, N, false, {"ab", "cd"}, 1},
        BreakCase{"CellPreWrapCutsOnlyALongWord", "ab cdefgh", 18, 0, 1, N, false, {"ab", "cde", "fgh"}, 1},
        BreakCase{"CellPreStaysWhole", "ab cd ef", 6, 1, 1, N, false, {"ab cd ef"}, 1},
        BreakCase{"CellNoWrapKeepsItsEllipsis", "abcdefgh", 30, 1, 0, N, true, {"abcd\u2026"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineBreak, HalvesOfACellParagraphKeepCuttingLongWords) {
  // Cut at 30 pt after its first line, then each half laid out again at 18 pt.
  const auto p = para("ab cdefgh ijklmnop", 0, 0, N, false, 1);
  ASSERT_EQ(texts(p.layout_lines(pt(30))), (std::vector<std::string>{"ab", "cdefg", "h", "ijklm", "nop"}));
  auto halves = p.split(pt(30), p.used_line_height() * 2);
  ASSERT_TRUE(halves);
  const auto& tail = static_cast<const flowable::Paragraph&>(*halves->second);
  EXPECT_EQ(tail.cell_wrap, 1);
  EXPECT_EQ(texts(tail.layout_lines(pt(18))), (std::vector<std::string>{"h", "ijk", "lm", "nop"}));
}

TEST(LineBreak, WidthsAreWholeLineMeasurements) {
  auto p = para("aa bb\n\nccc");
  const auto lines = p.layout_lines(pt(1000));
  ASSERT_EQ(lines->size(), 3u);
  EXPECT_EQ((*lines)[0].width, pt(30));
  EXPECT_EQ((*lines)[1].width, Pt::zero());
  EXPECT_EQ((*lines)[2].width, pt(18));
  // A line wider than the width keeps its real width.
  EXPECT_EQ((*para("abcdefgh").layout_lines(pt(10)))[0].width, pt(48));
}

TEST(LineBreak, ZeroAndNegativeWidthShareKey1000) {
  EXPECT_EQ(flowable::line_cache_key(Pt::zero()), 1000);
  EXPECT_EQ(flowable::line_cache_key(pt(-5)), 1000);
  EXPECT_EQ(flowable::line_cache_key(pt(0.4)), 1000);
  EXPECT_EQ(flowable::line_cache_key(pt(12.3456)), 12346);
  auto p = para("ab cd");
  const auto a = p.layout_lines(Pt::zero());
  const auto b = p.layout_lines(pt(-5));
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(p.lines_cache->cache.size(), 1u);
  EXPECT_EQ(texts(a), (std::vector<std::string>{"ab", "cd"}));
}

TEST(LineBreak, SplitLongWord) {
  const auto p = para("", 0, 0, BA);
  using V = std::vector<std::string>;
  EXPECT_EQ(flowable::split_long_word_by_width(p, "", pt(10)), V{""});
  EXPECT_EQ(flowable::split_long_word_by_width(p, "abcde", pt(12)), (V{"ab", "cd", "e"}));
  // A character wider than the width stands alone.
  EXPECT_EQ(flowable::split_long_word_by_width(p, "abc", pt(1)), (V{"a", "b", "c"}));
  EXPECT_EQ(flowable::split_long_word_by_width(p, "\u00e9\u00e9\u00e9", pt(12)), (V{"\u00e9\u00e9", "\u00e9"}));
}

TEST(LineBreak, TrimKeepsNoBreakSpaces) {
  struct Case {
    std::string_view text, trimmed;
  } cases[] = {
      {"", ""},
      {" \t\n\u3000\u2028 ", ""},
      {" \u00a0 ", "\u00a0"},
      {"\u2003\u202f1\u00a0234\u202f \r", "\u202f1\u00a0234\u202f"},
      {"\u00a0x y\u00a0", "\u00a0x y\u00a0"},
      // Broken UTF-8 is no white space and stays.
      {" \xE2\x80 ", "\xE2\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(flowable::trim_breaking_white_space(c.text), c.trimmed) << c.text;
  EXPECT_TRUE(flowable::is_breaking_white_space(U'\u0085'));
  EXPECT_FALSE(flowable::is_breaking_white_space(U'\u00a0'));
  EXPECT_FALSE(flowable::is_breaking_white_space(U'\u202f'));
  EXPECT_FALSE(flowable::is_breaking_white_space(U'\u200b'));
}

TEST(LineBreak, RulesByBytesAndStyle) {
  flowable::TextStyle s;
  using R = flowable::LineBreakRules;
  EXPECT_EQ(flowable::paragraph_line_rules(false, false, s), (R{LineBreakMode::WordWrap, false, false}));
  s.word_break = WordBreakMode::BreakWord;
  EXPECT_EQ(flowable::paragraph_line_rules(false, true, s), (R{LineBreakMode::SpaceWrap, false, true}));
  s.word_break = WordBreakMode::KeepAll;
  EXPECT_EQ(flowable::paragraph_line_rules(false, true, s), (R{LineBreakMode::SpaceWrap, false, false}));
  s.text_overflow = style::TextOverflowMode::Ellipsis;
  EXPECT_EQ(flowable::paragraph_line_rules(true, true, s).mode, LineBreakMode::NoWrap);
  EXPECT_TRUE(flowable::paragraph_line_rules(true, true, s).ellipsis);
  // Cells never ellipsise and always cut long words.
  EXPECT_EQ(flowable::cell_line_rules(true, false), (R{LineBreakMode::NoWrap, false, true}));
  EXPECT_EQ(flowable::cell_line_rules(false, true), (R{LineBreakMode::SpaceWrap, false, true}));
  EXPECT_EQ(flowable::cell_line_rules(false, false), (R{LineBreakMode::WordWrap, false, true}));
  for (int v = 0; v < 5; ++v) {
    EXPECT_EQ(flowable::word_break_cuts_long_words(static_cast<WordBreakMode>(v)), v == 1 || v == 2 || v == 4);
  }
  EXPECT_FALSE(flowable::word_break_cuts_long_words(static_cast<WordBreakMode>(200)));
}

TEST(LineBreak, HostileInputsStayBounded) {
  // A megabyte of text in every mode, one huge word, NaN-free saturating widths.
  std::string big;
  while (big.size() < (1u << 20)) big += big.size() % 997 == 0 ? "\n" : "word ";
  big += std::string(100000, 'x');
  for (auto [nw, ps, wb, el] : {std::tuple{0, 0, N, false}, std::tuple{0, 0, BA, false}, std::tuple{1, 0, N, true},
                                std::tuple{0, 1, BA, false}, std::tuple{0, 1, N, false}}) {
    auto p = para(big, static_cast<uint8_t>(nw), static_cast<uint8_t>(ps), wb, el);
    EXPECT_FALSE(p.layout_lines(pt(200))->empty());
    EXPECT_LE(p.width_cache->cache.size(), flowable::kTextWidthCacheEntries);
  }
  auto huge = para("abc def", 0, 0, BA);
  huge.style.font_size = Pt::from_raw(INT64_MAX);
  EXPECT_FALSE(huge.layout_lines(Pt::from_raw(INT64_MAX))->empty());
  EXPECT_FALSE(huge.layout_lines(Pt::from_raw(INT64_MIN))->empty());
  // Invalid UTF-8 is cut at sequence boundaries without reading past the end.
  auto bad = para("\xff\xfe\xc3", 0, 1, BA);
  EXPECT_EQ(texts(bad.layout_lines(pt(1))), (std::vector<std::string>{"\xff", "\xfe", "\xc3"}));
}

TEST(LineBreak, LayoutCacheCountsAndFifo) {
  flowtest::PerfCapture cap;
  auto p = para("aa bb");
  const auto first = p.layout_lines(pt(100));
  const auto again = p.layout_lines(pt(100));
  EXPECT_EQ(first.get(), again.get());
  const auto counts = cap.counts("layout.text.counts");
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_EQ(counts[0], "{\"bytes\":5,\"lines\":1,\"cache_miss\":1}");
  EXPECT_EQ(counts[1], "{\"bytes\":5,\"lines\":1,\"cache_hit\":1}");
  EXPECT_EQ(cap.spans("layout.text.lines"), 2u);
  // A fifth width evicts the oldest; a hit does not refresh; re-inserting moves to the newest end.
  for (int w : {101, 102, 103}) p.layout_lines(pt(w));
  p.layout_lines(pt(100));
  p.layout_lines(pt(104));
  std::vector<int64_t> keys;
  for (const auto& e : p.lines_cache->cache.entries()) keys.push_back(e.first);
  EXPECT_EQ(keys, (std::vector<int64_t>{101000, 102000, 103000, 104000}));
}

}  // namespace
