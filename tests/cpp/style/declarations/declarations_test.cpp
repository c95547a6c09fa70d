// Declaration blocks into deltas and computed styles: each family's typed and raw handlers, the CSS-wide
// keywords, var() detection, and the computed-style debug text they lead to.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "css/stylesheet.h"
#include "style/cascade/style_debug.h"
#include "style/computed_style.h"
#include "style/declarations/apply_delta.h"
#include "style/declarations/declarations.h"
#include "style_test_support.h"

namespace {

using namespace vellora::style;
using namespace vellora::style::testing;
using vellora::flowable::LengthSpec;
using vellora::flowable::WordBreakMode;
using vellora::types::Color;
using vellora::types::Pt;

// Wraps Pt::from_f32 so expected lengths read as point numbers. Px inputs are written here already
// converted at 0.75pt per px, so 10px appears as pt(7.5f).
Pt pt(float v) { return Pt::from_f32(v); }


// One table row: a declaration block plus a check that runs against the delta that block produces.
struct DeltaCase {
  // Raw declaration-list text. SCOPED_TRACE prints it too, so a failing row names its own input.
  const char* css;
  // Gets the delta by const reference and makes its own EXPECT/ASSERT calls. An ASSERT failing
  // here returns only from the lambda, so later checks in the same lambda are skipped but the test
  // body still ends normally.
  std::function<void(const StyleDelta&)> check;
};

// Value-parameterised fixture shared by the Box, Font, ColorAndBackground and TextAndLists suites.
// Each suite only adds rows and no setup.
class Delta : public ::testing::TestWithParam<DeltaCase> {};

// Builds the delta for the row's CSS with normal() and hands it to the row's check. The !important
// split is covered separately by EmptyBlockAndImportance.
TEST_P(Delta, Slots) {
  // The lambdas pass no message to their expectations, so this trace is what ties a failure back
  // to the CSS text.
  SCOPED_TRACE(GetParam().css);
  GetParam().check(normal(GetParam().css));
}

// Pure red as 0..1 float channels. Rows that expect a typed red value compare against it.
const Color kRed{1, 0, 0};

// Box rows pin the slot rules. A later value that can't be typed (min-content, ex, a min() mixing
// px and %) leaves the slot empty instead of keeping the earlier value. A later typed value drops
// a pending var. CSS-wide keywords win even after other tokens, so "10pt inherit" gives Inherit.
// Constant math folds to one spec: clamp(30px, 25px, 20px) is max(30, min(25, 20)) = 30px =
// 22.5pt. Values outside the supported sets fall back: scroll to Visible, sticky to Static, and
// list-item, flow-root and table-column to Block.
INSTANTIATE_TEST_SUITE_P(
    Box, Delta,
    ::testing::Values(
        DeltaCase{"width: 10pt; width: min-content", [](const StyleDelta& d) { EXPECT_FALSE(d.width); }},
        DeltaCase{"width: 10pt; width: 2ex", [](const StyleDelta& d) { EXPECT_FALSE(d.width); }},
        DeltaCase{"max-width: none", [](const StyleDelta& d) { EXPECT_EQ(d.max_width, LengthSpec::Auto()); }},
        DeltaCase{"width: 10pt; width: var(--w)",
                  [](const StyleDelta& d) {
                    // A var() after a typed width keeps the typed 10pt as a fallback instead of
                    // clearing it.
                    EXPECT_EQ(d.width, LengthSpec::Points(pt(10)));
                    // The var slot holds the full raw value text, var() wrapper included, for
                    // later substitution.
                    EXPECT_EQ(d.width_var, "var(--w)");
                  }},
        DeltaCase{"width: var(--w); width: 10pt", [](const StyleDelta& d) { EXPECT_FALSE(d.width_var); }},
        DeltaCase{"width: inherit", [](const StyleDelta& d) { EXPECT_EQ(d.width, LengthSpec::Inherit()); }},
        DeltaCase{"width: unset", [](const StyleDelta& d) { EXPECT_EQ(d.width, LengthSpec::Initial()); }},
        DeltaCase{"width: revert-layer", [](const StyleDelta& d) { EXPECT_EQ(d.width, LengthSpec::Initial()); }},
        DeltaCase{"width: 10pt inherit", [](const StyleDelta& d) { EXPECT_EQ(d.width, LengthSpec::Inherit()); }},
        DeltaCase{"inline-size: 50%", [](const StyleDelta& d) { EXPECT_EQ(d.width, LengthSpec::Percent(0.5f)); }},
        DeltaCase{"min-height: calc(10px + 5%)",
                  [](const StyleDelta& d) { EXPECT_EQ(d.min_height, LengthSpec::Calc({pt(7.5f), 0.05f, 0, 0})); }},
        DeltaCase{"height: calc(2 * 1em)", [](const StyleDelta& d) { EXPECT_EQ(d.height, LengthSpec::Em(2)); }},
        DeltaCase{"height: calc(10px - 10px)",
                  [](const StyleDelta& d) { EXPECT_EQ(d.height, LengthSpec::Points(Pt())); }},
        DeltaCase{"width: min(10px, 20px)",
                  [](const StyleDelta& d) { EXPECT_EQ(d.width, LengthSpec::Points(pt(7.5f))); }},
        DeltaCase{"width: clamp(30px, 25px, 20px)",
                  [](const StyleDelta& d) { EXPECT_EQ(d.width, LengthSpec::Points(pt(22.5f))); }},
        DeltaCase{"width: min(10px, 5%)", [](const StyleDelta& d) { EXPECT_FALSE(d.width); }},
        DeltaCase{"min-width: var(--w)", [](const StyleDelta& d) { EXPECT_EQ(d.min_width_var, "var(--w)"); }},
        DeltaCase{"overflow: scroll", [](const StyleDelta& d) { EXPECT_EQ(d.overflow, OverflowMode::Visible); }},
        DeltaCase{"overflow: visible hidden",
                  [](const StyleDelta& d) { EXPECT_EQ(d.overflow, OverflowMode::Hidden); }},
        DeltaCase{"overflow-x: hidden; overflow-y: visible",
                  [](const StyleDelta& d) { EXPECT_EQ(d.overflow, OverflowMode::Visible); }},
        DeltaCase{"position: sticky", [](const StyleDelta& d) { EXPECT_EQ(d.position, PositionMode::Static); }},
        DeltaCase{"position: inherit; z-index: var(--z)", [](const StyleDelta& d) { EXPECT_TRUE(d.is_empty()); }},
        DeltaCase{"z-index: auto", [](const StyleDelta& d) { EXPECT_EQ(d.z_index, 0); }},
        DeltaCase{"z-index: -3", [](const StyleDelta& d) { EXPECT_EQ(d.z_index, -3); }},
        DeltaCase{"display: inline-block",
                  [](const StyleDelta& d) { EXPECT_EQ(d.display->value, DisplayMode::InlineBlock); }},
        DeltaCase{"display: list-item", [](const StyleDelta& d) { EXPECT_EQ(d.display->value, DisplayMode::Block); }},
        DeltaCase{"display: flow-root", [](const StyleDelta& d) { EXPECT_EQ(d.display->value, DisplayMode::Block); }},
        DeltaCase{"display: table-column",
                  [](const StyleDelta& d) { EXPECT_EQ(d.display->value, DisplayMode::Block); }},
        DeltaCase{"display: inline-flex",
                  [](const StyleDelta& d) { EXPECT_EQ(d.display->value, DisplayMode::InlineFlex); }},
        DeltaCase{"display: table-row", [](const StyleDelta& d) { EXPECT_EQ(d.display->value, DisplayMode::TableRow); }},
        DeltaCase{"display: var(--d)", [](const StyleDelta& d) { EXPECT_TRUE(d.is_empty()); }},
        DeltaCase{"display: revert",
                  [](const StyleDelta& d) { EXPECT_EQ(d.display, KeywordOr<DisplayMode>::Initial()); }},
        DeltaCase{"box-sizing: inherit",
                  [](const StyleDelta& d) { EXPECT_EQ(d.box_sizing, vellora::types::BoxSizingMode::ContentBox); }},
        DeltaCase{"inset-inline: 1pt 2pt",
                  [](const StyleDelta& d) {
                    // inset-inline maps its first value to the left side and its second to the
                    // right side.
                    EXPECT_EQ(d.inset_left, LengthSpec::Points(pt(1)));
                    // The right side takes the second value, as in the two-value inset row below.
                    EXPECT_EQ(d.inset_right, LengthSpec::Points(pt(2)));
                  }},
        DeltaCase{"inset: 1pt 2pt",
                  [](const StyleDelta& d) {
                    // Two-value inset follows the box shorthand pattern: first value for top and
                    // bottom, second for right and left.
                    EXPECT_EQ(d.inset_top, LengthSpec::Points(pt(1)));
                    EXPECT_EQ(d.inset_right, LengthSpec::Points(pt(2)));
                    EXPECT_EQ(d.inset_bottom, LengthSpec::Points(pt(1)));
                    EXPECT_EQ(d.inset_left, LengthSpec::Points(pt(2)));
                  }},
        DeltaCase{"left: 5pt; inset-inline-start: 7pt",
                  [](const StyleDelta& d) { EXPECT_EQ(d.inset_left, LengthSpec::Points(pt(7))); }},
        DeltaCase{"top: var(--t)", [](const StyleDelta& d) { EXPECT_EQ(d.inset_top_var, "var(--t)"); }},
        DeltaCase{"top: initial", [](const StyleDelta& d) { EXPECT_EQ(d.inset_top, LengthSpec::Initial()); }},
        DeltaCase{"inset: var(--i)",
                  [](const StyleDelta& d) {
                    // Unlike "top: var(--t)", which keeps the full "var(--t)" text, the inset
                    // shorthand stores only the custom property name in each side's var slot.
                    EXPECT_EQ(d.inset_top_var, "--i");
                    // The left side gets the same name, so all four sides are expected to share
                    // one pending reference.
                    EXPECT_EQ(d.inset_left_var, "--i");
                  }},
        DeltaCase{"inset-block: inherit",
                  [](const StyleDelta& d) {
                    // inset-block with a CSS-wide keyword sets both block sides, top and bottom,
                    // to Inherit.
                    EXPECT_EQ(d.inset_top, LengthSpec::Inherit());
                    // The bottom side must carry Inherit as well as the top.
                    EXPECT_EQ(d.inset_bottom, LengthSpec::Inherit());
                  }},
        DeltaCase{"margin: 4pt; margin-top: 8pt",
                  [](const StyleDelta& d) {
                    // The margin-top longhand after the shorthand overrides only its own side.
                    EXPECT_EQ(d.margin.sides[kTop].length, LengthSpec::Points(pt(8)));
                    // Sides the longhand does not name keep the shorthand's 4pt.
                    EXPECT_EQ(d.margin.sides[kLeft].length, LengthSpec::Points(pt(4)));
                  }},
        DeltaCase{"margin-top: 8pt; margin: 4pt",
                  [](const StyleDelta& d) { EXPECT_EQ(d.margin.sides[kTop].length, LengthSpec::Points(pt(4))); }},
        DeltaCase{"margin-top: inherit",
                  [](const StyleDelta& d) {
                    // A longhand keyword sets just its side.
                    EXPECT_EQ(d.margin.sides[kTop].length, LengthSpec::Inherit());
                    // Other sides stay unset, so the cascade keeps whatever they already had.
                    EXPECT_FALSE(d.margin.sides[kBottom].length);
                  }},
        DeltaCase{"margin: initial",
                  [](const StyleDelta& d) {
                    // A CSS-wide keyword on the shorthand is copied to all four sides.
                    for (const auto& s : d.margin.sides) EXPECT_EQ(s.length, LengthSpec::Initial());
                  }},
        DeltaCase{"margin-inline: auto 1em",
                  [](const StyleDelta& d) {
                    // margin-inline's first value, auto, goes to the left side.
                    EXPECT_EQ(d.margin.sides[kLeft].length, LengthSpec::Auto());
                    // The second value, 1em, goes to the right side and stays in em, unresolved.
                    EXPECT_EQ(d.margin.sides[kRight].length, LengthSpec::Em(1));
                  }},
        DeltaCase{"padding: 2pt; padding: var(--p)",
                  [](const StyleDelta& d) {
                    // Each side is checked, since the var() shorthand is expected to fill all
                    // four.
                    for (const auto& s : d.padding.sides) {
                      // The reference is the custom property name with a factor of 1.0, because
                      // there is no calc scaling.
                      EXPECT_EQ(s.reference, (EdgeVar{"--p", 1.0f}));
                      // The earlier typed 2pt stays beside the reference as its fallback length.
                      EXPECT_EQ(s.length, LengthSpec::Points(pt(2)));
                    }
                  }},
        DeltaCase{"margin-left: calc(2 * var(--M) * 3)",
                  [](const StyleDelta& d) { EXPECT_EQ(d.margin.sides[kLeft].reference, (EdgeVar{"--m", 6.0f})); }},
        DeltaCase{"margin-left: calc(var(--a) / 0)",
                  [](const StyleDelta& d) { EXPECT_EQ(d.margin.sides[kLeft].reference, (EdgeVar{"--a", 1.0f})); }},
        DeltaCase{"margin-left: calc(10px - var(--a))",
                  [](const StyleDelta& d) { EXPECT_EQ(d.margin.sides[kLeft].reference, (EdgeVar{"--a", -1.0f})); }},
        DeltaCase{"opacity: 0.5; outline: 1px solid red", [](const StyleDelta& d) { EXPECT_TRUE(d.is_empty()); }}));

// Font rows. bolder and lighter resolve against the initial weight of 400, giving 700 and 300. A
// non-integer weight such as 450.5 clears the slot. Keyword sizes become points and relative ones
// become a scale: the expected 3 << 31 is 1.5 in a fixed-point format with 32 fraction bits, since
// 2 << 32 is 2.0. ex, min() with em, and an oversized percentage all leave font_size empty. Family
// lists drop repeats and map generic names to concrete faces. line-height keeps % and em as plain
// factors, but resolves rem against a 12pt root, so 2rem gives 24pt.
INSTANTIATE_TEST_SUITE_P(
    Font, Delta,
    ::testing::Values(
        DeltaCase{"font-weight: bolder", [](const StyleDelta& d) { EXPECT_EQ(d.font_weight, 700); }},
        DeltaCase{"font-weight: lighter", [](const StyleDelta& d) { EXPECT_EQ(d.font_weight, 300); }},
        DeltaCase{"font-weight: 450", [](const StyleDelta& d) { EXPECT_EQ(d.font_weight, 450); }},
        DeltaCase{"font-weight: 700; font-weight: 450.5", [](const StyleDelta& d) { EXPECT_FALSE(d.font_weight); }},
        DeltaCase{"font-weight: inherit", [](const StyleDelta& d) { EXPECT_FALSE(d.font_weight); }},
        DeltaCase{"font-weight: initial", [](const StyleDelta& d) { EXPECT_EQ(d.font_weight, 400); }},
        DeltaCase{"font-size: large", [](const StyleDelta& d) { EXPECT_EQ(d.font_size, FontSizeSpec::Points(pt(13.5f))); }},
        DeltaCase{"font-size: larger",
                  [](const StyleDelta& d) { EXPECT_EQ(d.font_size, FontSizeSpec::Scale(*fixed_from_f32(1.2f))); }},
        DeltaCase{"font-size: 150%",
                  [](const StyleDelta& d) { EXPECT_EQ(d.font_size, FontSizeSpec::Scale(int64_t(3) << 31)); }},
        DeltaCase{"font-size: 1.5em",
                  [](const StyleDelta& d) { EXPECT_EQ(d.font_size, FontSizeSpec::Scale(int64_t(3) << 31)); }},
        DeltaCase{"font-size: 12pt",
                  [](const StyleDelta& d) { EXPECT_EQ(d.font_size, FontSizeSpec::Points(pt(12.0f * 1.3333334f * 0.75f))); }},
        DeltaCase{"font-size: 14pt; font-size: 2ex", [](const StyleDelta& d) { EXPECT_FALSE(d.font_size); }},
        DeltaCase{"font-size: 1e12%", [](const StyleDelta& d) { EXPECT_FALSE(d.font_size); }},
        DeltaCase{"font-size: var(--s)", [](const StyleDelta& d) { EXPECT_TRUE(d.is_empty()); }},
        DeltaCase{"font-size: unset", [](const StyleDelta& d) { EXPECT_EQ(d.font_size, FontSizeSpec::Inherit()); }},
        DeltaCase{"font-size: 10vw",
                  [](const StyleDelta& d) {
                    // Guard before dereferencing the optional, so an empty slot fails cleanly
                    // instead of reading through nullopt.
                    ASSERT_TRUE(d.font_size);
                    // Viewport units can't be fixed at parse time, so the size is kept as a Calc
                    // spec.
                    EXPECT_EQ(d.font_size->kind, FontSizeSpec::Kind::Calc);
                    // The vw coefficient is stored as a fraction of the viewport: 10vw becomes 0.1
                    // in fixed point.
                    EXPECT_EQ(d.font_size->calc.vw, *fixed_from_f32(0.1f));
                  }},
        DeltaCase{"font-size: calc(10px + 2em)",
                  [](const StyleDelta& d) {
                    // The ASSERT must pass before ->calc below is read.
                    ASSERT_TRUE(d.font_size);
                    // The px term folds into points: 10px × 0.75 = 7.5pt.
                    EXPECT_EQ(d.font_size->calc.pt, pt(7.5f));
                    // The em term is fixed point with 32 fraction bits, so 2 << 32 means 2.0em.
                    EXPECT_EQ(d.font_size->calc.em, int64_t(2) << 32);
                  }},
        DeltaCase{"font-size: min(10px, 2em)", [](const StyleDelta& d) { EXPECT_FALSE(d.font_size); }},
        DeltaCase{"font-family: Arial, 'Arial', sans-serif",
                  [](const StyleDelta& d) {
                    // The optional family list has to exist before it is dereferenced.
                    ASSERT_TRUE(d.font_family);
                    // Three entries shrink to two: the quoted 'Arial' repeats the bare Arial.
                    ASSERT_EQ(d.font_family->families.size(), 2u);
                    // Bare and quoted names compare equal after quotes are removed, so the first
                    // spelling is kept.
                    EXPECT_EQ(*d.font_family->families[0], "Arial");
                    // The generic sans-serif is expected to come out as the concrete face
                    // Helvetica.
                    EXPECT_EQ(*d.font_family->families[1], "Helvetica");
                  }},
        DeltaCase{"font-family: serif, Times-Roman",
                  [](const StyleDelta& d) {
                    // Two entries shrink to one: the generic serif does not add its own entry
                    // ahead of Times-Roman.
                    ASSERT_EQ(d.font_family->families.size(), 1u);
                    // The surviving entry is the explicit Times-Roman face.
                    EXPECT_EQ(*d.font_family->families[0], "Times-Roman");
                  }},
        DeltaCase{"font-family: \"Times New Roman\", monospace",
                  [](const StyleDelta& d) {
                    // A quoted name with spaces stays one family, and the monospace generic adds
                    // one more.
                    ASSERT_EQ(d.font_family->families.size(), 2u);
                    // Inner spaces are kept and the double quotes are removed.
                    EXPECT_EQ(*d.font_family->families[0], "Times New Roman");
                    // monospace is expected to map to the concrete face Courier.
                    EXPECT_EQ(*d.font_family->families[1], "Courier");
                  }},
        DeltaCase{"font-family: inherit", [](const StyleDelta& d) { EXPECT_EQ(d.font_family, FontSpec::Inherit()); }},
        DeltaCase{"font-family: unset", [](const StyleDelta& d) { EXPECT_EQ(d.font_family, FontSpec::Initial()); }},
        DeltaCase{"font-family: revert", [](const StyleDelta& d) { EXPECT_EQ(d.font_family, FontSpec::Initial()); }},
        DeltaCase{"font-family: var(--Brand), serif",
                  [](const StyleDelta& d) {
                    // The raw text is stored lowercased (--Brand becomes --brand), and the generic
                    // fallback after the comma stays in the text.
                    EXPECT_EQ(d.font_family_var, "var(--brand), serif");
                    // With a pending var() there is no typed family list at all.
                    EXPECT_FALSE(d.font_family);
                  }},
        DeltaCase{"font-style: oblique 10deg",
                  [](const StyleDelta& d) { EXPECT_EQ(d.font_style, FontStyleMode::Italic); }},
        DeltaCase{"font-style: inherit", [](const StyleDelta& d) { EXPECT_FALSE(d.font_style); }},
        DeltaCase{"line-height: 120%",
                  [](const StyleDelta& d) { EXPECT_EQ(d.line_height, LineHeightSpec::Number(1.2f)); }},
        DeltaCase{"line-height: 1.5em",
                  [](const StyleDelta& d) { EXPECT_EQ(d.line_height, LineHeightSpec::Number(1.5f)); }},
        DeltaCase{"line-height: 2rem",
                  [](const StyleDelta& d) { EXPECT_EQ(d.line_height, LineHeightSpec::Length(pt(24))); }},
        DeltaCase{"line-height: 2; line-height: calc(1em + 2px)",
                  [](const StyleDelta& d) { EXPECT_FALSE(d.line_height); }},
        DeltaCase{"line-height: revert",
                  [](const StyleDelta& d) { EXPECT_EQ(d.line_height, LineHeightSpec::Inherit()); }}));

// Color rows. Alpha is flattened against white, per channel c·a + 1·(1 − a): rgba(0,0,0,0.5) gives
// 0.5 gray and rgba(255,0,0,0.5) gives {1, 0.5, 0.5}. A transparent foreground therefore comes out
// white, while a transparent background means "no background" (Initial). currentcolor is Inherit
// for color but a CurrentColor marker for background. Background shorthands split into a flat
// color plus an optional gradient paint. The url() layers in these rows produce no paint.
INSTANTIATE_TEST_SUITE_P(
    ColorAndBackground, Delta,
    ::testing::Values(
        DeltaCase{"color: rgba(0, 0, 0, 0.5)",
                  [](const StyleDelta& d) { EXPECT_EQ(d.color, ColorSpec::Value({0.5f, 0.5f, 0.5f})); }},
        DeltaCase{"color: transparent", [](const StyleDelta& d) { EXPECT_EQ(d.color, ColorSpec::Value({1, 1, 1})); }},
        DeltaCase{"background-color: transparent",
                  [](const StyleDelta& d) { EXPECT_EQ(d.background, ColorSpec::Initial()); }},
        DeltaCase{"background-color: #0000", [](const StyleDelta& d) { EXPECT_EQ(d.background, ColorSpec::Initial()); }},
        DeltaCase{"background-color: rgba(255, 0, 0, 0.5)",
                  [](const StyleDelta& d) { EXPECT_EQ(d.background, ColorSpec::Value({1, 0.5f, 0.5f})); }},
        DeltaCase{"color: currentcolor", [](const StyleDelta& d) { EXPECT_EQ(d.color, ColorSpec::Inherit()); }},
        DeltaCase{"background-color: currentcolor",
                  [](const StyleDelta& d) { EXPECT_EQ(d.background, ColorSpec::CurrentColor()); }},
        DeltaCase{"color: red; color: var(--Text)",
                  [](const StyleDelta& d) {
                    // The var() text is lowercased, as with font-family.
                    EXPECT_EQ(d.color_var, "var(--text)");
                    // The earlier typed red stays as the fallback.
                    EXPECT_EQ(d.color, ColorSpec::Value(kRed));
                  }},
        DeltaCase{"color: unset", [](const StyleDelta& d) { EXPECT_EQ(d.color, ColorSpec::Inherit()); }},
        DeltaCase{"background-color: unset",
                  [](const StyleDelta& d) { EXPECT_EQ(d.background, ColorSpec::Initial()); }},
        DeltaCase{"color: lab(50% 0 0)",
                  [](const StyleDelta& d) {
                    // lab() colors are converted to a typed value.
                    ASSERT_TRUE(d.color);
                    // The converted lab() value must be Kind::Value, not a keyword marker.
                    EXPECT_EQ(d.color->kind, ColorSpec::Kind::Value);
                    // lab(50% 0 0) is a neutral gray, so only the red channel is checked, with a
                    // tolerance for the conversion math.
                    EXPECT_NEAR(d.color->color.r, 0.466f, 0.01f);
                  }},
        DeltaCase{"background: linear-gradient(red, blue)",
                  [](const StyleDelta& d) {
                    // A lone gradient layer gives a paint object.
                    ASSERT_TRUE(d.background_paint);
                    // Two stops, one per listed color.
                    ASSERT_EQ(d.background_paint->stops().size(), 2u);
                    // The second stop is blue.
                    EXPECT_EQ(d.background_paint->stops()[1].color, (Color{0, 0, 1}));
                    // A gradient with no trailing color leaves the flat background at Initial.
                    EXPECT_EQ(d.background, ColorSpec::Initial());
                  }},
        DeltaCase{"background: red url(a.png)",
                  [](const StyleDelta& d) {
                    // The url() layer is ignored, and the layer's color still sets the flat
                    // background.
                    EXPECT_EQ(d.background, ColorSpec::Value(kRed));
                    // No paint is produced from an image layer.
                    EXPECT_FALSE(d.background_paint);
                  }},
        DeltaCase{"background: url(a.png), linear-gradient(to right, red, blue) #00f",
                  [](const StyleDelta& d) {
                    // With several comma-separated layers, the gradient still becomes the paint.
                    ASSERT_TRUE(d.background_paint);
                    // "to right" resolves to a 90-degree angle.
                    EXPECT_EQ(std::get<vellora::flowable::LinearGradient>(d.background_paint->kind).angle_deg, 90.0f);
                    // The trailing #00f in the final layer sets the flat background to blue.
                    EXPECT_EQ(d.background, ColorSpec::Value({0, 0, 1}));
                  }},
        DeltaCase{"background-color: red; background: var(--bg)",
                  [](const StyleDelta& d) {
                    // The background shorthand with var() keeps the earlier background-color as
                    // the fallback value.
                    EXPECT_EQ(d.background, ColorSpec::Value(kRed));
                    // The whole raw shorthand value is recorded for later substitution.
                    EXPECT_EQ(d.background_var, "var(--bg)");
                  }},
        DeltaCase{"background: conic-gradient(from 0deg, currentcolor, red)",
                  [](const StyleDelta& d) {
                    // A conic gradient with currentcolor gives no typed paint.
                    EXPECT_FALSE(d.background_paint);
                    // The full value text goes into the var slot even though it contains no var()
                    // reference.
                    EXPECT_EQ(d.background_var, "conic-gradient(from 0deg, currentcolor, red)");
                  }}));

// Text and list rows. letter-spacing normal and initial both give zero points, unset gives
// Inherit, px converts at 0.75 (2px = 1.5pt), and vw clears the slot. An unsupported extra token
// such as full-width voids text-transform. vertical-align lengths fall back to Top. justify
// becomes Left and end becomes Right. Between word-break and overflow-wrap, the later declaration
// decides. list-style: square inside keeps Auto. var() and inherit on these properties leave the
// delta empty.
INSTANTIATE_TEST_SUITE_P(
    TextAndLists, Delta,
    ::testing::Values(
        DeltaCase{"letter-spacing: normal",
                  [](const StyleDelta& d) { EXPECT_EQ(d.letter_spacing, LengthSpec::Points({})); }},
        DeltaCase{"letter-spacing: initial",
                  [](const StyleDelta& d) { EXPECT_EQ(d.letter_spacing, LengthSpec::Points({})); }},
        DeltaCase{"letter-spacing: unset",
                  [](const StyleDelta& d) { EXPECT_EQ(d.letter_spacing, LengthSpec::Inherit()); }},
        DeltaCase{"letter-spacing: 2px", [](const StyleDelta& d) { EXPECT_EQ(d.letter_spacing, LengthSpec::Points(pt(1.5f))); }},
        DeltaCase{"letter-spacing: 1px; letter-spacing: 1vw", [](const StyleDelta& d) { EXPECT_FALSE(d.letter_spacing); }},
        DeltaCase{"text-transform: uppercase full-width", [](const StyleDelta& d) { EXPECT_FALSE(d.text_transform); }},
        DeltaCase{"text-transform: capitalize",
                  [](const StyleDelta& d) { EXPECT_EQ(d.text_transform, TextTransformMode::Capitalize); }},
        DeltaCase{"text-decoration-line: none",
                  [](const StyleDelta& d) { EXPECT_EQ(d.text_decoration, TextDecorationSpec::Lines({})); }},
        DeltaCase{"text-decoration-line: underline blink",
                  [](const StyleDelta& d) {
                    // blink is dropped and only the first flag, underline, is set.
                    EXPECT_EQ(d.text_decoration, TextDecorationSpec::Lines({true, false, false}));
                  }},
        DeltaCase{"text-decoration: line-through red wavy",
                  [](const StyleDelta& d) {
                    // In the shorthand, the color and style tokens are skipped, and line-through
                    // sets the third flag.
                    EXPECT_EQ(d.text_decoration, TextDecorationSpec::Lines({false, false, true}));
                  }},
        DeltaCase{"text-decoration: unset",
                  [](const StyleDelta& d) { EXPECT_EQ(d.text_decoration, TextDecorationSpec::Initial()); }},
        DeltaCase{"text-overflow: revert",
                  [](const StyleDelta& d) { EXPECT_EQ(d.text_overflow, KeywordOr<TextOverflowMode>::Initial()); }},
        DeltaCase{"text-overflow: ellipsis",
                  [](const StyleDelta& d) {
                    // Keyword properties wrap the chosen mode in KeywordOr::Of.
                    EXPECT_EQ(d.text_overflow, KeywordOr<TextOverflowMode>::Of(TextOverflowMode::Ellipsis));
                  }},
        DeltaCase{"white-space: pre-wrap",
                  [](const StyleDelta& d) {
                    // pre-wrap is kept as its own mode, not folded into another.
                    EXPECT_EQ(d.white_space, KeywordOr<WhiteSpaceMode>::Of(WhiteSpaceMode::PreWrap));
                  }},
        DeltaCase{"white-space: unset",
                  [](const StyleDelta& d) { EXPECT_EQ(d.white_space, KeywordOr<WhiteSpaceMode>::Inherit()); }},
        DeltaCase{"vertical-align: 5px",
                  [](const StyleDelta& d) { EXPECT_EQ(d.vertical_align, VerticalAlignMode::Top); }},
        DeltaCase{"vertical-align: text-bottom",
                  [](const StyleDelta& d) { EXPECT_EQ(d.vertical_align, VerticalAlignMode::Bottom); }},
        DeltaCase{"text-align: justify", [](const StyleDelta& d) { EXPECT_EQ(d.text_align, TextAlignMode::Left); }},
        DeltaCase{"text-align: end", [](const StyleDelta& d) { EXPECT_EQ(d.text_align, TextAlignMode::Right); }},
        DeltaCase{"word-break: break-word; overflow-wrap: anywhere",
                  [](const StyleDelta& d) { EXPECT_EQ(d.word_break, WordBreakMode::Anywhere); }},
        DeltaCase{"overflow-wrap: anywhere; word-break: keep-all",
                  [](const StyleDelta& d) { EXPECT_EQ(d.word_break, WordBreakMode::KeepAll); }},
        DeltaCase{"word-wrap: break-word",
                  [](const StyleDelta& d) { EXPECT_EQ(d.word_break, WordBreakMode::BreakWord); }},
        DeltaCase{"list-style: square inside",
                  [](const StyleDelta& d) { EXPECT_EQ(d.list_style_type, ListStyleTypeMode::Auto); }},
        DeltaCase{"list-style: none", [](const StyleDelta& d) { EXPECT_EQ(d.list_style_type, ListStyleTypeMode::None); }},
        DeltaCase{"list-style-type: none",
                  [](const StyleDelta& d) { EXPECT_EQ(d.list_style_type, ListStyleTypeMode::None); }},
        DeltaCase{"white-space: var(--ws); text-align: inherit; list-style-type: var(--t)",
                  [](const StyleDelta& d) { EXPECT_TRUE(d.is_empty()); }}));

// deltas() returns a pair: the normal delta first, then the !important one.
TEST(Declarations, EmptyBlockAndImportance) {
  // An empty block gives two empty deltas and does not fail.
  auto [n, i] = deltas("");
  // The normal half of the empty block must be empty.
  EXPECT_TRUE(n.is_empty());
  // The important half must be empty too.
  EXPECT_TRUE(i.is_empty());
  // One declaration of each importance, so each can be checked landing on only one side.
  auto [n2, i2] = deltas("width: 10pt !important; height: 5pt");
  // An !important declaration must not leak into the normal delta.
  EXPECT_FALSE(n2.width);
  // It goes to the important delta with its value parsed as usual.
  EXPECT_EQ(i2.width, LengthSpec::Points(pt(10)));
  // The unmarked declaration stays in the normal delta.
  EXPECT_EQ(n2.height, LengthSpec::Points(pt(5)));
  // The unmarked declaration must not appear in the important delta.
  EXPECT_FALSE(i2.height);
}

// Each absolute keyword must give its fixed point size, and smaller must give a scale.
TEST(Declarations, FontSizeKeywords) {
  // The expected sizes are in points, with medium at 12pt, the same base the Computed cases use.
  const std::pair<const char*, float> absolute[] = {{"xx-small", 6.75f}, {"x-small", 7.5f}, {"small", 9.75f},
                                                    {"medium", 12.0f},   {"large", 13.5f},   {"x-large", 18.0f},
                                                    {"xx-large", 24.0f}, {"xxx-large", 30.0f}};
  // Each keyword is checked on its own, and the streamed keyword names the failing entry.
  for (const auto& [keyword, points] : absolute) {
    // Each keyword is parsed as a fresh one-declaration block, so rows can't affect each other.
    EXPECT_EQ(normal(std::string("font-size: ") + keyword).font_size, FontSizeSpec::Points(pt(points))) << keyword;
  }
  // smaller is a relative 0.8 scale on the parent size, not a point value.
  EXPECT_EQ(normal("font-size: smaller").font_size, FontSizeSpec::Scale(*fixed_from_f32(0.8f)));
}

// first_ident must return the first identifier token of a raw value.
TEST(Declarations, FirstIdentSkipsNonIdentifiers) {
  // The parse result is checked with ok() before use, so a parse failure stops the test.
  auto block = vellora::css::parse_declaration_list("width: 10pt INHERIT var(--x)");
  // Stop here if parsing failed, since block is dereferenced below.
  ASSERT_TRUE(block.ok());
  // One declaration is expected in the normal list, because there is no !important.
  ASSERT_EQ(block->normal.size(), 1u);
  // The leading 10pt is skipped, INHERIT comes back lowercased, and the later var(--x) is never
  // reached.
  EXPECT_EQ(first_ident(block->normal[0].raw), "inherit");
}

// The computed style of a block under the initial style, seen through the debug object.
struct ComputedCase {
  // Declaration block applied under the default computed style, as computed() is called with only
  // the CSS here.
  const char* css;
  // Substrings expected in the debug JSON. Several keys in one string also pin their order in the
  // output.
  std::vector<const char*> members;
};

// Value-parameterised fixture for Computed cases. The name is shared with the plain Computed tests
// below.
class Computed : public ::testing::TestWithParam<ComputedCase> {};

// The JSON is matched by substring only, so unlisted members may hold any value.
TEST_P(Computed, DebugMembers) {
  // The debug text is built once per row and searched for every member.
  std::string json = debug_style_json(computed(GetParam().css));
  // Every listed fragment is checked, not just the first.
  for (const char* m : GetParam().members) {
    // On failure, the CSS, the missing fragment and the whole JSON are printed, to show what was
    // produced instead.
    EXPECT_NE(json.find(m), std::string::npos) << GetParam().css << "\n" << m << "\n" << json;
  }
}

// Computed values from a 12pt initial size. 150% gives 18, and line-height 1.5 gives 18 × 1.5 =
// 27. normal at 10pt gives 12, a factor of 1.2. rgba(0,0,255,0.5) flattens on white to #8080ff.
// 16px padding becomes 12pt on each side. calc(100% − 10px) keeps a −7.5pt term next to 100%.
// Margins keep their own units (pt, em, %, auto) instead of being resolved to points.
INSTANTIATE_TEST_SUITE_P(
    Families, Computed,
    ::testing::Values(
        ComputedCase{"display: flex; position: absolute; overflow: hidden",
                     {R"("display":"Flex","position":"Absolute")", R"("overflow":"Hidden")"}},
        ComputedCase{"font-size: 150%; line-height: 1.5",
                     {R"("font_size":18.000,"line_height":27.000)"}},
        ComputedCase{"font-size: 10pt; line-height: normal", {R"("font_size":10.000,"line_height":12.000)"}},
        ComputedCase{"font-weight: bold; font-style: italic; text-transform: uppercase",
                     {R"("font_weight":700,"font_style":"Italic","text_transform":"Uppercase")"}},
        ComputedCase{"color: red; background-color: rgba(0, 0, 255, 0.5)",
                     {R"("color":"#ff0000","background":"#8080ff")"}},
        ComputedCase{"background: linear-gradient(45deg, red, blue 50%)",
                     {R"("background":null,"background_paint":"LinearGradient { angle_deg: 45.0, stops: )"
                      R"([ShadingStop { offset: 0.0, color: Color { r: 1.0, g: 0.0, b: 0.0 } }, )"
                      R"(ShadingStop { offset: 0.5, color: Color { r: 0.0, g: 0.0, b: 1.0 } }] }")"}},
        ComputedCase{"margin: 1pt 2em 3% auto; padding: 16px",
                     {R"("margin":"1.000pt 2.000em 3.000% auto","padding":"12.000pt 12.000pt 12.000pt 12.000pt")"}},
        ComputedCase{"width: calc(100% - 10px); max-width: 50%; height: 2rem",
                     {R"x("width":"calc(-7.500pt + 100.000% + 0.000em + 0.000rem)","max_width":"50.000%")x",
                      R"("height":"2.000rem")"}},
        ComputedCase{"left: 1pt; top: 2pt; right: auto; bottom: 10%",
                     {R"("inset_left":"1.000pt","inset_top":"2.000pt","inset_right":"auto","inset_bottom":"10.000%")"}},
        ComputedCase{"text-decoration-line: underline line-through; white-space: nowrap; text-align: center",
                     {R"("text_decoration":"underline line-through")", R"("text_align":"Center")",
                      R"("white_space":"NoWrap")"}},
        ComputedCase{"vertical-align: middle; list-style-type: none; text-overflow: ellipsis",
                     {R"("text_overflow":"Ellipsis")", R"("vertical_align":"Middle")",
                      R"("list_style_type":"None")"}},
        ComputedCase{"box-sizing: border-box", {R"("box_sizing":"BorderBox")"}}));

// em lengths other than font-size resolve against the parent's size in this test.
TEST(Computed, LetterSpacingUsesTheParentFontSize) {
  // Parent built from the 12pt default.
  ComputedStyle parent = default_style(pt(12));
  // The parent size is raised so the two candidate bases differ.
  parent.font_size = pt(20);
  // The child sets its own 10pt size next to a 0.1em letter-spacing.
  ComputedStyle s = computed("font-size: 10pt; letter-spacing: 0.1em", parent);
  // The child's own font-size applies.
  EXPECT_EQ(s.font_size, pt(10));
  // 0.1 × the parent's 20pt = 2pt. Using the child's 10pt would give 1pt.
  EXPECT_EQ(s.letter_spacing, pt(2));
}

// CSS-wide keywords and currentcolor measured against a parent that differs from the defaults.
TEST(Computed, InheritInitialAndCurrentColor) {
  // Parent starts from the 12pt default style.
  ComputedStyle parent = default_style(pt(12));
  // Size differs from the 12pt default, so inherit and initial can be told apart.
  parent.font_size = pt(20);
  // Blue parent color, for color: inherit and the currentcolor background.
  parent.color = Color{0, 0, 1};
  // A non-default white-space, so inherit is visible.
  parent.white_space = WhiteSpaceMode::Pre;
  // A Courier font stack on the parent.
  parent.font_stack = {make_shared_name("Courier")};
  // font_name is set to the stack's first entry to match it.
  parent.font_name = parent.font_stack[0];
  // One block mixes inherited, typed and currentcolor declarations against the same parent.
  ComputedStyle s = computed(
      "font-size: inherit; white-space: inherit; color: red; border-color: currentcolor; "
      "background-color: currentcolor; font-family: inherit",
      parent);
  // inherit copies the parent's 20pt.
  EXPECT_EQ(s.font_size, pt(20));
  // inherit copies the parent's Pre.
  EXPECT_EQ(s.white_space, WhiteSpaceMode::Pre);
  // The element's own red applies.
  EXPECT_EQ(s.color, kRed);
  // background-color: currentcolor is expected to resolve to the parent's blue, not the element's
  // own red.
  EXPECT_EQ(s.background, (Color{0, 0, 1}));
  // font-family: inherit carries the parent's face name.
  EXPECT_EQ(*s.font_name, "Courier");
  // initial returns to the 12pt default base, not the parent's 20pt.
  EXPECT_EQ(computed("font-size: initial", parent).font_size, pt(12));
  // A zero px size is expected to give 12pt, not zero.
  EXPECT_EQ(computed("font-size: 0px", parent).font_size, pt(12));
  // The initial family resolves to Helvetica.
  EXPECT_EQ(*computed("font-family: initial", parent).font_name, "Helvetica");
  // The initial color is the default-constructed Color.
  EXPECT_EQ(computed("color: initial", parent).color, Color{});
  // color: inherit copies the parent's blue.
  EXPECT_EQ(computed("color: inherit", parent).color, (Color{0, 0, 1}));
  // A transparent background leaves the optional empty.
  EXPECT_FALSE(computed("background-color: transparent", parent).background);
}

// var() references remain as raw text on the computed style.
TEST(Computed, VarSlotsStayPendingAndAreCleared) {
  // Four properties are given var() values, one each.
  ComputedStyle s = computed("width: var(--w); color: var(--c); font-family: var(--f); height: var(--h)");
  // The width reference remains as its full raw text.
  EXPECT_EQ(s.width_var, "var(--w)");
  // The color reference remains too.
  EXPECT_EQ(s.color_var, "var(--c)");
  // The font-family reference remains too.
  EXPECT_EQ(s.font_family_var, "var(--f)");
  // The height reference remains too.
  EXPECT_EQ(s.height_var, "var(--h)");
  // The typed width keeps the Auto initial value while its reference is pending.
  EXPECT_EQ(s.width, LengthSpec::Auto());
}

}  // namespace
