// Compute-time resolution of custom-property lengths through an element's custom-property maps.
#pragma once

#include <optional>
#include <string_view>

#include "flowable/length.h"
#include "style/computed_style.h"

namespace vellora::style {

// The length an expression (a var() or calc() text, or a custom-property name) stands for, following references
// through `var_refs`; absent when it cannot be resolved. Only reads the maps.
std::optional<flowable::LengthSpec> resolve_custom_length_from_maps(const CustomLengthMap& lengths,
                                                                   const CustomTextMap& var_refs,
                                                                   std::string_view text);

}  // namespace vellora::style
