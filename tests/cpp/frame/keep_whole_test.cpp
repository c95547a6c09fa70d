// Placement of a block box whose children keep whole (break-inside): the frame tells the box's split how much an
// empty frame would give, so a keep child that fits one waits for it as a top-level box does.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "flowable/container.h"
#include "flowable/frame_slack.h"
#include "frame/frame.h"
#include "frame/test_flowables.h"

namespace {

using namespace vellora;
using namespace vellora::layouttest;
using Outcome = frame::Placement::Outcome;

Traits avoid() {
  Traits t;
  t.pagination.break_inside = flowable::BreakInside::Avoid;
  return t;
}

// A block of 30 pt lines: `a` lines "a", then `k` lines "k" that keep whole, then `c` lines "c" (0: none).
flowable::BoxedFlowable block(int a, int k, int c) {
  std::vector<flowable::BoxedFlowable> kids;
  if (a) kids.push_back(lines(300, 30, a, "a"));
  kids.push_back(lines(300, 30, k, "k", avoid()));
  if (c) kids.push_back(lines(300, 30, c, "c"));
  return std::make_unique<flowable::ContainerFlowable>(
      flowable::ContainerFlowable::new_pt(std::move(kids), pt(12), pt(12)));
}

struct KeepCase {
  const char* what;
  double cursor;
  std::function<flowable::BoxedFlowable()> make;
  Outcome outcome;
  const char* reason;
  double cursor_after;
  std::vector<std::string> drawn;
};

class KeepWholePlacement : public ::testing::TestWithParam<KeepCase> {};

// Frames are 700 pt tall.
TEST_P(KeepWholePlacement, WaitsOnlyWhenAnEmptyFrameHoldsIt) {
  const KeepCase& c = GetParam();
  frame::Frame f{pt(0), pt(0), pt(400), pt(700), pt(c.cursor)};
  canvas::Canvas canvas(pt(400), pt(700));
  frame::Placement p = f.add(c.make(), canvas);
  EXPECT_EQ(p.outcome, c.outcome);
  EXPECT_STREQ(p.record.reason, c.reason);
  EXPECT_EQ(f.cursor, pt(c.cursor_after));
  EXPECT_EQ(metas(canvas.commands, "test.draw"), c.drawn);
  EXPECT_EQ(flowable::FRAME_SLACK.whole, pt(0));  // placement leaves no slack behind
  EXPECT_EQ(flowable::FRAME_SLACK.rest, pt(0));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeepWholePlacement,
    ::testing::Values(
        KeepCase{"below content a keep child that fits an empty frame starts the rest", 100,
                 [] { return block(5, 16, 0); }, Outcome::Split, "split_to_fit", 250, {"a"}},
        KeepCase{"first in the box, the box moves on", 100, [] { return block(0, 22, 10); }, Outcome::Deferred,
                 "unsplittable_overflow", 100, {}},
        KeepCase{"in an empty frame the same box is cut after the keep child", 0, [] { return block(0, 22, 10); },
                 Outcome::Split, "split_to_fit", 690, (std::vector<std::string>{"k", "c"})},
        KeepCase{"a keep child taller than an empty frame starts below content", 100, [] { return block(5, 25, 0); },
                 Outcome::Split, "split_to_fit", 700, (std::vector<std::string>{"a", "k"})},
        KeepCase{"in an empty frame a keep child taller than it is cut", 0, [] { return block(0, 25, 0); },
                 Outcome::Split, "split_to_fit", 690, {"k"}}),
    [](const ::testing::TestParamInfo<KeepCase>& info) { return "case" + std::to_string(info.index); });

}  // namespace
