// Texts of the style debug lines: the JSON object of a computed style and the small printers it is built from.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "layout_values/background.h"
#include "layout_values/length.h"
#include "layout_values/style_values.h"
#include "style/cascade/element_info.h"
#include "style/computed_style.h"
#include "types/values.h"

namespace vellora::style {

// One JSON object with a member per printed field of the computed style, in field order; background_paint
// only when the style has one.
std::string debug_style_json(const ComputedStyle& style);

// A JSON array of strings, "[]" when empty, no blanks.
std::string json_array(const std::vector<std::string>& texts);

// A JSON string, or null for an absent text.
std::string json_opt_string(std::optional<std::string> text);

// "auto", "12.000pt", "50.000%", "1.500em", "2.000rem", "calc(...)", "inherit", "initial".
std::string length_spec_debug(const flowable::LengthSpec& length);

// Four length texts, top, right, bottom, left, joined by one blank.
std::string edges_debug(const BoxEdges& edges);

// "blur(2.000pt) saturate(0.500)", either part only when it changes anything, else "none".
std::string filter_spec_debug(const types::PaintFilterSpec& filter);

// A CSS-like text of one transform operation: "translate(10.000pt, 50.000%)", "rotate(0.785398rad)".
std::string transform_op_debug(const TransformOp& op);

// "#rrggbb" with each component clamped to 0..1; NaN gives 00.
std::string color_hex_debug(const types::Color& color);

// "LinearGradient { angle_deg: 180.0, stops: [...] }" and its radial and conic forms.
std::string background_paint_debug(const flowable::BackgroundPaint& paint);

// One node-path segment of an element description: the tag, "#" and the id when there is one, "." and each
// class, then ":nth-child(i)" unless the sibling count is 0; nothing is escaped.
std::string format_element_segment(const ElementInfo& element);

}  // namespace vellora::style
