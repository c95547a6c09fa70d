// Underline, overline and line-through of one drawn text line, as stroked horizontal lines.
#pragma once

#include "layout_values/text_style.h"
#include "types/pt.h"

namespace vellora::canvas {
class Canvas;
}
namespace vellora::font {
class FontRegistry;
}

namespace vellora::flowable {

// Strokes the style's decorations from x to x + width for a line whose top is y (baseline one font size
// lower), inside one saved graphics state; positions and thicknesses from the primary font's metrics when the
// registry knows it, else from the font size. Nothing at all when width <= 0 or no decoration is asked for.
void draw_text_decorations(canvas::Canvas& canvas, const TextStyle& style, const font::FontRegistry* registry,
                           types::Pt x, types::Pt y, types::Pt width);

}  // namespace vellora::flowable
