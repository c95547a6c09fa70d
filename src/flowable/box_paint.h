// Box decorations of block containers: rounded rectangles, shadows, backgrounds (colour and gradients) and borders,
// appended as drawing commands with the canvas's recorded fill, stroke and line-width state kept in step.
#pragma once

#include <array>
#include <optional>

#include "canvas/canvas.h"
#include "layout_values/background.h"
#include "layout_values/style_values.h"
#include "types/values.h"

namespace vellora::flowable {

// A border box in page points with the one corner radius every paint of the box uses.
struct PaintBox {
  types::Pt x, y, width, height;
  types::Pt radius;
};

// Widths or colours of the four sides, in CSS order.
struct SideWidths {
  types::Pt top, right, bottom, left;
};
using SideColors = std::array<types::Color, 4>;

// The outline of a rectangle with four equal round corners; a radius of 0 or less appends one DrawRect instead.
// Appends no fill, stroke or clip.
void rounded_rect_path(canvas::Canvas& canvas, types::Pt x, types::Pt y, types::Pt width, types::Pt height,
                       types::Pt radius);

// The colour as a `filter: saturate()` paints it; without a filter, or with a factor of 1, unchanged.
types::Color recolor(types::Color c, const std::optional<types::PaintFilterSpec>& filter);

// State-tracked setters: the command is appended only when the canvas state holds another value.
void set_fill_color(canvas::Canvas& canvas, types::Color c);
void set_stroke_color(canvas::Canvas& canvas, types::Color c);
void set_line_width(canvas::Canvas& canvas, types::Pt w);

// The stop colour at t (0..1) of a gradient's stops; the stops must not be empty.
types::Color gradient_color_at(const std::vector<types::ShadingStop>& stops, float t);

// The box shadow: an inset tint, one shape, or concentric layers standing in for a blur.
void paint_box_shadow(canvas::Canvas& canvas, const PaintBox& box, const style::BoxShadowSpec& shadow,
                      const std::optional<types::PaintFilterSpec>& filter, types::Pt em_base, types::Pt rem_base);

// The gradient when there is one, else the colour when there is one.
void paint_background(canvas::Canvas& canvas, const PaintBox& box, const std::optional<types::Color>& color,
                      const std::optional<BackgroundPaint>& paint, const std::optional<types::PaintFilterSpec>& filter);

// The borders: one stroked rounded path when uniform and rounded, else a filled rectangle per side.
void paint_borders(canvas::Canvas& canvas, const PaintBox& box, const SideWidths& widths, const SideColors& colors,
                   const std::optional<types::PaintFilterSpec>& filter);

}  // namespace vellora::flowable
