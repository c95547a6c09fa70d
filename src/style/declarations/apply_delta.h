// Merging declared values into a computed style: CSS-wide keywords, font sizes, letter spacing, custom
// properties and edge references.
#pragma once

#include "style/computed_style.h"
#include "style/style_delta.h"
#include "types/pt.h"

namespace vellora::style {

// Merges one delta into `style`. `parent` is the parent's style (the element's own for a pseudo-element box);
// the font sizes are the em base, the rem base and initial size; the viewport is 0 by 0 when there is none.
void apply_delta(ComputedStyle& style, const StyleDelta& delta, const ComputedStyle& parent,
                 types::Pt parent_font_size, const LineHeightSpec& parent_line_height, types::Pt root_font_size,
                 types::Pt viewport_width, types::Pt viewport_height);

// The declared lengths of an edge delta into four edges: Inherit takes the parent's, Initial gives 0 pt.
void apply_edge_delta(BoxEdges& edges, const EdgeDelta& delta, const BoxEdges& parent);

// The var() references of an edge delta into four edges, resolved through the given maps; an unresolved
// reference leaves its edge alone.
void apply_edge_var_delta(BoxEdges& edges, const EdgeDelta& delta, const BoxEdges& parent,
                          const CustomLengthMap& lengths, const CustomTextMap& var_refs);

// Zeroes the widths of sides without a visible line style, and gives the shorthand border colour the one colour
// that all sides with a width agree on. Runs once per style, after every delta and var() resolution.
void apply_border_style_mask(ComputedStyle& style);

// The sum of a font-size calc against its bases, each product clamped and the sum saturating.
types::Pt resolve_font_calc(const FontCalc& c, types::Pt parent_font_size, types::Pt root_font_size,
                            types::Pt viewport_width, types::Pt viewport_height);

}  // namespace vellora::style
