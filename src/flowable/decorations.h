// Where one drawn text line sits in its line, and its underline, overline and line-through as stroked horizontal
// lines.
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

// Where the text of a box's lines is drawn (strings and decorations alike): `drop` below each line's top, half of
// what the line height exceeds 6/5 of the font size by, rounded up to the milli-point, so text sits in the middle of
// a tall line (0 for lines of 1.2 em and less); but no lower than `lowest`, where text 6/5 of its font size tall
// ends at the page's bottom, unless that is above the line's top: the text of a line taller than the page stays on
// the page.
struct LineTextPlace {
  types::Pt drop;
  types::Pt lowest;
  // The y a line whose top is `line_top` draws its text from.
  types::Pt text_y(types::Pt line_top) const;
};

LineTextPlace line_text_place(const canvas::Canvas& canvas, types::Pt line_height, types::Pt font_size);

// Strokes the style's decorations from x to x + width for a line whose top is y (baseline one font size
// lower), inside one saved graphics state; positions and thicknesses from the primary font's metrics when the
// registry knows it, else from the font size. Nothing at all when width <= 0 or no decoration is asked for.
void draw_text_decorations(canvas::Canvas& canvas, const TextStyle& style, const font::FontRegistry* registry,
                           types::Pt x, types::Pt y, types::Pt width);

}  // namespace vellora::flowable
