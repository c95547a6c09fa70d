// Block container drawing: geometry, transforms (also through the PDF writer), clips, containing blocks and the
// z-ordered passes over the children.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "box_test_flowables.h"
#include "flowable/limits.h"
#include "flowable/container.h"
#include "pdf/writer.h"

namespace vellora::flowable {
namespace {

using canvas::Command;
using testing::pt;
using testing::TestBox;
using types::Pt;

constexpr double kPageH = 792;

canvas::Canvas page() { return canvas::Canvas(pt(612), pt(kPageH)); }

// Arguments go in the order top, right, bottom, left; the geometry below depends on it, for
// example the left border of 40 moves the padding box from 1004 to 1044.
BoxEdges edges(double t, double r, double b, double l) {
  return BoxEdges{LengthSpec::Points(pt(t)), LengthSpec::Points(pt(r)), LengthSpec::Points(pt(b)),
                  LengthSpec::Points(pt(l))};
}

// The box of the geometry examples: at (1000, 2000), margins 1 2 3 4, borders 10 20 30 40, padding 100 200 300 400,
// a 5000 x 7000 border box.
ContainerFlowable big_box(std::vector<BoxedFlowable> kids) {
  ContainerFlowable c = ContainerFlowable::new_pt(std::move(kids), pt(12), pt(12));
  c.sides.edit().margin = edges(1, 2, 3, 4);
  c.sides.edit().border_width = edges(10, 20, 30, 40);
  c.sides.edit().padding = edges(100, 200, 300, 400);
  // Border-box sizing makes 5000 x 7000 the border box. The padding box is then 5000 - 40 - 20 =
  // 4940 wide and 7000 - 10 - 30 = 6960 tall, and the content box is 4940 - 400 - 200 = 4340 wide.
  c.box_sizing = types::BoxSizingMode::BorderBox;
  c.width = LengthSpec::Points(pt(5000));
  c.height = LengthSpec::Points(pt(7000));
  return c;
}

// Makes a test child that is 10 wide and h tall; oof and z set the flags the container reads when
// it orders its draw passes.
std::unique_ptr<TestBox> kid(const char* name, double h, bool oof = false, int32_t z = 0) {
  auto b = TestBox::make(name, 10, h);
  b->oof = oof;
  b->z = z;
  return b;
}

TEST(ContainerDraw, UndecoratedBoxAppendsNothingOfItsOwn) {
  std::vector<BoxedFlowable> kids;
  kids.push_back(kid("a", 10));
  ContainerFlowable c = ContainerFlowable::new_pt(std::move(kids), pt(12), pt(12));
  auto cv = page();
  c.draw(cv, pt(5), pt(6), pt(100), pt(500));
  // command_names lists the canvas commands but not the children's draws. An empty list means the
  // box added no save, clip or paint of its own, while drawn still records its one child.
  EXPECT_TRUE(testing::command_names(cv.commands).empty());
  EXPECT_EQ(testing::drawn(cv.commands).size(), 1u);
}

TEST(ContainerDraw, GeometryClipPathAndZPasses) {
  std::vector<BoxedFlowable> kids;
  kids.push_back(kid("zneg1", 5, true, -1));
  kids.push_back(kid("a", 50));
  kids.push_back(kid("zpos2", 5, true, 2));
  kids.push_back(kid("zneg3", 5, true, -3));
  kids.push_back(kid("zzero", 5, true, 0));
  kids.push_back(kid("b", 60));
  kids.push_back(kid("zpos1", 5, true, 1));
  ContainerFlowable c = big_box(std::move(kids));
  c.clip_path_inset = style::ClipPathSpec{LengthSpec::Points(pt(11)), LengthSpec::Points(pt(22)),
                                          LengthSpec::Points(pt(33)), LengthSpec::Points(pt(44))};
  c.backdrop_filter = types::PaintFilterSpec{0.5f, pt(3)};
  c.sides.edit().border_radius = {LengthSpec::Points(pt(9)), LengthSpec::Points(pt(8)), LengthSpec::Points(pt(10)),
                     LengthSpec::Points(pt(11))};
  c.sides.edit().border_width = edges(0, 0, 0, 0);  // no border paint in this test; geometry with borders below
  auto cv = page();
  c.draw(cv, pt(1000), pt(2000), pt(9000), kUnboundedHeight);
  // Guards the indexed checks that follow.
  ASSERT_GE(cv.commands.size(), 3u);
  EXPECT_EQ(cv.commands[0], Command(canvas::SaveState{}));
  // With the borders zeroed, the inset clip is measured from the border box at (1004, 2001): x =
  // 1004 + 44 = 1048, y = 2001 + 11 = 2012, width 5000 - 44 - 22 = 4934, height 7000 - 11 - 33 =
  // 6956.
  EXPECT_EQ(cv.commands[1], Command(canvas::ClipRect{pt(1048), pt(2012), pt(4934), pt(6956)}));
  // The backdrop filter covers the whole border box and takes radius 8, the smallest of the corner
  // radii 9, 8, 10 and 11.
  EXPECT_EQ(cv.commands[2],
            Command(canvas::ApplyBackdropFilter{pt(1004), pt(2001), pt(5000), pt(7000), pt(8),
                                                types::PaintFilterSpec{0.5f, pt(3)}}));
  // Negative z comes first in rising order, then the in-flow children in list order, then the
  // out-of-flow child with z 0, then positive z in rising order.
  EXPECT_EQ(testing::drawn_names(cv.commands),
            (std::vector<std::string>{"zneg3", "zneg1", "a", "b", "zzero", "zpos1", "zpos2"}));
  EXPECT_EQ(cv.commands.back(), Command(canvas::RestoreState{}));
  // Every SaveState the box issued is matched by a RestoreState.
  EXPECT_EQ(cv.saved_state_depth(), 0u);
}

TEST(ContainerDraw, BoxesAndChildPositions) {
  std::vector<BoxedFlowable> kids;
  kids.push_back(kid("a", 50));
  kids.push_back(kid("oof", 5, true, 0));
  kids.push_back(kid("b", 60));
  ContainerFlowable c = big_box(std::move(kids));
  c.establishes_containing_block = true;
  c.overflow = style::OverflowMode::Hidden;
  auto cv = page();
  // A containing block pushed before the draw; the box must leave the stack with just this one
  // entry.
  cv.containing_blocks.push_back({pt(1), pt(2), pt(3), pt(4)});
  c.draw(cv, pt(1000), pt(2000), pt(9000), kUnboundedHeight);
  const auto d = testing::drawn(cv.commands);
  ASSERT_EQ(d.size(), 3u);
  // First in-flow child at the content origin with the content width and its own height.
  EXPECT_EQ(d[0].name, "a");
  // The content origin is 1000 + margin 4 + border 40 + padding 400 = 1444 across, and 2000 + 1 +
  // 10 + 100 = 2111 down.
  EXPECT_DOUBLE_EQ(d[0].x, 1444);
  EXPECT_DOUBLE_EQ(d[0].y, 2111);
  EXPECT_DOUBLE_EQ(d[0].w, 5000 - 40 - 20 - 400 - 200);
  EXPECT_DOUBLE_EQ(d[0].h, 50);
  // d[1] is b, stacked straight under a at 2111 + 50 = 2161.
  EXPECT_DOUBLE_EQ(d[1].y, 2161);
  // The out-of-flow child at its static position with the padding box's size.
  EXPECT_EQ(d[2].name, "oof");
  // The out-of-flow child is drawn after the in-flow pass because its z is 0. It sits at y 2161,
  // the point after a, where it stands in the child list.
  EXPECT_DOUBLE_EQ(d[2].y, 2161);
  EXPECT_DOUBLE_EQ(d[2].w, 4940);
  EXPECT_DOUBLE_EQ(d[2].h, 6960);
  // Overflow clips to the padding box.
  bool clipped = false;
  for (const auto& cmd : cv.commands) {
    // The padding box: (1004 + 40, 2001 + 10), 4940 by 6960.
    if (cmd == Command(canvas::ClipRect{pt(1044), pt(2011), pt(4940), pt(6960)})) clipped = true;
  }
  EXPECT_TRUE(clipped);
  EXPECT_EQ(cv.containing_blocks.size(), 1u);
  EXPECT_EQ(cv.saved_state_depth(), 0u);
}

// A child that reads the containing block while it draws.
class CbProbe : public TestBox {
 public:
  BoxedFlowable clone_box() const override { return std::make_unique<CbProbe>(*this); }
  // The probe ignores the position and size it is offered. It records the innermost containing
  // block in milli-points, so the test compares exact integers.
  void draw(canvas::Canvas& canvas, Pt, Pt, Pt, Pt) const override {
    // back() needs a non-empty stack, which here holds only because the container pushed its
    // padding box.
    const auto& cb = canvas.containing_blocks.back();
    canvas.meta("cb", std::to_string(cb.x.to_milli()) + "," + std::to_string(cb.y.to_milli()) + "," +
                          std::to_string(cb.width.to_milli()) + "," + std::to_string(cb.height.to_milli()));
  }
};

TEST(ContainerDraw, ContainingBlockIsThePaddingBox) {
  std::vector<BoxedFlowable> kids;
  auto probe = std::make_unique<CbProbe>();
  probe->oof = true;
  kids.push_back(std::move(probe));
  ContainerFlowable c = big_box(std::move(kids));
  c.establishes_containing_block = true;
  auto cv = page();
  c.draw(cv, pt(1000), pt(2000), pt(9000), kUnboundedHeight);
  // These are big_box's padding box figures. The meta is the last command, so the box issued
  // nothing after its child.
  EXPECT_EQ(cv.commands.back(), Command(canvas::Meta{"cb", "1044000,2011000,4940000,6960000"}));
  // The box popped the entry it pushed.
  EXPECT_TRUE(cv.containing_blocks.empty());
}

TEST(ContainerDraw, RoundedOverflowClipUsesTheSmallestRadius) {
  ContainerFlowable c = big_box({});
  c.sides.edit().border_width = edges(0, 0, 0, 0);
  c.overflow = style::OverflowMode::Hidden;
  c.sides.edit().border_radius = {LengthSpec::Points(pt(8)), LengthSpec::Points(pt(9)), LengthSpec::Points(pt(10)),
                     LengthSpec::Points(pt(11))};
  auto cv = page();
  c.draw(cv, pt(1000), pt(2000), pt(9000), kUnboundedHeight);
  // The expected list comes from the same path helper on a fresh canvas. It holds a save, then a
  // rounded rectangle over the border box (the same as the padding box with zero borders) using
  // radius 8, the least of 8, 9, 10 and 11, then the clip and the restore.
  canvas::Canvas expect = page();
  expect.save_state();
  ContainerFlowable::rounded_rect_path(expect, pt(1004), pt(2001), pt(5000), pt(7000), pt(8));
  expect.commands.emplace_back(canvas::ClipPath{false});
  expect.restore_state();
  EXPECT_EQ(cv.commands, expect.commands);
}

TEST(ContainerDraw, TagBlendAndPrefersDrawSpace) {
  std::vector<BoxedFlowable> kids;
  auto p = kid("p", 20);
  p->prefers = true;
  kids.push_back(std::move(p));
  ContainerFlowable c = ContainerFlowable::new_pt(std::move(kids), pt(12), pt(12));
  c.height = LengthSpec::Points(pt(300));
  c.mix_blend_mode = types::MixBlendMode::Multiply;
  // with_tag_role takes the box by rvalue, so the result is assigned back.
  c = std::move(c).with_tag_role("Sect");
  auto cv = page();
  c.draw(cv, pt(0), pt(0), pt(100), pt(500));
  // The tag wraps the saved state, and the blend mode is set inside it; the child's draw is not
  // listed.
  EXPECT_EQ(testing::command_names(cv.commands),
            (std::vector<std::string>{"BeginTag", "SaveState", "SetBlendMode", "RestoreState", "EndTag"}));
  EXPECT_TRUE(std::get<canvas::BeginTag>(cv.commands[0]).group_only);
  EXPECT_DOUBLE_EQ(testing::drawn(cv.commands)[0].h, 300);  // the box's content height

  // With an auto height the child gets its own height; a blend mode already in the state is not repeated.
  std::vector<BoxedFlowable> more;
  auto q = kid("q", 20);
  q->prefers = true;
  more.push_back(std::move(q));
  ContainerFlowable d = ContainerFlowable::new_pt(std::move(more), pt(12), pt(12));
  d.mix_blend_mode = types::MixBlendMode::Multiply;
  auto cv2 = page();
  // The canvas is already in Multiply, so the box sets no blend mode but still saves and restores.
  cv2.state.blend_mode = types::MixBlendMode::Multiply;
  d.draw(cv2, pt(0), pt(0), pt(100), pt(500));
  EXPECT_EQ(testing::command_names(cv2.commands), (std::vector<std::string>{"SaveState", "RestoreState"}));
  EXPECT_DOUBLE_EQ(testing::drawn(cv2.commands)[0].h, 20);
}

// Transforms: a 100 x 50 box at (100, 100).
ContainerFlowable small_box(std::vector<style::TransformOp> ops) {
  // An empty 100 x 50 box. transform_commands places it at (100, 100), so its centre is at (150,
  // 125) measured from the page top.
  ContainerFlowable c = ContainerFlowable::new_pt({}, pt(12), pt(12));
  c.width = LengthSpec::Points(pt(100));
  c.height = LengthSpec::Points(pt(50));
  c.transform = std::move(ops);
  return c;
}

std::vector<Command> transform_commands(const ContainerFlowable& c) {
  auto cv = page();
  // The height offered is unbounded, so the box's own 50 applies.
  c.draw(cv, pt(100), pt(100), pt(400), kUnboundedHeight);
  return cv.commands;
}

TEST(ContainerTransform, RotateAboutTheCentre) {
  const float quarter = std::numbers::pi_v<float> / 2.0f;
  const auto cmds = transform_commands(small_box({style::TransformOp{style::TransformOp::Rotate{quarter}}}));
  // Each op sits between a translate to the centre (the default origin, 50% 50%) and a translate
  // back. The angle is negated because the canvas y axis points up.
  const std::vector<Command> expect{canvas::SaveState{}, canvas::Translate{pt(150), pt(kPageH - 125)},
                                    canvas::Rotate{-quarter}, canvas::Translate{pt(-150), pt(125 - kPageH)},
                                    canvas::RestoreState{}};
  EXPECT_EQ(cmds, expect);

  // The PDF writer turns them into these operators.
  std::string bytes;
  auto w = pdf::PdfStreamWriter::create(pdf::Sink::memory(bytes), pt(612), pt(kPageH), nullptr, {}, std::nullopt,
                                        std::nullopt);
  ASSERT_TRUE(w.ok());
  auto content = w.value().render_commands(cmds, pt(kPageH), false, 0);
  ASSERT_TRUE(content.ok());
  const std::string& s = content.value();
  EXPECT_NE(s.find("q\n"), std::string::npos) << s;
  // 792 - 125 = 667.
  EXPECT_NE(s.find("1 0 0 1 150 667 cm"), std::string::npos) << s;
  // A rotation by -90 degrees: cos 0 and sin -1 give a b c d = 0 -1 1 0.
  EXPECT_NE(s.find("0 -1 1 0 0 0 cm"), std::string::npos) << s;
  EXPECT_NE(s.find("1 0 0 1 -150 -667 cm"), std::string::npos) << s;
}

TEST(ContainerTransform, EachFunctionAndNonFiniteOnes) {
  using Op = style::TransformOp;
  const float inf = INFINITY;
  const auto cmds = transform_commands(small_box({
      Op{Op::Translate{LengthSpec::Points({}), LengthSpec::Points(pt(7.5))}},  // translateY(10px)
      Op{Op::Translate{LengthSpec::Percent(0.1f), LengthSpec::Percent(0.5f)}},
      Op{Op::Scale{2.0f, 3.0f}},
      Op{Op::Skew{0.5f, 0.25f}},
      Op{Op::Matrix{1, 2, 3, 4, pt(5), pt(6)}},
      Op{Op::Skew{NAN, 0.0f}},
      Op{Op::Matrix{inf, 0, 0, 1, pt(0), pt(0)}},
      Op{Op::Rotate{NAN}},
      Op{Op::Scale{NAN, 1.0f}},
  }));
  // Percent translates resolve against the box, 10% of 100 = 10 and 50% of 50 = 25, with y
  // negated. The skew puts -tan of its second angle in b and -tan of its first in c. The matrix's
  // b, c and f change sign for the flipped axis. The four ops with NaN or infinite parts add no
  // command.
  const std::vector<Command> expect{
      canvas::SaveState{},
      canvas::Translate{pt(150), pt(kPageH - 125)},
      canvas::Translate{pt(0), pt(-7.5)},  // down the page
      canvas::Translate{pt(10), pt(-25)},
      canvas::Scale{2.0f, 3.0f},
      canvas::ConcatMatrix{1.0f, -std::tan(0.25f), -std::tan(0.5f), 1.0f, Pt(), Pt()},
      canvas::ConcatMatrix{1, -2, -3, 4, pt(5), pt(-6)},
      canvas::Translate{pt(-150), pt(125 - kPageH)},
      canvas::RestoreState{}};
  EXPECT_EQ(cmds, expect);
}

TEST(ContainerTransform, OriginAndFlipHeightFromTheCanvas) {
  // The origin (0, 100%) is the box's bottom-left corner, 50 below its top.
  ContainerFlowable c = small_box({style::TransformOp{style::TransformOp::Scale{2.0f, 2.0f}}});
  c.sides.edit().transform_origin = style::TransformOrigin{LengthSpec::Points(pt(0)), LengthSpec::Percent(1.0f)};
  canvas::Canvas cv(pt(100), pt(50));  // a snippet canvas as tall as the box
  c.draw(cv, pt(0), pt(0), pt(100), kUnboundedHeight);
  // The flip uses the 50-pt canvas height, not the page height: 50 - 50 = 0. Both translates
  // therefore come out as (0, 0), with the scale at index 2 between them.
  EXPECT_EQ(cv.commands[1], Command(canvas::Translate{pt(0), pt(0)}));
  EXPECT_EQ(cv.commands[3], Command(canvas::Translate{pt(0), pt(0)}));
}

}  // namespace
}  // namespace vellora::flowable

namespace vellora::flowable {
namespace {

TEST(ContainerTransform, SingularMatricesAreKeptAndBalanced) {
  using Op = style::TransformOp;
  std::vector<BoxedFlowable> kids;
  kids.push_back(TestBox::make("in", 10, 10));
  ContainerFlowable c = ContainerFlowable::new_pt(std::move(kids), pt(12), pt(12));
  // Scale 0 and an all-zero matrix collapse the box. Both are still emitted, between the balanced
  // translates and the save and restore, and the child is still drawn once.
  c.transform = {Op{Op::Scale{0.0f, 0.0f}}, Op{Op::Matrix{0, 0, 0, 0, pt(1), pt(2)}}};
  auto cv = page();
  c.draw(cv, pt(0), pt(0), pt(100), kUnboundedHeight);
  EXPECT_EQ(testing::command_names(cv.commands),
            (std::vector<std::string>{"SaveState", "Translate", "Scale", "ConcatMatrix", "Translate", "RestoreState"}));
  EXPECT_EQ(testing::drawn(cv.commands).size(), 1u);
}

}  // namespace
}  // namespace vellora::flowable
