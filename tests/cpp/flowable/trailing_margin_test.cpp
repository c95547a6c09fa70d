// The bottom margin a box may drop at a page's foot: a block box's own and its last child's down to its content,
// passed through wrappers, and a list item's as far as its body reaches below the marker.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "flowable/container.h"
#include "flowable/leaf.h"
#include "flowable/list_item.h"
#include "flowable/meta.h"
#include "flowable/paragraph.h"
#include "flowable/positioned.h"
#include "flowable_test_support.h"

namespace vellora::flowable {
namespace {

using flowtest::pt;
using types::Pt;

// A block box holding these children, with these bottom edges.
BoxedFlowable block(double margin, double padding = 0, double border = 0, std::vector<BoxedFlowable> kids = {}) {
  auto c = std::make_unique<ContainerFlowable>(ContainerFlowable::new_pt(std::move(kids), pt(12), pt(12)));
  BoxSides& sd = c->sides.edit();
  sd.margin.bottom = LengthSpec::Points(pt(margin));
  sd.padding.bottom = LengthSpec::Points(pt(padding));
  sd.border_width.bottom = LengthSpec::Points(pt(border));
  return c;
}

template <class... F>
std::vector<BoxedFlowable> kids(F... f) {
  std::vector<BoxedFlowable> out;
  (out.push_back(std::move(f)), ...);
  return out;
}

BoxedFlowable spacer(double h) { return std::make_unique<Spacer>(pt(h)); }

struct Case {
  const char* what;
  std::function<BoxedFlowable()> make;
  double margin;
};

class TrailingMargin : public ::testing::TestWithParam<Case> {};

TEST_P(TrailingMargin, IsWhatTheBoxMayDropAtAFoot) {
  const BoxedFlowable f = GetParam().make();
  EXPECT_EQ(f->trailing_margin(pt(300), pt(500)), pt(GetParam().margin));
  // Never more than the box's height.
  EXPECT_LE(f->trailing_margin(pt(300), pt(500)), f->wrap(pt(300), pt(500)).second);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrailingMargin,
    ::testing::Values(
        Case{"leaf", [] { return spacer(40); }, 0},
        Case{"own_margin", [] { return block(20, 0, 0, kids(spacer(40))); }, 20},
        Case{"with_the_last_childs", [] { return block(20, 0, 0, kids(spacer(10), block(8, 0, 0, kids(spacer(5))))); },
             28},
        Case{"not_the_first_childs", [] { return block(20, 0, 0, kids(block(8, 0, 0, kids(spacer(5))), spacer(1))); },
             20},
        Case{"padding_between", [] { return block(20, 1, 0, kids(block(8, 0, 0, kids(spacer(5))))); }, 20},
        Case{"border_between", [] { return block(20, 0, 1, kids(block(8, 0, 0, kids(spacer(5))))); }, 20},
        Case{"set_height",
             [] {
               BoxedFlowable b = block(20, 0, 0, kids(block(8, 0, 0, kids(spacer(5)))));
               static_cast<ContainerFlowable&>(*b).height = LengthSpec::Points(pt(50));
               return b;
             },
             20},
        Case{"negative_margin", [] { return block(-30, 0, 0, kids(block(8, 0, 0, kids(spacer(50))))); }, 0},
        Case{"meta_wrapper",
             [] {
               return BoxedFlowable(std::make_unique<MetaFlowable>(block(12, 0, 0, kids(spacer(5))),
                                                                   MetadataPairs{{"k", "v"}}));
             },
             12},
        Case{"relative_wrapper",
             [] {
               auto r = std::make_unique<RelativePositionedFlowable>();
               r->inner = block(12, 0, 0, kids(spacer(5)));
               return BoxedFlowable(std::move(r));
             },
             12},
        // A marker line of 14.4 pt: the body's margin goes only as far as the body reaches below it.
        Case{"list_item_body_below_the_marker",
             [] {
               return BoxedFlowable(std::make_unique<ListItemFlowable>(Paragraph("1."),
                                                                       block(10, 0, 0, kids(spacer(20))), pt(6)));
             },
             10},
        Case{"list_item_body_beside_the_marker",
             [] {
               return BoxedFlowable(std::make_unique<ListItemFlowable>(Paragraph("1."),
                                                                       block(10, 0, 0, kids(spacer(10))), pt(6)));
             },
             5.6},
        Case{"list_item_body_shorter_than_the_marker",
             [] {
               return BoxedFlowable(std::make_unique<ListItemFlowable>(Paragraph("1."),
                                                                       block(4, 0, 0, kids(spacer(5))), pt(6)));
             },
             0}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.what); });

// A child ending within its bottom margin of the room's end stays in the head of a block box's split.
TEST(TrailingMarginSplit, AChildEndingWithinItsMarginStaysInTheHead) {
  const BoxedFlowable box = block(0, 0, 0, kids(block(20, 0, 0, kids(spacer(90))), spacer(30)));
  auto parts = box->split(pt(300), pt(100));
  ASSERT_TRUE(parts.has_value());
  EXPECT_EQ(parts->first->wrap(pt(300), pt(100)).second, pt(110));
  EXPECT_EQ(parts->second->wrap(pt(300), pt(100)).second, pt(30));
  // One point more than the margin: the child moves to the rest.
  const BoxedFlowable taller = block(0, 0, 0, kids(spacer(10), block(20, 0, 0, kids(spacer(91))), spacer(30)));
  auto moved = taller->split(pt(300), pt(100));
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(moved->first->wrap(pt(300), pt(100)).second, pt(10));
}

// Boxes keep their answer per width: asked again, at other widths and heights and in any order, each answers
// what a box never asked before answers.
TEST(TrailingMarginMemo, AnswersAsAFreshBoxAtEveryWidthAndHeight) {
  // 10% and 5% bottom margins, nested three deep: the answer follows the width.
  auto make = [] {
    BoxedFlowable inner = block(0, 0, 0, kids(spacer(30)));
    static_cast<ContainerFlowable&>(*inner).sides.edit().margin.bottom = LengthSpec::Percent(0.05f);
    BoxedFlowable mid = block(4, 0, 0, kids(spacer(10), std::move(inner)));
    BoxedFlowable outer = block(0, 0, 0, kids(std::move(mid)));
    static_cast<ContainerFlowable&>(*outer).sides.edit().margin.bottom = LengthSpec::Percent(0.1f);
    return outer;
  };
  const BoxedFlowable asked = make();
  const std::vector<std::pair<double, double>> sizes{{300, 500}, {200, 500}, {300, 40}, {200, 1e6}, {300, 500}};
  for (const auto& [w, h] : sizes) {
    const Pt expected = make()->trailing_margin(pt(w), pt(h));
    EXPECT_EQ(asked->trailing_margin(pt(w), pt(h)), expected) << w << " x " << h;
    EXPECT_EQ(asked->clone_box()->trailing_margin(pt(w), pt(h)), expected) << w << " x " << h;
  }
  EXPECT_EQ(asked->trailing_margin(pt(300), pt(500)), pt(30 + 4 + 15));
}

// The pieces of a cut box and its copy without a top margin answer for what they hold, not from the box's memo.
TEST(TrailingMarginMemo, PiecesAndTruncatedCopiesAnswerForThemselves) {
  BoxedFlowable box = block(20, 0, 0, kids(spacer(90), block(8, 0, 0, kids(spacer(50)))));
  static_cast<ContainerFlowable&>(*box).sides.edit().margin.top = LengthSpec::Points(pt(5));
  ASSERT_EQ(box->trailing_margin(pt(300), pt(150)), pt(28));
  auto parts = box->split(pt(300), pt(130));
  ASSERT_TRUE(parts.has_value());
  EXPECT_EQ(parts->first->trailing_margin(pt(300), pt(130)), pt(0));
  EXPECT_EQ(parts->second->trailing_margin(pt(300), pt(130)), pt(28));
  const BoxedFlowable truncated = box->top_truncated(TopCut{});
  ASSERT_TRUE(truncated);
  EXPECT_EQ(truncated->trailing_margin(pt(300), pt(150)), pt(28));
}

}  // namespace
}  // namespace vellora::flowable
