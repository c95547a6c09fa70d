// Declaration blocks into style deltas: the dispatch by property kind and the CSS-wide keyword helpers of the
// property families.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "css/stylesheet.h"
#include "style/style_delta.h"

namespace vellora::style {

// The (normal, important) deltas of a declaration block, each applying its list in written order.
std::pair<StyleDelta, StyleDelta> style_from_declarations(const css::DeclarationBlock& block);

// Applies declarations in order to one delta; later declarations win slot by slot.
void apply_properties(const std::vector<css::Declaration>& declarations, StyleDelta& delta);

// The first identifier at the top level of a raw token list, ASCII-lower-cased.
std::optional<std::string> first_ident(const css::RawList& tokens);

// A custom property (--name) or a property the CSS parser does not know, by its lower-cased name.
void apply_custom_property(std::string_view name, const css::RawList& tokens, StyleDelta& delta);

// CSS-wide keyword helpers: each reads only the first identifier of the list and writes its family's mark.
void apply_inherit_initial_size(const css::RawList& tokens, std::optional<flowable::LengthSpec>& slot);
void apply_inherit_initial_inset(const css::RawList& tokens, StyleDelta& delta);
void apply_inherit_initial_edge_pair(const css::RawList& tokens, std::optional<flowable::LengthSpec>& start,
                                     std::optional<flowable::LengthSpec>& end, std::optional<std::string>& start_var,
                                     std::optional<std::string>& end_var);
void apply_inherit_initial_edge(const css::RawList& tokens, css::PropertyKind property, StyleDelta& delta,
                                bool margin);
void apply_inherit_initial_display(const css::RawList& tokens, StyleDelta& delta);
void apply_inherit_initial_font_name(const css::RawList& tokens, StyleDelta& delta);
void apply_inherit_initial_font_size(const css::RawList& tokens, StyleDelta& delta);
void apply_inherit_initial_font_style(const css::RawList& tokens, StyleDelta& delta);
void apply_inherit_initial_font_weight(const css::RawList& tokens, StyleDelta& delta);
void apply_inherit_initial_line_height(const css::RawList& tokens, StyleDelta& delta);
void apply_inherit_initial_color(const css::RawList& tokens, StyleDelta& delta);
void apply_inherit_initial_background_color(const css::RawList& tokens, StyleDelta& delta);
void apply_inherit_initial_white_space(const css::RawList& tokens, StyleDelta& delta);
void apply_inherit_initial_text_overflow(const css::RawList& tokens, StyleDelta& delta);
void apply_inherit_initial_letter_spacing(const css::RawList& tokens, StyleDelta& delta);
void apply_inherit_initial_text_transform(const css::RawList& tokens, StyleDelta& delta);
void apply_inherit_initial_text_decoration(const css::RawList& tokens, StyleDelta& delta);

}  // namespace vellora::style
