// The border colour toolkit every border writer uses, and the border declarations that arrive by name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "css/items.h"
#include "style/style_delta.h"

namespace vellora::style {

// Which border slots a value goes to; All is border_color and the four sides (for widths and lines: all edges).
enum class BorderSideTarget : uint8_t { All, Top, Right, Bottom, Left };

// Stores a colour record for the target and clears the matching var slots.
void set_delta_border_color_spec(StyleDelta& delta, BorderSideTarget target, const ColorSpec& spec);

// Stores a var text for the target and unsets the matching colour slots.
void set_delta_border_color_var(StyleDelta& delta, BorderSideTarget target, std::string text);

// inherit, initial (also unset and the reverts) or currentcolor as the first identifier: stored for the target.
void apply_inherit_initial_border_color_target(const css::RawList& tokens, StyleDelta& delta,
                                               BorderSideTarget target);

// A colour text (composited over white) stored for the target; false, changing nothing, when it is no colour.
bool apply_border_color_from_raw(StyleDelta& delta, BorderSideTarget target, std::string_view text);

// The colour target of a lower-case border property name: the side of a side shorthand or side colour.
BorderSideTarget border_color_target_from_property_name(std::string_view name);

// True for the border names read by name: the shorthands, the all-sides longhands and the side longhands.
bool is_border_property_name(std::string_view name);

// A border declaration that arrived by name, read from its raw token list.
void apply_border_by_name(std::string_view name, const css::RawList& tokens, StyleDelta& delta);

}  // namespace vellora::style
