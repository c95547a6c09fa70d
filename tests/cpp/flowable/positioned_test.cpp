// Positioned wrappers: absolute boxes against the containing block or the page, relative shifts.
#include "flowable/positioned.h"

#include <gtest/gtest.h>

#include "box_test_flowables.h"
#include "flowable/container.h"
#include "flowable/meta.h"

namespace vellora::flowable {
namespace {

using testing::pt;
using testing::TestBox;
using types::Pt;

// Shorthand for a length in points, used for the offsets and sizes in the tables.
LengthSpec P(double v) { return LengthSpec::Points(pt(v)); }

// The wrapper takes the inner box and fixed em and rem bases. Its offsets are left to each test.
AbsolutePositionedFlowable absolute(std::unique_ptr<TestBox> inner) {
  AbsolutePositionedFlowable a;
  a.inner = std::move(inner);
  a.em_base = pt(10);
  a.rem_base = pt(16);
  return a;
}

// Pushes cb, when given, as the only containing block, and draws at (x, y) with a 1 x 1 space. The
// tiny space shows that offsets resolve against the block, not the draw call's size. The size
// check after the draw confirms that draw leaves the block stack as it found it. The single drawn
// box is returned.
testing::Drawn draw_in_block(const AbsolutePositionedFlowable& a, std::optional<canvas::BlockRect> cb,
                             double x = 7, double y = 9) {
  canvas::Canvas cv(pt(600), pt(800));
  if (cb) cv.containing_blocks.push_back(*cb);
  a.draw(cv, pt(x), pt(y), pt(1), pt(1));
  EXPECT_EQ(cv.containing_blocks.size(), cb ? 1u : 0u);
  auto d = testing::drawn(cv.commands);
  EXPECT_EQ(d.size(), 1u);
  return d.at(0);
}

// The block starts at x 100, y 200 and is 300 wide and 400 tall: left 10 draws at x 110, and top
// 20 at y 220.
const canvas::BlockRect kBlock{pt(100), pt(200), pt(300), pt(400)};

// An absolute box takes no room in the flow: wrap answers an empty size and split refuses at any
// height. It still keeps its z index and fixed flag through clone_box.
TEST(AbsolutePositioned, Interface) {
  AbsolutePositionedFlowable a = absolute(TestBox::make("in", 10, 10));
  a.z = -4;
  a.fixed = true;
  EXPECT_EQ(a.wrap(pt(100), pt(100)), (WrapSize{}));
  EXPECT_FALSE(a.split(pt(100), pt(1)));
  EXPECT_TRUE(a.out_of_flow());
  EXPECT_EQ(a.z_index(), -4);
  EXPECT_TRUE(a.is_fixed_positioned());
  EXPECT_FALSE(a.prefers_containing_block_draw_space());
  EXPECT_EQ(a.intrinsic_width(), std::nullopt);
  EXPECT_EQ(a.debug_name(), "vellora::flowable::AbsolutePositionedFlowable");
  auto copy = a.clone_box();
  EXPECT_EQ(copy->z_index(), -4);
  EXPECT_NE(&dynamic_cast<const AbsolutePositionedFlowable&>(*copy).inner, &a.inner);
}

// x, y, w and h are the expected position and size of the single drawn inner box.
struct AbsCase {
  const char* name;
  LengthSpec left, top, right, bottom, width, height;
  std::optional<double> intrinsic;
  double x, y, w, h;  // where the inner box is drawn and with what size
};

class AbsoluteCases : public ::testing::TestWithParam<AbsCase> {};

TEST_P(AbsoluteCases, InTheBlock) {
  const AbsCase& k = GetParam();
  auto inner = TestBox::make("in", 30, 40);
  if (k.intrinsic) inner->iw = pt(*k.intrinsic);
  AbsolutePositionedFlowable a = absolute(std::move(inner));
  a.left = k.left;
  a.top = k.top;
  a.right = k.right;
  a.bottom = k.bottom;
  a.width = k.width;
  a.height = k.height;
  const auto d = draw_in_block(a, kBlock);
  EXPECT_DOUBLE_EQ(d.x, k.x) << k.name;
  EXPECT_DOUBLE_EQ(d.y, k.y) << k.name;
  EXPECT_DOUBLE_EQ(d.w, k.w) << k.name;
  EXPECT_DOUBLE_EQ(d.h, k.h) << k.name;
}

const LengthSpec A = LengthSpec::Auto();

// With right 10 and width 50, x = 100 + 300 − 10 − 50 = 340. With neither top nor bottom set, y
// stays at the draw call's 9. Left 10 with right 20 stretches to 300 − 30 = 270. Bottom 5 gives y
// = 600 − 5 − 40 = 555. Top 10 with bottom 20 gives a height of 370. Left 1 beats right 2, giving
// x 101. Percents are 50% of 300 plus 100 = 250, and 25% of 400 plus 200 = 300.
INSTANTIATE_TEST_SUITE_P(
    Cases, AbsoluteCases,
    ::testing::Values(
        // The test box reports width 30 and height 40 whatever it is offered.
        AbsCase{"left top", P(10), P(20), A, A, A, A, std::nullopt, 110, 220, 30, 40},
        AbsCase{"right with width", A, A, P(10), A, P(50), A, std::nullopt, 340, 9, 50, 40},
        AbsCase{"left and right stretch", P(10), A, P(20), A, A, A, 80.0, 110, 9, 270, 40},
        AbsCase{"shrink to the intrinsic width", P(10), A, A, A, A, A, 80.0, 110, 9, 30, 40},
        AbsCase{"no offsets stays put", A, A, A, A, A, A, std::nullopt, 7, 9, 30, 40},
        AbsCase{"bottom", A, A, A, P(5), A, A, std::nullopt, 7, 555, 30, 40},
        AbsCase{"top and bottom", A, P(10), A, P(20), A, A, std::nullopt, 7, 210, 30, 370},
        AbsCase{"left wins over right", P(1), A, P(2), A, P(50), A, std::nullopt, 101, 9, 50, 40},
        AbsCase{"percent offsets of the block", LengthSpec::Percent(0.5f), LengthSpec::Percent(0.25f), A, A, A, A,
                std::nullopt, 250, 300, 30, 40},
        AbsCase{"height set", A, P(0), A, A, A, P(15), std::nullopt, 7, 200, 30, 15}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores, so every other character of a
      // case name becomes '_'.
      std::string n = info.param.name;
      for (char& ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return n;
    });

// A box that records the width it was wrapped with.
class WidthProbe : public TestBox {
 public:
  // The copy shares the same last slot through the shared_ptr, so a clone made inside the wrapper
  // still reports to the pointer the test reads.
  BoxedFlowable clone_box() const override { return std::make_unique<WidthProbe>(*this); }
  // Answers the whole offered width, so the recorded width is the layout width the wrapper chose.
  WrapSize wrap(Pt avail_w, Pt) const override {
    *last = avail_w;
    return {avail_w, h};
  }
  std::shared_ptr<Pt> last = std::make_shared<Pt>();
};

// With only left 10 in a block 300 wide, the room is 290. An intrinsic width of 80 is used as it
// is. No intrinsic width gives the whole room.
TEST(AbsolutePositioned, LayoutWidthShrinksToFit) {
  auto make = [](std::optional<double> iw) {
    auto p = std::make_unique<WidthProbe>();
    if (iw) p->iw = pt(*iw);
    auto last = p->last;
    AbsolutePositionedFlowable a;
    a.inner = std::move(p);
    a.left = P(10);
    return std::make_pair(std::move(a), last);
  };
  canvas::Canvas cv(pt(600), pt(800));
  cv.containing_blocks.push_back({pt(0), pt(0), pt(300), pt(100)});
  auto [with, w1] = make(80.0);
  with.draw(cv, Pt(), Pt(), Pt(), Pt());
  EXPECT_EQ(*w1, pt(80));
  auto [without, w2] = make(std::nullopt);
  without.draw(cv, Pt(), Pt(), Pt(), Pt());
  EXPECT_EQ(*w2, pt(290));  // cw - L
  auto [wide, w3] = make(1000.0);
  wide.draw(cv, Pt(), Pt(), Pt(), Pt());
  EXPECT_EQ(*w3, pt(1000));  // a box that knows no narrower width keeps it, wider than the space
}

// A box whose widest line and widest word are given apart, recording the width it was wrapped with.
class WordsProbe : public WidthProbe {
 public:
  BoxedFlowable clone_box() const override { return std::make_unique<WordsProbe>(*this); }
  // The inherited iw stands for the widest line, and this answer for the widest word.
  std::optional<Pt> min_content_width() const override { return widest_word; }
  std::optional<Pt> widest_word;
};

// The expected widths follow min(line, max(room, word)), with a room of 290. For "the line caps
// the word", min(320, max(290, 350)) = 320. A missing answer drops out of its term, and with no
// answer at all the room is used.
TEST(AbsolutePositioned, ShrinkToFitKeepsWordsWhole) {
  struct Case {
    const char* name;
    std::optional<double> line, word;  // max-content and min-content answers
    double layout_w;
  } cases[] = {
      {"fits: its widest line", 80, 20, 80},
      {"too wide: the room", 1000, 100, 290},
      {"a word wider than the room", 1000, 400, 400},
      {"one word", 400, 400, 400},
      {"the line caps the word", 320, 350, 320},
      {"no line answer: the room", std::nullopt, 100, 290},
      {"no line answer, wide word", std::nullopt, 400, 400},
      {"no answer at all", std::nullopt, std::nullopt, 290},
  };
  for (const Case& k : cases) {
    auto p = std::make_unique<WordsProbe>();
    if (k.line) p->iw = pt(*k.line);
    if (k.word) p->widest_word = pt(*k.word);
    auto last = p->last;
    AbsolutePositionedFlowable a;
    a.inner = std::move(p);
    // Right 10 puts the right edge at 300 − 10 = 290 whatever width is chosen, so a 400 pt box
    // starts at x −110.
    a.right = P(10);
    canvas::Canvas cv(pt(600), pt(800));
    cv.containing_blocks.push_back({pt(0), pt(0), pt(300), pt(100)});
    a.draw(cv, Pt(), Pt(), Pt(), Pt());
    EXPECT_EQ(*last, pt(k.layout_w)) << k.name;
    // The right edge stays at the offset even when the box overflows the block on the left.
    const auto d = testing::drawn(cv.commands).at(0);
    EXPECT_DOUBLE_EQ(d.x + d.w, 290) << k.name;
  }
}

// With no containing block, the 600 x 800 page acts as the block. Right 0 puts x at 600 − 30 =
// 570.
TEST(AbsolutePositioned, PageIsTheBlockWhenTheStackIsEmpty) {
  AbsolutePositionedFlowable a = absolute(TestBox::make("in", 30, 40));
  a.bottom = P(0);
  a.right = P(0);
  const auto d = draw_in_block(a, std::nullopt);
  EXPECT_DOUBLE_EQ(d.x, 570);
  EXPECT_DOUBLE_EQ(d.y, 760);  // the bottom edge on the page's bottom edge
  // A negative block counts as empty.
  AbsolutePositionedFlowable b = absolute(TestBox::make("in", 30, 40));
  // The block's negative width counts as zero, so left 100% adds nothing and x stays at the
  // block's left edge, 5.
  b.left = LengthSpec::Percent(1.0f);
  EXPECT_DOUBLE_EQ(draw_in_block(b, canvas::BlockRect{pt(5), pt(5), pt(-50), pt(-50)}).x, 5);
}

// The container establishes the containing block at its draw origin (100, 200), so left 10 and top
// 20 place the child at (110, 220). The container's height stays at its own 400, since the
// absolute child adds nothing to it.
TEST(AbsolutePositioned, InsideAPositionedContainer) {
  std::vector<BoxedFlowable> kids;
  AbsolutePositionedFlowable a = absolute(TestBox::make("in", 30, 40));
  a.left = P(10);
  a.top = P(20);
  kids.push_back(std::make_unique<AbsolutePositionedFlowable>(std::move(a)));
  ContainerFlowable c = ContainerFlowable::new_pt(std::move(kids), pt(12), pt(12));
  c.width = P(300);
  c.height = P(400);
  c.establishes_containing_block = true;
  canvas::Canvas cv(pt(600), pt(800));
  c.draw(cv, pt(100), pt(200), pt(500), kUnboundedHeight);
  const auto d = testing::drawn(cv.commands);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_DOUBLE_EQ(d[0].x, 110);
  EXPECT_DOUBLE_EQ(d[0].y, 220);
  EXPECT_EQ(c.wrap(pt(500), kUnboundedHeight).second, pt(400));
}

// A box set by both vertical insets with an auto height: its own box spans them, margins included.
struct SpanCase {
  const char* name;
  LengthSpec top, bottom;
  types::BoxSizingMode sizing;
  double kid_h;       // the content's height
  bool meta;          // the box carries owner metadata
  // The background's top edge and height, as the first DrawRect the draw emits.
  double bg_y, bg_h;  // the background's top and height
};

// Makes gtest print a failing parameter by its name alone.
void PrintTo(const SpanCase& k, std::ostream* os) { *os << k.name; }

class SpanningInsets : public ::testing::TestWithParam<SpanCase> {};

TEST_P(SpanningInsets, TheBoxFillsTheSpan) {
  const SpanCase& k = GetParam();
  std::vector<BoxedFlowable> kids;
  kids.push_back(TestBox::make("kid", 30, k.kid_h));
  auto box = std::make_unique<ContainerFlowable>(ContainerFlowable::new_pt(std::move(kids), pt(10), pt(16)));
  // The margins, borders and padding are set on the inner box, while the insets belong to the
  // wrapper around it.
  BoxSides& sides = box->sides.edit();
  sides.margin.top = sides.margin.bottom = P(5);
  sides.border_width = {P(2), P(2), P(2), P(2)};
  sides.padding = {P(3), P(3), P(3), P(3)};
  box->background_color = types::Color{1.0f, 0.0f, 0.0f};
  box->box_sizing = k.sizing;
  // Kept to check after both draws that the span never wrote into the box itself.
  const ContainerFlowable* original = box.get();
  AbsolutePositionedFlowable a;
  if (k.meta) {
    a.inner = std::make_unique<MetaFlowable>(std::move(box), MetadataPairs{{"vlr.owner.id", "stripe"}});
  } else {
    a.inner = std::move(box);
  }
  a.left = a.right = P(0);
  a.top = k.top;
  a.bottom = k.bottom;
  for (int round = 0; round < 2; ++round) {  // a second draw finds the box as it was
    canvas::Canvas cv(pt(600), pt(800));
    cv.containing_blocks.push_back(kBlock);
    a.draw(cv, pt(7), pt(9), pt(1), pt(1));
    std::vector<canvas::DrawRect> rects;
    for (const auto& c : cv.commands) {
      if (const auto* r = std::get_if<canvas::DrawRect>(&c.as_variant())) rects.push_back(*r);
    }
    ASSERT_GE(rects.size(), 1u) << k.name;
    // The background spans the block's full width, x 100 and width 300, because left and right are
    // both 0 and the box has no side margins.
    EXPECT_EQ(rects[0], (canvas::DrawRect{pt(100), pt(k.bg_y), pt(300), pt(k.bg_h)})) << k.name;
    const auto d = testing::drawn(cv.commands);
    ASSERT_EQ(d.size(), 1u) << k.name;
    // The content starts 2 pt of border plus 3 pt of padding below the background's top.
    EXPECT_DOUBLE_EQ(d[0].y, k.bg_y + 5) << k.name;  // the content starts at the box's top
  }
  EXPECT_EQ(original->height.kind, LengthSpec::Kind::Auto);
}

// In the content box case, top 10 puts the margin edge at 210 and the background at 215. The span
// is 400 − 10 − 20 = 370, and less the 5 + 5 margins that leaves a 360 pt background, for either
// sizing mode. Percent insets of 25% are 100 each, giving y 305 and 400 − 200 − 10 = 190.
const types::BoxSizingMode kContent = types::BoxSizingMode::ContentBox;
// Overlapping 80% insets are 320 each, so the box starts at 200 + 320 + 5 = 525. It keeps only its
// borders and padding: 10 pt for a content box and 0 for a border box. Top alone gives the
// content's 40 plus 10.
const types::BoxSizingMode kBorder = types::BoxSizingMode::BorderBox;

// The block is 400 pt tall from y 200; the box has 5 pt margins, 2 pt borders and 3 pt padding.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpanningInsets,
    ::testing::Values(
        SpanCase{"content box", P(10), P(20), kContent, 40, false, 215, 360},
        SpanCase{"border box", P(10), P(20), kBorder, 40, false, 215, 360},
        SpanCase{"owner metadata", P(10), P(20), kContent, 40, true, 215, 360},
        SpanCase{"content taller than the span overflows", P(10), P(20), kContent, 500, false, 215, 360},
        SpanCase{"percent insets", LengthSpec::Percent(0.25f), LengthSpec::Percent(0.25f), kContent, 40, false,
                 305, 190},
        SpanCase{"negative insets", P(-10), P(-10), kContent, 40, false, 195, 410},
        SpanCase{"insets that overlap leave its edges", LengthSpec::Percent(0.8f), LengthSpec::Percent(0.8f),
                 kContent, 40, false, 525, 10},
        SpanCase{"insets that overlap, border box", LengthSpec::Percent(0.8f), LengthSpec::Percent(0.8f), kBorder,
                 40, false, 525, 0},
        SpanCase{"an inset past the block", P(500), P(0), kContent, 40, false, 705, 10},
        SpanCase{"top alone: the content's height", P(10), A, kContent, 40, false, 215, 50}),
    [](const auto& info) {
      // Same renaming as in the absolute cases.
      std::string n = info.param.name;
      for (char& ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return n;
    });

RelativePositionedFlowable relative(std::unique_ptr<TestBox> inner) {
  RelativePositionedFlowable r;
  r.inner = std::move(inner);
  return r;
}

// Left wins over right and top over bottom, and right and bottom shift the opposite way. Percents
// resolve against the draw call's 200 x 100: 10% of 200 = 20 and 50% of 100 = 50.
TEST(RelativePositioned, Shifts) {
  struct Case {
    LengthSpec left, top, right, bottom;
    double dx, dy;
  } cases[] = {
      {P(5), A, P(7), A, 5, 0},
      {A, A, P(7), A, -7, 0},
      {A, P(3), A, P(4), 0, 3},
      {A, A, A, P(4), 0, -4},
      {LengthSpec::Percent(0.1f), LengthSpec::Percent(0.5f), A, A, 20, 50},  // of the draw call's size
  };
  for (const Case& k : cases) {
    RelativePositionedFlowable r = relative(TestBox::make("in", 30, 40));
    r.left = k.left;
    r.top = k.top;
    r.right = k.right;
    r.bottom = k.bottom;
    canvas::Canvas cv(pt(600), pt(800));
    r.draw(cv, pt(100), pt(100), pt(200), pt(100));
    const auto d = testing::drawn(cv.commands).at(0);
    EXPECT_DOUBLE_EQ(d.x, 100 + k.dx);
    EXPECT_DOUBLE_EQ(d.y, 100 + k.dy);
    // The wrapper passes the draw call's width through unchanged, whatever the shift.
    EXPECT_DOUBLE_EQ(d.w, 200);
    EXPECT_EQ(r.wrap(pt(200), pt(100)), (WrapSize{pt(30), pt(40)}));  // the shift takes no room
  }
}

// Size, z index and intrinsic width come from the inner box. The offsets and pagination spec
// belong to the wrapper.
TEST(RelativePositioned, ForwardsAndSplits) {
  auto inner = TestBox::make("in", 30, 100);
  inner->splittable = true;
  inner->iw = pt(12);
  inner->z = 3;
  RelativePositionedFlowable r = relative(std::move(inner));
  r.left = P(5);
  r.pagination_spec.widows = 4;
  EXPECT_TRUE(r.prefers_containing_block_draw_space());
  EXPECT_EQ(r.intrinsic_width(), pt(12));
  EXPECT_EQ(r.z_index(), 3);
  EXPECT_FALSE(r.out_of_flow());
  EXPECT_EQ(r.pagination().widows, 4u);
  EXPECT_EQ(r.debug_name(), "vellora::flowable::RelativePositionedFlowable");
  // Cutting the 100 pt splittable box with 30 pt of room gives two pieces. Each piece is again a
  // relative wrapper holding the same left offset and widows.
  auto parts = r.split(pt(100), pt(30));
  ASSERT_TRUE(parts);
  for (const auto* piece : {parts->first.get(), parts->second.get()}) {
    const auto& rp = dynamic_cast<const RelativePositionedFlowable&>(*piece);
    EXPECT_EQ(rp.left, P(5));
    EXPECT_EQ(rp.pagination().widows, 4u);
  }
  EXPECT_EQ(parts->first->wrap(pt(100), pt(100)).second, pt(30));
  // At 200 pt the whole box fits, so no split is made.
  EXPECT_FALSE(r.split(pt(100), pt(200)));
}

}  // namespace
}  // namespace vellora::flowable
