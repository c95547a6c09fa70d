// Tabs in kept white space reach the next tab stop (invisible characters taking no column), soft hyphens stay only
// inside the words of text that wraps (elsewhere they are dropped), and `<wbr>` and U+200B give a zero-width space
// only inside a word, in the final text of every paragraph, run, caption, cell and generated box the HTML layer
// builds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flowable/table_model.h"
#include "html/story_tools.h"

namespace vellora::html {
namespace {

using types::Pt;

// The texts of the story's paragraphs and text cells, in document order.
void gather_texts(const flowable::Flowable& f, std::vector<std::string>& out) {
  // Each branch handles the first of these kinds the flowable is taken for, and any other kind
  // adds no text. A paragraph gives its whole text as one entry, and containers, meta wrappers and
  // inline-block layouts are walked in child order, so entries come out in document order.
  if (auto* p = testing::as<flowable::Paragraph>(f)) {
    out.push_back(p->text());
  } else if (auto* c = testing::as<flowable::ContainerFlowable>(f)) {
    for (const auto& child : c->children) gather_texts(*child, out);
  } else if (auto* m = testing::as<flowable::MetaFlowable>(f)) {
    gather_texts(m->inner(), out);
  } else if (auto* l = testing::as<flowable::InlineBlockLayoutFlowable>(f)) {
    for (const auto& item : l->items) gather_texts(*item.first, out);
  } else if (auto* t = testing::as<flowable::TableFlowable>(f)) {
    // Header rows are walked before body rows, so a table's header cells come before its body
    // cells in the joined text.
    for (const auto* rows : {&t->data->header_rows, &t->data->body_rows}) {
      for (const auto& row : *rows) {
        for (const auto& cell : row) {
          // A cell with its own content flowable is gathered like any other flowable, so its texts
          // carry no prefix (as in "cell_with_elements", which gives "a       b"). A plain-text
          // cell gives "td:" plus its text, so an emptied cell still shows as "td:", as in
          // "td:|td:x".
          if (cell.content) {
            gather_texts(*cell.content, out);
          } else {
            out.push_back("td:" + cell.text);
          }
        }
      }
    }
  }
}

// Joins every gathered text with "|" between entries and none at either end: ["a", "b"] gives
// "a|b", and a story with no texts gives "".
std::string texts(const Story& s) {
  std::vector<std::string> all;
  for (const auto& f : s) gather_texts(*f, all);
  std::string out;
  for (size_t i = 0; i < all.size(); ++i) out += (i ? "|" : "") + all[i];
  return out;
}

// One expected-text case: name names the test and is all that PrintTo shows, html and css build
// the story, and expected is the joined text that texts() must return.
struct TextCase {
  const char* name;
  std::string html;
  std::string css;
  std::string expected;
};
// Found by GoogleTest through argument-dependent lookup, so a failing case is printed by its name
// rather than as the raw bytes of the struct.
void PrintTo(const TextCase& k, std::ostream* os) { *os << k.name; }

class FinalTextTest : public ::testing::TestWithParam<TextCase> {};

// Builds the story from the case's HTML and style sheet and compares the whole joined text at
// once, so both the order of entries and their separators are checked.
TEST_P(FinalTextTest, GivesExpectedTexts) {
  const auto& c = GetParam();
  EXPECT_EQ(texts(testing::story(c.html, c.css)), c.expected);
}

// Tab stops fall every eight columns, counted from the start of each line. In "cell_trimmed_first"
// the leading tab is trimmed away, so "ab" fills two columns and the next tab adds six spaces to
// reach column 8.
INSTANTIATE_TEST_SUITE_P(
    Tabs, FinalTextTest,
    ::testing::Values(
        TextCase{"pre", "<pre>a\tb\nabcdefghi\tc</pre>", "", "a       b\nabcdefghi       c"},
        TextCase{"pre_wrap", "<div style='white-space: pre-wrap'>a\tb</div>", "", "a       b"},
        TextCase{"break_spaces", "<p style='white-space: break-spaces'>ab\tc</p>", "", "ab      c"},
        TextCase{"pre_line_collapses", "<p style='white-space: pre-line'>a\t\tb</p>", "", "a b"},
        TextCase{"normal_collapses", "<p>a\tb</p>", "", "a b"},
        // Expanded after the transform: the sharp s becomes two letters first.
        TextCase{"after_transform", "<pre style='text-transform: uppercase'>stra\xC3\x9F" "e\tx</pre>", "",
                 "STRASSE X"},
        // One run of text and inline elements: columns count across the elements.
        TextCase{"run", "<div style='white-space: pre'>a\t<b>b</b>\tc<div>x</div></div>", "",
                 "a       b       c|x"},
        TextCase{"caption",
                 "<table><caption style='white-space: pre'>a\tb</caption><tr><td>c</td></tr></table>", "",
                 "a       b|td:c"},
        TextCase{"cell", "<table><tr><td style='white-space: pre'>a\tb\nabcdefghi\tc</td></tr></table>", "",
                 "td:a       b\nabcdefghi       c"},
        // After the cell's trim: the leading tab is gone before the columns are counted.
        TextCase{"cell_trimmed_first", "<table><tr><td style='white-space: pre'>\tab\tc</td></tr></table>", "",
                 "td:ab      c"},
        TextCase{"cell_normal_keeps_tab", "<table><tr><td>a\tb</td></tr></table>", "", "td:a\tb"},
        TextCase{"cell_with_elements", "<table><tr><td style='white-space: pre'>a\t<b>b</b></td></tr></table>", "",
                 "a       b"},
        // Generated text joined to the element's text is expanded once, with it.
        TextCase{"generated_joined", "<pre>x\ty</pre>", "pre::before { content: 'ab\\9 ' }", "ab      x       y"},
        TextCase{"generated_box", "<div><p>x</p></div>", "div::before { content: '\\9 z'; white-space: pre }",
                 "        z|x"},
        // Generated text is never normalised: in a collapsing mode its tab stays one.
        TextCase{"generated_box_normal", "<div><p>x</p></div>", "div::before { content: '\\9 z' }", "\tz|x"}),
    [](const auto& info) { return std::string(info.param.name); });

// Invisible characters take no column: the tab after them reaches the stop it reaches without them.
INSTANTIATE_TEST_SUITE_P(
    InvisibleCharacters, FinalTextTest,
    ::testing::Values(
        TextCase{"word_joiner", "<pre>ab\u2060cd\tX\nabcd\tY</pre>", "", "ab\u2060cd    X\nabcd    Y"},
        TextCase{"byte_order_mark", "<pre>ab\ufeffcd\tX</pre>", "", "ab\ufeffcd    X"},
        TextCase{"direction_mark", "<pre>ab\u200ecd\tX</pre>", "", "ab\u200ecd    X"},
        TextCase{"variation_selector_and_tag", "<pre>\u00a9\ufe0f\U000E0041\tX</pre>", "",
                 "\u00a9\ufe0f\U000E0041       X"},
        TextCase{"isolates", "<pre>\u2066abcdefg\u2069\tX</pre>", "", "\u2066abcdefg\u2069 X"},
        TextCase{"cell", "<table><tr><td style='white-space: pre'>a\u200fb\tc</td></tr></table>", "",
                 "td:a\u200fb      c"},
        TextCase{"generated", "<div><p>x</p></div>", "div::before { content: 'a\\2060 b\\9 z'; white-space: pre }",
                 "a\u2060b      z|x"}),
    [](const auto& info) { return std::string(info.param.name); });

// Soft hyphens stay as U+00AD only inside a word of wrapping text. In "pre", "hyphenation" fills
// 11 columns once its soft hyphen is dropped, so the tab adds five spaces to reach column 16.
INSTANTIATE_TEST_SUITE_P(
    SoftHyphens, FinalTextTest,
    ::testing::Values(
        TextCase{"paragraph", "<p>hyphen&shy;ation</p>", "", "hyphen\u00ad" "ation"},
        TextCase{"nowrap", "<p style='white-space: nowrap'>hyphen&shy;ation</p>", "", "hyphenation"},
        TextCase{"between_spaces", "<p>a &shy; b</p>", "", "a b"},
        TextCase{"pre", "<pre>hyphen&shy;ation\ta</pre>", "", "hyphenation     a"},
        TextCase{"pre_line", "<p style='white-space: pre-line'>a&shy;\nb</p>", "", "a\nb"},
        TextCase{"run", "<div>hyphen<b>&shy;</b>ation<div>x</div></div>", "", "hyphen\u00ad" "ation|x"},
        TextCase{"caption", "<table><caption>cap&shy;tion</caption><tr><td>c</td></tr></table>", "",
                 "cap\u00ad" "tion|td:c"},
        TextCase{"cell", "<table><tr><td>hyphen&shy;ation</td></tr></table>", "", "td:hyphen\u00ad" "ation"},
        TextCase{"pre_wrap_cell", "<table><tr><td style='white-space: pre-wrap'>hyphen&shy;ation</td></tr></table>",
                 "", "td:hyphen\u00ad" "ation"},
        TextCase{"pre_wrap_tab_after_one", "<p style='white-space: pre-wrap'>a&shy;b\tc</p>", "",
                 "a\u00ad" "b      c"},
        TextCase{"cell_only_soft_hyphens", "<table><tr><td>&shy;&shy;</td><td>x</td></tr></table>", "", "td:|td:x"},
        TextCase{"cell_with_elements", "<table><tr><td>hyphen<b>&shy;</b>ation</td></tr></table>", "",
                 "hyphen\u00ad" "ation"},
        TextCase{"generated_joined", "<p>x</p>", "p::after { content: 'soft\\AD hy' }", "xsofthy"},
        TextCase{"generated_box", "<div><p>x</p></div>", "div::after { content: 'soft\\AD hy' }", "x|softhy"},
        TextCase{"generated_in_cell", "<table><tr><td><b>x</b></td></tr></table>",
                 "td::before { content: 'soft\\AD hy' }", "softhy|x"}),
    [](const auto& info) { return std::string(info.param.name); });

// A break mark becomes U+200B only between two word characters. A run of soft hyphens and marks
// that holds one break mark becomes a single U+200B, as "beside_soft_hyphen" shows, and marks at
// word ends or next to spaces vanish.
INSTANTIATE_TEST_SUITE_P(
    WordBreakMarks, FinalTextTest,
    ::testing::Values(
        TextCase{"in_word", "<p>long<wbr>Identifier</p>", "", "long\u200b" "Identifier"},
        TextCase{"alone", "<p><wbr></p>", "", ""},
        TextCase{"list_item_alone", "<ul><li><wbr></li></ul>", "", ""},
        TextCase{"between_spaces", "<p>a <wbr> b</p>", "", "a b"},
        TextCase{"between_spaces_kept", "<p style='white-space: pre-wrap'>a <wbr> b</p>", "", "a  b"},
        TextCase{"between_blocks", "<div><p>a</p><wbr><p>b</p></div>", "", "a|b"},
        TextCase{"at_word_ends", "<p><wbr>ab<wbr> <wbr>cd<wbr></p>", "", "ab cd"},
        TextCase{"in_run", "<div>long<b><wbr></b>name<div>x</div></div>", "", "long\u200b" "name|x"},
        TextCase{"beside_soft_hyphen", "<p>ab&shy;<wbr>&shy;cd</p>", "", "ab\u200b" "cd"},
        TextCase{"written", "<p>&#x200B;a&#x200B;&#x200B;b &#x200B;</p>", "", "a\u200b" "b"},
        TextCase{"pre", "<pre>a<wbr>b&shy;<wbr>c\td</pre>", "", "a\u200b" "b\u200b" "c     d"},
        TextCase{"cell", "<table><tr><td>&#x200B;ab&#x200B;cd&#x200B;</td></tr></table>", "", "td:ab\u200b" "cd"},
        TextCase{"cell_with_elements", "<table><tr><td><wbr>ab<b><wbr></b>cd<wbr></td></tr></table>", "",
                 "ab\u200b" "cd"},
        TextCase{"cell_only_marks", "<table><tr><td><wbr>&#x200B;</td><td>x</td></tr></table>", "", "td:|td:x"}),
    [](const auto& info) { return std::string(info.param.name); });

// A huge run of tabs, soft hyphens, break marks or kept white space builds and lays out in time linear in its size.
struct BadInput {
  // The generator builds an input from n. Both runs of a case use the same generator, so only the
  // factor of four between the sizes changes.
  const char* name;
  std::string (*html)(int n);
};
// Prints only the case name when a case fails, as for TextCase.
void PrintTo(const BadInput& k, std::ostream* os) { *os << k.name; }

class BadInputIsLinear : public ::testing::TestWithParam<BadInput> {};

// Compares two timed builds and layouts of the same kind of input, one at 25000 and one at 100000.
TEST_P(BadInputIsLinear, FourTimesTheInputTakesAboutFourTimesAsLong) {
  double small = testing::story_layout_ms(GetParam().html(25000));
  // The bound allows up to eight times the small run plus 200: if the small run takes 50, the
  // large one must stay below 600. The added 200 keeps very short runs, where fixed costs weigh
  // most, from failing on noise.
  double large = testing::story_layout_ms(GetParam().html(100000));
  // Quadratic would take sixteen times as long.
  EXPECT_LT(large, small * 8 + 200) << small << " ms vs " << large << " ms";
}

// Reserves the whole length once, so building a huge input costs time linear in n and does not add
// to the measured growth. An n of 0 gives an empty string.
std::string repeated(std::string_view piece, int n) {
  std::string out;
  out.reserve(piece.size() * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

// The divisors keep each input roughly in proportion to n: "a\t" is two characters, so n / 2
// copies give about n. Each case stresses one path: tab expansion, soft-hyphen removal, break
// marks or kept white space.
INSTANTIATE_TEST_SUITE_P(
    StoryTabsSoftHyphens, BadInputIsLinear,
    ::testing::Values(
        BadInput{"pre_of_tabs", [](int n) { return "<pre>" + repeated("\t", n) + "</pre>"; }},
        BadInput{"pre_wrap_of_tabs",
                 [](int n) { return "<p style='white-space: pre-wrap'>" + repeated("a\t", n / 2) + "</p>"; }},
        BadInput{"pre_wrap_breaking_anywhere",
                 [](int n) {
                   // With word-break: break-all, a line may break between any two characters, so
                   // the same tab-filled text gets a break chance at every character.
                   return "<p style='white-space: pre-wrap; word-break: break-all'>" + repeated("a\t", n / 2) + "</p>";
                 }},
        BadInput{"cell_of_tabs",
                 [](int n) { return "<table><tr><td style='white-space: pre'>x" + repeated("\t", n) + "x</td></tr></table>"; }},
        BadInput{"pre_of_word_joiners_and_tabs",
                 [](int n) { return "<pre>" + repeated("\u2060a\t", n / 2) + "</pre>"; }},
        BadInput{"line_of_soft_hyphens", [](int n) { return "<p>" + repeated("&shy;", n / 2) + "</p>"; }},
        BadInput{"words_with_soft_hyphens", [](int n) { return "<p>" + repeated("ab&shy;c ", n / 2) + "</p>"; }},
        BadInput{"cell_of_soft_hyphens",
                 [](int n) { return "<table><tr><td>" + repeated("&shy;", n / 2) + "</td></tr></table>"; }},
        BadInput{"pre_wrap_of_spaces",
                 [](int n) { return "<p style='white-space: pre-wrap'>x" + repeated(" ", n) + "x</p>"; }},
        BadInput{"pre_wrap_one_word",
                 [](int n) { return "<p style='white-space: pre-wrap'>" + repeated("x", n) + "</p>"; }},
        BadInput{"pre_wrap_of_line_feeds",
                 [](int n) { return "<p style='white-space: pre-wrap'>x" + repeated("\n", n) + "x</p>"; }},
        BadInput{"break_spaces_of_words",
                 [](int n) { return "<p style='white-space: break-spaces'>" + repeated("ab  ", n / 4) + "</p>"; }},
        BadInput{"word_of_wbr", [](int n) { return "<p>" + repeated("ab<wbr>", n / 4) + "</p>"; }},
        BadInput{"pre_wrap_word_of_wbr",
                 [](int n) { return "<p style='white-space: pre-wrap'>" + repeated("ab<wbr>", n / 4) + "</p>"; }},
        BadInput{"zero_width_spaces_only",
                 [](int n) { return "<p style='white-space: pre-wrap'>" + repeated("&#x200B;", n / 4) + "</p>"; }},
        BadInput{"cell_word_of_wbr",
                 [](int n) {
                   // The same break-mark run inside a table cell, which goes through the cell text
                   // path rather than the paragraph path.
                   return "<table><tr><td style='white-space: pre-wrap'>" + repeated("a<wbr>", n / 4) +
                          "</td></tr></table>";
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// On one line starting at column 0, each tab fills a whole stop, so 100000 tabs become exactly
// 800000 spaces before the x.
TEST(StoryTabsSoftHyphensTest, HundredThousandTabsBecomeTheirSpaces) {
  Story s = testing::story("<pre>" + repeated("\t", 100000) + "x</pre>");
  EXPECT_EQ(texts(s), std::string(800000, ' ') + "x");
  // Every soft hyphen here stands before the start of the only word, where none is kept, so all
  // 50000 are dropped and only "x" is left.
  Story shy = testing::story("<p>" + repeated("&shy;", 50000) + "x</p>");
  EXPECT_EQ(texts(shy), "x");
}

}  // namespace
}  // namespace vellora::html
