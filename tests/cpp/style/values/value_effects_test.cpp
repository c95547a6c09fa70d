// Paint-effect, transform, flex, grid and content readers: tables of value texts and the records they give.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "css/items.h"
#include "style/values/value_effects.h"
#include "style/values/value_flex_grid.h"
#include "style/values/value_transform.h"

namespace {

using namespace vellora::style;
using vellora::flowable::CalcLength;
using vellora::flowable::LengthSpec;
using vellora::types::Color;
using vellora::types::MixBlendMode;
using vellora::types::PaintFilterSpec;
using vellora::types::Pt;

// Converts a float to Pt for the expected records.
Pt pt(float v) { return Pt::from_f32(v); }
LengthSpec pts(float v) { return LengthSpec::Points(pt(v)); }
// Short builders for the TransformOp variants; matrix takes its translation parts e and f as
// points while a to d stay plain numbers.
TransformOp translate(LengthSpec x, LengthSpec y) { return {TransformOp::Translate{x, y}}; }
TransformOp scale(float x, float y) { return {TransformOp::Scale{x, y}}; }
TransformOp rotate(float a) { return {TransformOp::Rotate{a}}; }
TransformOp skew(float x, float y) { return {TransformOp::Skew{x, y}}; }
TransformOp matrix(float a, float b, float c, float d, float e, float f) {
  return {TransformOp::Matrix{a, b, c, d, pt(e), pt(f)}};
}
using Ops = std::vector<TransformOp>;

// Only the first shadow of a list is read; lengths convert at 0.75pt per px, and a shadow with no
// colour comes out black at alpha 0.25.
TEST(BoxShadow, ReadsTheFirstShadow) {
  auto s = parse_box_shadow_str("2px 4px");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->offset_x, pts(1.5f));
  EXPECT_EQ(s->offset_y, pts(3));
  EXPECT_EQ(s->blur, pts(0));
  EXPECT_EQ(s->spread, pts(0));
  EXPECT_EQ(s->color, (Color{0, 0, 0}));
  EXPECT_EQ(s->alpha, 0.25f);
  EXPECT_FALSE(s->inset);
  EXPECT_FALSE(s->color_var);

  // The third and fourth lengths are blur and spread, so 3px gives 2.25pt and 4px gives 3pt; the
  // blue shadow after the comma is not read.
  s = parse_box_shadow_str("inset 1px 2px 3px 4px red, 5px 5px blue");
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->inset);
  EXPECT_EQ(s->blur, pts(2.25f));
  EXPECT_EQ(s->spread, pts(3));
  EXPECT_EQ(s->color, (Color{1, 0, 0}));
  EXPECT_EQ(s->alpha, 1.0f);

  // A var() colour is kept as lowercased text in color_var with alpha 1, and only the first
  // reference is taken.
  s = parse_box_shadow_str("1px 2px VAR(--Shadow) var(--other)");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->color_var, "var(--shadow)");
  EXPECT_EQ(s->alpha, 1.0f);

  // The shadow keeps the rgba alpha as 0.5 itself rather than as the byte 128 that the token
  // printer shows.
  s = parse_box_shadow_str("1px 2px rgba(0, 0, 0, 0.5)");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->alpha, 0.5f);
  // A fifth length is not read, so spread stays the fourth value, 4px as 3pt.
  EXPECT_EQ(parse_box_shadow_str("1px 2px 3px 4px 5px")->spread, pts(3));
  // Rejected: a single length before the colour, the none keyword, a colour with no lengths, and
  // empty text.
  for (const char* bad : {"1px var(--c)", "none", "red", ""}) EXPECT_FALSE(parse_box_shadow_str(bad)) << bad;
}

// The mode decides which function is allowed: saturate() only without backdrop and blur() only
// with it.
TEST(Filter, SaturateOnlyForFilterAndBlurForBackdrop) {
  struct Case {
    const char* text;
    bool backdrop;
    std::optional<PaintFilterSpec> expected;
  };
  // Saturate values multiply, so 2 × 0.5 = 1, and saturate(-1) reads as 0; blur lengths add, so
  // 2px + 4px = 6px = 4.5pt, and a negative blur reads as 0. Any other function, a non-finite or
  // empty argument, or an em length rejects the whole value, while none gives the default record.
  const Case cases[] = {
      {"saturate(50%)", false, PaintFilterSpec{0.5f, Pt()}},
      {"saturate(2) saturate(50%)", false, PaintFilterSpec{1.0f, Pt()}},
      {"saturate(-1)", false, PaintFilterSpec{0.0f, Pt()}},
      {"NONE", false, PaintFilterSpec{}},
      {"blur(2px)", false, std::nullopt},
      {"blur(2px)", true, PaintFilterSpec{1.0f, pt(1.5f)}},
      {"blur(2px) blur(4px)", true, PaintFilterSpec{1.0f, pt(4.5f)}},
      {"blur(1em)", true, std::nullopt},
      {"blur(-3px)", true, PaintFilterSpec{1.0f, Pt()}},
      {"saturate(50%) grayscale(1)", false, std::nullopt},
      {"saturate(inf)", false, std::nullopt},
      {"saturate()", false, std::nullopt},
      {"", true, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_filter_spec_str_with_mode(c.text, c.backdrop), c.expected) << c.text << " " << c.backdrop;
  }
}

// inset() takes one to four lengths and spreads them like margin shorthands; a round radius and a
// trailing box keyword are read past without changing the insets.
TEST(ClipPath, InsetsAndKeywords) {
  auto inset = [](LengthSpec t, LengthSpec r, LengthSpec b, LengthSpec l) {
    return ClipPathValue::Inset(ClipPathSpec{t, r, b, l});
  };
  struct Case {
    const char* text;
    std::optional<ClipPathValue> expected;
  };
  // With three values the left inset copies the right, so 1px 2px 3px gives left 1.5pt; other
  // shapes, a fifth value and stray words reject, and unset maps to Initial.
  const Case cases[] = {
      {"inset(10px)", inset(pts(7.5f), pts(7.5f), pts(7.5f), pts(7.5f))},
      {"inset(1px 2px)", inset(pts(0.75f), pts(1.5f), pts(0.75f), pts(1.5f))},
      {"inset(1px 2px 3px)", inset(pts(0.75f), pts(1.5f), pts(2.25f), pts(1.5f))},
      {"inset(1px 2px 3px 4px)", inset(pts(0.75f), pts(1.5f), pts(2.25f), pts(3))},
      {"inset(10px round 5px)", inset(pts(7.5f), pts(7.5f), pts(7.5f), pts(7.5f))},
      {"inset(10px) border-box", inset(pts(7.5f), pts(7.5f), pts(7.5f), pts(7.5f))},
      {"inset(1px 2px 3px 4px 5px)", std::nullopt},
      {"inset()", std::nullopt},
      {"inset(10px foo)", std::nullopt},
      {"circle(50%)", std::nullopt},
      {"none", ClipPathValue::None()},
      {"INHERIT", ClipPathValue::Inherit()},
      {"unset", ClipPathValue::Initial()},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_clip_path_spec_str(c.text), c.expected) << c.text;
}

// Multiply, screen and normal are read with case and surrounding spaces ignored; overlay gives
// nullopt.
TEST(BlendMode, ThreeModes) {
  EXPECT_EQ(parse_mix_blend_mode_str(" Multiply "), MixBlendMode::Multiply);
  EXPECT_EQ(parse_mix_blend_mode_str("screen"), MixBlendMode::Screen);
  EXPECT_EQ(parse_mix_blend_mode_str("normal"), MixBlendMode::Normal);
  EXPECT_FALSE(parse_mix_blend_mode_str("overlay"));
}

// One transform text and its expected op list; nullopt means the whole list is rejected.
struct TransformCase {
  const char* text;
  std::optional<Ops> expected;
};

class TransformList : public ::testing::TestWithParam<TransformCase> {};

TEST_P(TransformList, Reads) {
  EXPECT_EQ(transform_ops_from_string(GetParam().text), GetParam().expected) << GetParam().text;
}

// Empty text rejects but none gives an empty list; translate() with one argument sets y to 0, and
// 45deg becomes 0.7853982 radians. Functions may touch, but commas between them or a space before
// the parenthesis reject. calc(10px + 5%) becomes points 7.5 plus percent 0.05; scale3d and
// rotate3d reduce to 2D only with z scale 1 or a pure z axis, whose sign flips the angle; matrix3d
// takes 10 and 20 as e and f (7.5pt, 15pt); rotate(1e39deg) overflows a float and rejects.
INSTANTIATE_TEST_SUITE_P(
    Table, TransformList,
    ::testing::Values(
        TransformCase{"", std::nullopt}, TransformCase{"  NONE  ", Ops{}},
        TransformCase{"translate(10px) rotate(45deg)", Ops{translate(pts(7.5f), pts(0)), rotate(0.7853982f)}},
        TransformCase{"TRANSLATEX(10px)", Ops{translate(pts(7.5f), pts(0))}},
        TransformCase{"translateY(50%)", Ops{translate(pts(0), LengthSpec::Percent(0.5f))}},
        TransformCase{"translate(10px), rotate(5deg)", std::nullopt},
        TransformCase{"rotate(5deg) foo", std::nullopt}, TransformCase{"translate(10px", std::nullopt},
        TransformCase{"rotate (5deg)", std::nullopt},
        TransformCase{"translate(10px)rotate(5deg)", Ops{translate(pts(7.5f), pts(0)), rotate(0.08726646f)}},
        TransformCase{"translate(calc(10px + 5%), 0)",
                      Ops{translate(LengthSpec::Calc(CalcLength{pt(7.5f), 0.05f, 0, 0}), pts(0))}},
        TransformCase{"translate(1px 2px)", Ops{translate(pts(0.75f), pts(1.5f))}},
        TransformCase{"scale(2)", Ops{scale(2, 2)}}, TransformCase{"scale(50%)", Ops{scale(0.5f, 0.5f)}},
        TransformCase{"scaleX(3)", Ops{scale(3, 1)}}, TransformCase{"scaleY(3)", Ops{scale(1, 3)}},
        TransformCase{"scale(1, 2, 3)", std::nullopt}, TransformCase{"scale(inf)", std::nullopt},
        TransformCase{"skew(10deg)", Ops{skew(0.17453292f, 0)}}, TransformCase{"skewY(1rad)", Ops{skew(0, 1)}},
        TransformCase{"scale3d(2, 3, 1)", Ops{scale(2, 3)}}, TransformCase{"scale3d(2, 3, 1.5)", std::nullopt},
        TransformCase{"rotate3d(0, 0, 1, 90deg)", Ops{rotate(1.5707964f)}},
        TransformCase{"rotate3d(0 0 -2 90deg)", Ops{rotate(-1.5707964f)}},
        TransformCase{"rotate3d(1, 0, 0, 90deg)", std::nullopt},
        TransformCase{"rotate3d(0, 0, 0, 90deg)", std::nullopt},
        TransformCase{"matrix(1, 0, 0, 1, 10, 20)", Ops{matrix(1, 0, 0, 1, 7.5f, 15)}},
        TransformCase{"matrix(1, 0, 0, 1, 10)", std::nullopt},
        TransformCase{"matrix3d(1,0,0,0, 0,1,0,0, 0,0,1,0, 10,20,0,1)", Ops{matrix(1, 0, 0, 1, 7.5f, 15)}},
        TransformCase{"matrix3d(1,0,0,0, 0,1,0,0, 0.5,0,1,0, 10,20,0,1)", std::nullopt},
        TransformCase{"perspective(100px)", std::nullopt}, TransformCase{"translate3d(1px, 2px, 3px)", std::nullopt},
        TransformCase{"rotate(1e39deg)", std::nullopt}));

// The separate translate, rotate and scale properties take at most two lengths, a bare angle, and
// at most two numbers; rotate with an axis, by keyword or by numbers, rejects.
TEST(TransformProperties, TranslateRotateScale) {
  EXPECT_EQ(transform_ops_from_translate_string("10px"), (Ops{translate(pts(7.5f), pts(0))}));
  EXPECT_FALSE(transform_ops_from_translate_string("10px 20px 30px"));
  EXPECT_EQ(transform_ops_from_rotate_string("45deg"), (Ops{rotate(0.7853982f)}));
  EXPECT_FALSE(transform_ops_from_rotate_string("z 45deg"));
  EXPECT_FALSE(transform_ops_from_rotate_string("1 1 0 45deg"));
  EXPECT_EQ(transform_ops_from_scale_string("2 3"), (Ops{scale(2, 3)}));
  EXPECT_FALSE(transform_ops_from_scale_string("1 2 3"));
  // Each of the three reads none in any case with spaces around it and rejects empty text.
  for (auto parse : {transform_ops_from_translate_string, transform_ops_from_rotate_string,
                     transform_ops_from_scale_string}) {
    EXPECT_EQ(parse("  NONE "), Ops{});
    EXPECT_FALSE(parse(""));
  }
  // Reads the given count of plain numbers separated by spaces; a percent or an empty slot between
  // commas rejects the list.
  EXPECT_EQ(parse_numeric_components("1 2 3", 3), (std::vector<float>{1, 2, 3}));
  EXPECT_FALSE(parse_numeric_components("1, 2, 3%", 3));
  EXPECT_FALSE(parse_numeric_components("1, , 3", 3));
}

// One keyword fixes its own axis and centres the other; one length is the x position. Two keywords
// may come in either order, except center followed by a horizontal keyword; a keyword then a
// length puts the length on the other axis, so top 10px gives x 7.5pt.
TEST(TransformOrigin, KeywordsAndLengths) {
  // Percents are fractions: 0.5 is 50%.
  const LengthSpec p0 = LengthSpec::Percent(0), p50 = LengthSpec::Percent(0.5f), p100 = LengthSpec::Percent(1);
  struct Case {
    const char* text;
    std::optional<TransformOrigin> expected;
  };
  const Case cases[] = {
      {"left", TransformOrigin{p0, p50}},        {"top", TransformOrigin{p50, p0}},
      {"center", TransformOrigin{p50, p50}},     {"10px", TransformOrigin{pts(7.5f), p50}},
      {"top left", TransformOrigin{p0, p0}},     {"left top", TransformOrigin{p0, p0}},
      {"center top", TransformOrigin{p50, p0}},  {"top center", TransformOrigin{p50, p0}},
      {"left center", TransformOrigin{p0, p50}}, {"right bottom", TransformOrigin{p100, p100}},
      {"left 10px", TransformOrigin{p0, pts(7.5f)}}, {"top 10px", TransformOrigin{pts(7.5f), p0}},
      {"left right", std::nullopt},              {"top bottom", std::nullopt},
      {"10px left", std::nullopt},               {"center left", std::nullopt},
      {"left top 0", std::nullopt},              {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(transform_origin_from_string(c.text), c.expected) << c.text;
}

// flex-flow words come in any order with case ignored; when two directions appear the last wins,
// wrap-reverse reads as Wrap, and a missing direction defaults to Row.
TEST(FlexValues, FlowPlaceAndAlignment) {
  using D = FlexDirectionMode;
  using W = FlexWrapMode;
  EXPECT_EQ(parse_flex_flow_str("column wrap"), std::pair(D::Column, W::Wrap));
  EXPECT_EQ(parse_flex_flow_str("WRAP-REVERSE"), std::pair(D::Row, W::Wrap));
  EXPECT_EQ(parse_flex_flow_str("row column"), std::pair(D::Column, W::NoWrap));
  EXPECT_FALSE(parse_flex_flow_str("row dense"));
  EXPECT_FALSE(parse_flex_flow_str(""));

  using A = AlignContentMode;
  // A single place-content value is copied to both axes; end reads as FlexEnd and stretch as
  // FlexStart, while a side keyword such as left or a third value rejects.
  EXPECT_EQ(parse_place_content_str("center"), std::pair(A::Center, A::Center));
  EXPECT_EQ(parse_place_content_str("space-between end"), std::pair(A::SpaceBetween, A::FlexEnd));
  EXPECT_EQ(parse_place_content_str("stretch"), std::pair(A::FlexStart, A::FlexStart));
  EXPECT_FALSE(parse_place_content_str("center left"));
  EXPECT_FALSE(parse_place_content_str("a b c"));
  // The keyword reader is case-sensitive, unlike the string readers around it.
  EXPECT_FALSE(justify_content_mode_from_keyword("CENTER"));

  // Baseline forms read as FlexStart, a second word is not read, and three words or a safe prefix
  // reject.
  EXPECT_EQ(parse_place_self_align_str("first baseline"), AlignSelfMode::FlexStart);
  EXPECT_EQ(parse_place_self_align_str("last baseline"), AlignSelfMode::FlexStart);
  EXPECT_EQ(parse_place_self_align_str("center anything"), AlignSelfMode::Center);
  EXPECT_FALSE(parse_place_self_align_str("center start end"));
  EXPECT_FALSE(parse_place_self_align_str("safe center"));
  // For place-items, baseline and normal read as FlexStart and self-start rejects.
  EXPECT_EQ(parse_place_items_align_str("baseline"), AlignItemsMode::FlexStart);
  EXPECT_EQ(parse_place_items_align_str("normal"), AlignItemsMode::FlexStart);
  EXPECT_FALSE(parse_place_items_align_str("self-start"));
}

// Tracks are counted by summing sizes, skipping line names and multiplying repeat() counts;
// auto-fill and a zero repeat each count one track, and only the part before a slash is counted.
TEST(GridValues, TrackCountsAndStartLines) {
  struct Count {
    std::string text;
    std::optional<uint64_t> expected;
  };
  // Wraps 1fr in repeat(2, …) nine times; with the innermost repeat as one track, the eight outer
  // levels double it to 2^8 = 256.
  std::string nine = "1fr";
  for (int i = 0; i < 9; ++i) nine = "repeat(2, " + nine + ")";
  const Count counts[] = {
      {"100px 1fr auto", 3},
      {"repeat(3, 1fr)", 3},
      {"[a b] 1fr [c] repeat(2, 100px [d] 1fr)", 5},
      {"repeat(2, repeat(3, 1fr))", 6},
      {"repeat(auto-fill, minmax(100px, 1fr))", 1},
      {"repeat(0, 1fr)", 1},
      {"REPEAT(+2, 1fr)", 2},
      {"minmax(10px, 1fr) 2fr / auto", 2},
      {"none", std::nullopt},
      {"[a]", std::nullopt},
      {"", std::nullopt},
      // Nine nested levels: the innermost list is beyond the depth cap and counts 0, so its repeat() is one track.
      {nine, uint64_t{256}},
      {"repeat(99999999999, repeat(99999999999, 1fr))", UINT64_MAX},
  };
  // 99999999999 squared is beyond 64 bits, so the count saturates at UINT64_MAX.
  for (const auto& c : counts) EXPECT_EQ(parse_grid_track_count(c.text), c.expected) << c.text;

  // A start line is a positive integer read up to a space or slash, with a leading plus allowed
  // and trailing words ignored; span, auto, zero, negatives and values beyond 32 bits reject.
  struct Start {
    const char* text;
    std::optional<int32_t> expected;
  };
  const Start starts[] = {
      {"2", 2},           {"3 / 5", 3},          {"+4", 4},        {"2 foo", 2},
      {"span 2", std::nullopt}, {"auto", std::nullopt}, {"0", std::nullopt}, {"-1", std::nullopt},
      {"a", std::nullopt}, {"99999999999", std::nullopt},
      // Lines above the cap read as the cap, so no huge filler grid is made.
      {"2000000000", 1000}, {"1000", 1000},
  };
  for (const auto& c : starts) EXPECT_EQ(parse_grid_track_start(c.text), c.expected) << c.text;

  using Pair = std::pair<std::optional<int32_t>, std::optional<int32_t>>;
  // The first and second slash parts give the two starts, and auto or an empty part gives nullopt.
  EXPECT_EQ(parse_grid_area_starts("2 / 3 / 4 / 5"), Pair(2, 3));
  EXPECT_EQ(parse_grid_area_starts("2"), Pair(2, std::nullopt));
  EXPECT_EQ(parse_grid_area_starts("auto / 3"), Pair(std::nullopt, 3));
  EXPECT_EQ(parse_grid_area_starts("/ 3"), Pair(std::nullopt, 3));
  EXPECT_EQ(parse_grid_area_starts("2 /"), Pair(2, std::nullopt));
}

// Quoted strings concatenate and attr() adds nothing; none anywhere makes the whole value None,
// quote keywords reject, and unset maps to Initial.
TEST(Content, StringsAndKeywords) {
  auto tokens = [](const char* text) { return vellora::css::parse_raw_list(text); };
  EXPECT_EQ(content_from_tokens(tokens("\"a\" attr(x) \"b\"")), ContentSpec::Text("ab"));
  EXPECT_EQ(content_from_tokens(tokens("none")), ContentSpec::None());
  EXPECT_EQ(content_from_tokens(tokens("\"x\" none")), ContentSpec::None());
  EXPECT_EQ(content_from_tokens(tokens("\"\"")), ContentSpec::Text(""));
  EXPECT_FALSE(content_from_tokens(tokens("open-quote")));
  EXPECT_EQ(content_from_tokens(tokens("INHERIT")), ContentSpec::Inherit());
  EXPECT_EQ(content_from_tokens(tokens("unset")), ContentSpec::Initial());
}

}  // namespace
