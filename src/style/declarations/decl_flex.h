// The gap reading shared by the flex family's raw handlers and the by-name table.
#pragma once

#include "css/items.h"
#include "style/style_delta.h"

namespace vellora::style {

// Raw row-gap, column-gap or gap into the one gap slot: keyword marks, normal, a length, else the var text.
void apply_gap_tokens(const css::RawList& tokens, StyleDelta& delta);

}  // namespace vellora::style
