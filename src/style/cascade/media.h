// Media queries, evaluated once when the style sheets are read, against the viewport and the print preference.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "css/stylesheet.h"
#include "debug/debug_logger.h"
#include "types/pt.h"

namespace vellora::style {

// The three-valued result of a media condition.
enum class MediaMatch : std::uint8_t { No, Yes, Unsupported };

// Whether a query list applies. A 0 by 0 viewport or an empty list always applies; otherwise the first query
// that passes its type test and whose condition holds decides. Counts "css.media.matched", "css.media.unmatched"
// and "css.media.unsupported" per query into `log` when one is given.
bool media_list_matches(const std::vector<css::MediaQuery>& queries, types::Pt viewport_width,
                        types::Pt viewport_height, bool prefer_print, const debug::DebugLogger* log);

// Evaluates a condition tree; anything beyond the viewport's width and height is unsupported.
MediaMatch media_condition_matches(const css::MediaCondition& condition, types::Pt viewport_width,
                                   types::Pt viewport_height);

// Compares a width or height feature (left) with an absolute length (right).
MediaMatch media_feature_compare(std::string_view name, bool standard, css::MediaOp op, const css::MediaValue& value,
                                 types::Pt viewport_width, types::Pt viewport_height);

// Whether some @media rule of the list, or nested in one at any depth, has a query of type print.
bool stylesheet_has_print_media(const std::vector<css::Rule>& rules);

}  // namespace vellora::style
