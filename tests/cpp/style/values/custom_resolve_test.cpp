// Compute-time custom properties: lengths with sums, products, fallbacks and cycles; font stacks and transform
// lists; colours, numbers and color-mix(); gradients with resolved stops; the work budget of one resolution.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "style/values/custom_background.h"
#include "style/values/custom_color.h"
#include "style/values/custom_resolve.h"
#include "style/values/value_transform.h"

namespace {

using namespace vellora::style;
using vellora::flowable::CalcLength;
using vellora::flowable::LengthSpec;
using vellora::types::Color;
using vellora::types::Pt;

Pt pt(float v) { return Pt::from_f32(v); }
// Converts a point value into a points length spec.
LengthSpec pts(float v) { return LengthSpec::Points(pt(v)); }

class CustomLengths : public ::testing::Test {
 protected:
  // lengths holds values already resolved, and refs holds unresolved text: a two-name cycle, a
  // bare-name alias and a calc() sum.
  CustomLengthMap lengths{{"--gap", pts(6)}, {"--k", pts(0.375f)}, {"--p", LengthSpec::Percent(0.25f)}};
  CustomTextMap refs{{"--a", "var(--b)"}, {"--b", "var(--a)"}, {"--alias", "--gap"}, {"--sum", "calc(var(--gap) + 1pt)"}};

  std::optional<LengthSpec> resolve(std::string_view text) { return resolve_custom_length_from_maps(lengths, refs, text); }
};

// Names match without regard to case, and a bare name works without var(). A fallback of 4px
// becomes 3 pt at 0.75 pt per px. The --a/--b cycle is absent unless a fallback is given. --sum is
// 6 + 1 = 7 pt.
TEST_F(CustomLengths, NamesFallbacksAndCycles) {
  EXPECT_EQ(resolve("var(--gap)"), pts(6));
  EXPECT_EQ(resolve("var(--GAP)"), pts(6));
  EXPECT_EQ(resolve("--gap"), pts(6));
  EXPECT_EQ(resolve("var(--alias)"), pts(6));
  EXPECT_EQ(resolve("var(--missing, 4px)"), pts(3));
  EXPECT_FALSE(resolve("var(--missing)"));
  EXPECT_FALSE(resolve("var(--a)"));
  EXPECT_EQ(resolve("var(--a, 1px)"), pts(0.75f));
  EXPECT_EQ(resolve("var(--sum)"), pts(7));
  EXPECT_FALSE(resolve(""));
}

TEST_F(CustomLengths, SumsAndProducts) {
  struct Case {
    const char* text;
    std::optional<LengthSpec> expected;
  };
  // 10px + 5px is 15 px, or 11.25 pt. In Calc values the second field holds the percent (100%
  // gives 1) and the third holds em (2em gives 2). 50% times --k is 25%, which matches --k read as
  // 0.5, its CSS-pixel value. A lone var() in calc(), division by zero and percent times em are
  // all absent.
  const Case cases[] = {
      {"calc(var(--gap) * 2)", pts(12)},
      {"calc(2 * var(--gap))", pts(12)},
      {"calc(var(--gap) / 2)", pts(3)},
      {"calc(var(--gap) / 0)", std::nullopt},
      {"calc(100% - var(--gap))", LengthSpec::Calc(CalcLength{pt(-6), 1, 0, 0})},
      {"calc(var(--gap) + 2em)", LengthSpec::Calc(CalcLength{pt(6), 0, 2, 0})},
      {"calc(10px + 5px)", pts(11.25f)},
      {"calc(var(--gap))", std::nullopt},
      // The character-level scanner: a second minus right after the operator only sets the sign.
      {"5px --3px", pts(1.5f)},
      {"5px - -3px", std::nullopt},
      {"5px + -3px", std::nullopt},
      {"50% * var(--k)", LengthSpec::Percent(0.25f)},
      {"var(--k) * 50%", LengthSpec::Percent(0.25f)},
      {"var(--p) + var(--p)", std::nullopt},  // one var() call whose name runs to the last ")"
      {"calc(var(--p) + var(--p))", LengthSpec::Percent(0.5f)},
      {"calc(var(--gap) - var(--gap))", pts(0)},
      {"calc(var(--p) * 2em)", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve(c.text), c.expected) << c.text;
}

TEST(CustomLengthDepth, VarChainsOfEightAndBareNamesOfSixteen) {
  CustomLengthMap lengths;
  CustomTextMap refs;
  // Stored var() texts cost two levels per name (depths 1, 3, ... 15): a length under the eighth is found.
  for (int i = 0; i < 7; ++i) refs["--v" + std::to_string(i)] = "var(--v" + std::to_string(i + 1) + ")";
  // Eight stored var() texts lead to --v7, which is still within reach.
  lengths["--v7"] = pts(1);
  EXPECT_EQ(resolve_custom_length_from_maps(lengths, refs, "var(--v0)"), pts(1));
  lengths.erase("--v7");
  refs["--v7"] = "var(--v8)";
  lengths["--v8"] = pts(1);
  // Moving the length one name further, to --v8, goes past the limit and gives absent.
  EXPECT_FALSE(resolve_custom_length_from_maps(lengths, refs, "var(--v0)"));
  // Bare names cost one level each.
  for (int i = 0; i < 16; ++i) refs["--n" + std::to_string(i)] = "--n" + std::to_string(i + 1);
  // Sixteen bare names lead to --n16, which still resolves.
  lengths["--n16"] = pts(2);
  EXPECT_EQ(resolve_custom_length_from_maps(lengths, refs, "--n0"), pts(2));
  // --n-1 is in neither map, so it is absent.
  EXPECT_FALSE(resolve_custom_length_from_maps(lengths, refs, "--n-1"));
}

TEST(CustomLengthBudget, SharedReferencesStayBounded) {
  // Three levels of 3,000-term sums: unbounded, 3,000^3 lookups. The budget gives up quickly and says absent.
  CustomLengthMap lengths{{"--c", pts(1)}};
  CustomTextMap refs;
  auto sum_of = [](const std::string& name) {
    std::string s = "calc(";
    for (int i = 0; i < 3000; ++i) s += (i ? " + var(" : "var(") + name + ")";
    return s + ")";
  };
  refs["--a"] = sum_of("--b");
  refs["--b"] = sum_of("--c");
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(resolve_custom_length_from_maps(lengths, refs, "var(--a)"));
  // Running the same call again also gives absent. Both calls together must finish within the
  // two-second bound.
  EXPECT_FALSE(resolve_custom_length_from_maps(lengths, refs, "var(--a)"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  // Within the budget the result is exact, and it does not depend on what was resolved before.
  refs["--small"] = "calc(var(--c) + var(--c) + var(--c))";
  EXPECT_EQ(resolve_custom_length_from_maps(lengths, refs, "var(--small)"), pts(3));
}

TEST(CustomFontStacks, StoredAndReadAnew) {
  // The font-stack map holds parsed stacks, and refs holds raw text.
  CustomFontStackMap stacks{{"--fonts", FontStack{make_shared_name("Courier")}}};
  CustomTextMap refs{{"--text", "georgia, serif"}, {"--other", "var(--fonts)"}, {"--via", "var(--other)"}};
  auto stack = resolve_custom_font_stack_from_maps(stacks, refs, "var(--fonts)");
  ASSERT_TRUE(stack);
  // A stored stack is handed back by its shared entry. A var() chain ends at that stored stack.
  // Raw text such as "georgia, serif" is parsed into at least one family. A missing name is
  // absent.
  EXPECT_EQ(stack->front(), stacks["--fonts"].front());  // shared, not copied
  auto via = resolve_custom_font_stack_from_maps(stacks, refs, "var(--via)");
  ASSERT_TRUE(via);
  EXPECT_EQ(*via->front(), "Courier");
  auto text = resolve_custom_font_stack_from_maps(stacks, refs, "var(--text)");
  ASSERT_TRUE(text);
  EXPECT_GE(text->size(), 1u);
  EXPECT_FALSE(resolve_custom_font_stack_from_maps(stacks, refs, "var(--missing)"));
}

TEST(CustomTransforms, RawTextsThenReferences) {
  CustomTextMap raw{{"--t", "rotate(45deg)"}};
  CustomTextMap refs;
  for (int i = 0; i < 20; ++i) raw["--c" + std::to_string(i)] = "var(--c" + std::to_string(i + 1) + ")";
  raw["--c20"] = "rotate(1rad)";
  // Raw texts are read first: 45deg becomes about 0.7854 rad. A chain of twenty var() steps gives
  // absent, and so does var() inside a function's arguments. The fallback "2" read by the scale
  // parser gives Scale{2, 2}.
  auto ops = resolve_custom_transform_ops_from_maps(refs, raw, "var(--t)", transform_ops_from_string);
  ASSERT_TRUE(ops);
  EXPECT_EQ(*ops, (std::vector<TransformOp>{{TransformOp::Rotate{0.7853982f}}}));
  EXPECT_FALSE(resolve_custom_transform_ops_from_maps(refs, raw, "var(--c0)", transform_ops_from_string));
  EXPECT_FALSE(resolve_custom_transform_ops_from_maps(refs, raw, "rotate(var(--a))", transform_ops_from_string));
  EXPECT_EQ(resolve_custom_transform_ops_from_maps(refs, raw, "var(--x, 2)", transform_ops_from_scale_string),
            (std::vector<TransformOp>{{TransformOp::Scale{2, 2}}}));
}

class CustomColors : public ::testing::Test {
 protected:
  // Alpha is stored apart from the colour channels. --r is 255 px, read as the channel value 255.
  // --loop refers to itself.
  void SetUp() override {
    style.color = Color{1, 0, 0};
    style.custom_colors["--brand"] = Color{0.2f, 0.4f, 0.6f};
    style.custom_color_alphas["--brand"] = 0.5f;
    style.custom_var_refs["--c"] = "--brand";
    style.custom_var_refs["--loop"] = "var(--loop)";
    style.custom_lengths["--r"] = pts(191.25f);  // 255 CSS pixels
    style.custom_lengths["--half"] = pts(0.375f);  // 0.5 CSS pixels: a fraction
  }
  std::optional<ColorWithAlpha> color(std::string_view text, uint32_t depth = 0) {
    return resolve_custom_color_expr_with_alpha_inner(style, text, depth);
  }
  ComputedStyle style = default_style(pt(12));
};

TEST_F(CustomColors, NamesChainsAndFallbacks) {
  const ColorWithAlpha brand{{0.2f, 0.4f, 0.6f}, 0.5f};
  // Names match without regard to case, bare names work, and --c reaches the colour through a
  // bare-name alias. The self-loop gives absent unless a fallback colour is given.
  EXPECT_EQ(color("var(--brand)"), brand);
  EXPECT_EQ(color("var(--BRAND)"), brand);
  EXPECT_EQ(color("--brand"), brand);
  EXPECT_EQ(color("var(--c)"), brand);
  EXPECT_EQ(color("var(--missing, #ff0000)"), (ColorWithAlpha{{1, 0, 0}, 1}));
  EXPECT_FALSE(color("var(--loop)"));
  EXPECT_EQ(color("var(--loop, blue)"), (ColorWithAlpha{{0, 0, 1}, 1}));
  // Ten names, each naming the next, resolve; eleven need a ninth step and give absent.
  for (int i = 0; i < 10; ++i) style.custom_var_refs["--s" + std::to_string(i)] = "--s" + std::to_string(i + 1);
  style.custom_colors["--s9"] = Color{0, 1, 0};
  style.custom_var_refs.erase("--s9");
  EXPECT_EQ(color("var(--s0)"), (ColorWithAlpha{{0, 1, 0}, 1}));
  style.custom_colors.erase("--s9");
  style.custom_var_refs["--s9"] = "--s10";
  style.custom_colors["--s10"] = Color{0, 1, 0};
  EXPECT_FALSE(color("var(--s0)"));
}

TEST_F(CustomColors, RgbComponentsAndColorMix) {
  // The rgba() alpha multiplies the stored alpha, so 0.5 × 0.5 = 0.25. An alpha of 200% is clamped
  // to 1, giving 0.5.
  EXPECT_EQ(color("rgba(var(--brand), 0.5)"), (ColorWithAlpha{{0.2f, 0.4f, 0.6f}, 0.25f}));
  EXPECT_EQ(color("rgba(var(--brand), 200%)"), (ColorWithAlpha{{0.2f, 0.4f, 0.6f}, 0.5f}));
  // --r gives channel 1.0 and --half gives 0.5. A channel of 300 is clamped to 1.
  EXPECT_EQ(color("rgb(var(--r), 0, 0)"), (ColorWithAlpha{{1, 0, 0}, 1}));
  EXPECT_EQ(color("rgb(var(--half), 0, 0)"), (ColorWithAlpha{{0.5f, 0, 0}, 1}));
  EXPECT_EQ(color("rgb(300, -5, 50%)")->color.r, 1.0f);
  // Unweighted stops mix 50/50. red 25% leaves 75% for blue. 30% and 30% are scaled to 50/50. Both
  // stops at 0% give absent, and oklab is not accepted. currentcolor (red) mixed with transparent
  // keeps red at alpha 0.5.
  EXPECT_EQ(color("color-mix(in srgb, red, blue)"), (ColorWithAlpha{{0.5f, 0, 0.5f}, 1}));
  EXPECT_EQ(color("color-mix(in srgb, red 25%, blue)"), (ColorWithAlpha{{0.25f, 0, 0.75f}, 1}));
  EXPECT_EQ(color("color-mix(in srgb, red 30%, blue 30%)"), (ColorWithAlpha{{0.5f, 0, 0.5f}, 1}));
  EXPECT_EQ(color("color-mix(in srgb-linear, red, blue)"), (ColorWithAlpha{{0.5f, 0, 0.5f}, 1}));
  EXPECT_FALSE(color("color-mix(in srgb, red 0%, blue 0%)"));
  EXPECT_FALSE(color("color-mix(in oklab, red, blue)"));
  EXPECT_EQ(color("color-mix(in srgb, currentcolor 50%, transparent)"), (ColorWithAlpha{{1, 0, 0}, 0.5f}));
  // At the depth limit only the plain parse runs.
  EXPECT_FALSE(color("rgb(var(--r), 0, 0)", 12));
  EXPECT_EQ(color("red", 12), (ColorWithAlpha{{1, 0, 0}, 1}));
  // At depth 13 even a plain colour is rejected.
  EXPECT_FALSE(color("red", 13));
}

TEST_F(CustomColors, MixStopsAndNumbers) {
  using Stop = std::pair<std::string, std::optional<float>>;
  // A percentage is split off only when it follows the colour, and it is clamped to 1. A blank
  // stop is absent.
  EXPECT_EQ(split_color_mix_stop("red 30%"), Stop("red", 0.3f));
  EXPECT_EQ(split_color_mix_stop("rgb(0 0 0) 50%"), Stop("rgb(0 0 0)", 0.5f));
  EXPECT_EQ(split_color_mix_stop("30% red"), Stop("30% red", std::nullopt));
  EXPECT_EQ(split_color_mix_stop("red 150%"), Stop("red", 1.0f));
  EXPECT_FALSE(split_color_mix_stop("  "));
  // Percentages become fractions clamped at 1, and a doubled % still reads as 0.5. var(--r) gives
  // the pixel number 255.
  EXPECT_EQ(resolve_custom_number_inner(style, "50%", 0), 0.5f);
  EXPECT_EQ(resolve_custom_number_inner(style, "150%", 0), 1.0f);
  EXPECT_EQ(resolve_custom_number_inner(style, "50%%", 0), 0.5f);
  EXPECT_EQ(resolve_custom_number_inner(style, "2", 0), 2.0f);
  EXPECT_EQ(resolve_custom_number_inner(style, "var(--r)", 0), 255.0f);
  EXPECT_FALSE(resolve_custom_number_inner(style, "var(--loop)", 0));
}

TEST_F(CustomColors, ATransparentBackgroundPaintsNothing) {
  style.custom_colors["--clear"] = Color{0, 0, 0};
  style.custom_color_alphas["--clear"] = 0.0f;
  // Zero alpha means no background. --brand at alpha 0.5 is blended over white: 0.2 × 0.5 + 0.5 =
  // 0.6, and likewise 0.7 and 0.8.
  EXPECT_FALSE(background_from_resolved_color(*color("var(--clear)")));
  EXPECT_FALSE(background_from_resolved_color(*color("rgba(var(--brand), 0)")));
  EXPECT_EQ(background_from_resolved_color(*color("var(--brand)")), (Color{0.6f, 0.7f, 0.8f}));
}

TEST(CustomBackground, ResolvedStops) {
  ComputedStyle style = default_style(pt(12));
  style.color = Color{1, 0, 0};
  style.custom_colors["--c"] = Color{0, 0, 1};
  style.custom_color_alphas["--c"] = 1.0f;
  style.custom_lengths["--p"] = LengthSpec::Percent(0.25f);
  style.custom_lengths["--px"] = pts(7.5f);
  style.custom_var_refs["--word"] = "nothing";
  using vellora::flowable::ConicGradient;
  using vellora::flowable::LinearGradient;
  // The lambda returns no stops when parsing fails or the paint is not linear, so the size checks
  // that follow fail.
  auto linear = [&](const char* text) -> std::vector<vellora::types::ShadingStop> {
    auto p = parse_background_paint_with_style(style, text);
    if (!p) return {};
    auto* g = std::get_if<LinearGradient>(&p->kind);
    return g ? g->stops : std::vector<vellora::types::ShadingStop>{};
  };
  auto stops = linear("linear-gradient(currentcolor, blue)");
  ASSERT_EQ(stops.size(), 2u);
  // currentcolor takes the style colour, red. Half-alpha red is blended over white to (1, 0.5,
  // 0.5). A percent from var() becomes offset 0.25, while the length from --px gives offset 0.
  EXPECT_EQ(stops[0].color, (Color{1, 0, 0}));
  stops = linear("linear-gradient(rgba(255, 0, 0, 0.5), var(--c))");
  ASSERT_EQ(stops.size(), 2u);
  EXPECT_EQ(stops[0].color, (Color{1, 0.5f, 0.5f}));
  stops = linear("linear-gradient(red var(--p), blue)");
  ASSERT_EQ(stops.size(), 2u);
  EXPECT_EQ(stops[0].offset, 0.25f);
  stops = linear("linear-gradient(red var(--px), blue)");
  ASSERT_EQ(stops.size(), 2u);
  EXPECT_EQ(stops[0].offset, 0.0f);
  // A colour that resolves to nothing fails the compute-time forms; the plain reader skips that stop.
  stops = linear("linear-gradient(var(--none), red, blue)");
  ASSERT_EQ(stops.size(), 2u);
  EXPECT_EQ(stops[0].color, (Color{1, 0, 0}));
  // A position word no resolver reads: the plain reader keeps red without a position.
  stops = linear("linear-gradient(red var(--word), blue)");
  ASSERT_EQ(stops.size(), 2u);
  // Red is kept without a position, and the last stop is placed at offset 1.
  EXPECT_EQ(stops[1].offset, 1.0f);

  auto conic = parse_background_paint_with_style(style, "conic-gradient(var(--c) 90deg, blue)");
  ASSERT_TRUE(conic);
  // 90deg is a quarter turn, offset 0.25. An unknown position var() gives offset 0. A bare
  // var(--c) is not a paint, so it is absent.
  EXPECT_EQ(std::get<ConicGradient>(conic->kind).stops[0].offset, 0.25f);
  conic = parse_background_paint_with_style(style, "conic-gradient(var(--c) var(--x), red)");
  ASSERT_TRUE(conic);
  EXPECT_EQ(std::get<ConicGradient>(conic->kind).stops[0].offset, 0.0f);
  EXPECT_FALSE(parse_background_paint_with_style(style, "var(--c)"));
}

}  // namespace
