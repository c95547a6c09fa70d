// Runs of text and inline elements: the style their paragraph takes, cell content, hidden cell notes and captions,
// and the cost of long runs.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "flowable/flex.h"
#include "flowable/table_model.h"
#include "html/story_tools.h"

namespace vellora::html {
namespace {

using testing::dump;
using testing::story;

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

// Each child of a flex container stays an item of its own; an inline element becomes a box holding one run.
TEST(InlineRunFlexTest, FlexChildrenKeepTheirOwnItems) {
  Story s = story("<div style='display:flex'>a <b>x</b><span>b <i>c</i></span></div>");
  auto* box = testing::as<flowable::ContainerFlowable>(*s.at(0));
  ASSERT_NE(box, nullptr);
  auto* flex = testing::as<flowable::FlexFlowable>(*box->children.at(0));
  ASSERT_NE(flex, nullptr);
  std::vector<std::string> items;
  for (const auto& item : flex->items) items.push_back(dump(*item.flowable));
  EXPECT_EQ(items, (std::vector<std::string>{"para(P)\"a\"", "box{para(P)\"x\"}", "box{para(P)\"b c\"}"}));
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
