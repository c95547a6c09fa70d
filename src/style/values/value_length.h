// Length readers: CSS parser lengths and calc() trees, length text with its own fallback, raw token lists.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "css/items.h"
#include "css/values.h"
#include "layout_values/length.h"
#include "types/pt.h"

namespace vellora::style {

// Points of an absolute length (px, in, cm, mm, q, pt, pc): to CSS pixels, then x 0.75, in 32-bit floats.
std::optional<types::Pt> absolute_length_to_pt(float value, css::LengthUnit unit);

// A length-percentage of the CSS parser as a LengthSpec; calc() sums of one kind simplify to that kind.
std::optional<flowable::LengthSpec> length_spec_from_lp(const css::LengthPercentage& value);

// A length text: the CSS parser's reading first, then a fallback for forms it refuses ("12", "5 px").
std::optional<flowable::LengthSpec> length_spec_from_string(std::string_view text);

// The first length of a raw token list.
std::optional<flowable::LengthSpec> length_spec_from_custom_tokens(const css::RawList& tokens);

// The lengths of the whitespace-separated words that read as lengths, in order.
std::vector<flowable::LengthSpec> length_specs_from_words(std::string_view text);

// A four-part sum as the simplest kind that holds it: Points, Percent, Em or Rem when the other parts are near
// zero (magnitude at most 1e-6), else Calc.
flowable::LengthSpec length_spec_from_calc_length(const flowable::CalcLength& c);

// A calc() tree folded into one four-part sum; absent for anything that is not a length.
std::optional<flowable::CalcLength> calc_length_from_calc(const css::CalcNode& node);

// min() (largest false) or max() (largest true) over folded items.
std::optional<flowable::CalcLength> calc_length_from_min_max(const std::vector<flowable::CalcLength>& items,
                                                             bool largest);

// clamp() of three items that share their percent, em and rem factors.
std::optional<flowable::CalcLength> calc_length_from_same_slope_clamp(const flowable::CalcLength& lower,
                                                                      const flowable::CalcLength& preferred,
                                                                      const flowable::CalcLength& upper);

}  // namespace vellora::style
