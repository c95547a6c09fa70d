// Compute-time colours and numbers through custom properties: var() colours, rgb() with custom components,
// color-mix() in sRGB and plain numbers, read against an element's computed style.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "style/computed_style.h"
#include "style/values/custom_resolve.h"
#include "style/values/value_color.h"

namespace vellora::style {

// The colour (alpha clamped to 0..1) a colour expression stands for at a depth; a new top-level resolution.
std::optional<ColorWithAlpha> resolve_custom_color_expr_with_alpha_inner(const ComputedStyle& style,
                                                                         std::string_view text, uint32_t depth);
// The same within a resolution that owns `budget`.
std::optional<ColorWithAlpha> resolve_custom_color_expr_with_alpha_inner(const ComputedStyle& style,
                                                                         std::string_view text, uint32_t depth,
                                                                         ResolveBudget& budget);

// The colour stored under a custom-property name, directly or through names stored as references.
std::optional<ColorWithAlpha> resolve_custom_color_with_alpha(const ComputedStyle& style, std::string_view name,
                                                              uint32_t depth, ResolveBudget& budget);

// One colour of a color-mix(): currentcolor, or a colour expression one level deeper.
std::optional<ColorWithAlpha> resolve_color_mix_component(const ComputedStyle& style, std::string_view text,
                                                          uint32_t depth, ResolveBudget& budget);

// A color-mix() argument cut at its last blank outside parentheses: (colour text, fraction of a trailing "N%").
std::optional<std::pair<std::string, std::optional<float>>> split_color_mix_stop(std::string_view text);

// An rgb() component on the 0..255 scale.
std::optional<float> resolve_rgb_component(const ComputedStyle& style, std::string_view text, uint32_t depth,
                                           ResolveBudget& budget);

// The number a text stands for: a var() call, a custom length as a number, a percentage's fraction, a number.
std::optional<float> resolve_custom_number_inner(const ComputedStyle& style, std::string_view text,
                                                 uint32_t depth);
// The same within a resolution that owns `budget`.
std::optional<float> resolve_custom_number_inner(const ComputedStyle& style, std::string_view text,
                                                 uint32_t depth, ResolveBudget& budget);

// The background a resolved colour gives: none for alpha 0 (a transparent background paints nothing), else the
// colour composited over white.
std::optional<types::Color> background_from_resolved_color(const ColorWithAlpha& color);

}  // namespace vellora::style
