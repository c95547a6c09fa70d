// Box decorations: rounded outlines, shadows, backgrounds, gradients, borders and the saturate recolouring,
// both through the painting functions and through a container's draw.
#include "flowable/box_paint.h"

#include <gtest/gtest.h>

#include <cmath>

#include "box_test_flowables.h"
#include "flowable/limits.h"
#include "flowable/container.h"

namespace vellora::flowable {
namespace {

using canvas::Command;
using testing::pt;
using types::Color;
using types::Pt;

// Canvas with a 612 by 792 pt page.
canvas::Canvas page() { return canvas::Canvas(pt(612), pt(792)); }

// Picks out the commands of one alternative type, in order, so a test can count or compare fills
// or moves while ignoring other commands.
template <class T>
std::vector<T> all_of(const std::vector<Command>& cmds) {
  std::vector<T> out;
  for (const auto& c : cmds) {
    if (const auto* v = std::get_if<T>(&c.as_variant())) out.push_back(*v);
  }
  return out;
}

// The border box (1004, 2001, 5000, 7000) of the container examples, drawn through a container.
ContainerFlowable example_box() {
  // draw_example places the box at (1000, 2000). A top margin of 1 and a left margin of 4 give the
  // border box its origin (1004, 2001); BoxEdges runs top, right, bottom, left, as the border
  // rects below confirm.
  ContainerFlowable c = ContainerFlowable::new_pt({}, pt(12), pt(12));
  c.sides.edit().margin = BoxEdges{LengthSpec::Points(pt(1)), LengthSpec::Points({}), LengthSpec::Points({}),
                      LengthSpec::Points(pt(4))};
  // Border-box sizing keeps the outer size at 5000 by 7000 whatever borders a test adds.
  c.box_sizing = types::BoxSizingMode::BorderBox;
  c.width = LengthSpec::Points(pt(5000));
  c.height = LengthSpec::Points(pt(7000));
  return c;
}

// Draws with 9000 pt of width and unbounded height. The returned commands must leave no saved
// state open.
std::vector<Command> draw_example(const ContainerFlowable& c) {
  auto cv = page();
  c.draw(cv, pt(1000), pt(2000), pt(9000), kUnboundedHeight);
  EXPECT_EQ(cv.saved_state_depth(), 0u);
  return cv.commands;
}

TEST(RoundedRect, PathAndControlDistance) {
  auto cv = page();
  rounded_rect_path(cv, pt(0), pt(0), pt(100), pt(100), pt(10));
  // The path is a MoveTo, then one LineTo and one CurveTo corner for each of the four sides, then
  // ClosePath: 1 + 8 + 1 = 10 commands.
  ASSERT_EQ(cv.commands.size(), 10u);
  EXPECT_EQ(cv.commands[0], Command(canvas::MoveTo{pt(10), pt(0)}));
  EXPECT_EQ(cv.commands[1], Command(canvas::LineTo{pt(90), pt(0)}));
  // k = 10 x 0.5522848 = 5.523 pt on the milli-point grid.
  EXPECT_EQ(cv.commands[2], Command(canvas::CurveTo{pt(95.523), pt(0), pt(100), pt(4.477), pt(100), pt(10)}));
  // The last corner ends at (10, 0), the starting point, before the path closes.
  EXPECT_EQ(cv.commands[8], Command(canvas::CurveTo{pt(0), pt(4.477), pt(4.477), pt(0), pt(10), pt(0)}));
  EXPECT_EQ(cv.commands[9], Command(canvas::ClosePath{}));

  // A radius of zero or below skips the path and gives one plain DrawRect.
  for (double r : {0.0, -5.0}) {
    auto flat = page();
    rounded_rect_path(flat, pt(1), pt(2), pt(3), pt(4), pt(r));
    EXPECT_EQ(flat.commands, (std::vector<Command>{canvas::DrawRect{pt(1), pt(2), pt(3), pt(4)}}));
  }

  // A radius past half the height is clamped: 100 x 40 with 50 draws half circles of 20.
  auto pill = page();
  rounded_rect_path(pill, pt(0), pt(0), pt(100), pt(40), pt(50));
  EXPECT_EQ(pill.commands[0], Command(canvas::MoveTo{pt(20), pt(0)}));
  // With the radius clamped to 20, the right side's straight part has zero length, so command 3
  // already ends at (100, 20).
  EXPECT_EQ(pill.commands[3], Command(canvas::LineTo{pt(100), pt(20)}));
  // Width 0: every corner degenerates.
  auto thin = page();
  // The DrawRect shortcut depends on the given radius, not the clamped one. Radius 8 on a
  // zero-wide box still gives the ten-command path, starting at the box corner (5, 5) because the
  // clamped radius is 0.
  rounded_rect_path(thin, pt(5), pt(5), pt(0), pt(40), pt(8));
  EXPECT_EQ(thin.commands.size(), 10u);
  EXPECT_EQ(thin.commands[0], Command(canvas::MoveTo{pt(5), pt(5)}));
}

// With widths top 3, right 4, bottom 5, left 6, the top and bottom bands span the full width and
// the sides span the full height. Bottom y = 2001 + 7000 - 5 = 8996 and right x = 1004 + 5000 - 4
// = 6000. The order is top, bottom, left, right.
TEST(Borders, FourSidesInOrder) {
  ContainerFlowable c = example_box();
  c.sides.edit().border_width = BoxEdges{LengthSpec::Points(pt(3)), LengthSpec::Points(pt(4)),
                                         LengthSpec::Points(pt(5)), LengthSpec::Points(pt(6))};
  const auto rects = all_of<canvas::DrawRect>(draw_example(c));
  const std::vector<canvas::DrawRect> expect{{pt(1004), pt(2001), pt(5000), pt(3)},
                                             {pt(1004), pt(8996), pt(5000), pt(5)},
                                             {pt(1004), pt(2001), pt(6), pt(7000)},
                                             {pt(6000), pt(2001), pt(4), pt(7000)}};
  EXPECT_EQ(rects, expect);
}

// The canvas starts with a white fill, so red differs and is set once. Four equal colours then
// share that single SetFillColor across four rects.
TEST(Borders, UniformSquareIsFourRectsWithOneColour) {
  auto cv = page();
  cv.state.fill_color = Color{1, 1, 1};
  const Pt w = pt(2);
  paint_borders(cv, PaintBox{pt(0), pt(0), pt(50), pt(50), Pt()}, SideWidths{w, w, w, w},
                SideColors{Color{1, 0, 0}, Color{1, 0, 0}, Color{1, 0, 0}, Color{1, 0, 0}}, std::nullopt);
  EXPECT_EQ(all_of<canvas::SetFillColor>(cv.commands).size(), 1u);
  EXPECT_EQ(all_of<canvas::DrawRect>(cv.commands).size(), 4u);
}

// Equal widths, colours and radii give one stroke along the middle of the border. It is inset by
// half the width (1.5) to (1005.5, 2002.5), sized 5000 - 3 by 7000 - 3, with radius 8 - 1.5 = 6.5.
TEST(Borders, UniformRoundedIsOneStroke) {
  ContainerFlowable c = example_box();
  const auto three = LengthSpec::Points(pt(3));
  c.sides.edit().border_width = BoxEdges{three, three, three, three};
  c.sides.edit().border_color = {Color{0, 0, 1}, Color{0, 0, 1}, Color{0, 0, 1}, Color{0, 0, 1}};
  c.sides.edit().border_radius = {LengthSpec::Points(pt(8)), LengthSpec::Points(pt(8)), LengthSpec::Points(pt(8)),
                     LengthSpec::Points(pt(8))};
  auto expect = page();
  expect.commands.emplace_back(canvas::SetStrokeColor{Color{0, 0, 1}});
  expect.commands.emplace_back(canvas::SetLineWidth{pt(3)});
  rounded_rect_path(expect, pt(1005.5), pt(2002.5), pt(4997), pt(6997), pt(6.5));
  expect.commands.emplace_back(canvas::Stroke{});
  EXPECT_EQ(draw_example(c), expect.commands);
}

// Half of the width 4 is 2, which uses up the radius 1. The stroke radius drops to zero, but the
// outline is still stroked, starting at (2, 2).
TEST(Borders, RadiusUsedUpByTheHalfWidthStrokesASquareOutline) {
  auto cv = page();
  const Pt w = pt(4);
  paint_borders(cv, PaintBox{pt(0), pt(0), pt(50), pt(30), pt(1)}, SideWidths{w, w, w, w}, SideColors{},
                std::nullopt);
  EXPECT_TRUE(all_of<canvas::DrawRect>(cv.commands).empty());  // a DrawRect would fill the whole box
  EXPECT_EQ(all_of<canvas::Stroke>(cv.commands).size(), 1u);
  EXPECT_EQ(all_of<canvas::MoveTo>(cv.commands)[0], (canvas::MoveTo{pt(2), pt(2)}));
}

// A spread of 2 grows the box by 2 on each side, and the offset shifts it. x = 1004 + 3 - 2 =
// 1005, y = 2001 + 4 - 2 = 2003, the size becomes 5004 by 7004, and the radius becomes 0 + 2. The
// opacity is set, used for the fill, then reset to 1.
TEST(Shadow, SpreadOffsetsAndEmptyRectangles) {
  ContainerFlowable c = example_box();
  style::BoxShadowSpec s;
  s.offset_x = LengthSpec::Points(pt(3));
  s.offset_y = LengthSpec::Points(pt(4));
  s.spread = LengthSpec::Points(pt(2));
  s.alpha = 0.5f;
  c.box_shadow = s;
  auto expect = page();
  expect.commands.emplace_back(canvas::SetOpacity{0.5f, 0.5f});
  rounded_rect_path(expect, pt(1005), pt(2003), pt(5004), pt(7004), pt(2));
  expect.commands.emplace_back(canvas::Fill{});
  expect.commands.emplace_back(canvas::SetOpacity{1, 1});
  EXPECT_EQ(draw_example(c), expect.commands);

  // A spread of -2500 takes 5000 from the width, leaving it 0. Nothing is emitted, opacity
  // included.
  s.spread = LengthSpec::Points(pt(-2500));
  c.box_shadow = s;
  EXPECT_TRUE(draw_example(c).empty());  // not even SetOpacity
}

TEST(Shadow, BlurLayers) {
  // Blur 9 gives 6 layers; blur 90 and blur 1e12 both stop at 24. The layer opacities rise inwards
  // and sum to 1, and one more SetOpacity restores 1. For blur 9 the layers expand by 9 down to
  // 1.5 in steps of 1.5.
  for (auto [blur, layers] : {std::pair{9.0, 6}, std::pair{90.0, 24}, std::pair{1e12, 24}}) {
    auto cv = page();
    style::BoxShadowSpec s;
    s.blur = LengthSpec::Points(pt(blur));
    s.alpha = 1.0f;
    s.color = Color{0.2f, 0.2f, 0.2f};
    paint_box_shadow(cv, PaintBox{pt(1004), pt(2001), pt(5000), pt(7000), Pt()}, s, std::nullopt, pt(12), pt(12));
    // Every layer has a positive radius (the expansion), so each is a rounded path and a fill.
    const auto moves = all_of<canvas::MoveTo>(cv.commands);
    const auto op = all_of<canvas::SetOpacity>(cv.commands);
    ASSERT_EQ(all_of<canvas::Fill>(cv.commands).size(), static_cast<size_t>(layers)) << blur;
    ASSERT_EQ(op.size(), static_cast<size_t>(layers) + 1) << blur;
    EXPECT_EQ(op.back(), (canvas::SetOpacity{1, 1}));
    float total = 0;
    for (size_t i = 0; i + 1 < op.size(); ++i) {
      if (i > 0) {
        EXPECT_GT(op[i].fill, op[i - 1].fill);  // rising towards the inside
      }
      total += op[i].fill;
    }
    EXPECT_NEAR(total, 1.0f, 1e-5f);
    if (blur == 9.0) {
      const double expansions[] = {9, 7.5, 6, 4.5, 3, 1.5};
      for (int k = 0; k < 6; ++k) EXPECT_EQ(moves[k].y, pt(2001 - expansions[k])) << k;
    }
  }
}

// An inset shadow ignores the 100 pt offset and tints the box itself with a plain DrawRect. The
// alpha of 3 is clamped to 1, and the opacity is restored afterwards.
TEST(Shadow, InsetTintsTheBox) {
  auto cv = page();
  style::BoxShadowSpec s;
  s.inset = true;
  s.alpha = 3.0f;  // clamped to 1
  s.offset_x = LengthSpec::Points(pt(100));
  paint_box_shadow(cv, PaintBox{pt(1), pt(2), pt(3), pt(4), Pt()}, s, std::nullopt, pt(12), pt(12));
  EXPECT_EQ(cv.commands, (std::vector<Command>{canvas::SetOpacity{1, 1}, canvas::DrawRect{pt(1), pt(2), pt(3), pt(4)},
                                               canvas::SetOpacity{1, 1}}));
}

// Gives any gradient kind the stops red at 0 and blue at 1; visit works because each kind has a
// stops member.
BackgroundPaint two_stops(std::variant<LinearGradient, RadialGradient, ConicGradient> kind) {
  BackgroundPaint p{std::move(kind)};
  std::visit(
      [](auto& k) {
        k.stops = {types::ShadingStop{0.0f, Color{1, 0, 0}}, types::ShadingStop{1.0f, Color{0, 0, 1}}};
      },
      p.kind);
  return p;
}

// At 90 degrees the axis runs left to right through the vertical middle: y = 2001 + 7000 / 2 =
// 5501, with x going from 1004 to 6004. The fill is clipped to the border box between a save and a
// restore, and the green background colour is not painted.
TEST(Gradients, LinearNinetyDegrees) {
  ContainerFlowable c = example_box();
  LinearGradient lin;
  lin.angle_deg = 90.0f;
  c.background_paint = two_stops(lin);
  c.background_color = Color{0, 1, 0};  // hidden by the gradient
  const auto cmds = draw_example(c);
  ASSERT_EQ(cmds.size(), 4u);
  EXPECT_EQ(cmds[0], Command(canvas::SaveState{}));
  EXPECT_EQ(cmds[1], Command(canvas::ClipRect{pt(1004), pt(2001), pt(5000), pt(7000)}));
  const auto& sh = std::get<canvas::ShadingFill>(cmds[2]).shading;
  const auto& ax = std::get<types::ShadingAxial>(sh.kind);
  EXPECT_EQ(ax.x0, 1004.0f);
  EXPECT_EQ(ax.y0, 5501.0f);
  EXPECT_EQ(ax.x1, 6004.0f);
  EXPECT_EQ(ax.y1, 5501.0f);
  EXPECT_EQ(cmds[3], Command(canvas::RestoreState{}));

  // One stop paints nothing for the background, not even the colour.
  BackgroundPaint one = two_stops(lin);
  // With a single stop, neither the gradient nor the background colour is drawn.
  std::get<LinearGradient>(one.kind).stops.resize(1);
  c.background_paint = one;
  EXPECT_TRUE(draw_example(c).empty());
}

// The centre is at 25% and 75%: x = 1004 + 0.25 × 5000 = 2254 and y = 2001 + 0.75 × 7000 = 7251.
// r1 reaches the farthest corner: sqrt(3750² + 5250²) ≈ 6451.74. The nonzero border radius clips
// with one ClipPath.
TEST(Gradients, RadialCentreAndRadius) {
  ContainerFlowable c = example_box();
  RadialGradient rad;
  rad.center_x_pct = 0.25f;
  rad.center_y_pct = 0.75f;
  c.background_paint = two_stops(rad);
  c.sides.edit().border_radius = {LengthSpec::Points(pt(5)), LengthSpec::Points(pt(5)), LengthSpec::Points(pt(5)),
                     LengthSpec::Points(pt(5))};
  const auto cmds = draw_example(c);
  EXPECT_EQ(all_of<canvas::ClipPath>(cmds).size(), 1u);
  const auto r = std::get<types::ShadingRadial>(all_of<canvas::ShadingFill>(cmds).at(0).shading.kind);
  EXPECT_EQ(r.x0, 2254.0f);
  EXPECT_EQ(r.y0, 7251.0f);
  EXPECT_EQ(r.r0, 0.0f);
  EXPECT_NEAR(r.r1, 6451.74f, 0.01f);
}

TEST(Gradients, ConicWedges) {
  auto count = [](double w, double h) {
    auto cv = page();
    ConicGradient con;
    paint_background(cv, PaintBox{pt(10), pt(10), pt(w), pt(h), Pt()}, std::nullopt, two_stops(con), std::nullopt);
    return all_of<canvas::Fill>(cv.commands).size();
  };
  // The wedge count depends on the box size: 186 for 100 by 60, 128 for a 1 by 1 box and 720 for a
  // huge one.
  EXPECT_EQ(count(100, 60), 186u);
  EXPECT_EQ(count(1, 1), 128u);
  EXPECT_EQ(count(1e6, 1e6), 720u);
  EXPECT_EQ(count(0, 60), 0u);  // an empty box paints no conic or radial gradient

  // The first wedge starts at the centre, straight up (less the overlap), in the colour at its middle.
  auto cv = page();
  ConicGradient con;
  paint_background(cv, PaintBox{pt(0), pt(0), pt(100), pt(60), Pt()}, std::nullopt, two_stops(con), std::nullopt);
  const auto moves = all_of<canvas::MoveTo>(cv.commands);
  // The first wedge starts at the box centre (50, 30). Its red, 1 - 0.5/186, is the colour halfway
  // through the first of 186 wedges.
  EXPECT_EQ(moves[0], (canvas::MoveTo{pt(50), pt(30)}));
  const auto fills = all_of<canvas::SetFillColor>(cv.commands);
  EXPECT_NEAR(fills[0].color.r, 1.0f - 0.5f / 186.0f, 1e-6f);
}

TEST(Gradients, StopColourLookup) {
  const std::vector<types::ShadingStop> stops{{0.2f, Color{0, 0, 0}}, {0.6f, Color{1, 0.5f, 0}},
                                              {0.6f, Color{0, 0, 1}}};
  // Below the first stop, at 0.2, the first colour applies.
  EXPECT_EQ(gradient_color_at(stops, 0.1f), (Color{0, 0, 0}));
  const Color mid = gradient_color_at(stops, 0.4f);
  // 0.4 is halfway from 0.2 to 0.6, so the result is half of (1, 0.5, 0).
  EXPECT_NEAR(mid.r, 0.5f, 1e-6f);
  EXPECT_NEAR(mid.g, 0.25f, 1e-6f);
  // At a repeated position, 0.6, the first of the equal stops wins; past the last stop, its colour
  // applies.
  EXPECT_EQ(gradient_color_at(stops, 0.6f), (Color{1, 0.5f, 0}));
  EXPECT_EQ(gradient_color_at(stops, 0.9f), (Color{0, 0, 1}));
}

TEST(Recolour, SaturateZeroIsGrey) {
  ContainerFlowable c = example_box();
  c.background_color = Color{0.9f, 0.8f, 0.7f};
  c.paint_filter = types::PaintFilterSpec{0.0f, Pt()};
  const auto fills = all_of<canvas::SetFillColor>(draw_example(c));
  ASSERT_EQ(fills.size(), 1u);
  // 0.81404 equals 0.2126 × 0.9 + 0.7152 × 0.8 + 0.0722 × 0.7, the weighted grey of (0.9, 0.8,
  // 0.7).
  EXPECT_NEAR(fills[0].color.r, 0.81404f, 1e-6f);
  EXPECT_NEAR(fills[0].color.g, 0.81404f, 1e-6f);
  EXPECT_NEAR(fills[0].color.b, 0.81404f, 1e-6f);

  // A factor this close to 1 leaves the colour unchanged. A factor of 10 pushes channels out of
  // range, and they are clamped to 1 and 0. A NaN factor leaves the colour as it was.
  EXPECT_EQ(recolor(Color{0.9f, 0.8f, 0.7f}, types::PaintFilterSpec{1.0000005f, Pt()}), (Color{0.9f, 0.8f, 0.7f}));
  const Color vivid = recolor(Color{0.9f, 0.1f, 0.1f}, types::PaintFilterSpec{10.0f, Pt()});
  EXPECT_EQ(vivid.r, 1.0f);
  EXPECT_EQ(vivid.g, 0.0f);
  EXPECT_EQ(recolor(Color{0.3f, 0.3f, 0.3f}, types::PaintFilterSpec{NAN, Pt()}), (Color{0.3f, 0.3f, 0.3f}));
}

// Setters emit only when the value differs from the canvas state. Black fill and width 1 are the
// start values, so the calls emit red, green stroke, width 2 and both NaN fills: 5.
TEST(StateTracking, ColoursAndWidthsOnlyWhenChanged) {
  auto cv = page();
  set_fill_color(cv, Color{});  // the page-start colour: nothing
  set_fill_color(cv, Color{1, 0, 0});
  set_fill_color(cv, Color{1, 0, 0});
  set_stroke_color(cv, Color{0, 1, 0});
  set_line_width(cv, pt(1));  // the page-start width
  set_line_width(cv, pt(2));
  set_fill_color(cv, Color{NAN, 0, 0});
  set_fill_color(cv, Color{NAN, 0, 0});  // NaN never equals: emitted again
  EXPECT_EQ(cv.commands.size(), 5u);
}

// Lengths at INT64_MAX, an infinite em spread, NaN alpha, 301 stops including a NaN position and a
// NaN calc margin must all still draw. draw_example also checks that the saved state ends
// balanced.
TEST(BadInput, HugeAndNonFiniteValuesDrawWithoutTrouble) {
  ContainerFlowable c = example_box();
  style::BoxShadowSpec s;
  s.blur = LengthSpec::Points(Pt::from_raw(INT64_MAX));
  s.spread = LengthSpec::Em(INFINITY);
  s.alpha = NAN;
  c.box_shadow = s;
  const LengthSpec huge = LengthSpec::Points(Pt::from_raw(INT64_MAX));
  c.sides.edit().border_radius = {huge, huge, huge, huge};
  BackgroundPaint many{ConicGradient{}};
  auto& stops = std::get<ConicGradient>(many.kind).stops;
  for (int i = 0; i < 300; ++i) stops.push_back({static_cast<float>(i) / 299.0f, Color{0, 0, 0}});
  stops.push_back({NAN, Color{1, 1, 1}});
  c.background_paint = many;
  c.width = LengthSpec::Points(Pt::from_raw(INT64_MAX));
  c.sides.edit().margin.top = LengthSpec::Calc(CalcLength{Pt(), 0.0f, NAN, 0.0f});
  const auto cmds = draw_example(c);
  // 720 is the most conic wedges seen above.
  EXPECT_EQ(all_of<canvas::Fill>(cmds).size(), 720u);  // the conic wedges; the NaN-alpha shadow paints nothing
}

}  // namespace
}  // namespace vellora::flowable
