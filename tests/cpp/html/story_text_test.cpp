// Text of the HTML layer: white-space modes, soft hyphens, tab stops, cell text, text-transform, text gathering
// and the renderable-content test.
#include <gtest/gtest.h>

#include <string>

#include "html/dom.h"
#include "html/select.h"
#include "html/text.h"

namespace vellora::html {
namespace {

using style::TextTransformMode;
using style::WhiteSpaceMode;

struct NormalizeCase {
  const char* name;
  std::string input;
  WhiteSpaceMode mode;
  std::string expected;
};

class NormalizeTest : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizeTest, GivesExpectedText) {
  const auto& c = GetParam();
  EXPECT_EQ(normalize_text(c.input, c.mode), c.expected);
}

const std::string kMixed = "  a \n\t b  ";

INSTANTIATE_TEST_SUITE_P(
    Modes, NormalizeTest,
    ::testing::Values(
        NormalizeCase{"normal_collapses_and_trims", kMixed, WhiteSpaceMode::Normal, "a b"},
        NormalizeCase{"nowrap_like_normal", kMixed, WhiteSpaceMode::NoWrap, "a b"},
        NormalizeCase{"pre_unchanged", kMixed, WhiteSpaceMode::Pre, kMixed},
        NormalizeCase{"prewrap_unchanged", kMixed, WhiteSpaceMode::PreWrap, kMixed},
        NormalizeCase{"breakspaces_unchanged", kMixed, WhiteSpaceMode::BreakSpaces, kMixed},
        NormalizeCase{"preline_keeps_feed", kMixed, WhiteSpaceMode::PreLine, "a\n b"},
        NormalizeCase{"pre_carriage_returns", "x\r\ny\rz", WhiteSpaceMode::Pre, "x\ny\nz"},
        NormalizeCase{"preline_blank_lines", "a\n\n\nb", WhiteSpaceMode::PreLine, "a\nb"},
        NormalizeCase{"preline_cr_is_space", "a\r\rb", WhiteSpaceMode::PreLine, "a b"},
        // No-break spaces are neither collapsed nor trimmed; the breaking white space around them still is.
        NormalizeCase{"normal_nbsp_kept", "a\xC2\xA0\xC2\xA0 b", WhiteSpaceMode::Normal, "a\xC2\xA0\xC2\xA0 b"},
        NormalizeCase{"normal_nbsp_alone_kept", " \n\xC2\xA0\t ", WhiteSpaceMode::Normal, "\xC2\xA0"},
        NormalizeCase{"normal_narrow_nbsp_kept", "1\xE2\x80\xAF" "234  \xE2\x80\xAF\n EUR", WhiteSpaceMode::Normal,
                      "1\xE2\x80\xAF" "234 \xE2\x80\xAF EUR"},
        NormalizeCase{"preline_nbsp_kept", "a \xC2\xA0\n\xC2\xA0 b", WhiteSpaceMode::PreLine,
                      "a \xC2\xA0\n\xC2\xA0 b"},
        NormalizeCase{"normal_ideographic_space", "\xE3\x80\x80x\xE3\x80\x80", WhiteSpaceMode::Normal,
                      // only space, tab and line feed are trimmed; the run became one space first
                      "x"},
        NormalizeCase{"normal_only_space", " \n\t ", WhiteSpaceMode::Normal, ""},
        NormalizeCase{"normal_keeps_other_chars", "\xC3\xA9t\xC3\xA9", WhiteSpaceMode::Normal,
                      "\xC3\xA9t\xC3\xA9"},
        // Soft hyphens stay inside words where word wrap may cut there (one per run) and go everywhere else,
        // before white space is looked at; tabs are left to the paragraph.
        NormalizeCase{"normal_soft_hyphen", "hyphen\xC2\xAD" "ation", WhiteSpaceMode::Normal,
                      "hyphen\xC2\xAD" "ation"},
        NormalizeCase{"normal_soft_hyphen_run_once", "a\xC2\xAD\xC2\xAD" "b", WhiteSpaceMode::Normal, "a\xC2\xAD" "b"},
        NormalizeCase{"normal_soft_hyphens_at_word_ends", "\xC2\xAD" "ab\xC2\xAD cd\xC2\xAD", WhiteSpaceMode::Normal,
                      "ab cd"},
        NormalizeCase{"normal_soft_hyphen_before_no_break_space", "a\xC2\xAD\xC2\xA0" "b", WhiteSpaceMode::Normal,
                      "a\xC2\xAD\xC2\xA0" "b"},
        NormalizeCase{"preline_soft_hyphen_in_word", "a\xC2\xAD" "b\nc", WhiteSpaceMode::PreLine,
                      "a\xC2\xAD" "b\nc"},
        NormalizeCase{"normal_soft_hyphen_between_spaces", "a \xC2\xAD b", WhiteSpaceMode::Normal, "a b"},
        NormalizeCase{"normal_soft_hyphens_only", " \xC2\xAD\xC2\xAD ", WhiteSpaceMode::Normal, ""},
        NormalizeCase{"nowrap_soft_hyphen", "\xC2\xAD" "a\xC2\xAD", WhiteSpaceMode::NoWrap, "a"},
        NormalizeCase{"preline_soft_hyphen_before_feed", "a \xC2\xAD\n b", WhiteSpaceMode::PreLine, "a\n b"},
        NormalizeCase{"pre_soft_hyphen_tab_kept", "a\xC2\xAD\tb\r\n", WhiteSpaceMode::Pre, "a\tb\n"},
        // Kept white space wraps at soft hyphens too.
        NormalizeCase{"prewrap_soft_hyphen", "x\xC2\xAD\xC2\xADy", WhiteSpaceMode::PreWrap, "x\xC2\xADy"},
        // Zero-width spaces stay once inside a word in every mode, and go elsewhere; a run of marks holding one is
        // one.
        NormalizeCase{"normal_zero_width_space", "\u200b" "ab\u200b\u200b" "cd\u200b \u200b", WhiteSpaceMode::Normal,
                      "ab\u200b" "cd"},
        NormalizeCase{"normal_zero_width_space_between_spaces", "a \u200b b", WhiteSpaceMode::Normal, "a b"},
        NormalizeCase{"prewrap_zero_width_space_between_spaces", "a \u200b b", WhiteSpaceMode::PreWrap, "a  b"},
        NormalizeCase{"pre_zero_width_space_in_word", "a\u200b" "b\u200b\n", WhiteSpaceMode::Pre, "a\u200b" "b\n"},
        NormalizeCase{"normal_marks_with_zero_width_space", "a\xC2\xAD\u200b\xC2\xAD" "b", WhiteSpaceMode::Normal,
                      "a\u200b" "b"},
        NormalizeCase{"nowrap_zero_width_space_beside_soft_hyphen", "a\xC2\xAD\u200b" "b", WhiteSpaceMode::NoWrap,
                      "a\u200b" "b"},
        NormalizeCase{"preline_zero_width_space_before_feed", "a\u200b\nb", WhiteSpaceMode::PreLine, "a\nb"},
        NormalizeCase{"breakspaces_soft_hyphen", " \xC2\xAD ", WhiteSpaceMode::BreakSpaces, "  "},
        // Other characters with a C2 lead byte stay.
        NormalizeCase{"pre_other_c2_kept", "\xC2\xA9\xC2\xAE", WhiteSpaceMode::Pre, "\xC2\xA9\xC2\xAE"}),
    [](const auto& info) { return std::string(info.param.name); });

struct TransformCase {
  const char* name;
  std::string input;
  TextTransformMode mode;
  std::string expected;
};

class TransformTest : public ::testing::TestWithParam<TransformCase> {};

TEST_P(TransformTest, GivesExpectedText) {
  const auto& c = GetParam();
  EXPECT_EQ(apply_text_transform(c.input, c.mode), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, TransformTest,
    ::testing::Values(
        TransformCase{"none", "MiXed", TextTransformMode::None, "MiXed"},
        // Full mapping: the sharp s becomes two capital letters, so the text grows.
        TransformCase{"upper_sharp_s", "stra\xC3\x9F" "e", TextTransformMode::Uppercase, "STRASSE"},
        // Final sigma: the last capital sigma lower-cases to the final form U+03C2.
        TransformCase{"lower_final_sigma", "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", TextTransformMode::Lowercase,
                      "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},
        // Only white space starts a word; the rest of a word is left as written.
        TransformCase{"capitalize_words", "hello world-wide (web) mIxED", TextTransformMode::Capitalize,
                      "Hello World-wide (web) MIxED"},
        TransformCase{"capitalize_after_nbsp", "a\xC2\xA0" "b", TextTransformMode::Capitalize,
                      "A\xC2\xA0" "B"},
        // Capitalize maps the character alone with its full upper-case mapping (not title case).
        TransformCase{"capitalize_sharp_s", "\xC3\x9F" "x", TextTransformMode::Capitalize, "SSx"}),
    [](const auto& info) { return std::string(info.param.name); });

struct TabCase {
  const char* name;
  std::string input;
  std::string expected;
};

class ExpandTabsTest : public ::testing::TestWithParam<TabCase> {};

TEST_P(ExpandTabsTest, ReachesTheNextMultipleOfEight) {
  const auto& c = GetParam();
  EXPECT_EQ(expand_tabs(c.input), c.expected);
}

const std::string kSpaces8 = "        ";

INSTANTIATE_TEST_SUITE_P(
    Columns, ExpandTabsTest,
    ::testing::Values(
        TabCase{"no_tab", "a  b\nc", "a  b\nc"},
        TabCase{"alone", "\t", kSpaces8},
        TabCase{"after_one", "a\tb", "a" + kSpaces8.substr(1) + "b"},
        TabCase{"after_seven_one_space", "abcdefg\tb", "abcdefg b"},
        TabCase{"on_a_stop_a_whole_stop", "abcdefgh\tb", "abcdefgh" + kSpaces8 + "b"},
        TabCase{"two_in_a_row", "a\t\tb", "a" + kSpaces8.substr(1) + kSpaces8 + "b"},
        // Each line counts from its own start, also a line before the first tab.
        TabCase{"lines", "abcdefghi\nab\tc\n\tz", "abcdefghi\nab      c\n" + kSpaces8 + "z"},
        TabCase{"example", "a\tb\nabcdefghi\tc", "a       b\nabcdefghi       c"},
        // Columns are characters: two-byte and three-byte letters count one each.
        TabCase{"two_byte_letters", "\xC3\xA9\xC3\xA9\tx", "\xC3\xA9\xC3\xA9      x"},
        TabCase{"wide_letter", "\xE6\x97\xA5\tx", "\xE6\x97\xA5       x"},
        TabCase{"astral_letter", "\xF0\x9D\x90\x80\tx", "\xF0\x9D\x90\x80       x"},
        // Non-spacing (U+0301) and enclosing (U+20DD) marks take no column; a spacing mark (U+0903) does.
        TabCase{"non_spacing_mark", "e\xCC\x81\tx", "e\xCC\x81       x"},
        TabCase{"enclosing_mark", "1\xE2\x83\x9D\tx", "1\xE2\x83\x9D       x"},
        TabCase{"spacing_mark", "\xE0\xA4\x95\xE0\xA4\x83\tx", "\xE0\xA4\x95\xE0\xA4\x83      x"},
        TabCase{"no_break_space_counts", "\xC2\xA0\tx", "\xC2\xA0       x"}),
    [](const auto& info) { return std::string(info.param.name); });

struct CellTextCase {
  const char* name;
  std::string trimmed;
  WhiteSpaceMode white_space;
  TextTransformMode transform;
  std::string expected;
};

class FinishCellTextTest : public ::testing::TestWithParam<CellTextCase> {};

TEST_P(FinishCellTextTest, GivesExpectedText) {
  const auto& c = GetParam();
  EXPECT_EQ(finish_cell_text(c.trimmed, c.white_space, c.transform), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, FinishCellTextTest,
    ::testing::Values(
        CellTextCase{"plain", "a b", WhiteSpaceMode::Normal, TextTransformMode::None, "a b"},
        CellTextCase{"transformed", "a b", WhiteSpaceMode::Normal, TextTransformMode::Uppercase, "A B"},
        // Collapsing modes leave a tab as white space for the cell's own wrapping.
        CellTextCase{"normal_keeps_tab", "a\tb", WhiteSpaceMode::Normal, TextTransformMode::None, "a\tb"},
        CellTextCase{"preline_keeps_tab", "a\tb", WhiteSpaceMode::PreLine, TextTransformMode::None, "a\tb"},
        CellTextCase{"pre_expands_after_transform", "ab\tc\nd\te", WhiteSpaceMode::Pre,
                     TextTransformMode::Uppercase, "AB      C\nD       E"},
        CellTextCase{"prewrap_expands", "a\tb", WhiteSpaceMode::PreWrap, TextTransformMode::None, "a       b"},
        CellTextCase{"breakspaces_expands", "a\tb", WhiteSpaceMode::BreakSpaces, TextTransformMode::None,
                     "a       b"},
        CellTextCase{"soft_hyphen", "hyphen\xC2\xAD" "ation", WhiteSpaceMode::Normal, TextTransformMode::None,
                     "hyphen\xC2\xAD" "ation"},
        CellTextCase{"nowrap_soft_hyphen", "hyphen\xC2\xAD" "ation", WhiteSpaceMode::NoWrap,
                     TextTransformMode::Uppercase, "HYPHENATION"},
        CellTextCase{"soft_hyphen_at_end_then_space", "ab\xC2\xAD \xC2\xAD", WhiteSpaceMode::Normal,
                     TextTransformMode::None, "ab"},
        // With the soft hyphens gone the trim is redone, so the tab stops count from the first character shown.
        CellTextCase{"soft_hyphen_then_space", "\xC2\xAD \tx\xC2\xAD", WhiteSpaceMode::Pre,
                     TextTransformMode::None, "x"},
        CellTextCase{"soft_hyphens_only", "\xC2\xAD\xC2\xAD", WhiteSpaceMode::Normal, TextTransformMode::None,
                     ""}),
    [](const auto& info) { return std::string(info.param.name); });

NodeId first(const Dom& dom, std::string_view selector) {
  auto n = select_first(dom, Dom::document(), selector);
  EXPECT_TRUE(n.has_value()) << selector;
  return n.value_or(0);
}

TEST(ExtractTextTest, BreakGivesLineFeedThatCollapsesUnderNormal) {
  auto dom = Dom::parse("<div>One<br>Two</div>");
  ASSERT_TRUE(dom);
  NodeId div = first(*dom, "div");
  EXPECT_EQ(extract_text(*dom, div, WhiteSpaceMode::Normal), "One Two");
  EXPECT_EQ(extract_text(*dom, div, WhiteSpaceMode::Pre), "One\nTwo");
}

TEST(ExtractTextTest, ScriptAndStyleContributeNothing) {
  auto dom = Dom::parse("<div><script>var x = 1;</script><style>p { color: red }</style></div>");
  ASSERT_TRUE(dom);
  EXPECT_EQ(extract_text(*dom, first(*dom, "div"), WhiteSpaceMode::Normal), "");
}

TEST(ExtractTextTest, NestedInlineTextInOrderCommentsSkipped) {
  auto dom = Dom::parse("<p>a <em>b <strong>c</strong></em><!-- no --> d</p>");
  ASSERT_TRUE(dom);
  std::string raw;
  collect_text(*dom, first(*dom, "p"), raw);
  EXPECT_EQ(raw, "a b c d");
}

TEST(RenderableContentTest, WhiteSpaceOnlyHasNoneEmptyElementHas) {
  auto dom = Dom::parse("<div id=a>  \n </div><div id=b><span></span></div><div id=c> x </div><div id=d></div>");
  ASSERT_TRUE(dom);
  EXPECT_FALSE(node_has_renderable_content(*dom, first(*dom, "div[id]")));
  auto divs = select(*dom, Dom::document(), "div");
  ASSERT_EQ(divs.size(), 4u);
  EXPECT_FALSE(node_has_renderable_content(*dom, divs[0]));
  EXPECT_TRUE(node_has_renderable_content(*dom, divs[1]));
  EXPECT_TRUE(node_has_renderable_content(*dom, divs[2]));
  EXPECT_FALSE(node_has_renderable_content(*dom, divs[3]));
}

TEST(NormalizeTest, AnyBytesAreHandled) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  for (auto mode : {WhiteSpaceMode::Normal, WhiteSpaceMode::Pre, WhiteSpaceMode::PreLine}) {
    std::string out = normalize_text(bytes, mode);
    EXPECT_FALSE(out.empty());
  }
  for (auto mode : {TextTransformMode::Uppercase, TextTransformMode::Lowercase, TextTransformMode::Capitalize}) {
    EXPECT_FALSE(apply_text_transform(bytes, mode).empty());
  }
}

}  // namespace
}  // namespace vellora::html
