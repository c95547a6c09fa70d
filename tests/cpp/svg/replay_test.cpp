// Replay of compiled items: exact command lists, state comparison with the canvas, clips and gradients.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "canvas/canvas.h"
#include "svg_test_support.h"

namespace {

using namespace vellora;
using namespace vellora::svg;
using canvas::Command;
using svgtest::pt;
using types::Pt;

// The default segments make the item draw from (0, 0) to (1, 2), which path_cmds below mirrors.
CompiledItem path_item(SvgStyle style, std::vector<PathSeg> segs = {PathSeg::move_to(0, 0), PathSeg::line_to(1, 2)},
                       std::optional<CompiledClip> clip = std::nullopt) {
  return CompiledItem{CompiledPath{std::move(segs), std::move(style), std::move(clip)}};
}

// The canvas commands those default segments should become once shifted by the offset.
std::vector<Command> path_cmds(Pt x, Pt y) {
  return {canvas::MoveTo{x, y}, canvas::LineTo{x + pt(1), y + pt(2)}};
}

std::vector<Command> cat(std::vector<std::vector<Command>> parts) {
  std::vector<Command> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Black fill matches the fresh canvas state, so opacity is the only state command sent before the
// path and the fill.
TEST(Replay, BlackFillOnABlackCanvas) {
  canvas::Canvas c(pt(100), pt(100));
  render_compiled_items({path_item(SvgStyle{})}, c, Pt::zero(), Pt::zero());
  EXPECT_EQ(c.commands, cat({{canvas::SetOpacity{1, 1}}, path_cmds(Pt::zero(), Pt::zero()), {canvas::Fill{}}}));
}

// Red fill and blue stroke of width 2 with even-odd filling, so every state setter differs from a
// fresh canvas and the paint is FillStrokeEvenOdd.
SvgStyle stroked_style() {
  SvgStyle s;
  s.fill.color = types::Color{1, 0, 0};
  s.stroke.color = types::Color{0, 0, 1};
  s.stroke_width = 2;
  s.line_cap = 1;
  s.line_join = 2;
  s.fill_evenodd = true;
  return s;
}

// The second pass on the same canvas repeats only miter limit, dash and opacity; colours, width,
// cap and join are skipped because the canvas state already holds them.
TEST(Replay, StrokedItemSetsStateOnlyWhereItDiffers) {
  canvas::Canvas c(pt(100), pt(100));
  const std::vector<CompiledItem> items = {path_item(stroked_style())};
  render_compiled_items(items, c, Pt::zero(), Pt::zero());
  const std::vector<Command> first =
      cat({{canvas::SetMiterLimit{pt(4)}, canvas::SetDash{{}, Pt::zero()}, canvas::SetOpacity{1, 1},
            canvas::SetFillColor{{1, 0, 0}}, canvas::SetStrokeColor{{0, 0, 1}}, canvas::SetLineWidth{pt(2)},
            canvas::SetLineCap{1}, canvas::SetLineJoin{2}},
           path_cmds(Pt::zero(), Pt::zero()),
           {canvas::FillStrokeEvenOdd{}}});
  EXPECT_EQ(c.commands, first);
  c.commands.clear();
  render_compiled_items(items, c, Pt::zero(), Pt::zero());
  const std::vector<Command> again = cat({{canvas::SetMiterLimit{pt(4)}, canvas::SetDash{{}, Pt::zero()},
                                           canvas::SetOpacity{1, 1}},
                                          path_cmds(Pt::zero(), Pt::zero()),
                                          {canvas::FillStrokeEvenOdd{}}});
  EXPECT_EQ(c.commands, again);
}

// The clip is shifted by the same offset as the item, 0.25 + 10 = 10.25, and drawn with the clip's
// even-odd flag between SaveState and the item, with RestoreState last.
TEST(Replay, ClipsBracketTheItemAndUndoItsState) {
  canvas::Canvas c(pt(100), pt(100));
  CompiledClip clip{{PathSeg::move_to(0.25f, 0), PathSeg::close()}, true};
  const std::vector<CompiledItem> items = {path_item(stroked_style(), {PathSeg::move_to(0, 0), PathSeg::line_to(1, 2)}, clip)};
  render_compiled_items(items, c, pt(10), pt(20));
  ASSERT_GE(c.commands.size(), 4u);
  EXPECT_EQ(c.commands[0], Command(canvas::SaveState{}));
  EXPECT_EQ(c.commands[1], Command(canvas::MoveTo{pt(10.25), pt(20)}));
  EXPECT_EQ(c.commands[2], Command(canvas::ClosePath{}));
  EXPECT_EQ(c.commands[3], Command(canvas::ClipPath{true}));
  EXPECT_EQ(c.commands.back(), Command(canvas::RestoreState{}));
  const std::size_t n = c.commands.size();
  render_compiled_items(items, c, pt(10), pt(20));
  EXPECT_EQ(c.commands.size(), 2 * n);  // the restore undid the colours, so they come again
  EXPECT_EQ(c.state, canvas::GraphicsState{});
}

// With a shading in place of a colour, the path only clips, and the shading axis is shifted by the
// offset: 10 + 100 = 110 and 20 + 50 = 70.
TEST(Replay, GradientFillIsClippedShading) {
  SvgStyle s;
  s.fill.color.reset();
  s.fill.url = "g";
  s.fill_shading = types::Shading{types::ShadingAxial{10, 20, 110, 20, {{0, {1, 0, 0}}}}};
  canvas::Canvas c(pt(300), pt(300));
  render_compiled_items({path_item(s)}, c, pt(100), pt(50));
  const std::vector<Command> want =
      cat({{canvas::SetOpacity{1, 1}, canvas::SaveState{}},
           path_cmds(pt(100), pt(50)),
           {canvas::ClipPath{false},
            canvas::ShadingFill{types::Shading{types::ShadingAxial{110, 70, 210, 70, {{0, {1, 0, 0}}}}}},
            canvas::RestoreState{}}});
  EXPECT_EQ(c.commands, want);
}

// The image box is shifted by the offset: 5 + 100 = 105 and 5 + 200 = 205, with its size
// unchanged.
TEST(Replay, OtherItemsAndEdgeCases) {
  canvas::Canvas c(pt(300), pt(300));
  render_compiled_items({CompiledItem{CompiledImage{"a.png", 5, 5, 20, 10}}}, c, pt(100), pt(200));
  const std::vector<Command> image = {canvas::DrawImage{pt(105), pt(205), pt(20), pt(10), "a.png"}};
  EXPECT_EQ(c.commands, image);

  // Offsets saturate as Pt addition does, and a coordinate that is not finite counts as 0.
  c.commands.clear();
  render_compiled_items({CompiledItem{CompiledImage{"b", 3e9f, std::nanf(""), 1, 1}}}, c, pt(100), pt(200));
  const std::vector<Command> far = {canvas::DrawImage{pt(100) + Pt::from_f32(3e9f), pt(200), pt(1), pt(1), "b"}};
  EXPECT_EQ(c.commands, far);
  c.commands.clear();
  // Adding −1e30 to the lowest raw Pt stays at that floor rather than wrapping around.
  render_compiled_items({CompiledItem{CompiledImage{"b", -1e30f, 0.0005f, 1, 1}}}, c,
                        Pt::from_raw(std::numeric_limits<int64_t>::min()), pt(-0.0004));
  const std::vector<Command> low = {canvas::DrawImage{Pt::from_raw(std::numeric_limits<int64_t>::min()),
                                                      pt(-0.0004) + Pt::from_f32(0.0005f), pt(1), pt(1), "b"}};
  EXPECT_EQ(c.commands, low);

  // An unresolved gradient url without a stroke colour pushes nothing.
  SvgStyle url_only;
  // A url with no resolved shading and no stroke colour draws nothing, and the clip is not pushed
  // either.
  url_only.fill = SvgPaint{"g", std::nullopt};
  c.commands.clear();
  render_compiled_items({path_item(url_only, {}, CompiledClip{{PathSeg::move_to(0, 0)}, false})}, c, pt(0), pt(0));
  EXPECT_TRUE(c.commands.empty());

  // A stroke colour with width 0 still sets its colour and width, but only fills; opacities pass through.
  SvgStyle thin;
  thin.stroke.color = types::Color{0, 0, 1};
  thin.stroke_width = 0;
  thin.fill_opacity = 0.5f;
  // The fill opacity 0.5 goes into SetOpacity while the stroke keeps 1; with width 0 the paint is
  // a plain Fill.
  render_compiled_items({path_item(thin, {})}, c, pt(0), pt(0));
  const std::vector<Command> want = {canvas::SetOpacity{0.5f, 1}, canvas::SetStrokeColor{{0, 0, 1}},
                                     canvas::SetLineWidth{Pt::zero()}, canvas::Fill{}};
  EXPECT_EQ(c.commands, want);

  // Dashes and phase in points; a NaN colour always differs from the state.
  SvgStyle dashed;
  dashed.fill.color = types::Color{std::nanf(""), 0, 0};
  dashed.stroke.color = types::Color{0, 0, 0};
  dashed.dash_array = {4, 2};
  dashed.dash_offset = 2;
  // A negative miter limit is sent as 0, as the first command below shows.
  dashed.miter_limit = -3;
  c.commands.clear();
  render_compiled_items({path_item(dashed, {})}, c, pt(0), pt(0));
  ASSERT_GE(c.commands.size(), 4u);
  EXPECT_EQ(c.commands[0], Command(canvas::SetMiterLimit{Pt::zero()}));
  EXPECT_EQ(c.commands[1], Command((canvas::SetDash{{pt(4), pt(2)}, pt(2)})));
  // The NaN red channel never equals the state, so SetFillColor is sent after miter limit, dash
  // and opacity.
  EXPECT_TRUE(std::holds_alternative<canvas::SetFillColor>(c.commands[3]));
}

}  // namespace
