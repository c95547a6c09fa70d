// Flex columns across pages: pieces share what the whole column measured, and an item that no empty frame holds
// is cut where it stands below content instead of moving whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "box_test_flowables.h"
#include "flowable/flex.h"
#include "flowable/frame_slack.h"

namespace vellora::flowable {
namespace {

using testing::pt;
using testing::TestBox;
using types::Pt;

// A box that refuses an ordinary cut and, forced, gives a first piece of the room offered (at least `least`).
class ReluctantBox : public TestBox {
 public:
  types::Pt least;

  static std::unique_ptr<ReluctantBox> make(std::string name, double height, double least = 0) {
    auto b = std::make_unique<ReluctantBox>();
    b->name = std::move(name);
    b->w = pt(10);
    b->h = pt(height);
    b->least = pt(least);
    return b;
  }
  BoxedFlowable clone_box() const override { return std::make_unique<ReluctantBox>(*this); }
  std::optional<SplitPair> split(Pt, Pt) const override { return std::nullopt; }
  std::optional<SplitPair> forced_split(Pt, Pt avail_h) const override {
    const Pt first = std::max(avail_h, least);
    if (avail_h <= Pt() || first >= h) return std::nullopt;
    auto head = std::make_unique<TestBox>(*this);
    auto tail = std::make_unique<TestBox>(*this);
    head->name = name + ".head";
    head->h = first;
    tail->name = name + ".tail";
    tail->h = h - first;
    return std::make_pair(BoxedFlowable(std::move(head)), BoxedFlowable(std::move(tail)));
  }
};

FlexItem item_of(BoxedFlowable f) { return FlexItem(std::move(f), 0.0f, 1.0f, std::nullopt, std::nullopt); }

FlexFlowable column(std::vector<FlexItem> items) {
  FlexFlowable f;
  f.items = std::move(items);
  f.em_base = pt(12);
  f.rem_base = pt(12);
  f.direction = style::FlexDirectionMode::Column;
  return f;
}

std::vector<std::string> names(const Flowable& f) {
  std::vector<std::string> out;
  for (const FlexItem& it : dynamic_cast<const FlexFlowable&>(f).items) {
    out.push_back(dynamic_cast<const TestBox&>(*it.flowable).name);
  }
  return out;
}

TEST(FlexColumnPages, PiecesMeasureNothingTheColumnMeasured) {
  // 3,000 items of 10 pt on pages of 100 pt: each page wraps its piece at the unbounded height, cuts it and draws
  // the head, as a frame does. Measuring every remaining item per page would take some 450,000 wraps.
  constexpr int kItems = 3000;
  auto proto = TestBox::make("p", 10, 10);
  const std::shared_ptr<int> wraps = proto->wraps;
  std::vector<FlexItem> items;
  for (int i = 0; i < kItems; ++i) {
    auto b = std::make_unique<TestBox>(*proto);
    b->name = std::to_string(i);
    items.push_back(item_of(std::move(b)));
  }
  BoxedFlowable rest = std::make_unique<FlexFlowable>(column(std::move(items)));
  std::vector<std::string> order;
  int pages = 0;
  while (rest) {
    ++pages;
    canvas::Canvas c(pt(100), pt(100));
    BoxedFlowable head;
    const Pt h = rest->wrap(pt(100), kUnboundedHeight).second;
    if (h <= pt(100)) {
      head = std::move(rest);
    } else {
      auto parts = rest->split(pt(100), pt(100));
      ASSERT_TRUE(parts) << pages;
      head = std::move(parts->first);
      rest = std::move(parts->second);
    }
    const Pt head_h = head->wrap(pt(100), kUnboundedHeight).second;
    EXPECT_EQ(head_h, pt(100)) << pages;
    head->draw(c, Pt(), Pt(), pt(100), head_h);
    for (const std::string& n : testing::drawn_names(c.commands)) order.push_back(n);
  }
  EXPECT_EQ(pages, kItems / 10);
  ASSERT_EQ(order.size(), static_cast<size_t>(kItems));
  for (int i = 0; i < kItems; ++i) ASSERT_EQ(order[static_cast<size_t>(i)], std::to_string(i));
  EXPECT_LT(*wraps, 6 * kItems);
}

TEST(FlexColumnPages, HeightsOfPiecesWithALeadingPiece) {
  std::vector<FlexItem> items;
  items.push_back(item_of(TestBox::make("a", 10, 30)));
  items.push_back(item_of(ReluctantBox::make("r", 500)));
  items.push_back(item_of(TestBox::make("b", 10, 20)));
  FlexFlowable f = column(std::move(items));
  f.gap = LengthSpec::Points(pt(5));
  EXPECT_EQ(f.wrap(pt(100), kUnboundedHeight).second, pt(560));
  auto parts = f.split(pt(100), pt(100));
  ASSERT_TRUE(parts);
  EXPECT_EQ(names(*parts->first), (std::vector<std::string>{"a", "r.head"}));
  EXPECT_EQ(names(*parts->second), (std::vector<std::string>{"r.tail", "b"}));
  // a (30), the gap, then 65 of r; the rest: 435 of r, the gap and b.
  EXPECT_EQ(parts->first->wrap(pt(100), kUnboundedHeight).second, pt(100));
  EXPECT_EQ(parts->second->wrap(pt(100), kUnboundedHeight).second, pt(460));
  canvas::Canvas c(pt(100), pt(460));
  parts->second->draw(c, Pt(), Pt(), pt(100), pt(460));
  const std::vector<testing::Drawn> d = testing::drawn(c.commands);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[1].name, "b");
  EXPECT_DOUBLE_EQ(d[1].y, 440);
}

struct FootCase {
  const char* label;
  double above;   // height of the item above the tall one (0: none)
  double tall;    // the tall item's height
  double least;   // the least first piece its forced cut gives
  double rest_slack;
  bool forced;
  std::vector<std::string> head;  // empty: no cut
  std::vector<std::string> tail;
};

class FlexColumnFoot : public ::testing::TestWithParam<FootCase> {};

TEST_P(FlexColumnFoot, ATallItemBelowContentIsCutWhereItStands) {
  const FootCase& c = GetParam();
  std::vector<FlexItem> items;
  if (c.above >= 0) items.push_back(item_of(TestBox::make("a", 10, c.above)));
  items.push_back(item_of(ReluctantBox::make("r", c.tall, c.least)));
  items.push_back(item_of(TestBox::make("b", 10, 10)));
  const FlexFlowable f = column(std::move(items));
  FrameSlackScope scope(FrameSlack{Pt(), pt(c.rest_slack)});
  auto parts = c.forced ? f.forced_split(pt(100), pt(100)) : f.split(pt(100), pt(100));
  if (c.head.empty()) {
    EXPECT_FALSE(parts);
    return;
  }
  ASSERT_TRUE(parts);
  EXPECT_EQ(names(*parts->first), c.head);
  EXPECT_EQ(names(*parts->second), c.tail);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FlexColumnFoot,
    ::testing::Values(
        FootCase{"taller_than_a_page_is_cut", 20, 300, 0, 0, false, {"a", "r.head"}, {"r.tail", "b"}},
        FootCase{"fits_an_empty_page_moves_whole", 20, 90, 0, 0, false, {"a"}, {"r", "b"}},
        FootCase{"fits_with_the_frame_slack_moves_whole", 20, 300, 0, 200, false, {"a"}, {"r", "b"}},
        FootCase{"first_piece_too_tall_moves_whole", 20, 300, 90, 0, false, {"a"}, {"r", "b"}},
        FootCase{"nothing_taller_than_zero_above_moves_whole", 0, 300, 0, 0, false, {"a"}, {"r", "b"}},
        FootCase{"first_item_refuses_the_ordinary_cut", -1, 300, 0, 0, false, {}, {}},
        FootCase{"first_item_takes_the_forced_cut", -1, 300, 0, 0, true, {"r.head"}, {"r.tail", "b"}}),
    [](const ::testing::TestParamInfo<FootCase>& i) { return std::string(i.param.label); });

}  // namespace
}  // namespace vellora::flowable
