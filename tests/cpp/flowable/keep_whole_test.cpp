// Children that keep whole (break-inside) inside a block box or a list item: one that fits an empty frame is not
// cut but starts the tail, or makes the whole box wait when nothing stands above it; one taller than an empty frame
// is cut where it stands; without placement (no slack) every child is cut as before.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "box_test_flowables.h"
#include "flowable/container.h"
#include "flowable/frame_slack.h"
#include "flowable/list_item.h"

namespace vellora::flowable {
namespace {

using testing::pt;
using testing::TestBox;
using Names = std::vector<std::string>;

struct Kid {
  const char* name;
  double h;
  BreakInside inside = BreakInside::Auto;
};

struct KeepCase {
  const char* what;
  std::vector<Kid> kids;
  double pad_top, pad_bottom;
  double slack_whole, slack_rest;
  bool forced;
  std::optional<Names> head, tail;  // none: no split
};

ContainerFlowable box_of(const std::vector<Kid>& kids, double pad_top, double pad_bottom) {
  std::vector<BoxedFlowable> boxes;
  for (const Kid& k : kids) {
    auto b = TestBox::make(k.name, 100, k.h);
    b->splittable = true;
    b->pag.break_inside = k.inside;
    boxes.push_back(std::move(b));
  }
  ContainerFlowable c = ContainerFlowable::new_pt(std::move(boxes), pt(12), pt(12));
  c.sides.edit().padding.top = LengthSpec::Points(pt(pad_top));
  c.sides.edit().padding.bottom = LengthSpec::Points(pt(pad_bottom));
  return c;
}

Names names_of(const BoxedFlowable& piece) {
  Names out;
  for (const auto& k : dynamic_cast<const ContainerFlowable&>(*piece).children) {
    out.push_back(dynamic_cast<const TestBox&>(*k).name);
  }
  return out;
}

class KeepWholeSplit : public ::testing::TestWithParam<KeepCase> {};

// Every box is offered 500 pt.
TEST_P(KeepWholeSplit, HeadAndTail) {
  const KeepCase& c = GetParam();
  const ContainerFlowable box = box_of(c.kids, c.pad_top, c.pad_bottom);
  std::optional<SplitPair> parts;
  {
    FrameSlackScope scope({pt(c.slack_whole), pt(c.slack_rest)});
    parts = c.forced ? box.forced_split(pt(100), pt(500)) : box.split(pt(100), pt(500));
  }
  EXPECT_EQ(FRAME_SLACK.whole, pt(0));  // put back
  ASSERT_EQ(parts.has_value(), c.head.has_value());
  if (!parts) return;
  EXPECT_EQ(names_of(parts->first), *c.head);
  EXPECT_EQ(names_of(parts->second), *c.tail);
}

constexpr auto Avoid = BreakInside::Avoid;
constexpr auto AvoidPage = BreakInside::AvoidPage;

INSTANTIATE_TEST_SUITE_P(
    Cases, KeepWholeSplit,
    ::testing::Values(
        KeepCase{"without placement a keep child is cut where it stands",
                 {{"a", 100}, {"k", 600, Avoid}, {"c", 50}}, 0, 0, 0, 0, false,
                 Names{"a", "k.head"}, Names{"k.tail", "c"}},
        KeepCase{"a keep child that fits an empty frame starts the tail with all after it",
                 {{"a", 100}, {"k", 600, Avoid}, {"c", 50}}, 0, 0, 300, 300, false, Names{"a"}, Names{"k", "c"}},
        KeepCase{"avoid-page keeps whole too", {{"a", 100}, {"k", 600, AvoidPage}, {"c", 50}}, 0, 0, 300, 300,
                 false, Names{"a"}, Names{"k", "c"}},
        KeepCase{"a child that may be cut is cut", {{"a", 100}, {"k", 600}, {"c", 50}}, 0, 0, 300, 300, false,
                 Names{"a", "k.head"}, Names{"k.tail", "c"}},
        KeepCase{"a keep child exactly as tall as an empty frame still moves",
                 {{"a", 100}, {"k", 800, Avoid}}, 0, 0, 300, 300, false, Names{"a"}, Names{"k"}},
        KeepCase{"a keep child taller than an empty frame is cut where it stands",
                 {{"a", 100}, {"k", 800.001, Avoid}}, 0, 0, 300, 300, false, Names{"a", "k.head"},
                 Names{"k.tail"}},
        KeepCase{"first in the box, the whole box waits", {{"k", 600, Avoid}, {"c", 50}}, 0, 0, 300, 300, false,
                 std::nullopt, std::nullopt},
        KeepCase{"after children of no height it is still first", {{"z", 0}, {"k", 600, Avoid}}, 0, 0, 300, 300,
                 false, std::nullopt, std::nullopt},
        KeepCase{"the forced split in a frame that holds content waits too", {{"k", 600, Avoid}, {"c", 50}}, 0, 0,
                 300, 300, true, std::nullopt, std::nullopt},
        KeepCase{"in an empty frame a first keep child fits nowhere better and is cut",
                 {{"k", 600, Avoid}, {"c", 50}}, 0, 0, 0, 0, true, Names{"k.head"}, Names{"k.tail", "c"}},
        // The box's rest has no top edges: 400 pt after the 100 pt child fit below the 100 pt padding that
        // only the head keeps, so it waits even in an empty frame.
        KeepCase{"after content it counts the room of the box's rest, whose top edges are gone",
                 {{"a", 100}, {"k", 400, Avoid}}, 100, 0, 0, 0, false, Names{"a"}, Names{"k"}},
        KeepCase{"first in the box it counts the room of the whole box moved", {{"k", 450, Avoid}}, 100, 0, 0,
                 50, false, Names{"k.head"}, Names{"k.tail"}},
        KeepCase{"the box's bottom edges count in both", {{"a", 100}, {"k", 460, Avoid}}, 0, 50, 0, 0, false,
                 Names{"a", "k.head"}, Names{"k.tail"}}),
    [](const ::testing::TestParamInfo<KeepCase>& info) { return "case" + std::to_string(info.index); });

// A box inside a box: the inner one learns the slack of its place, so its keep child sees the room of the page it
// would move to (the outer rest there has no top edges either).
TEST(KeepWholeSplit, NestedBoxesPassTheRoomOn) {
  std::vector<BoxedFlowable> inner_kids;
  inner_kids.push_back(TestBox::make("b", 100, 100));
  auto k = TestBox::make("k", 100, 400);
  k->pag.break_inside = BreakInside::Avoid;
  k->splittable = true;
  inner_kids.push_back(std::move(k));
  ContainerFlowable inner = ContainerFlowable::new_pt(std::move(inner_kids), pt(12), pt(12));
  inner.sides.edit().padding.top = LengthSpec::Points(pt(50));
  std::vector<BoxedFlowable> outer_kids;
  outer_kids.push_back(TestBox::make("a", 100, 100));
  outer_kids.push_back(std::make_unique<ContainerFlowable>(std::move(inner)));
  const ContainerFlowable outer = ContainerFlowable::new_pt(std::move(outer_kids), pt(12), pt(12));
  // In an empty frame of 500 pt: a (100), then the inner box's 50 pt padding, b (100) and k (400) do not fit; k
  // fits the 500 pt the next page gives the rest, so it moves and a and b stay.
  auto parts = outer.split(pt(100), pt(500));
  ASSERT_TRUE(parts);
  const auto& head = dynamic_cast<const ContainerFlowable&>(*parts->first);
  const auto& tail = dynamic_cast<const ContainerFlowable&>(*parts->second);
  ASSERT_EQ(head.children.size(), 2u);
  EXPECT_EQ(names_of(head.children[1]->clone_box()), (Names{"b"}));
  ASSERT_EQ(tail.children.size(), 1u);
  EXPECT_EQ(names_of(tail.children[0]->clone_box()), (Names{"k"}));
  EXPECT_EQ(tail.wrap(pt(100), pt(500)).second, pt(400));
}

// A list item's body that keeps whole waits with its marker when an empty frame holds it; in an empty frame (no
// slack) the item is cut through its body as before.
TEST(KeepWholeSplit, AListItemWhoseBodyKeepsWholeWaits) {
  auto body = TestBox::make("body", 100, 600);
  body->splittable = true;
  body->pag.break_inside = BreakInside::Avoid;
  const ListItemFlowable li(Paragraph("1."), std::move(body), pt(6));
  {
    FrameSlackScope scope({pt(300), pt(300)});
    EXPECT_FALSE(li.forced_split(pt(300), pt(500)).has_value());
  }
  {
    FrameSlackScope scope({pt(50), pt(50)});  // taller than an empty frame: cut where it stands
    EXPECT_TRUE(li.forced_split(pt(300), pt(500)).has_value());
  }
  EXPECT_TRUE(li.forced_split(pt(300), pt(500)).has_value());
}

}  // namespace
}  // namespace vellora::flowable
