// Compute-time background paint: gradients whose stops use var(), color-mix() or currentcolor, resolved
// against an element's computed style.
#pragma once

#include <optional>
#include <string_view>

#include "layout_values/background.h"
#include "style/computed_style.h"
#include "style/values/custom_resolve.h"
#include "style/values/value_gradient.h"

namespace vellora::style {

// The first layer of a background text that gives a gradient, its stops resolved through the style; one
// top-level resolution with one work budget.
std::optional<flowable::BackgroundPaint> parse_background_paint_with_style(const ComputedStyle& style,
                                                                           std::string_view text);

// One linear or radial stop with its colour and position resolved through the style; colours composited over
// white.
std::optional<GradientStop> parse_gradient_stop_with_style(const ComputedStyle& style, std::string_view text,
                                                           ResolveBudget& budget);

}  // namespace vellora::style
