// Boxes around real text: a container cut between paragraph lines, flex and inline-block sizes from measured text.
#include <gtest/gtest.h>

#include <algorithm>

#include "box_test_flowables.h"
#include "flowable/container.h"
#include "flowable/flex.h"
#include "flowable/inline_block.h"
#include "flowable/paragraph.h"

namespace vellora::flowable {
namespace {

using testing::pt;

std::string ten_lines() {
  std::string t;
  for (int i = 0; i < 10; ++i) t += (i ? "\nline " : "line ") + std::to_string(i);
  return t;
}

TEST(BoxesWithText, ContainerCutBetweenParagraphLines) {
  std::vector<BoxedFlowable> kids;
  kids.push_back(std::make_unique<Paragraph>(ten_lines()));
  ContainerFlowable c = ContainerFlowable::new_pt(std::move(kids), pt(12), pt(12));
  c.sides.edit().padding = BoxEdges{LengthSpec::Points(pt(10)), LengthSpec::Points({}), LengthSpec::Points(pt(10)),
                       LengthSpec::Points({})};
  EXPECT_EQ(c.wrap(pt(300), pt(100)).second, pt(20 + 144));  // ten lines of 14.4 pt
  // Five lines take 72 pt; a sixth would need 86.4 pt, more than the 80 pt of room.
  auto parts = c.split(pt(300), pt(100));                      // 80 pt of room: five lines
  ASSERT_TRUE(parts);
  // The head keeps the top padding and the first five lines; the tail below gets the other five
  // and the bottom padding.
  EXPECT_EQ(parts->first->wrap(pt(300), pt(100)).second, pt(10 + 72));
  EXPECT_EQ(parts->second->wrap(pt(300), pt(100)).second, pt(72 + 10));
  canvas::Canvas cv(pt(612), pt(792));
  parts->first->draw(cv, pt(0), pt(0), pt(300), pt(100));
  size_t strings = 0;
  // Each DrawString adds true, that is 1, so five means the head draws only its own five lines.
  for (const auto& cmd : cv.commands) strings += std::holds_alternative<canvas::DrawString>(cmd.as_variant());
  EXPECT_EQ(strings, 5u);
  const auto& first = std::get<canvas::DrawString>(*std::find_if(cv.commands.begin(), cv.commands.end(), [](const auto& k) {
    return std::holds_alternative<canvas::DrawString>(k.as_variant());
  }));
  EXPECT_EQ(first.y, pt(10));  // below the top padding
  EXPECT_EQ(first.text, "line 0");
}

TEST(BoxesWithText, FlexAndInlineBlockUseTheTextWidth) {
  // Without a font registry the text is measured in Helvetica at 12 pt: "Hello" is 27.336 pt wide, "Hi" 11.328.
  FlexFlowable f;
  f.gap = LengthSpec::Points(pt(10));
  // A grow factor of 0 and no basis leave "Hello" at its measured text width.
  f.items.emplace_back(std::make_unique<Paragraph>("Hello"), 0.0f, 1.0f, std::nullopt, std::nullopt);
  f.items.emplace_back(std::make_unique<Paragraph>("x"), 1.0f, 1.0f, std::nullopt, std::nullopt);
  const auto row = std::get<FlexRowLayout>(f.cached_layout(pt(300), kUnboundedHeight).layout);
  EXPECT_EQ(row.main_sizes[0], pt(27.336));
  // With a grow factor of 1, "x" takes the rest of the row: 300 - 10 gap - 27.336 = 262.664 pt.
  EXPECT_EQ(row.main_sizes[1], pt(300 - 10 - 27.336));
  // Both items are one line tall, so the cross size is a single 14.4 pt line.
  EXPECT_EQ(row.cross_size, pt(14.4));

  std::vector<std::pair<BoxedFlowable, VerticalAlign>> items;
  items.emplace_back(std::make_unique<Paragraph>("Hello"), VerticalAlign::Top);
  items.emplace_back(std::make_unique<Paragraph>("Hi"), VerticalAlign::Top);
  const auto run = InlineBlockLayoutFlowable::new_pt(std::move(items), pt(4), std::nullopt);
  // The two text widths plus the single 4 pt gap: 27.336 + 4 + 11.328 = 42.664 pt.
  EXPECT_EQ(run.intrinsic_width(), pt(27.336 + 4 + 11.328));
  // The 10 pt of available height does not cap the result, which stays one 14.4 pt line tall.
  EXPECT_EQ(run.wrap(pt(300), pt(10)), (WrapSize{pt(27.336 + 4 + 11.328), pt(14.4)}));
}

}  // namespace
}  // namespace vellora::flowable
