// Helpers of the declarations handled by name.
#pragma once

#include <cstdint>
#include <optional>

#include "css/items.h"

namespace vellora::style {

// The first number token at the top level as an integer: its integer value, else the float truncated toward
// zero and saturated (NaN gives 0); absent without a number token.
std::optional<int32_t> first_integer(const css::RawList& tokens);

}  // namespace vellora::style
