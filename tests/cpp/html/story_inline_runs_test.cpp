// Text and inline elements written in a row: one paragraph per run, line breaks inside it, hidden text left out.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "flowable/table_model.h"
#include "html/story_tools.h"

namespace vellora::html {
namespace {

using testing::dump;
using testing::story;

struct RunCase {
  const char* name;
  std::string html;
  std::string css;
  std::string expected;
};

class InlineRunTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(InlineRunTest, GivesBoxes) {
  const RunCase& c = GetParam();
  EXPECT_EQ(dump(story(c.html, c.css)), c.expected) << c.html;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, InlineRunTest,
    ::testing::Values(
        RunCase{"text_and_bold_in_body", "Total: <b>42</b> EUR", "", "para(P)\"Total: 42 EUR\""},
        RunCase{"run_before_a_block", "<div>Intro <b>text</b><p>Para</p></div>", "",
                "box{para(P)\"Intro text\", box{para(P)\"Para\"}}"},
        RunCase{"runs_on_both_sides_of_a_block", "a <i>b</i><p>c</p><em>d</em> e", "",
                "para(P)\"a b\" | box{para(P)\"c\"} | para(P)\"d e\""},
        RunCase{"nested_inline_elements", "x <span><b><i>y</i></b> z</span>", "", "para(P)\"x y z\""},
        RunCase{"comment_does_not_split", "a<!-- c -->b <b>c</b>", "", "para(P)\"ab c\""},
        RunCase{"hidden_element_adds_nothing", "Hello <b>x<span style='display:none'>HIDDEN</span></b> there",
                "", "para(P)\"Hello x there\""},
        RunCase{"only_hidden_gives_nothing", "<div><span style='display:none'>x</span><p>p</p></div>", "",
                "box{box{para(P)\"p\"}}"},
        RunCase{"pseudo_text_around_inline_element", "<span class=a>42</span> due",
                ".a::before{content:'= '}.a::after{content:' EUR'}", "para(P)\"= 42 EUR due\""},
        // Inline blocks, pictures and inline elements holding blocks keep their own items between the runs.
        RunCase{"inline_block_splits", "a <span style='display:inline-block'>b</span> c", "",
                "para(P)\"a\" | line[box{para\"b\"}] | para(P)\"c\""},
        // The dissolved element's own runs end at its edges.
        RunCase{"inline_holding_block_splits", "a <span>b<p>c</p>d</span> e", "",
                "para(P)\"a\" | para(P)\"b\" | box{para(P)\"c\"} | para(P)\"d\" | para(P)\"e\""},
        RunCase{"nested_inline_holding_block", "a <b><i>b<div>c</div></i></b>", "",
                "para(P)\"a\" | para(P)\"b\" | box{para\"c\"}"},
        // A break ends its line; one after a break, a block or nothing adds an empty line.
        RunCase{"address_lines", "ACME Ltd<br>1 Main Street<br>London", "",
                "para(P)\"ACME Ltd\n1 Main Street\nLondon\""},
        RunCase{"two_breaks_leave_an_empty_line", "A<br><br>B", "", "para(P)\"A\n\nB\""},
        RunCase{"blank_text_between_breaks", "A<br> \n <br>B", "", "para(P)\"A\n\nB\""},
        RunCase{"break_inside_inline_element", "<b>A<br></b>B", "", "para(P)\"A\nB\""},
        RunCase{"break_at_start", "<br>A", "", "spacer(14.4) | para(P)\"A\""},
        RunCase{"break_after_block", "<p>x</p><br>y", "", "box{para(P)\"x\"} | spacer(14.4) | para(P)\"y\""},
        RunCase{"trailing_break_adds_nothing", "A<br>", "", "para(P)\"A\""},
        RunCase{"second_trailing_break_adds_a_line", "A<br><br><p>x</p>", "",
                "para(P)\"A\" | spacer(14.4) | box{para(P)\"x\"}"},
        RunCase{"breaks_alone", "<br> <br>", "", "spacer(14.4) | spacer(14.4)"},
        RunCase{"hidden_break_adds_nothing", "A<br style='display:none'>B", "", "para(P)\"AB\""},
        RunCase{"pre_line_run", "<div style='white-space:pre-line'>a\n b <b>c</b><br>d<p>e</p></div>", "",
                "box{para(P)\"a\n b c\nd\", box{para(P)\"e\"}}"},
        // Flattened elements leave hidden descendants out, at any depth.
        RunCase{"paragraph_hidden_nested", "<p>Hello <b>x<span style='display:none'>HIDDEN</span></b></p>", "",
                "box{para(P)\"Hello x\"}"},
        RunCase{"heading_hidden", "<h2>Title <b><span class=n>note</span></b></h2>", ".n{display:none}",
                "box{para(H2)\"Title\"}"},
        RunCase{"pre_hidden", "<pre>a <b>b<i style='display:none'>c</i></b></pre>", "", "box{para(Code)\"a b\"}"},
        RunCase{"generic_container_hidden", "<div>a <b>b <i style='display:none'>c</i></b></div>", "",
                "box{para\"a b\"}"},
        RunCase{"stray_list_item_hidden", "<li>a <b><i style='display:none'>c</i>b</b></li>", "",
                "para(LI)\"- a b\""}),
    [](const auto& info) { return std::string(info.param.name); });

// The run's text takes the style of the innermost element holding all of its non-blank text.
TEST(InlineRunStyleTest, InnermostElementHoldingAllTextGivesTheStyle) {
  struct Case {
    const char* html;
    uint16_t weight;
  };
  const Case cases[] = {
      {"<div><b>Total</b> <p>x</p></div>", 700},
      {"<div> <b> Total </b> \n<p>x</p></div>", 700},
      {"<div>Item <b>x</b> end<p>x</p></div>", 400},
      {"<div><span><b>A</b> <b>B</b></span><p>x</p></div>", 400},
      {"<div><b><span>A</span> <span>B</span></b><p>x</p></div>", 700},
      {"<div><i></i><b>A</b><p>x</p></div>", 700},
  };
  for (const Case& c : cases) {
    Story s = story(c.html, "b{font-weight:bold}");
    ASSERT_EQ(s.size(), 1u) << c.html;
    auto* box = testing::as<flowable::ContainerFlowable>(*s[0]);
    ASSERT_NE(box, nullptr) << c.html;
    auto* p = testing::as<flowable::Paragraph>(*box->children.at(0));
    ASSERT_NE(p, nullptr) << c.html;
    EXPECT_EQ(p->style.font_weight, c.weight) << c.html;
  }
}

const flowable::TableCell& only_cell(const Story& s) {
  auto* wrapper = testing::as<flowable::ContainerFlowable>(testing::unwrap_meta(*s.at(0)));
  for (const auto& ch : wrapper->children) {
    if (auto* t = testing::as<flowable::TableFlowable>(*ch)) return t->data->body_rows.at(0).at(0);
  }
  static flowable::TableCell none;
  ADD_FAILURE() << "no table";
  return none;
}

TEST(InlineRunCellTest, CellContentIsOneParagraphAndHiddenNotesAreEmpty) {
  Story mixed_story = story("<table><tr><td>Total: <b>42</b> EUR</td></tr></table>");
  const flowable::TableCell& mixed = only_cell(mixed_story);
  ASSERT_TRUE(mixed.content);
  EXPECT_EQ(dump(*mixed.content), "para(P)\"Total: 42 EUR\"");

  Story hidden_story = story("<table><tr><td><span style='display:none'>internal note</span></td></tr></table>");
  const flowable::TableCell& hidden = only_cell(hidden_story);
  EXPECT_FALSE(hidden.content);
  EXPECT_EQ(hidden.text, "");

  Story captioned = story("<table><caption>Cap <b><i style='display:none'>HIDDEN</i></b></caption>"
                          "<tr><td>x</td></tr></table>");
  auto* wrapper = testing::as<flowable::ContainerFlowable>(testing::unwrap_meta(*captioned.at(0)));
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(dump(*wrapper->children.at(0)), "box(Caption){para(Caption)\"Cap\"}");
}

// Long runs, breaks and deep inline nesting that holds a block stay linear in size.
TEST(InlineRunLimitsTest, LargeRunsBuildInLinearTime) {
  auto seconds = [](const std::string& html) {
    auto start = std::chrono::steady_clock::now();
    Story s = story(html);
    EXPECT_FALSE(s.empty());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  std::string run, breaks, nested;
  for (int i = 0; i < 100000; ++i) run += "<b>x</b> ";
  for (int i = 0; i < 10000; ++i) breaks += "<br>";
  // 200 levels of inline elements, each with text beside its child, and a block at the bottom: each level
  // dissolves, and no level is searched twice.
  for (int k = 0; k < 200; ++k) {
    for (int i = 0; i < 200; ++i) nested += "<i>w</i> ";
    nested += "<span>";
  }
  nested += "<p>end</p>";
  EXPECT_LT(seconds(run), 10.0);
  EXPECT_LT(seconds("a" + breaks + "b"), 10.0);
  EXPECT_LT(seconds(nested), 10.0);
}

}  // namespace
}  // namespace vellora::html
