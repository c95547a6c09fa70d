// Style debug texts: the exact computed-style object and its printers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "style/cascade/element_info.h"
#include "style/cascade/style_debug.h"
#include "style/computed_style.h"

namespace {

using namespace vellora::style;
using vellora::flowable::LengthSpec;
using vellora::types::Color;
using vellora::types::PaintFilterSpec;
using vellora::types::Pt;

// Shorthand for building a Pt from a float in points.
Pt pt(float v) { return Pt::from_f32(v); }

// The exact JSON of the default style at a 12pt font: members in a fixed order, numbers with three
// decimals, absent optionals as null. The normal line height prints as 14.400, which is 1.2 × 12.
// No background_paint member appears while the paint is unset.
TEST(StyleDebug, InitialStyleObject) {
  const std::string expected =
      R"({"display":"Inline","position":"Static","font_size":12.000,"line_height":14.400,"font_weight":400,)"
      R"("font_style":"Normal","text_transform":"None","transform":"none","transform_origin":"50.000% 50.000%",)"
      R"("text_decoration":"none","text_overflow":"Clip","text_align":"Left","vertical_align":"Top",)"
      R"("white_space":"Normal","list_style_type":"Auto","color":"#000000","background":null,)"
      R"("clip_path_inset":null,"paint_filter":null,"backdrop_filter":null,"mix_blend_mode":"Normal",)"
      R"("border_width":"0.000pt 0.000pt 0.000pt 0.000pt","border_color":null,"border_top_color":null,)"
      R"("border_right_color":null,"border_bottom_color":null,"border_left_color":null,)"
      R"("border_collapse":"Separate","caption_side":"Top","border_spacing":"0.000pt 0.000pt",)"
      R"("table_layout":"Auto","border_radius":"0.000pt 0.000pt 0.000pt 0.000pt",)"
      R"("margin":"0.000pt 0.000pt 0.000pt 0.000pt","padding":"0.000pt 0.000pt 0.000pt 0.000pt",)"
      R"("width":"auto","max_width":"auto","min_width":"auto","height":"auto","min_height":"auto",)"
      R"("max_height":"auto","box_sizing":"ContentBox","inset_left":"auto","inset_top":"auto",)"
      R"("inset_right":"auto","inset_bottom":"auto","gap":"0.000pt","grid_columns":null,"grid_rows":null,)"
      R"("grid_column_start":null,"grid_row_start":null,"flex_direction":"Row","flex_wrap":"NoWrap",)"
      R"("justify_content":"FlexStart","align_items":"Stretch","align_self":"Auto",)"
      R"("align_content":"FlexStart","flex_basis":"auto","order":0,"flex_grow":0.000,"flex_shrink":1.000,)"
      R"("overflow":"Visible"})";
  EXPECT_EQ(debug_style_json(default_style(pt(12))), expected);
}

TEST(StyleDebug, FilledFieldsAndPaintMember) {
  ComputedStyle s = default_style(pt(10));
  s.display = DisplayMode::InlineBlock;
  s.line_height = LineHeightSpec::Number(1.5f);
  s.background = Color{1, 0.5f, 0};
  s.background_paint = vellora::flowable::BackgroundPaint{vellora::flowable::LinearGradient{
      180.0f, {{0.0f, Color{1, 0, 0}}, {1.0f / 3.0f, Color{0, 0, 1}}}}};
  s.clip_path_inset = ClipPathSpec{LengthSpec::Points(pt(1)), LengthSpec::Em(2), LengthSpec::Percent(0.1f),
                                   LengthSpec::Auto()};
  s.text_decoration = {true, false, true};
  s.transform = {TransformOp{TransformOp::Translate{LengthSpec::Points(pt(10)), LengthSpec::Percent(0.5f)}},
                 TransformOp{TransformOp::Rotate{1.5707964f}}};
  s.grid_columns = 3;
  s.order = -2;
  s.justify_content = AlignContentMode::SpaceBetween;
  // Several fields are set away from their defaults; each find checks one member's text within the
  // single JSON line.
  std::string json = debug_style_json(s);
  EXPECT_NE(json.find(R"("display":"InlineBlock")"), std::string::npos);
  // A numeric line height prints as a length in points: 1.5 × the 10pt font gives 15.000.
  EXPECT_NE(json.find(R"("line_height":15.000)"), std::string::npos);
  // background_paint sits right after background and only when set. Its text uses struct-like
  // formatting with the shortest float text, so 1/3 prints as 0.33333334.
  EXPECT_NE(json.find(R"("background":"#ff8000","background_paint":"LinearGradient { angle_deg: 180.0, stops: )"
                      R"([ShadingStop { offset: 0.0, color: Color { r: 1.0, g: 0.0, b: 0.0 } }, )"
                      R"(ShadingStop { offset: 0.33333334, color: Color { r: 0.0, g: 0.0, b: 1.0 } }] }",)"
                      R"("clip_path_inset":"1.000pt 2.000em 10.000% auto")"),
            std::string::npos);
  // Transform lengths print with three decimals and a unit, percents as ×100 (0.5 gives 50.000%),
  // and rotations in radians with six decimals.
  EXPECT_NE(json.find(R"x("transform":"translate(10.000pt, 50.000%) rotate(1.570796rad)")x"), std::string::npos);
  EXPECT_NE(json.find(R"("text_decoration":"underline line-through")"), std::string::npos);
  EXPECT_NE(json.find(R"("grid_columns":3,)"), std::string::npos);
  EXPECT_NE(json.find(R"("order":-2,)"), std::string::npos);
  EXPECT_NE(json.find(R"("justify_content":"SpaceBetween")"), std::string::npos);
  // 61 members without a paint, 62 with one.
  auto members = [](const std::string& j) {
    size_t n = 0;
    for (size_t i = 0; (i = j.find("\":", i)) != std::string::npos; ++i) ++n;
    return n;
  };
  EXPECT_EQ(members(json), 62u);
  s.background_paint.reset();
  EXPECT_EQ(members(debug_style_json(s)), 61u);
}

TEST(StyleDebug, LengthTexts) {
  // A calc length prints all four parts, points, percent, em and rem, even when they are zero.
  EXPECT_EQ(length_spec_debug(LengthSpec::Calc({pt(10), 0.5f, 0, 0})), "calc(10.000pt + 50.000% + 0.000em + 0.000rem)");
  EXPECT_EQ(length_spec_debug(LengthSpec::Em(1.5f)), "1.500em");
  EXPECT_EQ(length_spec_debug(LengthSpec::Rem(2)), "2.000rem");
  // The Pt holds whole thousandths, so 0.0625 is already 0.063 before printing. The em float is
  // printed directly, and its exact tie at 0.0625 goes to the even digit, 0.062.
  EXPECT_EQ(length_spec_debug(LengthSpec::Points(pt(0.0625f))), "0.063pt");  // milli-rounded first
  EXPECT_EQ(length_spec_debug(LengthSpec::Em(0.0625f)), "0.062em");            // ties to even
  // The sign of negative zero survives into the text.
  EXPECT_EQ(length_spec_debug(LengthSpec::Em(-0.0f)), "-0.000em");
  EXPECT_EQ(length_spec_debug(LengthSpec::Inherit()), "inherit");
  EXPECT_EQ(length_spec_debug(LengthSpec::Initial()), "initial");
  // Points({}) is zero; edges print in the order top, right, bottom, left.
  BoxEdges e{LengthSpec::Points({}), LengthSpec::Points(pt(12)), LengthSpec::Points({}), LengthSpec::Auto()};
  EXPECT_EQ(edges_debug(e), "0.000pt 12.000pt 0.000pt auto");
}

TEST(StyleDebug, FilterTexts) {
  // A saturation of 1 with zero blur prints "none". 1.0000005 still counts as 1, and a NaN
  // saturation with a negative blur also prints "none".
  EXPECT_EQ(filter_spec_debug(PaintFilterSpec{1.0f, Pt()}), "none");
  EXPECT_EQ(filter_spec_debug(PaintFilterSpec{1.0000005f, Pt()}), "none");
  EXPECT_EQ(filter_spec_debug(PaintFilterSpec{0.5f, pt(2)}), "blur(2.000pt) saturate(0.500)");
  EXPECT_EQ(filter_spec_debug(PaintFilterSpec{std::nanf(""), pt(-1)}), "none");
}

TEST(StyleDebug, TransformTexts) {
  // Matrix coefficients print with six decimals; the two translation parts print as points with
  // three.
  EXPECT_EQ(transform_op_debug(TransformOp{TransformOp::Matrix{1, 0, 0, 1, pt(5), Pt()}}),
            "matrix(1.000000, 0.000000, 0.000000, 1.000000, 5.000pt, 0.000pt)");
  EXPECT_EQ(transform_op_debug(TransformOp{TransformOp::Scale{2, 0.5f}}), "scale(2.000000, 0.500000)");
  EXPECT_EQ(transform_op_debug(TransformOp{TransformOp::Skew{0.1f, 0}}), "skew(0.100000rad, 0.000000rad)");
  EXPECT_EQ(transform_op_debug(TransformOp{TransformOp::Rotate{0.7853982f}}), "rotate(0.785398rad)");
}

TEST(StyleDebug, ColorsAndJsonPieces) {
  // Components run from 0 to 1 and scale to 0–255: 0.5 gives 0x80. Out-of-range values clamp (2 to
  // ff, -1 to 00), and NaN ends as 00.
  EXPECT_EQ(color_hex_debug(Color{1, 0.5f, 0}), "#ff8000");
  EXPECT_EQ(color_hex_debug(Color{2, -1, std::nanf("")}), "#ff0000");
  // Items are quoted and an inner double quote is backslash-escaped.
  EXPECT_EQ(json_array({}), "[]");
  EXPECT_EQ(json_array({"a\"b", "c"}), R"(["a\"b","c"])");
  // nullopt prints null, while an empty string prints a pair of quotes; a tab is escaped as \t.
  EXPECT_EQ(json_opt_string(std::nullopt), "null");
  EXPECT_EQ(json_opt_string(std::string()), "\"\"");
  EXPECT_EQ(json_opt_string(std::string("tab\there")), "\"tab\\there\"");
}

TEST(StyleDebug, RadialAndConicPaints) {
  using vellora::flowable::BackgroundPaint;
  using vellora::flowable::ConicGradient;
  using vellora::flowable::RadialGradient;
  // Gradient floats print with at least one decimal ("0.0", "90.0"), and very small or large
  // values switch to exponent form, as in 1e-5 and 2.5e16.
  EXPECT_EQ(background_paint_debug(BackgroundPaint{RadialGradient{0.25f, 0.75f, {}}}),
            "RadialGradient { center_x_pct: 0.25, center_y_pct: 0.75, stops: [] }");
  EXPECT_EQ(background_paint_debug(BackgroundPaint{ConicGradient{90.0f, 0.0f, 1.0f, {}}}),
            "ConicGradient { start_angle_deg: 90.0, center_x_pct: 0.0, center_y_pct: 1.0, stops: [] }");
  EXPECT_EQ(background_paint_debug(BackgroundPaint{ConicGradient{0.00001f, 2.5e16f, 0.5f, {}}}),
            "ConicGradient { start_angle_deg: 1e-5, center_x_pct: 2.5e16, center_y_pct: 0.5, stops: [] }");
}

// An element description with the fields the node path reads.
ElementInfo Element(std::string tag, std::optional<std::string> id, std::vector<std::string> classes,
                    uint64_t child_index, uint64_t sibling_count) {
  // Builds an element from only the fields that format_element_segment reads.
  ElementInfo e;
  e.tag = std::move(tag);
  e.id = std::move(id);
  e.classes = std::move(classes);
  e.child_index = child_index;
  e.sibling_count = sibling_count;
  return e;
}

TEST(StyleDebug, ElementSegments) {
  // The :nth-child suffix appears only when sibling_count is non-zero, as the second row with
  // count 0 shows.
  EXPECT_EQ(format_element_segment(Element("p", std::nullopt, {"a", "b"}, 2, 5)), "p.a.b:nth-child(2)");
  EXPECT_EQ(format_element_segment(Element("p", std::nullopt, {"a", "b"}, 2, 0)), "p.a.b");
  EXPECT_EQ(format_element_segment(Element("div", "main", {"note", "wide"}, 3, 3)), "div#main.note.wide:nth-child(3)");
  // An id that is present but empty still prints a bare "#".
  EXPECT_EQ(format_element_segment(Element("a", "", {}, 1, 1)), "a#:nth-child(1)");
}

}  // namespace
