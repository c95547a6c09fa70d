// Font-size sums and font stacks: typed lengths and calc() trees into FontCalc, token lists into stacks.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "css/items.h"
#include "css/values.h"
#include "style/computed_style.h"
#include "style/style_delta.h"

namespace vellora::style {

// A typed length as a font-size sum: absolute units in pt, em, rem and the four viewport units as factors.
std::optional<FontCalc> font_calc_from_length_value(css::LengthUnit unit, float value);

// A calc() tree as a font-size sum; absent for bare numbers and every math function but calc().
std::optional<FontCalc> font_calc_from_calc(const css::CalcNode& node);

// The font stack named by a raw token list (commas separate names), ending with a built-in family.
std::optional<FontStack> font_stack_from_tokens(const css::RawList& tokens);

// One family name: quotes stripped, the generic families mapped to the built-in PDF families.
std::optional<SharedName> map_font_family_name(std::string_view text);

// The names with "Helvetica" appended unless one of them is a built-in family; absent when empty.
std::optional<FontStack> finalize_font_stack(FontStack names);

}  // namespace vellora::style
