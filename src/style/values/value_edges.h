// Box edge, corner and decoration readers: inset and logical edge shorthands, radii, spacing, line styles.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "css/items.h"
#include "layout_values/length.h"
#include "style/computed_style.h"

namespace vellora::style {

// One to four words, each auto or a length, expanded to top, right, bottom, left.
std::optional<std::array<flowable::LengthSpec, 4>> parse_inset_shorthand_components(std::string_view text);

// One or two words (start, end); auto only when `allow_auto`.
std::optional<std::array<flowable::LengthSpec, 2>> parse_logical_edge_pair_components(std::string_view text,
                                                                                      bool allow_auto);

// The horizontal radii (before any "/") expanded to top-left, top-right, bottom-right, bottom-left.
std::optional<std::array<flowable::LengthSpec, 4>> parse_border_radius_str(std::string_view text);

// One or two lengths: (horizontal, vertical).
std::optional<std::array<flowable::LengthSpec, 2>> parse_border_spacing_str(std::string_view text);

// True for the first visible line style named, false for none or hidden; absent when none is named.
std::optional<bool> border_line_style_from_tokens(const css::RawList& tokens);

// The decoration lines named by a text; "none" clears all three; absent when no line word occurs.
std::optional<TextDecorationLines> parse_text_decoration_str(std::string_view text);

}  // namespace vellora::style
