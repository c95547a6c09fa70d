// Frame placement: the seven decisions in their order, the cursor, the drawn box and its bounds marker.
#include <gtest/gtest.h>

#include "frame/frame.h"
#include "frame/test_flowables.h"

namespace {

using namespace vellora;
using namespace vellora::layouttest;
using Outcome = frame::Placement::Outcome;

frame::Frame make_frame(double x, double y, double w, double h, double cursor = 0) {
  return frame::Frame{pt(x), pt(y), pt(w), pt(h), pt(cursor)};
}

Traits avoid() {
  Traits t;
  t.pagination.break_inside = flowable::BreakInside::Avoid;
  return t;
}

// A flowable whose split gives a first part of zero height.
class ZeroHeadSplit : public TestBox {
 public:
  using TestBox::TestBox;
  // The head is always zero high; in an empty 300 pt frame the frame must treat this as no split
  // and force the whole box in, taking the full 400 x 300 frame.
  std::optional<flowable::SplitPair> split(Pt, Pt) const override {
    return std::make_pair(box(100, 0, "head"), box(100, 500, "tail"));
  }
};

// Lines that would rather move whole (like a list item): no split, but a forced split between lines.
class MovesWhole : public TestLines {
 public:
  using TestLines::TestLines;
  // Ordinary splitting is refused, but forced_split cuts after whole lines. For example, 30 lines
  // of 30 pt in an empty 700 pt frame give 23 lines, which is 690 pt.
  std::optional<flowable::SplitPair> split(Pt, Pt) const override { return std::nullopt; }
  std::optional<flowable::SplitPair> forced_split(Pt w, Pt h) const override { return TestLines::split(w, h); }
};

flowable::BoxedFlowable moves_whole(double line_h, int n) {
  return std::make_unique<MovesWhole>(pt(300), pt(line_h), n, "li");
}

// A forced split whose first part is taller than the frame: usable only in an empty frame.
class TallForcedHead : public TestBox {
 public:
  using TestBox::TestBox;
  // The head is 800 pt whatever room is offered. An empty 700 pt frame still draws it, clamped to
  // 400 x 700; below content it is not used.
  std::optional<flowable::SplitPair> forced_split(Pt, Pt) const override {
    return std::make_pair(box(100, 800, "head"), box(100, 100, "tail"));
  }
};

// `make` is a factory, so each run gets a fresh flowable and Case stays copyable as a test
// parameter, which a unique_ptr field would not allow.
struct Case {
  const char* what;
  double frame_h, cursor;
  std::function<flowable::BoxedFlowable()> make;
  Outcome outcome;
  const char* reason;
  double cursor_after;
  // Left empty when nothing is drawn.
  std::optional<frame::Rect> placed;  // in points
};

class FrameDecision : public ::testing::TestWithParam<Case> {};

// Every case uses a frame at (10, 20), 400 pt wide, so placed boxes start at x 10 and at y 20 plus
// the starting cursor.
TEST_P(FrameDecision, DecidesDrawsAndMovesTheCursor) {
  const Case& c = GetParam();
  frame::Frame f = make_frame(10, 20, 400, c.frame_h, c.cursor);
  canvas::Canvas canvas(pt(600), pt(800));
  frame::Placement p = f.add(c.make(), canvas);
  EXPECT_EQ(p.outcome, c.outcome);
  EXPECT_STREQ(p.record.reason, c.reason);
  EXPECT_EQ(f.cursor, pt(c.cursor_after));
  EXPECT_EQ(p.record.placed_box, c.placed);
  EXPECT_EQ(p.record.cursor_before, pt(c.cursor));
  EXPECT_EQ(p.record.frame, (frame::Rect{pt(10), pt(20), pt(400), pt(c.frame_h)}));
  EXPECT_EQ(p.record.avail_width, pt(400));
  // Maps the outcome to the record's numeric result: Placed is 0, Split is 1 and Deferred is 2.
  const uint8_t result = c.outcome == Outcome::Placed ? 0 : c.outcome == Outcome::Split ? 1 : 2;
  EXPECT_EQ(p.record.result, result);
  // The marker's value is "x,y,w,h" in thousandths of a point. For example, rect(10, 120, 200, 50)
  // gives "10000,120000,200000,50000".
  const auto bboxes = metas(canvas.commands, "__vlr_bbox");
  if (c.placed) {
    ASSERT_EQ(bboxes.size(), 1u);
    EXPECT_EQ(bboxes[0], std::to_string(c.placed->x.to_milli()) + "," + std::to_string(c.placed->y.to_milli()) +
                             "," + std::to_string(c.placed->width.to_milli()) + "," +
                             std::to_string(c.placed->height.to_milli()));
    // The marker follows the drawing commands.
    ASSERT_FALSE(canvas.commands.empty());
    EXPECT_EQ(std::get<canvas::Meta>(canvas.commands.back().as_variant()).key, "__vlr_bbox");
  } else {
    // A deferred flowable leaves the canvas untouched, with no marker either.
    EXPECT_TRUE(canvas.commands.empty());
  }
  // Both Split and Deferred hand back a remainder for the next frame; only Placed leaves none.
  EXPECT_EQ(p.rest != nullptr, c.outcome != Outcome::Placed);
}

frame::Rect rect(double x, double y, double w, double h) { return frame::Rect{pt(x), pt(y), pt(w), pt(h)}; }

// Worked examples follow. In "split", 20 lines of 45 pt need 900 pt, but a cursor at 100 leaves
// 600; 13 lines (585 pt) fit and 14 (630 pt) do not, so the cursor ends at 685. In "avoid-break
// table moves on", 300 pt exceeds the 200 pt left but fits an empty frame, so the table waits. At
// 800 pt, the avoid-break block in the next case could fill no frame, so it splits. In "box
// needing more than its bottom margin splits", the box is 620 pt against 590 pt of room. The inner
// lines get 590 − 20 = 570 pt, which is 19 lines, so the cursor ends at 680. In the bottom-margin
// cases that stay, the trailing margins are dropped at the foot: 605 − 25 = 580 fits in 600. The
// drawn box excludes the margins, and the cursor stops at 700. A top margin of 800 pt is dropped
// only at the frame's top, with cursor 0; below content the same box moves on.
INSTANTIATE_TEST_SUITE_P(
    Decisions, FrameDecision,
    ::testing::Values(
        Case{"fits", 700, 100, [] { return box(200, 50, "a"); }, Outcome::Placed, "fits_in_remaining_height", 150,
             rect(10, 120, 200, 50)},
        Case{"exactly the remaining height", 700, 100, [] { return box(200, 600, "a"); }, Outcome::Placed,
             "fits_in_remaining_height", 700, rect(10, 120, 200, 600)},
        Case{"full frame", 700, 700, [] { return box(200, 1, "a"); }, Outcome::Deferred, "no_remaining_height",
             700, std::nullopt},
        Case{"zero-height frame", 0, 0, [] { return box(200, 1, "a"); }, Outcome::Deferred, "no_remaining_height",
             0, std::nullopt},
        Case{"avoid-break table moves on", 700, 500, [] { return lines(300, 30, 10, "t", avoid()); },
             Outcome::Deferred, "avoid_page_move", 500, std::nullopt},
        Case{"avoid-break taller than any frame splits", 700, 500, [] { return lines(300, 100, 8, "t", avoid()); },
             Outcome::Split, "split_to_fit", 700, rect(10, 520, 300, 200)},
        Case{"avoid-break in an empty frame splits", 200, 0, [] { return lines(300, 30, 10, "t", avoid()); },
             Outcome::Split, "split_to_fit", 180, rect(10, 20, 300, 180)},
        Case{"avoid-break unsplittable in an empty frame is forced", 200, 0, [] { return box(300, 300, "t", avoid()); },
             Outcome::Placed, "forced_unsplittable_full_frame", 200, rect(10, 20, 400, 200)},
        Case{"split", 700, 100, [] { return lines(300, 45, 20, "p"); }, Outcome::Split, "split_to_fit", 685,
             rect(10, 120, 300, 585)},
        Case{"unsplittable below content", 700, 100, [] { return box(300, 650, "i"); }, Outcome::Deferred,
             "unsplittable_overflow", 100, std::nullopt},
        Case{"900 pt image in an empty 700 pt frame", 700, 0, [] { return box(300, 900, "i"); }, Outcome::Placed,
             "forced_unsplittable_full_frame", 700, rect(10, 20, 400, 700)},
        Case{"zero-height first part is no split", 300, 0,
             [] { return flowable::BoxedFlowable(std::make_unique<ZeroHeadSplit>(pt(100), pt(500), "z")); },
             Outcome::Placed, "forced_unsplittable_full_frame", 300, rect(10, 20, 400, 300)},
        Case{"item taller than an empty frame is cut", 700, 0, [] { return moves_whole(30, 30); }, Outcome::Split,
             "forced_split_full_frame", 690, rect(10, 20, 300, 690)},
        Case{"item taller than an empty frame starts below content", 700, 100, [] { return moves_whole(30, 30); },
             Outcome::Split, "forced_split_full_frame", 700, rect(10, 120, 300, 600)},
        Case{"item taller than an empty frame whose first line does not fit moves on", 700, 100,
             [] { return moves_whole(700, 2); }, Outcome::Deferred, "unsplittable_overflow", 100, std::nullopt},
        Case{"picture taller than an empty frame below content moves on", 700, 100, [] { return box(300, 900, "i"); },
             Outcome::Deferred, "unsplittable_overflow", 100, std::nullopt},
        Case{"item that fits an empty frame moves whole", 700, 100, [] { return moves_whole(30, 21); },
             Outcome::Deferred, "unsplittable_overflow", 100, std::nullopt},
        Case{"forced first part taller than an empty frame is drawn as forced", 700, 0,
             [] { return flowable::BoxedFlowable(std::make_unique<TallForcedHead>(pt(100), pt(900), "t")); },
             Outcome::Split, "forced_split_full_frame", 700, rect(10, 20, 400, 700)},
        Case{"forced first part taller than the room below content is not used", 700, 100,
             [] { return flowable::BoxedFlowable(std::make_unique<TallForcedHead>(pt(100), pt(900), "t")); },
             Outcome::Deferred, "unsplittable_overflow", 100, std::nullopt},
        Case{"kept top margin that leaves no room goes", 700, 0, [] { return margins(800, 0, box(200, 100, "m")); },
             Outcome::Placed, "fits_in_remaining_height", 100, rect(10, 20, 200, 100)},
        Case{"kept top margin above lines goes and the lines split", 700, 0,
             [] { return margins(690, 0, lines(300, 30, 30, "m")); }, Outcome::Split, "split_to_fit", 690,
             rect(10, 20, 300, 690)},
        Case{"top margin below content moves on", 700, 100, [] { return margins(800, 0, box(200, 100, "m")); },
             Outcome::Deferred, "unsplittable_overflow", 100, std::nullopt},
        Case{"ends within its bottom margin of the foot", 700, 100,
             [] { return margins(0, 20, margins(0, 5, box(200, 580, "m"))); }, Outcome::Placed,
             "fits_in_remaining_height", 700, rect(10, 120, 200, 580)},
        Case{"keep box within its bottom margin of the foot stays", 700, 100,
             [] { return margins(0, 20, lines(300, 30, 20, "m", avoid())); }, Outcome::Placed,
             "fits_in_remaining_height", 700, rect(10, 120, 300, 600)},
        Case{"box needing more than its bottom margin splits", 700, 110,
             [] { return margins(0, 20, lines(300, 30, 20, "m")); }, Outcome::Split, "split_to_fit", 680,
             rect(10, 130, 300, 570)},
        Case{"keep box needing more than its bottom margin moves on", 700, 110,
             [] { return margins(0, 20, lines(300, 30, 20, "m", avoid())); }, Outcome::Deferred, "avoid_page_move",
             110, std::nullopt}),
    [](const ::testing::TestParamInfo<Case>& info) {
      // Turns each non-alphanumeric character into '_', so "exactly the remaining height" becomes
      // "exactly_the_remaining_height", a name gtest accepts. The unsigned char cast keeps isalnum
      // defined for negative chars.
      std::string name;
      for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

// A zero-height frame must defer without even wrapping the flowable. The wraps counter is shared,
// so it stays readable after the Traits are moved into the box.
TEST(Frame, NoRemainingHeightWrapsNothingAndReportsZeroes) {
  frame::Frame f = make_frame(0, 0, 400, 0);
  canvas::Canvas canvas(pt(600), pt(800));
  Traits t;
  t.wraps = std::make_shared<int>(0);
  frame::Placement p = f.add(box(100, 100, "a", t), canvas);
  EXPECT_EQ(*t.wraps, 0);
  EXPECT_EQ(p.record.avail_height, Pt::zero());
  EXPECT_EQ(p.record.wrapped_width, Pt::zero());
  EXPECT_EQ(p.record.wrapped_height, Pt::zero());
}

// The flowable is 5 lines of 30 pt, which is 150 pt wrapped, in a 100 pt frame. Three lines (90
// pt) are drawn, only the head's label "p" appears, and the remainder wraps to the last 2 lines,
// 60 pt.
TEST(Frame, SplitDrawsOnlyTheFirstPartAndRecordsTheWholeWrappedSize) {
  frame::Frame f = make_frame(0, 0, 400, 100);
  canvas::Canvas canvas(pt(600), pt(800));
  frame::Placement p = f.add(lines(300, 30, 5, "p"), canvas);
  ASSERT_EQ(p.outcome, Outcome::Split);
  EXPECT_EQ(p.record.wrapped_height, pt(150));
  EXPECT_EQ(p.record.avail_height, pt(100));
  EXPECT_EQ(metas(canvas.commands, "test.draw"), std::vector<std::string>{"p"});
  EXPECT_EQ(f.cursor, pt(90));
  EXPECT_EQ(p.rest->wrap(pt(400), pt(100)).second, pt(60));
}

TEST(Frame, FlowablesAreDrawnWithTheFrameWidthAndRemainingHeight) {
  // Records the width and height that draw receives. The result lives behind a shared_ptr because
  // the probe itself is moved into the frame.
  struct Probe : TestBox {
    using TestBox::TestBox;
    mutable Pt seen_w, seen_h;
    std::shared_ptr<std::pair<Pt, Pt>> out = std::make_shared<std::pair<Pt, Pt>>();
    void draw(canvas::Canvas&, Pt, Pt, Pt w, Pt h) const override { *out = {w, h}; }
  };
  auto probe = std::make_unique<Probe>(pt(50), pt(20), "p");
  auto seen = probe->out;
  frame::Frame f = make_frame(0, 0, 400, 100, 30);
  canvas::Canvas canvas(pt(600), pt(800));
  (void)f.add(std::move(probe), canvas);
  // Draw gets the frame's 400 pt width, not the box's 50 pt.
  EXPECT_EQ(seen->first, pt(400));
  // The height is what remains below the cursor: 100 − 30 = 70.
  EXPECT_EQ(seen->second, pt(70));
}

}  // namespace
