// Text in a line taller than 6/5 of its font size is drawn half the extra height below the line's top, strings and
// decorations alike, in paragraphs (their fragments too) and in plain cell text; lines of 1.2 em and less draw at
// their top, and the text of a line taller than the page stays on the page. Without a registry: 10 pt text, every
// character 6 pt wide.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "canvas/canvas.h"
#include "flowable/decorations.h"
#include "flowable/paragraph.h"
#include "flowable/table_model.h"
#include "flowable/table_test_util.h"

namespace {

using namespace vellora;
using canvas::DrawString;
using table_test::commands_of;
using table_test::pt;
using types::Pt;

flowable::Paragraph para(std::string text, double line_height) {
  flowable::TextStyle s;
  s.font_name = std::make_shared<const std::string>("Estimated Sans");
  s.font_size = pt(10);
  s.line_height = pt(line_height);
  s.line_height_normal = false;
  s.underline = true;
  return flowable::Paragraph(std::move(text)).with_style(s);
}

struct DropCase {
  double line_height;
  double drop;  // pt below the line's top
};

// Two lines drawn from `top`: their strings `drop` below each line's top, their underlines 1 pt below the baseline,
// one font size below the string.
void expect_two_lines(const canvas::Canvas& cv, double top, const DropCase& c) {
  const auto strings = commands_of<DrawString>(cv);
  const auto moves = commands_of<canvas::MoveTo>(cv);
  ASSERT_EQ(strings.size(), 2u);
  ASSERT_EQ(moves.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const double y = top + c.drop + c.line_height * static_cast<double>(i);
    EXPECT_EQ(strings[i].y, pt(y));
    EXPECT_EQ(moves[i].y, pt(y + 11));
  }
}

class LineMiddle : public ::testing::TestWithParam<DropCase> {};

TEST_P(LineMiddle, ParagraphLines) {
  const DropCase& c = GetParam();
  // Two lines of "aaa" in an 18 pt box.
  const auto p = para("aaa aaa", c.line_height);
  canvas::Canvas cv(pt(200), pt(200));
  EXPECT_EQ(flowable::line_text_place(cv, pt(c.line_height), pt(10)).drop, pt(c.drop));
  p.draw(cv, pt(5), pt(20), pt(18), pt(100));
  expect_two_lines(cv, 20, c);
}

TEST_P(LineMiddle, CellTextLines) {
  const DropCase& c = GetParam();
  flowable::TableCell cell = table_test::cell("a\nb", 10);
  cell.line_height = pt(c.line_height);
  cell.style.underline = true;
  const auto t = flowable::TableFlowable::create({{cell}});
  canvas::Canvas cv(pt(200), pt(200));
  t.draw(cv, pt(0), pt(10), pt(100), pt(200));
  expect_two_lines(cv, 10, c);
}

INSTANTIATE_TEST_SUITE_P(Cases, LineMiddle,
                         ::testing::Values(DropCase{12, 0}, DropCase{10, 0}, DropCase{20, 4}, DropCase{20.001, 4.001},
                                           DropCase{20.002, 4.001}, DropCase{30, 9}),
                         [](const auto& info) { return "Line" + std::to_string(pt(info.param.line_height).to_milli()); });

TEST(LineMiddle, FragmentsOfASplitParagraph) {
  const auto p = para("aaa aaa aaa aaa", 30);
  auto parts = p.split(pt(18), pt(60));
  ASSERT_TRUE(parts.has_value());
  canvas::Canvas cv(pt(200), pt(200));
  parts->second->draw(cv, pt(0), pt(100), pt(18), pt(100));
  const auto strings = commands_of<DrawString>(cv);
  ASSERT_EQ(strings.size(), 2u);
  EXPECT_EQ(strings[0].y, pt(109));
  EXPECT_EQ(strings[1].y, pt(139));
}

TEST(LineMiddle, LineTallerThanThePageKeepsItsTextOnThePage) {
  const auto p = para("aaa", 10000);
  EXPECT_EQ(p.wrap(pt(100), pt(100)).second, pt(10000));
  for (const auto& [page_h, y] : {std::pair{20000.0, 4994.0}, {200.0, 188.0}, {5.0, 0.0}}) {
    canvas::Canvas cv(pt(200), pt(page_h));
    p.draw(cv, pt(0), pt(0), pt(100), pt(page_h));
    const auto strings = commands_of<DrawString>(cv);
    ASSERT_EQ(strings.size(), 1u);
    EXPECT_EQ(strings[0].text, "aaa");
    EXPECT_EQ(strings[0].y, pt(y)) << page_h;
  }
  flowable::TableCell cell = table_test::cell("a", 10);
  cell.line_height = pt(10000);
  canvas::Canvas cv(pt(200), pt(200));
  flowable::TableFlowable::create({{cell}}).draw(cv, pt(0), pt(0), pt(100), pt(200));
  const auto strings = commands_of<DrawString>(cv);
  ASSERT_EQ(strings.size(), 1u);
  EXPECT_EQ(strings[0].y, pt(188));
  // Saturated lengths do not overflow.
  const auto huge = flowable::line_text_place(cv, Pt::from_raw(INT64_MAX), pt(10));
  EXPECT_GT(huge.drop, Pt());
  EXPECT_EQ(huge.text_y(pt(5)), pt(188));
}

}  // namespace
