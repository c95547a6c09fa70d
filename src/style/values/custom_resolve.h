// Compute-time resolution of custom properties: lengths with their small arithmetic, the scalars of length
// products, font stacks and transform lists, followed through an element's custom-property maps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "layout_values/length.h"
#include "style/computed_style.h"
#include "style/limits.h"
#include "style/values/value_transform.h"

namespace vellora::style {

// The work budget of one top-level resolution, shared by every nested resolver call it makes, so a result never
// depends on anything resolved before it.
class ResolveBudget {
 public:
  // Takes one call from the budget; false once the budget is spent.
  bool spend() {
    if (left_ == 0) return false;
    --left_;
    return true;
  }

 private:
  uint32_t left_ = kMaxVarResolveCalls;
};

// The names being looked up by one top-level resolution, outermost first.
using InProgressNames = std::vector<std::string>;

// The length an expression (a var() call, a custom-property name, a sum or product, or a plain length) stands
// for, following references through `var_refs`; absent when it cannot be resolved. Only reads the maps.
std::optional<flowable::LengthSpec> resolve_custom_length_from_maps(const CustomLengthMap& lengths,
                                                                   const CustomTextMap& var_refs,
                                                                   std::string_view text);
// The same within a larger resolution that owns `budget` (a compute-time gradient).
std::optional<flowable::LengthSpec> resolve_custom_length_from_maps(const CustomLengthMap& lengths,
                                                                   const CustomTextMap& var_refs,
                                                                   std::string_view text, ResolveBudget& budget);
// The recursive worker of the length resolver at a depth.
std::optional<flowable::LengthSpec> resolve_custom_length_from_maps_inner(const CustomLengthMap& lengths,
                                                                         const CustomTextMap& var_refs,
                                                                         std::string_view text, uint32_t depth,
                                                                         InProgressNames& in_progress,
                                                                         ResolveBudget& budget);
// A plain number of a length product: a stored length in CSS pixels or its factor, a percentage's fraction.
std::optional<float> resolve_custom_scalar_from_maps_inner(const CustomLengthMap& lengths,
                                                           const CustomTextMap& var_refs, std::string_view text,
                                                           uint32_t depth, InProgressNames& in_progress,
                                                           ResolveBudget& budget);

// "N%" as the fraction N / 100.
std::optional<float> parse_percent_scalar(std::string_view text);
// A trimmed number.
std::optional<float> parse_unitless_scalar(std::string_view text);
// A length times a factor; Auto and the keyword marks unchanged.
flowable::LengthSpec scale_length_spec(const flowable::LengthSpec& length, float factor);
// The text inside "calc(" ... ")" when the trimmed text is one such call, else the trimmed text.
std::string_view strip_calc_wrapper(std::string_view text);

// The font stack an expression stands for: a stored stack, or family names read anew.
std::optional<FontStack> resolve_custom_font_stack_from_maps(const CustomFontStackMap& stacks,
                                                             const CustomTextMap& var_refs, std::string_view text);
// The recursive worker of the font-stack resolver.
std::optional<FontStack> resolve_custom_font_stack_from_maps_inner(const CustomFontStackMap& stacks,
                                                                   const CustomTextMap& var_refs,
                                                                   std::string_view text, uint32_t depth,
                                                                   InProgressNames& in_progress,
                                                                   ResolveBudget& budget);

// The transform list an expression stands for: stored texts are followed and the final text read by `parser`.
std::optional<std::vector<TransformOp>> resolve_custom_transform_ops_from_maps(const CustomTextMap& var_refs,
                                                                               const CustomTextMap& raw_texts,
                                                                               std::string_view text,
                                                                               TransformListParser parser);
// The recursive worker of the transform-list resolver.
std::optional<std::vector<TransformOp>> resolve_custom_transform_ops_from_maps_inner(
    const CustomTextMap& var_refs, const CustomTextMap& raw_texts, std::string_view text,
    TransformListParser parser, uint32_t depth, InProgressNames& in_progress, ResolveBudget& budget);

}  // namespace vellora::style
