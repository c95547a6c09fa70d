// Private to the svg module: colour text, url(#id) references and the two ways a paint is applied.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "css/stylesheet.h"
#include "svg/svg.h"

namespace vellora::svg {

// "#rrggbb" or one of red, blue, black, white, green (0, 0.5, 0); nothing else.
std::optional<types::Color> parse_color(std::string_view text);
// The id of a local url(#id) reference.
std::optional<std::string> parse_url_ref(std::string_view text);
// Applies paint text; unreadable text (currentColor, inherit ...) leaves the paint as it was.
void parse_paint_into(std::string_view text, SvgPaint& paint);
// Applies a paint the CSS parser typed; returns the alpha to multiply into the opacity when the paint changed.
std::optional<float> apply_svg_paint(const css::TypedValue& value, SvgPaint& paint);

}  // namespace vellora::svg
