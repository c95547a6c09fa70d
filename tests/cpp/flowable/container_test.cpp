// Block container: box model, cached layout, wrap, intrinsic width and splitting.
#include "flowable/container.h"

#include <gtest/gtest.h>

#include <cmath>

#include "box_test_flowables.h"
#include "flowable/limits.h"

namespace vellora::flowable {
namespace {

using testing::pt;
using testing::TestBox;
using types::Pt;

ContainerFlowable box_of(std::vector<BoxedFlowable> kids = {}) {
  return ContainerFlowable::new_pt(std::move(kids), pt(12), pt(12));
}

BoxEdges edges(double t, double r, double b, double l) {
  return BoxEdges{LengthSpec::Points(pt(t)), LengthSpec::Points(pt(r)), LengthSpec::Points(pt(b)),
                  LengthSpec::Points(pt(l))};
}

BoxEdges uniform(double v) { return edges(v, v, v, v); }

TEST(ContainerDefaults, NewPtSetsEveryDefault) {
  ContainerFlowable c = box_of();
  EXPECT_EQ(c.sides->margin, uniform(0));
  EXPECT_EQ(c.width.kind, LengthSpec::Kind::Auto);
  EXPECT_EQ(c.sides->transform_origin.x, LengthSpec::Percent(0.5f));
  EXPECT_EQ(c.sides->transform_origin.y, LengthSpec::Percent(0.5f));
  EXPECT_EQ(c.box_sizing, types::BoxSizingMode::ContentBox);
  EXPECT_EQ(c.overflow, style::OverflowMode::Visible);
  EXPECT_EQ(c.sides->border_color[2], types::Color{});
  EXPECT_FALSE(c.tag_role);
  EXPECT_EQ(c.pagination(), PaginationSpec{});
  EXPECT_EQ(c.debug_name(), "vellora::flowable::ContainerFlowable");
  ContainerFlowable r = std::move(c).with_tag_role("Div");
  ASSERT_TRUE(r.tag_role);
  EXPECT_EQ(*r.tag_role, "Div");
}

// resolve_box: widths, box-sizing, max-width and auto margins.
struct BoxCase {
  const char* name;
  double avail;
  LengthSpec width;
  LengthSpec max_width;
  types::BoxSizingMode sizing;
  double border, padding;
  LengthSpec margin_left, margin_right;
  double content, border_box, ml, mr;
};

class ResolveBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(ResolveBox, Widths) {
  const BoxCase& k = GetParam();
  ContainerFlowable c = box_of();
  c.width = k.width;
  c.max_width = k.max_width;
  c.box_sizing = k.sizing;
  c.sides.edit().border_width = uniform(k.border);
  c.sides.edit().padding = uniform(k.padding);
  c.sides.edit().margin.left = k.margin_left;
  c.sides.edit().margin.right = k.margin_right;
  const ResolvedBox b = c.resolve_box(pt(k.avail));
  EXPECT_EQ(b.content_width, pt(k.content)) << k.name;
  EXPECT_EQ(b.border_box_width, pt(k.border_box)) << k.name;
  EXPECT_EQ(b.margin_left, pt(k.ml)) << k.name;
  EXPECT_EQ(b.margin_right, pt(k.mr)) << k.name;
}

const auto kAuto = LengthSpec::Auto();
const auto kZero = LengthSpec::Points({});
constexpr auto kContent = types::BoxSizingMode::ContentBox;
constexpr auto kBorder = types::BoxSizingMode::BorderBox;

INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveBox,
    ::testing::Values(
        BoxCase{"auto width", 200, kAuto, kAuto, kContent, 1, 10, kZero, kZero, 178, 200, 0, 0},
        BoxCase{"border-box keeps its width", 500, LengthSpec::Points(pt(100)), kAuto, kBorder, 30, 30, kZero, kZero,
                0, 100, 0, 0},
        BoxCase{"content-box grows", 500, LengthSpec::Points(pt(100)), kAuto, kContent, 30, 30, kZero, kZero, 100,
                220, 0, 0},
        BoxCase{"negative width", 500, LengthSpec::Points(pt(-50)), kAuto, kContent, 1, 2, kZero, kZero, 0, 6, 0, 0},
        BoxCase{"max-width content", 300, kAuto, LengthSpec::Percent(0.5f), kContent, 0, 0, kZero, kZero, 150, 150,
                0, 0},
        BoxCase{"max-width border-box", 300, kAuto, LengthSpec::Percent(0.5f), kBorder, 5, 5, kZero, kZero, 130, 150,
                0, 0},
        BoxCase{"both margins auto", 300.001, LengthSpec::Points(pt(100)), kAuto, kContent, 0, 0, kAuto, kAuto, 100,
                100, 100.001, 100},
        BoxCase{"right margin auto", 300, LengthSpec::Points(pt(100)), kAuto, kContent, 0, 0,
                LengthSpec::Points(pt(20)), kAuto, 100, 100, 20, 180},
        BoxCase{"left margin auto", 300, LengthSpec::Points(pt(100)), kAuto, kContent, 0, 0, kAuto,
                LengthSpec::Points(pt(20)), 100, 100, 180, 20},
        BoxCase{"no room for auto margins", 50, LengthSpec::Points(pt(100)), kAuto, kContent, 0, 0, kAuto, kAuto,
                100, 100, 0, 0},
        BoxCase{"inherit width is a set width of 0", 300, LengthSpec::Inherit(), kAuto, kContent, 1, 2, kZero, kZero,
                0, 6, 0, 0}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return n;
    });

std::unique_ptr<TestBox> child(const char* name, double h) { return TestBox::make(name, 10, h); }

TEST(ContainerLayoutTest, WrapIsTheMarginBox) {
  std::vector<BoxedFlowable> kids;
  kids.push_back(child("a", 100));
  ContainerFlowable c = box_of(std::move(kids));
  c.sides.edit().margin = edges(5, 0, 5, 0);
  c.sides.edit().border_width = uniform(1);
  c.sides.edit().padding = uniform(10);
  EXPECT_EQ(c.wrap(pt(300), kUnboundedHeight), (WrapSize{pt(300), pt(132)}));
}

TEST(ContainerLayoutTest, ForcedBreaksAddAPageEach) {
  auto make = [] {
    std::vector<BoxedFlowable> kids;
    auto a = child("a", 10);
    a->pag.break_after = BreakAfter::Page;
    auto oof = child("oof", 10);
    oof->oof = true;
    auto b = child("b", 20);
    b->pag.break_before = BreakAfter::Page;
    b->pag.break_after = BreakAfter::Page;  // the last in-flow child: does not count
    kids.push_back(std::move(a));
    kids.push_back(std::move(oof));
    kids.push_back(std::move(b));
    return kids;
  };
  ContainerFlowable c = box_of(make());
  EXPECT_EQ(c.wrap(pt(100), kUnboundedHeight).second, pt(30 + 2 * 792));
  EXPECT_EQ(c.wrap(pt(100), pt(600)).second, pt(30 + 2 * 600));
  EXPECT_EQ(c.wrap(pt(100), pt(0.25)).second, pt(30 + 2 * 1));

  // A definite height never counts them.
  ContainerFlowable d = box_of(make());
  d.height = LengthSpec::Points(pt(50));
  EXPECT_EQ(d.wrap(pt(100), kUnboundedHeight).second, pt(50));

  // A single child's own breaks never count.
  std::vector<BoxedFlowable> one;
  auto only = child("only", 10);
  only->pag.break_before = BreakAfter::Page;
  only->pag.break_after = BreakAfter::Page;
  one.push_back(std::move(only));
  EXPECT_EQ(box_of(std::move(one)).wrap(pt(100), kUnboundedHeight).second, pt(10));
}

struct HeightCase {
  const char* name;
  LengthSpec height;
  types::BoxSizingMode sizing;
  double avail_h;
  double box_height;  // border-box height, borders 1 and padding 2 top and bottom; children 40 pt
  double child_avail;
};

class Heights : public ::testing::TestWithParam<HeightCase> {};

TEST_P(Heights, DefiniteOrNot) {
  const HeightCase& k = GetParam();
  std::vector<BoxedFlowable> kids;
  kids.push_back(child("a", 40));
  ContainerFlowable c = box_of(std::move(kids));
  c.height = k.height;
  c.box_sizing = k.sizing;
  c.sides.edit().border_width = uniform(1);
  c.sides.edit().padding = uniform(2);
  const ContainerLayout L = c.cached_layout(pt(100), pt(k.avail_h));
  EXPECT_EQ(L.border_box_height, pt(k.box_height)) << k.name;
  EXPECT_EQ(L.child_avail_height, pt(k.child_avail)) << k.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Heights,
    ::testing::Values(
        HeightCase{"auto", LengthSpec::Auto(), kContent, 500, 46, 1e9},
        HeightCase{"percent unbounded", LengthSpec::Percent(0.5f), kContent, 1e9, 46, 1e9},
        HeightCase{"percent bounded", LengthSpec::Percent(0.5f), kContent, 500, 256, 250},
        HeightCase{"calc zero percent is definite", LengthSpec::Calc(CalcLength{pt(10), 0.0f, 0, 0}), kContent, 1e9,
                   16, 10},
        HeightCase{"calc with percent unbounded", LengthSpec::Calc(CalcLength{pt(10), 0.05f, 0, 0}), kContent, 1e9,
                   46, 1e9},
        HeightCase{"calc NaN percent unbounded", LengthSpec::Calc(CalcLength{pt(10), NAN, 0, 0}), kContent, 1e9, 46,
                   1e9},
        HeightCase{"border-box", LengthSpec::Points(pt(20)), kBorder, 500, 20, 14},
        HeightCase{"border-box too small", LengthSpec::Points(pt(4)), kBorder, 500, 4, 0},
        HeightCase{"negative", LengthSpec::Points(pt(-30)), kContent, 500, 6, 0},
        HeightCase{"inherit", LengthSpec::Inherit(), kContent, 500, 46, 1e9}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return n;
    });

TEST(ContainerLayoutTest, CacheMeasuresOncePerSizeAndIsSharedWithCopies) {
  auto a = child("a", 10);
  auto counter = a->wraps;
  std::vector<BoxedFlowable> kids;
  kids.push_back(std::move(a));
  ContainerFlowable c = box_of(std::move(kids));
  c.wrap(pt(100), pt(500));
  c.wrap(pt(100), pt(500.0004));  // the same whole milli-point
  EXPECT_EQ(*counter, 1);
  BoxedFlowable copy = c.clone_box();
  copy->wrap(pt(100), pt(500));
  EXPECT_EQ(*counter, 1);  // the copy shares the children and the cache
  // An auto height offers the children an unbounded height whatever the box is offered: their sizes stand.
  c.wrap(pt(100), pt(400));
  EXPECT_EQ(*counter, 1);
  EXPECT_EQ(c.cached_layout(pt(100), pt(400)).key_height, 400000);
  c.wrap(pt(150), pt(500));
  EXPECT_EQ(*counter, 2);  // another width measures again
  c.wrap(pt(100), pt(500));
  EXPECT_EQ(*counter, 2);  // the sizes at a few widths are remembered
  for (int w = 1; w <= 4; ++w) c.wrap(pt(100 + w), pt(500));
  EXPECT_EQ(*counter, 6);
  c.wrap(pt(100), pt(500));
  EXPECT_EQ(*counter, 7);  // but only a few: the oldest were forgotten
  EXPECT_EQ(c.cached_layout(pt(100), pt(500)).key_height, 500000);

  // A percentage height offers the children its own height, which follows the available height.
  auto b = child("b", 10);
  auto b_counter = b->wraps;
  std::vector<BoxedFlowable> b_kids;
  b_kids.push_back(std::move(b));
  ContainerFlowable d = box_of(std::move(b_kids));
  d.height = LengthSpec::Percent(0.5f);
  d.wrap(pt(100), pt(500));
  d.wrap(pt(100), pt(400));
  EXPECT_EQ(*b_counter, 2);
}

TEST(ContainerLayoutTest, OutOfFlowChildrenAreNotMeasured) {
  auto a = child("a", 10);
  a->oof = true;
  auto counter = a->wraps;
  std::vector<BoxedFlowable> kids;
  kids.push_back(std::move(a));
  kids.push_back(child("b", 7));
  ContainerFlowable c = box_of(std::move(kids));
  const ContainerLayout L = c.cached_layout(pt(100), kUnboundedHeight);
  ASSERT_EQ(L.placements.size(), 2u);
  EXPECT_FALSE(L.placements[0].has_value());
  EXPECT_EQ(L.placements[1], (types::Size{pt(10), pt(7)}));
  EXPECT_EQ(*counter, 0);
  EXPECT_EQ(L.content_height, pt(7));
}

TEST(ContainerIntrinsicWidth, Cases) {
  {
    ContainerFlowable c = box_of();
    c.sides.edit().margin = edges(0, 3, 0, 0);
    c.sides.edit().margin.left = LengthSpec::Percent(0.5f);
    c.sides.edit().border_width = uniform(2);
    c.sides.edit().padding = uniform(1);
    EXPECT_EQ(c.intrinsic_width(), Pt());  // a box without content asks for nothing
  }
  {
    std::vector<BoxedFlowable> kids;
    auto a = child("a", 1);
    a->iw = pt(80);
    auto b = child("b", 1);
    b->iw = pt(120);
    auto o = child("o", 1);
    o->oof = true;  // no intrinsic width, but out of flow
    kids.push_back(std::move(a));
    kids.push_back(std::move(b));
    kids.push_back(std::move(o));
    ContainerFlowable c = box_of(std::move(kids));
    c.sides.edit().padding.left = LengthSpec::Percent(0.25f);
    EXPECT_EQ(c.intrinsic_width(), pt(160));  // 25% of its own 160 pt leaves the widest child its 120 pt
    c.width = LengthSpec::Points(pt(10));
    EXPECT_EQ(c.intrinsic_width(), std::nullopt);
  }
  {
    std::vector<BoxedFlowable> kids;
    kids.push_back(child("a", 1));  // no intrinsic width
    EXPECT_EQ(box_of(std::move(kids)).intrinsic_width(), std::nullopt);
  }
}

// Splitting.
ContainerFlowable split_box(std::vector<BoxedFlowable> kids) {
  ContainerFlowable c = box_of(std::move(kids));
  c.sides.edit().margin = edges(1, 0, 3, 0);
  c.sides.edit().border_width = edges(10, 0, 30, 0);
  c.sides.edit().padding = edges(100, 0, 300, 0);
  return c;
}

const ContainerFlowable& as_box(const BoxedFlowable& f) { return dynamic_cast<const ContainerFlowable&>(*f); }

std::vector<std::string> child_names(const ContainerFlowable& c) {
  std::vector<std::string> out;
  for (const auto& k : c.children) out.push_back(dynamic_cast<const TestBox&>(*k).name);
  return out;
}

TEST(ContainerSplit, RoomAndTheThirdChildCut) {
  auto a = child("a", 100), b = child("b", 200), c3 = child("c", 300);
  c3->splittable = true;
  auto counter = a->wraps;
  std::vector<BoxedFlowable> kids;
  kids.push_back(std::move(a));
  kids.push_back(std::move(b));
  kids.push_back(std::move(c3));
  ContainerFlowable c = split_box(std::move(kids));
  c.pagination_spec.break_before = BreakAfter::Page;
  c.pagination_spec.break_after = BreakAfter::Page;
  c.pagination_spec.widows = 5;

  // The bottom margin is truncated at the break: only the other edges take room.
  EXPECT_FALSE(c.split(pt(500), pt(441)));  // no room at all
  EXPECT_EQ(*counter, 0);                   // and nothing was wrapped

  auto parts = c.split(pt(500), pt(1000));  // 559 pt for children
  ASSERT_TRUE(parts);
  const ContainerFlowable& head = as_box(parts->first);
  const ContainerFlowable& tail = as_box(parts->second);
  EXPECT_EQ(child_names(head), (std::vector<std::string>{"a", "b", "c.head"}));
  EXPECT_EQ(child_names(tail), (std::vector<std::string>{"c.tail"}));
  EXPECT_EQ(dynamic_cast<const TestBox&>(*head.children[2]).h, pt(259));
  EXPECT_EQ(head.sides->margin, edges(1, 0, 0, 0));
  EXPECT_EQ(head.sides->border_width, edges(10, 0, 0, 0));
  EXPECT_EQ(head.sides->padding, edges(100, 0, 0, 0));
  EXPECT_EQ(tail.sides->margin, edges(0, 0, 3, 0));
  EXPECT_EQ(tail.sides->border_width, edges(0, 0, 30, 0));
  EXPECT_EQ(tail.sides->padding, edges(0, 0, 300, 0));
  EXPECT_EQ(c.sides->margin, edges(1, 0, 3, 0));  // the pieces changed copies of the record, not the box's own
  EXPECT_EQ(c.sides->padding, edges(100, 0, 300, 0));
  EXPECT_EQ(head.pagination().break_before, BreakAfter::Auto);
  EXPECT_EQ(head.pagination().break_after, BreakAfter::Auto);
  EXPECT_EQ(tail.pagination().break_before, BreakAfter::Auto);
  EXPECT_EQ(tail.pagination().break_after, BreakAfter::Page);
  EXPECT_EQ(head.pagination().widows, 5u);
  EXPECT_NE(head.layout_cache, c.layout_cache);
  EXPECT_NE(head.layout_cache, tail.layout_cache);
  // The head fills exactly the space it was cut for, up to the room kept for the bottom border and padding.
  EXPECT_EQ(head.wrap(pt(500), pt(1000)).second, pt(1000 - 30 - 300));
}

// A forced cut keeps room for the bottom border and padding while the first child can be placed or cut in what
// they leave; otherwise it keeps none, and the edges are drawn where the box ends.
TEST(ContainerSplit, AForcedCutKeepsRoomForTheBottomEdgesOnlyWhereTheFirstChildStillGoes) {
  auto make = [](bool splittable) {
    auto first = child("a", splittable ? 120 : 80);
    first->splittable = splittable;
    std::vector<BoxedFlowable> kids;
    kids.push_back(std::move(first));
    kids.push_back(child("b", 15));
    kids.push_back(child("c", 30));
    ContainerFlowable c = box_of(std::move(kids));
    c.sides.edit().padding = edges(0, 0, 40, 0);
    c.sides.edit().border_width = edges(0, 0, 10, 0);
    return c;
  };
  // 80 pt that cannot be cut, 50 pt of bottom edges, 100 pt of room: the edges go below the cut, and the next
  // child fits beside the first.
  const ContainerFlowable whole_first = make(false);
  EXPECT_FALSE(whole_first.split(pt(500), pt(100)));
  auto forced = whole_first.forced_split(pt(500), pt(100));
  ASSERT_TRUE(forced);
  EXPECT_EQ(child_names(as_box(forced->first)), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(child_names(as_box(forced->second)), (std::vector<std::string>{"c"}));
  EXPECT_EQ(as_box(forced->second).sides->padding, edges(0, 0, 40, 0));
  // A first child cut in the 50 pt the edges leave: they keep their room, and the forced cut is the unforced one.
  const ContainerFlowable cut_first = make(true);
  auto cut = cut_first.split(pt(500), pt(100));
  forced = cut_first.forced_split(pt(500), pt(100));
  ASSERT_TRUE(cut);
  ASSERT_TRUE(forced);
  EXPECT_EQ(dynamic_cast<const TestBox&>(*as_box(forced->first).children[0]).h, pt(50));
  EXPECT_EQ(child_names(as_box(forced->first)), child_names(as_box(cut->first)));
  EXPECT_EQ(child_names(as_box(forced->second)), (std::vector<std::string>{"a.tail", "b", "c"}));
}

TEST(ContainerSplit, RefusalsBreaksAndOutOfFlow) {
  auto tall = [](const char* n) { return child(n, 900); };
  {  // first child too tall and unsplittable
    std::vector<BoxedFlowable> kids;
    kids.push_back(tall("a"));
    EXPECT_FALSE(box_of(std::move(kids)).split(pt(100), pt(500)));
  }
  {  // a second such child starts the tail; an out-of-flow child stays in its place, with the child after it
    std::vector<BoxedFlowable> kids;
    auto o = child("o", 5);
    o->oof = true;
    kids.push_back(std::move(o));
    kids.push_back(child("a", 100));
    kids.push_back(tall("b"));
    kids.push_back(child("c", 10));
    auto parts = box_of(std::move(kids)).split(pt(100), pt(500));
    ASSERT_TRUE(parts);
    EXPECT_EQ(child_names(as_box(parts->first)), (std::vector<std::string>{"o", "a"}));
    EXPECT_EQ(child_names(as_box(parts->second)), (std::vector<std::string>{"b", "c"}));
  }
  {  // break-before on the first child is ignored, on a later one it starts the tail
    std::vector<BoxedFlowable> kids;
    auto a = child("a", 10);
    a->pag.break_before = BreakAfter::Page;
    auto b = child("b", 10);
    b->pag.break_before = BreakAfter::Page;
    kids.push_back(std::move(a));
    kids.push_back(std::move(b));
    auto parts = box_of(std::move(kids)).split(pt(100), pt(500));
    ASSERT_TRUE(parts);
    EXPECT_EQ(child_names(as_box(parts->first)), (std::vector<std::string>{"a"}));
    EXPECT_EQ(child_names(as_box(parts->second)), (std::vector<std::string>{"b"}));
  }
  {  // break-after ends the head; on the last child it changes nothing and all fits
    std::vector<BoxedFlowable> kids;
    auto a = child("a", 10);
    a->pag.break_after = BreakAfter::Page;
    kids.push_back(std::move(a));
    kids.push_back(child("b", 10));
    ContainerFlowable c = box_of(std::move(kids));
    auto parts = c.split(pt(100), pt(500));
    ASSERT_TRUE(parts);
    EXPECT_EQ(child_names(as_box(parts->second)), (std::vector<std::string>{"b"}));
    std::vector<BoxedFlowable> last;
    auto z = child("z", 10);
    z->pag.break_after = BreakAfter::Page;
    last.push_back(child("y", 10));
    last.push_back(std::move(z));
    EXPECT_FALSE(box_of(std::move(last)).split(pt(100), pt(500)));
  }
  {  // only out-of-flow children: never split
    std::vector<BoxedFlowable> kids;
    auto o = child("o", 900);
    o->oof = true;
    kids.push_back(std::move(o));
    EXPECT_FALSE(box_of(std::move(kids)).split(pt(100), pt(10)));
  }
  {  // an exact fit: the next child is offered a split at 0 and, refusing, starts the tail
    std::vector<BoxedFlowable> kids;
    kids.push_back(child("a", 50));
    kids.push_back(child("b", 10));
    auto parts = box_of(std::move(kids)).split(pt(100), pt(50));
    ASSERT_TRUE(parts);
    EXPECT_EQ(child_names(as_box(parts->second)), (std::vector<std::string>{"b"}));
  }
}

}  // namespace
}  // namespace vellora::flowable

namespace vellora::flowable {
namespace {

// A child that fills any bounded height it is offered, as a flex box does, and is cut at any height.
class Filler : public TestBox {
 public:
  BoxedFlowable clone_box() const override { return std::make_unique<Filler>(*this); }
  WrapSize wrap(Pt avail_w, Pt avail_h) const override {
    return {avail_w, avail_h < kUnboundedHeight ? avail_h : h};
  }
};

TEST(ContainerSplit, AChildThatFillsItsRoomIsStillCut) {
  auto f = std::make_unique<Filler>();
  f->name = "flex";
  f->h = pt(1500);
  f->splittable = true;
  std::vector<BoxedFlowable> kids;
  kids.push_back(std::move(f));
  ContainerFlowable c = ContainerFlowable::new_pt(std::move(kids), pt(12), pt(12));
  EXPECT_EQ(c.wrap(pt(100), pt(700)).second, pt(1500));
  auto parts = c.split(pt(100), pt(700));
  ASSERT_TRUE(parts);
  const auto& head = dynamic_cast<const ContainerFlowable&>(*parts->first);
  EXPECT_EQ(dynamic_cast<const TestBox&>(*head.children[0]).h, pt(700));
}

}  // namespace
}  // namespace vellora::flowable
