// The CSS-wide keyword helpers of the transform family, shared with the by-name table.
#pragma once

#include <optional>

#include "css/items.h"
#include "style/style_delta.h"

namespace vellora::style {

// inherit, initial (also unset and the reverts) or none (the empty list) into one transform list slot.
void apply_inherit_initial_transform(const css::RawList& tokens, std::optional<TransformListSpec>& slot);

// inherit or initial (also unset and the reverts) into transform_origin.
void apply_inherit_initial_transform_origin(const css::RawList& tokens, StyleDelta& delta);

}  // namespace vellora::style
