// Paint-effect readers: box-shadow, filter and backdrop-filter, inset() clip paths and blend modes.
#pragma once

#include <optional>
#include <string_view>

#include "style/style_delta.h"
#include "layout_values/style_values.h"
#include "types/values.h"

namespace vellora::style {

// The first shadow of a box-shadow text; absent below two lengths. Unknown words are skipped.
std::optional<BoxShadowSpec> parse_box_shadow_str(std::string_view text);

// A filter text (saturate() only), or with `backdrop` a backdrop-filter text (saturate() and blur() in points);
// any other function makes the whole value absent.
std::optional<types::PaintFilterSpec> parse_filter_spec_str_with_mode(std::string_view text, bool backdrop);

// none, inherit, initial/unset, or inset() with one to four lengths (corner radii ignored).
std::optional<ClipPathValue> parse_clip_path_spec_str(std::string_view text);

// normal, multiply or screen.
std::optional<types::MixBlendMode> parse_mix_blend_mode_str(std::string_view text);

}  // namespace vellora::style
