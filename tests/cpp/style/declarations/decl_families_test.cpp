// Border, flex and grid, effect and transform declarations, and the declarations handled by name: declaration
// text in, declared slots, computed fields and css.computed members out.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "css/items.h"
#include "style/cascade/style_debug.h"
#include "style/declarations/decl_border.h"
#include "style/declarations/decl_custom.h"
#include "style/values/value_color.h"
#include "style_test_support.h"

namespace {

using namespace vellora::style;
using namespace vellora::style::testing;
using vellora::flowable::CalcLength;
using vellora::flowable::LengthSpec;
using vellora::types::Color;
using vellora::types::PaintFilterSpec;
using vellora::types::Pt;

// Helpers for expected values: a float in points, a points LengthSpec, and an optional ColorSpec
// that compares directly with the optional colour slots of StyleDelta.
Pt pt(float v) { return Pt::from_f32(v); }
LengthSpec pts(float v) { return LengthSpec::Points(pt(v)); }
std::optional<ColorSpec> rgb(float r, float g, float b) { return ColorSpec::Value(Color{r, g, b}); }
using Ops = std::vector<TransformOp>;

// One parameterised case: declaration text and a checker that runs on the normal delta parsed from
// that text.
struct DeltaCase {
  const char* css;
  std::function<void(const StyleDelta&)> check;
};

class Family : public ::testing::TestWithParam<DeltaCase> {};

// SCOPED_TRACE adds the declaration text to every failure the checker reports, so a failing case
// shows which declaration it came from.
TEST_P(Family, Slots) {
  SCOPED_TRACE(GetParam().css);
  GetParam().check(normal(GetParam().css));
}

// Checks the length of every side in border_width.sides against one value; nullopt checks that no
// side is set.
void expect_widths(const StyleDelta& d, std::optional<LengthSpec> l) {
  for (const auto& s : d.border_width.sides) EXPECT_EQ(s.length, l);
}
// Checks every border-style flag against one value. In the cases below solid gives true and none
// gives false.
void expect_lines(const StyleDelta& d, std::optional<bool> visible) {
  for (const auto& v : d.border_style_visible) EXPECT_EQ(v, visible);
}
// Checks the shared border_color slot and all four side colour slots against one value.
void expect_all_colors(const StyleDelta& d, const std::optional<ColorSpec>& c) {
  for (const auto* slot : {&d.border_color, &d.border_top_color, &d.border_right_color, &d.border_bottom_color,
                           &d.border_left_color}) {
    EXPECT_EQ(*slot, c);
  }
}

// Lengths convert at 0.75pt per px, so 2px is 1.5pt; thin and thick give 0.75pt and 3pt, and
// logical names land on physical sides (block-start on top, inline-end on right). A later unusable
// width such as 1em clears the side instead of keeping the earlier 2px. Colours with alpha are
// composited over white, so rgba(0,0,0,0) becomes white and alpha 0.5 becomes mid grey.
// currentcolor leaves a longhand empty but is kept as CurrentColor inside a side shorthand.
// inherit on border-width sets nothing.
INSTANTIATE_TEST_SUITE_P(
    Border, Family,
    ::testing::Values(
        DeltaCase{"border-top-width: thin",
                  [](const StyleDelta& d) { EXPECT_EQ(d.border_width.sides[kTop].length, pts(0.75f)); }},
        DeltaCase{"border-top-width: thick",
                  [](const StyleDelta& d) { EXPECT_EQ(d.border_width.sides[kTop].length, pts(3)); }},
        DeltaCase{"border-block-start-width: 2px",
                  [](const StyleDelta& d) { EXPECT_EQ(d.border_width.sides[kTop].length, pts(1.5f)); }},
        DeltaCase{"border-top-width: 2px; border-top-width: 1em",
                  [](const StyleDelta& d) { EXPECT_FALSE(d.border_width.sides[kTop].length); }},
        DeltaCase{"border-width: 1px 2px",
                  [](const StyleDelta& d) {
                    // With two values, the first goes to top and bottom and the second to right
                    // and left, giving 0.75pt and 1.5pt.
                    EXPECT_EQ(d.border_width.sides[kTop].length, pts(0.75f));
                    EXPECT_EQ(d.border_width.sides[kLeft].length, pts(1.5f));
                  }},
        DeltaCase{"border-width: inherit", [](const StyleDelta& d) { EXPECT_TRUE(d.is_empty()); }},
        DeltaCase{"border-top-width: calc(var(--w) * 2)",
                  [](const StyleDelta& d) {
                    // The var() inside calc() is kept as a reference with multiplier 2, and no
                    // length is stored.
                    EXPECT_EQ(d.border_width.sides[kTop].reference, (EdgeVar{"--w", 2.0f}));
                    EXPECT_FALSE(d.border_width.sides[kTop].length);
                  }},
        DeltaCase{"border-color: red blue", [](const StyleDelta& d) { expect_all_colors(d, rgb(1, 0, 0)); }},
        DeltaCase{"border-left-color: rgba(0, 0, 0, 0)",
                  [](const StyleDelta& d) { EXPECT_EQ(d.border_left_color, rgb(1, 1, 1)); }},
        DeltaCase{"border-inline-end-color: rgba(0, 0, 0, 0.5)",
                  [](const StyleDelta& d) { EXPECT_EQ(d.border_right_color, rgb(0.5f, 0.5f, 0.5f)); }},
        DeltaCase{"border-top-color: currentcolor", [](const StyleDelta& d) { EXPECT_TRUE(d.is_empty()); }},
        DeltaCase{"border-color: inherit",
                  [](const StyleDelta& d) {
                    // inherit fills all five colour slots with Inherit and leaves no var text.
                    expect_all_colors(d, ColorSpec::Inherit());
                    EXPECT_FALSE(d.border_color_var);
                  }},
        DeltaCase{"border-color: var(--a); border-color: unset",
                  [](const StyleDelta& d) {
                    // The later unset replaces the var() form: every colour slot holds Initial and
                    // both var texts are cleared.
                    expect_all_colors(d, ColorSpec::Initial());
                    EXPECT_FALSE(d.border_color_var);
                    EXPECT_FALSE(d.border_left_color_var);
                  }},
        DeltaCase{"border-top-color: red; border-top-color: var(--c)",
                  [](const StyleDelta& d) {
                    // A var() after a plain colour stores the whole var() text and clears the
                    // value slot.
                    EXPECT_EQ(d.border_top_color_var, "var(--c)");
                    EXPECT_FALSE(d.border_top_color);
                  }},
        DeltaCase{"border: 2px solid",
                  [](const StyleDelta& d) {
                    // A shorthand without a colour leaves every colour slot unset, while it still
                    // sets widths and styles on every side.
                    expect_widths(d, pts(1.5f));
                    expect_lines(d, true);
                    expect_all_colors(d, std::nullopt);
                  }},
        DeltaCase{"border: red",
                  [](const StyleDelta& d) {
                    // With only a colour, the shorthand still writes 1.5pt widths and false style
                    // flags on every side.
                    expect_widths(d, pts(1.5f));
                    expect_lines(d, false);
                    expect_all_colors(d, rgb(1, 0, 0));
                  }},
        DeltaCase{"border-bottom: 1pt dotted blue",
                  [](const StyleDelta& d) {
                    // A side shorthand touches only its own side and that side's colour slot;
                    // border_color and the other sides stay unset.
                    EXPECT_EQ(d.border_width.sides[kBottom].length, pts(1));
                    EXPECT_EQ(d.border_style_visible[kBottom], true);
                    EXPECT_FALSE(d.border_style_visible[kTop]);
                    EXPECT_EQ(d.border_bottom_color, rgb(0, 0, 1));
                    EXPECT_FALSE(d.border_color);
                  }},
        DeltaCase{"border: 1px solid var(--c)",
                  [](const StyleDelta& d) {
                    // In the shorthand the var() is stored as the bare name, in the shared var
                    // slot and in the per-side var slots alike.
                    expect_widths(d, pts(0.75f));
                    expect_lines(d, true);
                    EXPECT_EQ(d.border_color_var, "--c");
                    EXPECT_EQ(d.border_top_color_var, "--c");
                  }},
        // The shorthand's colour step takes the last referenced name, even the width's.
        DeltaCase{"border-left: var(--w) solid",
                  [](const StyleDelta& d) {
                    // The plain var() width becomes a reference with multiplier 1.
                    EXPECT_EQ(d.border_width.sides[kLeft].reference, (EdgeVar{"--w", 1.0f}));
                    EXPECT_EQ(d.border_style_visible[kLeft], true);
                    EXPECT_EQ(d.border_left_color_var, "--w");
                  }},
        DeltaCase{"border-right: currentcolor solid 2px 3px",
                  [](const StyleDelta& d) { EXPECT_EQ(d.border_right_color, ColorSpec::CurrentColor()); }},
        DeltaCase{"border-style: none solid",
                  [](const StyleDelta& d) {
                    // Two style values alternate like the width shorthand: none for top and
                    // bottom, solid for right and left.
                    EXPECT_EQ(d.border_style_visible[kTop], false);
                    EXPECT_EQ(d.border_style_visible[kRight], true);
                    EXPECT_EQ(d.border_style_visible[kBottom], false);
                    EXPECT_EQ(d.border_style_visible[kLeft], true);
                  }},
        DeltaCase{"border-inline-start-style: var(--s) dashed",
                  [](const StyleDelta& d) { EXPECT_EQ(d.border_style_visible[kLeft], true); }},
        DeltaCase{"border-spacing: 2pt",
                  [](const StyleDelta& d) { EXPECT_EQ(d.border_spacing, (std::array{pts(2), pts(2)})); }},
        DeltaCase{"border-spacing: 2pt 4pt",
                  [](const StyleDelta& d) { EXPECT_EQ(d.border_spacing, (std::array{pts(2), pts(4)})); }},
        DeltaCase{"border-radius: 4px 8px",
                  [](const StyleDelta& d) {
                    // 4px 8px becomes 3pt and 6pt, repeated over the four corners in alternating
                    // order.
                    EXPECT_EQ(d.border_radius, (std::array{pts(3), pts(6), pts(3), pts(6)}));
                  }}));

// Reverse forms collapse onto their base mode, so column-reverse gives Column and wrap-reverse
// gives Wrap. inherit and initial become concrete modes: Row for flex-direction and NoWrap for
// flex-wrap. A var() in flex-direction or align-items sets nothing, and so does a var() in
// flex-grow next to an inherit flex-shrink. order rounds halves away from zero (2.5 to 3, -2.5 to
// -3), and -ms-flex-order is read as order.
INSTANTIATE_TEST_SUITE_P(
    Flex, Family,
    ::testing::Values(
        DeltaCase{"flex-direction: column-reverse",
                  [](const StyleDelta& d) { EXPECT_EQ(d.flex_direction, FlexDirectionMode::Column); }},
        DeltaCase{"flex-direction: var(--d)", [](const StyleDelta& d) { EXPECT_TRUE(d.is_empty()); }},
        DeltaCase{"flex-direction: inherit",
                  [](const StyleDelta& d) { EXPECT_EQ(d.flex_direction, FlexDirectionMode::Row); }},
        DeltaCase{"flex-wrap: wrap-reverse", [](const StyleDelta& d) { EXPECT_EQ(d.flex_wrap, FlexWrapMode::Wrap); }},
        DeltaCase{"flex-wrap: initial", [](const StyleDelta& d) { EXPECT_EQ(d.flex_wrap, FlexWrapMode::NoWrap); }},
        DeltaCase{"flex-flow: column",
                  [](const StyleDelta& d) {
                    // flex-flow with only a direction still writes flex_wrap, as NoWrap.
                    EXPECT_EQ(d.flex_direction, FlexDirectionMode::Column);
                    EXPECT_EQ(d.flex_wrap, FlexWrapMode::NoWrap);
                  }},
        DeltaCase{"flex-flow: wrap",
                  [](const StyleDelta& d) {
                    // With only a wrap value, flex-flow writes flex_direction as Row.
                    EXPECT_EQ(d.flex_direction, FlexDirectionMode::Row);
                    EXPECT_EQ(d.flex_wrap, FlexWrapMode::Wrap);
                  }},
        DeltaCase{"flex: 2",
                  [](const StyleDelta& d) {
                    // A single number sets grow, with shrink 1 and a 0pt basis.
                    EXPECT_EQ(d.flex_grow, 2.0f);
                    EXPECT_EQ(d.flex_shrink, 1.0f);
                    EXPECT_EQ(d.flex_basis, pts(0));
                  }},
        DeltaCase{"flex: none",
                  [](const StyleDelta& d) {
                    // none gives grow 0, shrink 0 and an auto basis.
                    EXPECT_EQ(d.flex_grow, 0.0f);
                    EXPECT_EQ(d.flex_shrink, 0.0f);
                    EXPECT_EQ(d.flex_basis, LengthSpec::Auto());
                  }},
        DeltaCase{"flex-basis: 10pt; flex-basis: 10vw", [](const StyleDelta& d) { EXPECT_FALSE(d.flex_basis); }},
        DeltaCase{"flex-basis: 10pt; flex: 1 1 10vw",
                  [](const StyleDelta& d) {
                    // The shorthand's vw basis is not taken, so the earlier 10pt basis survives
                    // while grow is still set. A direct flex-basis in vw clears the slot instead.
                    EXPECT_EQ(d.flex_basis, pts(10));
                    EXPECT_EQ(d.flex_grow, 1.0f);
                  }},
        DeltaCase{"flex: 2 var(--b)",
                  [](const StyleDelta& d) {
                    // With a var() after the grow factor, shrink stays unset and no var text is
                    // kept for the basis.
                    EXPECT_EQ(d.flex_grow, 2.0f);
                    EXPECT_FALSE(d.flex_shrink);
                    EXPECT_EQ(d.flex_basis, pts(1.5f));
                    EXPECT_FALSE(d.flex_basis_var);
                  }},
        DeltaCase{"flex-basis: var(--b)", [](const StyleDelta& d) { EXPECT_EQ(d.flex_basis_var, "var(--b)"); }},
        DeltaCase{"flex-basis: inherit",
                  [](const StyleDelta& d) { EXPECT_EQ(d.flex_basis, LengthSpec::Inherit()); }},
        DeltaCase{"flex-basis: 5pt; flex-basis: content",
                  [](const StyleDelta& d) {
                    // content is not taken as a basis, so the earlier 5pt stays and no var text is
                    // stored.
                    EXPECT_EQ(d.flex_basis, pts(5));
                    EXPECT_FALSE(d.flex_basis_var);
                  }},
        DeltaCase{"flex-grow: var(--g); flex-shrink: inherit", [](const StyleDelta& d) { EXPECT_TRUE(d.is_empty()); }},
        DeltaCase{"order: 3", [](const StyleDelta& d) { EXPECT_EQ(d.order, 3); }},
        DeltaCase{"order: 2.5", [](const StyleDelta& d) { EXPECT_EQ(d.order, 3); }},
        DeltaCase{"order: -2.5", [](const StyleDelta& d) { EXPECT_EQ(d.order, -3); }},
        DeltaCase{"-ms-flex-order: 4", [](const StyleDelta& d) { EXPECT_EQ(d.order, 4); }},
        DeltaCase{"justify-content: space-evenly",
                  [](const StyleDelta& d) { EXPECT_EQ(d.justify_content, AlignContentMode::SpaceEvenly); }},
        DeltaCase{"justify-content: right",
                  [](const StyleDelta& d) { EXPECT_EQ(d.justify_content, AlignContentMode::FlexStart); }},
        DeltaCase{"justify-content: stretch",
                  [](const StyleDelta& d) { EXPECT_EQ(d.justify_content, AlignContentMode::FlexStart); }},
        DeltaCase{"align-content: safe center",
                  [](const StyleDelta& d) { EXPECT_EQ(d.align_content, AlignContentMode::Center); }},
        DeltaCase{"align-content: var(--x) end",
                  [](const StyleDelta& d) { EXPECT_EQ(d.align_content, AlignContentMode::FlexEnd); }},
        DeltaCase{"align-items: self-end",
                  [](const StyleDelta& d) { EXPECT_EQ(d.align_items, AlignItemsMode::FlexStart); }},
        DeltaCase{"align-self: self-end", [](const StyleDelta& d) { EXPECT_EQ(d.align_self, AlignSelfMode::FlexEnd); }},
        DeltaCase{"align-items: normal",
                  [](const StyleDelta& d) { EXPECT_EQ(d.align_items, AlignItemsMode::FlexStart); }},
        DeltaCase{"align-self: normal", [](const StyleDelta& d) { EXPECT_EQ(d.align_self, AlignSelfMode::Auto); }},
        DeltaCase{"align-self: inherit",
                  [](const StyleDelta& d) { EXPECT_EQ(d.align_self, AlignSelfMode::FlexStart); }},
        DeltaCase{"align-items: var(--a)", [](const StyleDelta& d) { EXPECT_TRUE(d.is_empty()); }},
        DeltaCase{"place-items: center",
                  [](const StyleDelta& d) { EXPECT_EQ(d.align_items, AlignItemsMode::Center); }},
        DeltaCase{"place-content: space-between end",
                  [](const StyleDelta& d) {
                    // For justify-content, right and stretch give FlexStart; safe is dropped, and
                    // a leading var() is skipped before end. self-end gives FlexStart for
                    // align-items but FlexEnd for align-self. normal gives FlexStart for
                    // align-items and Auto for align-self, and inherit on align-self gives
                    // FlexStart. In place-content the first value is the align part and the second
                    // the justify part.
                    EXPECT_EQ(d.align_content, AlignContentMode::SpaceBetween);
                    EXPECT_EQ(d.justify_content, AlignContentMode::FlexEnd);
                  }},
        DeltaCase{"gap: 10px 20px", [](const StyleDelta& d) { EXPECT_EQ(d.gap, pts(7.5f)); }},
        DeltaCase{"row-gap: 2px; column-gap: 4px", [](const StyleDelta& d) { EXPECT_EQ(d.gap, pts(3)); }},
        DeltaCase{"gap: normal", [](const StyleDelta& d) { EXPECT_EQ(d.gap, pts(0)); }},
        DeltaCase{"gap: 1pt; gap: var(--g)",
                  [](const StyleDelta& d) {
                    // gap keeps one length: the first of two values (10px gives 7.5pt), the last
                    // of row-gap and column-gap (4px gives 3pt), and 0pt for normal. Here the
                    // var() text is stored beside the earlier 1pt rather than clearing it.
                    EXPECT_EQ(d.gap_var, "var(--g)");
                    EXPECT_EQ(d.gap, pts(1));
                  }},
        DeltaCase{"gap: inherit", [](const StyleDelta& d) { EXPECT_EQ(d.gap, LengthSpec::Inherit()); }},
        DeltaCase{"grid-template-columns: repeat(3, 1fr) 200px",
                  [](const StyleDelta& d) { EXPECT_EQ(d.grid_columns, 4u); }},
        DeltaCase{"grid-template-columns: 1fr; grid-template-columns: none",
                  [](const StyleDelta& d) { EXPECT_FALSE(d.grid_columns); }},
        DeltaCase{"grid-template-columns: inherit", [](const StyleDelta& d) { EXPECT_EQ(d.grid_columns, 1u); }},
        DeltaCase{"grid-row: 2 / 4", [](const StyleDelta& d) { EXPECT_EQ(d.grid_row_start, 2u); }},
        DeltaCase{"grid-column: 3; grid-column: span 2",
                  [](const StyleDelta& d) { EXPECT_FALSE(d.grid_column_start); }},
        DeltaCase{"grid-row-start: 2000000000", [](const StyleDelta& d) { EXPECT_EQ(d.grid_row_start, 1000u); }},
        DeltaCase{"grid-area: 2 / 3",
                  [](const StyleDelta& d) {
                    // repeat(3, 1fr) plus one more track counts 4 columns, none clears the count,
                    // and inherit gives 1. Only start lines are stored: span clears an earlier
                    // start, and 2000000000 is clamped to 1000. grid-area 2 / 3 sets row start 2
                    // and column start 3.
                    EXPECT_EQ(d.grid_row_start, 2u);
                    EXPECT_EQ(d.grid_column_start, 3u);
                  }},
        DeltaCase{"grid-row-start: 5; grid-area: auto / 3",
                  [](const StyleDelta& d) {
                    // An auto row in grid-area leaves the earlier grid-row-start of 5.
                    EXPECT_EQ(d.grid_row_start, 5u);
                    EXPECT_EQ(d.grid_column_start, 3u);
                  }}));

// box-shadow keeps only the first shadow of a list, and a later none does not clear an earlier
// shadow. filter keeps saturate but not blur, so blur(2px) alone sets nothing. backdrop-filter
// adds up its blurs, 1.5pt plus 3pt giving 4.5pt, and it is also read under its -webkit- name.
INSTANTIATE_TEST_SUITE_P(
    Effects, Family,
    ::testing::Values(
        DeltaCase{"box-shadow: 1px 2px red, 3px 4px blue",
                  [](const StyleDelta& d) {
                    // The first shadow's x offset of 1px becomes 0.75pt, and its colour is red.
                    ASSERT_TRUE(d.box_shadow);
                    EXPECT_EQ(d.box_shadow->offset_x, pts(0.75f));
                    EXPECT_EQ(d.box_shadow->color, (Color{1, 0, 0}));
                  }},
        DeltaCase{"box-shadow: 1px 2px; box-shadow: none",
                  [](const StyleDelta& d) { EXPECT_EQ(d.box_shadow->offset_y, pts(1.5f)); }},
        DeltaCase{"box-shadow: 1px 2px var(--shadow)",
                  [](const StyleDelta& d) { EXPECT_EQ(d.box_shadow->color_var, "var(--shadow)"); }},
        DeltaCase{"clip-path: inset(10px)",
                  [](const StyleDelta& d) {
                    // One inset length fills all four sides as 7.5pt. A later circle() leaves the
                    // inset in place, while none and inherit have values of their own.
                    EXPECT_EQ(d.clip_path, ClipPathValue::Inset({pts(7.5f), pts(7.5f), pts(7.5f), pts(7.5f)}));
                  }},
        DeltaCase{"clip-path: inset(1px); clip-path: circle(50%)",
                  [](const StyleDelta& d) { EXPECT_EQ(d.clip_path->kind, ClipPathValue::Kind::Inset); }},
        DeltaCase{"clip-path: none", [](const StyleDelta& d) { EXPECT_EQ(d.clip_path, ClipPathValue::None()); }},
        DeltaCase{"clip-path: inherit", [](const StyleDelta& d) { EXPECT_EQ(d.clip_path, ClipPathValue::Inherit()); }},
        DeltaCase{"filter: blur(2px)", [](const StyleDelta& d) { EXPECT_TRUE(d.is_empty()); }},
        DeltaCase{"filter: saturate(50%)",
                  [](const StyleDelta& d) { EXPECT_EQ(d.paint_filter, (PaintFilterSpec{0.5f, Pt()})); }},
        DeltaCase{"backdrop-filter: blur(2px) blur(4px)",
                  [](const StyleDelta& d) { EXPECT_EQ(d.backdrop_filter, (PaintFilterSpec{1.0f, pt(4.5f)})); }},
        DeltaCase{"-webkit-backdrop-filter: blur(2px)",
                  [](const StyleDelta& d) { EXPECT_EQ(d.backdrop_filter, (PaintFilterSpec{1.0f, pt(1.5f)})); }},
        DeltaCase{"transform: translateX(10px) rotate(90deg)",
                  [](const StyleDelta& d) {
                    // translateX fills y with 0pt, and 90deg becomes 1.5707964 radians.
                    EXPECT_EQ(d.transform, TransformListSpec::Ops({{TransformOp::Translate{pts(7.5f), pts(0)}},
                                                                   {TransformOp::Rotate{1.5707964f}}}));
                  }},
        DeltaCase{"transform: rotate(1grad) rotate(0.5turn) rotate(1rad) rotate(0)",
                  [](const StyleDelta& d) {
                    // Angles become radians: a grad is 180/200 of a degree, a turn is 360 degrees,
                    // rad passes through unchanged, and a unitless 0 is accepted.
                    EXPECT_EQ(d.transform,
                              TransformListSpec::Ops({{TransformOp::Rotate{1.0f * 180.0f / 200.0f * 0.017453292f}},
                                                      {TransformOp::Rotate{0.5f * 360.0f * 0.017453292f}},
                                                      {TransformOp::Rotate{1.0f}},
                                                      {TransformOp::Rotate{0.0f}}}));
                  }},
        DeltaCase{"transform: none", [](const StyleDelta& d) { EXPECT_EQ(d.transform, TransformListSpec::Ops({})); }},
        DeltaCase{"transform: rotateX(10deg)", [](const StyleDelta& d) { EXPECT_FALSE(d.transform); }},
        DeltaCase{"transform: translate3d(1px, 2px, 0)",
                  [](const StyleDelta& d) {
                    // translate3d with a zero z reduces to a 2D translate. A non-zero z drops the
                    // whole transform, and so does rotateX.
                    EXPECT_EQ(d.transform, TransformListSpec::Ops({{TransformOp::Translate{pts(0.75f), pts(1.5f)}}}));
                  }},
        DeltaCase{"transform: translate3d(1px, 2px, 3px)", [](const StyleDelta& d) { EXPECT_FALSE(d.transform); }},
        DeltaCase{"transform: rotate3d(0, 0, -1, 90deg)",
                  [](const StyleDelta& d) {
                    // A rotation about the negative z axis is stored as the negated angle, -90deg
                    // in radians.
                    EXPECT_EQ(d.transform, TransformListSpec::Ops({{TransformOp::Rotate{-1.5707964f}}}));
                  }},
        DeltaCase{"transform: matrix(1, 0, 0, 1, 10, 20)",
                  [](const StyleDelta& d) {
                    // Only the last two matrix arguments are lengths: 10 and 20 px become 7.5pt
                    // and 15pt.
                    EXPECT_EQ(d.transform,
                              TransformListSpec::Ops({{TransformOp::Matrix{1, 0, 0, 1, pt(7.5f), pt(15)}}}));
                  }},
        DeltaCase{"transform: matrix3d(1,0,0,0, 0,1,0,0, 0,0,1,0, 10,20,0,1)",
                  [](const StyleDelta& d) {
                    // A matrix3d whose z parts are identity reduces to the same 2D matrix as the
                    // matrix() case.
                    EXPECT_EQ(d.transform,
                              TransformListSpec::Ops({{TransformOp::Matrix{1, 0, 0, 1, pt(7.5f), pt(15)}}}));
                  }},
        DeltaCase{"transform: scale(1e30)",
                  [](const StyleDelta& d) {
                    // Scale factors are stored without clamping, even 1e30.
                    EXPECT_EQ(d.transform, TransformListSpec::Ops({{TransformOp::Scale{1e30f, 1e30f}}}));
                  }},
        DeltaCase{"translate: none; scale: none",
                  [](const StyleDelta& d) {
                    // none on the individual properties gives an empty op list, not an unset slot.
                    EXPECT_EQ(d.translate, TransformListSpec::Ops({}));
                    EXPECT_EQ(d.scale, TransformListSpec::Ops({}));
                  }},
        DeltaCase{"scale: 2 3 1",
                  [](const StyleDelta& d) { EXPECT_EQ(d.scale, TransformListSpec::Ops({{TransformOp::Scale{2, 3}}})); }},
        DeltaCase{"rotate: 0 0 1 45deg",
                  [](const StyleDelta& d) {
                    // An axis-angle rotate about z becomes a plain rotation of 0.7853982 radians,
                    // while rotate about the x keyword is rejected.
                    EXPECT_EQ(d.rotate, TransformListSpec::Ops({{TransformOp::Rotate{0.7853982f}}}));
                  }},
        DeltaCase{"rotate: none", [](const StyleDelta& d) { EXPECT_EQ(d.rotate, TransformListSpec::Ops({})); }},
        DeltaCase{"rotate: x 45deg", [](const StyleDelta& d) { EXPECT_FALSE(d.rotate); }},
        DeltaCase{"translate: 10px 50%",
                  [](const StyleDelta& d) {
                    // A percentage is kept as a fraction, so 50% becomes 0.5.
                    EXPECT_EQ(d.translate,
                              TransformListSpec::Ops({{TransformOp::Translate{pts(7.5f), LengthSpec::Percent(0.5f)}}}));
                  }},
        DeltaCase{"transform: rotate(5deg); transform: var(--t)",
                  [](const StyleDelta& d) {
                    // The var() text is stored, and the earlier one-op transform stays in place.
                    EXPECT_EQ(d.transform_var, "var(--t)");
                    EXPECT_EQ(d.transform->ops.size(), 1u);
                  }},
        DeltaCase{"rotate: unset", [](const StyleDelta& d) { EXPECT_EQ(d.rotate, TransformListSpec::Initial()); }},
        DeltaCase{"translate: inherit",
                  [](const StyleDelta& d) { EXPECT_EQ(d.translate, TransformListSpec::Inherit()); }},
        DeltaCase{"transform-origin: right 10px bottom 0%",
                  [](const StyleDelta& d) {
                    // right 10px is stored as calc(-7.5pt + 100%). The CalcLength fields are
                    // points, percent fraction, em and rem, the order in which the debug text
                    // prints them. bottom 0% becomes 100%.
                    ASSERT_TRUE(d.transform_origin);
                    EXPECT_EQ(d.transform_origin->value.x, LengthSpec::Calc(CalcLength{pt(-7.5f), 1, 0, 0}));
                    EXPECT_EQ(d.transform_origin->value.y, LengthSpec::Percent(1));
                  }},
        DeltaCase{"transform-origin: bottom 25% right 2em",
                  [](const StyleDelta& d) {
                    // Offsets from bottom and right are measured back from 100%: bottom 25% gives
                    // 75%, and right 2em gives 100% minus 2em.
                    EXPECT_EQ(d.transform_origin->value.x, LengthSpec::Calc(CalcLength{Pt(), 1, -2, 0}));
                    EXPECT_EQ(d.transform_origin->value.y, LengthSpec::Percent(0.75f));
                  }},
        DeltaCase{"transform-origin: left top",
                  [](const StyleDelta& d) {
                    // The keywords left and top become 0% on each axis.
                    EXPECT_EQ(d.transform_origin,
                              KeywordOr<TransformOrigin>::Of({LengthSpec::Percent(0), LengthSpec::Percent(0)}));
                  }},
        DeltaCase{"transform-origin: top 10px",
                  [](const StyleDelta& d) {
                    // With top as the only keyword, the length goes to x as 7.5pt and y is 0%. An
                    // ex offset rejects the whole value, and revert is stored as Initial.
                    EXPECT_EQ(d.transform_origin,
                              KeywordOr<TransformOrigin>::Of({pts(7.5f), LengthSpec::Percent(0)}));
                  }},
        DeltaCase{"transform-origin: 2ex center", [](const StyleDelta& d) { EXPECT_FALSE(d.transform_origin); }},
        DeltaCase{"transform-origin: revert",
                  [](const StyleDelta& d) { EXPECT_EQ(d.transform_origin, KeywordOr<TransformOrigin>::Initial()); }}));

// Property names match case-insensitively, and a later overlay leaves Screen in place. content
// joins its string parts and skips attr(), which gives ab. Unknown names, unknown vendor-prefixed
// names and a var() in opacity all leave the delta empty.
INSTANTIATE_TEST_SUITE_P(
    ByName, Family,
    ::testing::Values(
        DeltaCase{"Mix-Blend-Mode: multiply",
                  [](const StyleDelta& d) { EXPECT_EQ(d.mix_blend_mode, vellora::types::MixBlendMode::Multiply); }},
        DeltaCase{"mix-blend-mode: screen; mix-blend-mode: overlay",
                  [](const StyleDelta& d) { EXPECT_EQ(d.mix_blend_mode, vellora::types::MixBlendMode::Screen); }},
        DeltaCase{"content: \"a\" attr(x) \"b\"", [](const StyleDelta& d) { EXPECT_EQ(d.content, ContentSpec::Text("ab")); }},
        DeltaCase{"orphans: 0; widows: -2",
                  [](const StyleDelta& d) {
                    // orphans and widows are raised to at least 1, so 0 and -2 both give 1.
                    EXPECT_EQ(d.orphans, 1u);
                    EXPECT_EQ(d.widows, 1u);
                  }},
        DeltaCase{"orphans: 4; widows: 3.7",
                  [](const StyleDelta& d) {
                    // A fractional count is cut down, so 3.7 becomes 3; auto sets nothing.
                    EXPECT_EQ(d.orphans, 4u);
                    EXPECT_EQ(d.widows, 3u);
                  }},
        DeltaCase{"orphans: auto", [](const StyleDelta& d) { EXPECT_TRUE(d.is_empty()); }},
        DeltaCase{"page-break-before: always; break-after: page; break-inside: avoid-page",
                  [](const StyleDelta& d) {
                    // The legacy page-break-before: always maps to Page, and break-inside:
                    // avoid-page maps to Avoid.
                    EXPECT_EQ(d.break_before, vellora::flowable::BreakAfter::Page);
                    EXPECT_EQ(d.break_after, vellora::flowable::BreakAfter::Page);
                    EXPECT_EQ(d.break_inside, vellora::flowable::BreakInside::Avoid);
                  }},
        DeltaCase{"break-before: avoid; break-after: always avoid",
                  [](const StyleDelta& d) {
                    // avoid in break-before gives Auto, while always avoid in break-after still
                    // gives Page.
                    EXPECT_EQ(d.break_before, vellora::flowable::BreakAfter::Auto);
                    EXPECT_EQ(d.break_after, vellora::flowable::BreakAfter::Page);
                  }},
        DeltaCase{"caption-side: bottom; table-layout: fixed; border-collapse: collapse",
                  [](const StyleDelta& d) {
                    EXPECT_EQ(d.caption_side, CaptionSideMode::Bottom);
                    EXPECT_EQ(d.table_layout, vellora::flowable::TableLayoutMode::Fixed);
                    EXPECT_EQ(d.border_collapse, vellora::flowable::BorderCollapseMode::Collapse);
                  }},
        DeltaCase{"caption-side: inherit; border-collapse: initial",
                  [](const StyleDelta& d) {
                    // inherit and initial become concrete values: Top for caption-side and
                    // Separate for border-collapse.
                    EXPECT_EQ(d.caption_side, CaptionSideMode::Top);
                    EXPECT_EQ(d.border_collapse, vellora::flowable::BorderCollapseMode::Separate);
                  }},
        DeltaCase{"foo: bar; -x-thing: 1; opacity: var(--o)", [](const StyleDelta& d) { EXPECT_TRUE(d.is_empty()); }}));

// Every custom property appears in the raw-text map and in exactly one typed map, and each colour
// comes with an alpha entry; the checks below show which text lands where.
TEST(CustomMaps, TheClassifierOrderDecidesTheMap) {
  auto d = normal(
      "--brand: #ff0000; --half: rgba(0, 0, 0, 0.5); --pad: 12px; --a: var(--b); --c: calc(var(--x) + 1px);"
      "--font: Georgia, serif; --rgb: 255, 128, 0; --x: 2 3; --empty: ; --Main-Color: blue; --kw: inherit;"
      "--bare: --other");
  // Counts how many of the four typed maps hold the name.
  auto in_typed_maps = [&](const std::string& name) {
    return int(d.custom_lengths.count(name)) + int(d.custom_colors.count(name)) + int(d.custom_var_refs.count(name)) +
           int(d.custom_font_stacks.count(name));
  };
  for (const auto& [name, text] : d.custom_raw_texts) {
    EXPECT_EQ(in_typed_maps(name), 1) << name;
    // Every colour entry must have a matching alpha entry, and a non-colour name must have
    // neither.
    EXPECT_EQ(d.custom_colors.count(name), d.custom_color_alphas.count(name)) << name;
  }
  EXPECT_EQ(d.custom_colors["--brand"], (Color{1, 0, 0}));
  EXPECT_EQ(d.custom_raw_texts["--brand"], "#ff0000");
  // Read from the tokens (alpha byte 128), already composited: its alpha is not kept.
  EXPECT_EQ(d.custom_colors["--half"], composite_over_white(Color{0, 0, 0}, 128.0f / 255.0f));
  EXPECT_EQ(d.custom_color_alphas["--half"], 1.0f);
  // 12px is stored as 9pt, and its raw text is rewritten to 9.000pt.
  EXPECT_EQ(d.custom_lengths["--pad"], pts(9));
  EXPECT_EQ(d.custom_raw_texts["--pad"], "9.000pt");
  EXPECT_EQ(d.custom_var_refs["--a"], "var(--b)");
  // Inside a var reference the plain 1px is rewritten to 0.750pt, while var(--x) stays as written.
  EXPECT_EQ(d.custom_var_refs["--c"], "calc(var(--x) + 0.750pt)");
  ASSERT_TRUE(d.custom_font_stacks.count("--font"));
  // A comma list of three numbers is read as 0–255 channels, so 128 becomes 128/255.
  EXPECT_EQ(d.custom_colors["--rgb"], (Color{1, 128.0f / 255.0f, 0}));
  // With two bare numbers the first is read as px: 2 gives 1.5pt.
  EXPECT_EQ(d.custom_lengths["--x"], pts(1.5f));
  // An empty value is kept as empty text in both the raw map and the var map.
  EXPECT_EQ(d.custom_raw_texts["--empty"], "");
  EXPECT_EQ(d.custom_var_refs["--empty"], "");
  // Names are stored lower-cased.
  EXPECT_EQ(d.custom_colors["--main-color"], (Color{0, 0, 1}));
  // A keyword such as inherit lands in the font-stack map, and a bare custom name lands in the var
  // map.
  EXPECT_TRUE(d.custom_font_stacks.count("--kw"));
  EXPECT_EQ(d.custom_var_refs["--bare"], "--other");

  // A later declaration of the same name moves it to its new map and removes its colour and alpha
  // entries.
  d = normal("--c: red; --c: 4pt");
  EXPECT_EQ(d.custom_lengths["--c"], pts(4));
  EXPECT_FALSE(d.custom_colors.count("--c"));
  EXPECT_FALSE(d.custom_color_alphas.count("--c"));
}

// Called directly on raw tokens, transparent becomes white with its 0 alpha kept, unlike --half
// above, whose alpha reads as 1.
TEST(CustomMaps, AColourOnlyTheTextReaderTakesKeepsItsAlpha) {
  StyleDelta d;
  apply_custom_property("--t", vellora::css::parse_raw_list("transparent"), d);
  EXPECT_EQ(d.custom_colors["--t"], (Color{1, 1, 1}));
  EXPECT_EQ(d.custom_color_alphas["--t"], 0.0f);
}

// apply_custom_property also takes standard property names and writes the same slots the family
// cases above check.
TEST(ByName, TransformAndBorderFamilies) {
  auto raw = [](const char* text) { return vellora::css::parse_raw_list(text); };
  StyleDelta d;
  // A var() transform stores only the text. Further down, row-gap writes the shared gap slot, 4px
  // as 3pt.
  apply_custom_property("transform", raw("var(--t)"), d);
  EXPECT_FALSE(d.transform);
  EXPECT_EQ(d.transform_var, "var(--t)");
  apply_custom_property("rotate", raw("45deg"), d);
  EXPECT_EQ(d.rotate, TransformListSpec::Ops({{TransformOp::Rotate{0.7853982f}}}));
  apply_custom_property("row-gap", raw("4px"), d);
  EXPECT_EQ(d.gap, pts(3));

  d = StyleDelta();
  apply_custom_property("border", raw("2px dashed #00ff00"), d);
  expect_widths(d, pts(1.5f));
  expect_lines(d, true);
  expect_all_colors(d, rgb(0, 1, 0));

  d = StyleDelta();
  // The logical start side maps to left, and without a colour no colour slot is set. Below,
  // block-end maps to bottom and inline-end maps to right.
  apply_custom_property("border-inline-start", raw("1pt solid"), d);
  EXPECT_EQ(d.border_width.sides[kLeft].length, pts(1));
  EXPECT_EQ(d.border_style_visible[kLeft], true);
  expect_all_colors(d, std::nullopt);
  apply_custom_property("border-block-end-color", raw("red"), d);
  EXPECT_EQ(d.border_bottom_color, rgb(1, 0, 0));
  apply_custom_property("border-inline-end-width", raw("3pt"), d);
  EXPECT_EQ(d.border_width.sides[kRight].length, pts(3));
  apply_custom_property("border-top-width", raw("calc(var(--w) * 2)"), d);
  EXPECT_EQ(d.border_width.sides[kTop].reference, (EdgeVar{"--w", 2.0f}));
  apply_custom_property("border-left-color", raw("rgba(0, 0, 0, 0.5)"), d);
  // rgba with alpha 0.5 is composited over white using the alpha byte 128.
  EXPECT_EQ(d.border_left_color, ColorSpec::Value(composite_over_white(Color{0, 0, 0}, 128.0f / 255.0f)));

  d = StyleDelta();
  // A var() with a fallback is stored whole. The shorthand then replaces it with the bare name and
  // leaves no plain colour.
  apply_custom_property("border-color", raw("var(--c, red)"), d);
  EXPECT_EQ(d.border_color_var, "var(--c, red)");
  apply_custom_property("border", raw("1px solid var(--c)"), d);
  EXPECT_EQ(d.border_color_var, "--c");
  EXPECT_FALSE(d.border_color);
  expect_widths(d, pts(0.75f));

  d = StyleDelta();
  apply_custom_property("border-style", raw("none"), d);
  expect_lines(d, false);
  // inherit after none leaves the flags false.
  apply_custom_property("border-style", raw("inherit"), d);
  expect_lines(d, false);
  // A colour property name maps to its side, and a name that is not a colour property gives All.
  EXPECT_EQ(border_color_target_from_property_name("border-inline-end-color"), BorderSideTarget::Right);
  EXPECT_EQ(border_color_target_from_property_name("border-top-width"), BorderSideTarget::All);
  // first_integer skips leading non-number tokens and truncates 3.7 to 3. It clamps 1e20 to
  // INT32_MAX and gives nullopt when there is no number.
  EXPECT_EQ(first_integer(raw("x 3.7")), 3);
  EXPECT_EQ(first_integer(raw("1e20")), INT32_MAX);
  EXPECT_FALSE(first_integer(raw("x")));
}

// Declaration text and the substrings that must appear in the debug JSON of its computed style.
struct ComputedCase {
  const char* css;
  std::vector<const char*> members;
};

class ComputedMembers : public ::testing::TestWithParam<ComputedCase> {};

TEST_P(ComputedMembers, DebugText) {
  // Each expected member is a raw substring of the JSON, so one string can pin several
  // neighbouring keys in their order.
  std::string json = debug_style_json(computed(GetParam().css));
  for (const char* m : GetParam().members) {
    EXPECT_NE(json.find(m), std::string::npos) << GetParam().css << "\n" << m << "\n" << json;
  }
}

// The individual translate and rotate properties print before the transform list's own ops, and a
// right offset shows as calc with zero em and rem parts. A three-value inset copies its right
// value to the left: 0.75, 1.5, 2.25, 1.5pt. Backdrop blurs add up to 4.5pt beside saturate 2, and
// a blur-only filter prints null. A side colour overrides one side of the shorthand. repeat(2,
// 1fr) counts 2 columns, and three 1fr rows count 3.
INSTANTIATE_TEST_SUITE_P(
    Families, ComputedMembers,
    ::testing::Values(
        ComputedCase{"transform: translate(10px) rotate(45deg)",
                     {R"x("transform":"translate(7.500pt, 0.000pt) rotate(0.785398rad)")x"}},
        ComputedCase{"transform: matrix(1, 0, 0, 1, 10, 20) scale(2, 0.5) skew(1rad)",
                     {R"x("transform":"matrix(1.000000, 0.000000, 0.000000, 1.000000, 7.500pt, 15.000pt) )x"
                      R"x(scale(2.000000, 0.500000) skew(1.000000rad, 0.000000rad)")x"}},
        ComputedCase{"translate: 10px; rotate: 90deg; transform: scale(2)",
                     {R"x("transform":"translate(7.500pt, 0.000pt) rotate(1.570796rad) scale(2.000000, 2.000000)")x"}},
        ComputedCase{"transform-origin: right 10px top 0px",
                     {R"x("transform_origin":"calc(-7.500pt + 100.000% + 0.000em + 0.000rem) 0.000pt")x"}},
        ComputedCase{"clip-path: inset(1px 2px 3px)",
                     {R"("clip_path_inset":"0.750pt 1.500pt 2.250pt 1.500pt")"}},
        ComputedCase{"clip-path: none", {R"("clip_path_inset":null)"}},
        ComputedCase{"filter: saturate(50%); backdrop-filter: blur(2px) blur(4px) saturate(2)",
                     {R"x("paint_filter":"saturate(0.500)","backdrop_filter":"blur(4.500pt) saturate(2.000)")x"}},
        ComputedCase{"filter: blur(2px)", {R"("paint_filter":null)"}},
        ComputedCase{"mix-blend-mode: screen", {R"("mix_blend_mode":"Screen")"}},
        ComputedCase{"border: 2px solid red; border-left-color: blue",
                     {R"("border_width":"1.500pt 1.500pt 1.500pt 1.500pt")",
                      R"("border_top_color":"#ff0000","border_right_color":"#ff0000")",
                      R"("border_left_color":"#0000ff")"}},
        ComputedCase{"border-spacing: 2pt 4pt; border-radius: 1pt 2pt 3pt 4pt; border-collapse: collapse",
                     {R"("border_collapse":"Collapse")", R"("border_spacing":"2.000pt 4.000pt")",
                      R"("border_radius":"1.000pt 2.000pt 3.000pt 4.000pt")"}},
        ComputedCase{"display: flex; flex-flow: column wrap; justify-content: space-around; align-items: center;"
                     "align-self: flex-end; align-content: space-evenly; flex: 2 3 10pt; order: -1; gap: 4pt",
                     {R"("gap":"4.000pt")",
                      R"("flex_direction":"Column","flex_wrap":"Wrap","justify_content":"SpaceAround",)"
                      R"("align_items":"Center","align_self":"FlexEnd","align_content":"SpaceEvenly",)"
                      R"("flex_basis":"10.000pt","order":-1,"flex_grow":2.000,"flex_shrink":3.000)"}},
        ComputedCase{"grid-template-columns: repeat(2, 1fr); grid-template-rows: 1fr 1fr 1fr; grid-area: 2 / 3",
                     {R"("grid_columns":2,"grid_rows":3,"grid_column_start":3,"grid_row_start":2)"}},
        ComputedCase{"caption-side: bottom; table-layout: fixed",
                     {R"("caption_side":"Bottom")", R"("table_layout":"Fixed")"}}));

}  // namespace
