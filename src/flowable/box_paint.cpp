// Box decorations: shadows (with a layered blur), colour and gradient backgrounds, borders, rounded outlines.
#include "flowable/box_paint.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "flowable/limits.h"

namespace vellora::flowable {

using canvas::Canvas;
using types::Color;
using types::Pt;

namespace {

// One blurred-shadow layer per this many points of blur (within the layer bounds).
constexpr float kShadowLayerStep = 1.5f;

// Control distance of a quarter circle drawn as one cubic: 4/3 x (sqrt(2) - 1) as the nearest float.
constexpr float kCircleControl = 0.5522848f;

// Float geometry lands on the milli-point grid; non-finite values become 0.
Pt snap(float v) { return Pt::from_f32(v); }
// Round-trips through Pt so shading coordinates share the milli-point grid of the Pt-based
// commands.
float snapf(float v) { return Pt::from_f32(v).to_f32(); }

float clamp01(float v) { return v > 0.0f ? std::min(v, 1.0f) : 0.0f; }

// A rectangle as the decorations paint it: DrawRect when square, else the rounded path and a fill.
void fill_rect(Canvas& canvas, Pt x, Pt y, Pt w, Pt h, Pt radius) {
  // Checked here too because rounded_rect_path already appends a DrawRect for a square box, and no
  // Fill may follow that.
  if (radius <= Pt()) {
    canvas.commands.emplace_back(canvas::DrawRect{x, y, w, h});
    return;
  }
  rounded_rect_path(canvas, x, y, w, h, radius);
  canvas.commands.emplace_back(canvas::Fill{});
}

// The closed outline of a square-cornered rectangle, for strokes (DrawRect would fill it).
void rect_outline(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) {
  canvas.commands.emplace_back(canvas::MoveTo{x, y});
  canvas.commands.emplace_back(canvas::LineTo{x + w, y});
  canvas.commands.emplace_back(canvas::LineTo{x + w, y + h});
  canvas.commands.emplace_back(canvas::LineTo{x, y + h});
  canvas.commands.emplace_back(canvas::ClosePath{});
}

// Opacity is not tracked in canvas.state, so each call appends a command; the shadow code sets it
// back to 1 after its fills.
void set_opacity(Canvas& canvas, float a) { canvas.commands.emplace_back(canvas::SetOpacity{a, a}); }

void clip_to_box(Canvas& canvas, const PaintBox& box) {
  if (box.radius <= Pt()) {
    canvas.clip_rect(box.x, box.y, box.width, box.height);
  } else {
    rounded_rect_path(canvas, box.x, box.y, box.width, box.height, box.radius);
    canvas.commands.emplace_back(canvas::ClipPath{false});
  }
}

// Distance from (cx, cy) to the farthest corner of the box, at least 1.
float farthest_corner(const PaintBox& box, float cx, float cy) {
  // For a 100 by 50 box at the origin and a centre at (25, 25), the corner distances are about
  // 35.4, 79.1, 79.1 and 35.4, giving 79.1.
  const float x0 = box.x.to_f32(), y0 = box.y.to_f32();
  const float x1 = x0 + box.width.to_f32(), y1 = y0 + box.height.to_f32();
  float best = 0.0f;
  for (float px : {x0, x1}) {
    for (float py : {y0, y1}) {
      const float dx = px - cx, dy = py - cy;
      best = std::max(best, std::sqrt(dx * dx + dy * dy));
    }
  }
  return std::isfinite(best) ? std::max(best, 1.0f) : 1.0f;
}

void paint_linear(Canvas& canvas, const PaintBox& box, const LinearGradient& g, std::vector<types::ShadingStop> stops) {
  const float a = g.angle_deg * std::numbers::pi_v<float> / 180.0f;
  const float w = box.width.to_f32(), h = box.height.to_f32();
  // The gradient line spans the box along the angle: in a 200 by 100 box, len is 200 at 90 degrees
  // and 100 at 0 degrees.
  const float len = std::fabs(w * std::sin(a)) + std::fabs(h * std::cos(a));
  const float cx = box.x.to_f32() + w / 2.0f, cy = box.y.to_f32() + h / 2.0f;
  // At 90 degrees dy is about 0 and the axis runs from cx - len/2 to cx + len/2; at 0 degrees it
  // runs from cy + h/2 to cy - h/2.
  const float dx = std::sin(a) * len / 2.0f, dy = -std::cos(a) * len / 2.0f;
  types::ShadingAxial axial{snapf(cx - dx), snapf(cy - dy), snapf(cx + dx), snapf(cy + dy), std::move(stops)};
  canvas.commands.emplace_back(canvas::ShadingFill{types::Shading{std::move(axial)}});
}

void paint_radial(Canvas& canvas, const PaintBox& box, const RadialGradient& g, std::vector<types::ShadingStop> stops) {
  const float cx = box.x.to_f32() + clamp01(g.center_x_pct) * box.width.to_f32();
  const float cy = box.y.to_f32() + clamp01(g.center_y_pct) * box.height.to_f32();
  // The end circle reaches the farthest corner, so the whole box lies inside it.
  const float r = farthest_corner(box, cx, cy);
  types::ShadingRadial radial{snapf(cx), snapf(cy), 0.0f, snapf(cx), snapf(cy), snapf(r), std::move(stops)};
  canvas.commands.emplace_back(canvas::ShadingFill{types::Shading{std::move(radial)}});
}

// No shading command draws a conic gradient, so it is built from overlapping filled wedges.
void paint_conic(Canvas& canvas, const PaintBox& box, const ConicGradient& g,
                 const std::vector<types::ShadingStop>& stops) {
  const float cx = box.x.to_f32() + clamp01(g.center_x_pct) * box.width.to_f32();
  const float cy = box.y.to_f32() + clamp01(g.center_y_pct) * box.height.to_f32();
  const float reach = farthest_corner(box, cx, cy) + 1.0f;
  // About one wedge per 2 points of arc at that reach: a reach of 100 gives 314 wedges before the
  // wedge limits apply, and a non-finite count takes the maximum.
  const float wedges = std::round(reach * std::numbers::pi_v<float>);
  const int n = static_cast<int>(std::clamp(std::isfinite(wedges) ? wedges : static_cast<float>(kConicWedgesMax),
                                            static_cast<float>(kConicWedgesMin),
                                            static_cast<float>(kConicWedgesMax)));
  // Neighbours overlap because each wedge is widened by 0.4 of its angle on both sides: with 360
  // wedges, each spans 1 degree plus 0.4 on either side.
  const float overlap = 0.4f * 360.0f / static_cast<float>(n);
  const float start = std::isfinite(g.start_angle_deg) ? g.start_angle_deg : 0.0f;
  const Pt pcx = snap(cx), pcy = snap(cy);
  // 0 degrees lies at (cx, cy - reach) and 90 degrees at (cx + reach, cy).
  auto point = [&](float deg) {
    const float th = deg * std::numbers::pi_v<float> / 180.0f;
    return canvas::LineTo{snap(cx + reach * std::sin(th)), snap(cy - reach * std::cos(th))};
  };
  for (int i = 0; i < n; ++i) {
    const float t0 = static_cast<float>(i) / static_cast<float>(n);
    const float t1 = static_cast<float>(i + 1) / static_cast<float>(n);
    // Each wedge takes the colour at its middle; later wedges paint over the overlap of earlier
    // ones.
    set_fill_color(canvas, gradient_color_at(stops, (t0 + t1) / 2.0f));
    canvas.commands.emplace_back(canvas::MoveTo{pcx, pcy});
    canvas.commands.emplace_back(point(t0 * 360.0f + start - overlap));
    canvas.commands.emplace_back(point(t1 * 360.0f + start + overlap));
    canvas.commands.emplace_back(canvas::ClosePath{});
    canvas.commands.emplace_back(canvas::Fill{});
  }
}

}  // namespace

void rounded_rect_path(Canvas& canvas, Pt x, Pt y, Pt width, Pt height, Pt radius) {
  if (radius <= Pt()) {
    canvas.commands.emplace_back(canvas::DrawRect{x, y, width, height});
    return;
  }
  // A 40 by 20 box with radius 15 is drawn with radius 10, so its short sides become half circles.
  const Pt r = std::min(radius, std::min(width * 0.5f, height * 0.5f));
  const Pt k = r * kCircleControl;
  const Pt right = x + width, bottom = y + height;
  auto& c = canvas.commands;
  // Starts just after the top-left corner, goes along the top and around the right, bottom and
  // left sides; the last curve ends at the start point.
  c.emplace_back(canvas::MoveTo{x + r, y});
  c.emplace_back(canvas::LineTo{right - r, y});
  c.emplace_back(canvas::CurveTo{right - r + k, y, right, y + r - k, right, y + r});
  c.emplace_back(canvas::LineTo{right, bottom - r});
  c.emplace_back(canvas::CurveTo{right, bottom - r + k, right - r + k, bottom, right - r, bottom});
  c.emplace_back(canvas::LineTo{x + r, bottom});
  c.emplace_back(canvas::CurveTo{x + r - k, bottom, x, bottom - r + k, x, bottom - r});
  c.emplace_back(canvas::LineTo{x, y + r});
  c.emplace_back(canvas::CurveTo{x, y + r - k, x + r - k, y, x + r, y});
  c.emplace_back(canvas::ClosePath{});
}

Color recolor(Color c, const std::optional<types::PaintFilterSpec>& filter) {
  if (!filter) return c;
  const float s = std::max(filter->saturate, 0.0f);  // NaN stays NaN and fails the test below
  if (!(std::fabs(s - 1.0f) > 0.000001f)) return c;
  const float l = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
  // Luminance uses the Rec. 709 weights. Pure red at s = 0 becomes grey 0.2126; at s = 2, red and
  // green reach 1.79 and -0.21, which clamp to 1 and 0.
  auto ch = [&](float v) { return clamp01((v - l) * s + l); };
  return Color{ch(c.r), ch(c.g), ch(c.b)};
}

void set_fill_color(Canvas& canvas, Color c) {
  if (canvas.state.fill_color == c) return;
  canvas.state.fill_color = c;
  canvas.commands.emplace_back(canvas::SetFillColor{c});
}

void set_stroke_color(Canvas& canvas, Color c) {
  if (canvas.state.stroke_color == c) return;
  canvas.state.stroke_color = c;
  canvas.commands.emplace_back(canvas::SetStrokeColor{c});
}

void set_line_width(Canvas& canvas, Pt w) {
  if (canvas.state.line_width == w) return;
  canvas.state.line_width = w;
  canvas.commands.emplace_back(canvas::SetLineWidth{w});
}

Color gradient_color_at(const std::vector<types::ShadingStop>& stops, float t) {
  if (t <= stops.front().offset) return stops.front().color;
  for (size_t i = 1; i < stops.size(); ++i) {
    const auto& q = stops[i];
    // A NaN offset fails this test and is passed over; when no stop lies at or past t, as for a
    // NaN t, the last colour is returned.
    if (!(q.offset >= t)) continue;
    const auto& p = stops[i - 1];
    // The floor on the divisor covers two stops at one offset. With black at 0 and white at 0.5, t
    // = 0.25 gives f = 0.5, a mid grey.
    const float f = clamp01((t - p.offset) / std::max(q.offset - p.offset, 0.000001f));
    return Color{p.color.r + f * (q.color.r - p.color.r), p.color.g + f * (q.color.g - p.color.g),
                 p.color.b + f * (q.color.b - p.color.b)};
  }
  return stops.back().color;
}

void paint_box_shadow(Canvas& canvas, const PaintBox& box, const style::BoxShadowSpec& shadow,
                      const std::optional<types::PaintFilterSpec>& filter, Pt em_base, Pt rem_base) {
  const Color color = recolor(shadow.color, filter);
  const float alpha = clamp01(shadow.alpha);
  // Offset, blur and spread play no part in an inset shadow: the whole box is tinted at the
  // shadow's alpha.
  if (shadow.inset) {
    set_opacity(canvas, alpha);
    set_fill_color(canvas, color);
    fill_rect(canvas, box.x, box.y, box.width, box.height, box.radius);
    set_opacity(canvas, 1.0f);
    return;
  }
  const Pt ox = shadow.offset_x.resolve_width(box.width, em_base, rem_base);
  const Pt oy = shadow.offset_y.resolve_height(box.height, em_base, rem_base);
  const Pt blur = shadow.blur.resolve_width(box.width, em_base, rem_base);
  const Pt spread = shadow.spread.resolve_width(box.width, em_base, rem_base);
  // A 100 by 50 box at the origin with offset (4, 4) and spread 2 casts a shadow at (2, 2), 104 by
  // 54; a spread that eats the whole box paints nothing.
  const Pt sx = box.x + ox - spread, sy = box.y + oy - spread;
  const Pt sw = box.width + spread * int64_t{2}, sh = box.height + spread * int64_t{2};
  if (sw <= Pt() || sh <= Pt()) return;
  const Pt rs = std::max(box.radius + spread, Pt());

  const float b = blur.to_f32();
  // A zero, negative or NaN blur paints one solid shape.
  if (!(b > 0.0f)) {
    set_opacity(canvas, alpha);
    set_fill_color(canvas, color);
    fill_rect(canvas, sx, sy, sw, sh, rs);
    set_opacity(canvas, 1.0f);
    return;
  }
  // A blur of 6 gives 4 layers; the clamp keeps n within the weights array.
  const float layers = std::ceil(b / kShadowLayerStep);
  const int n = static_cast<int>(std::clamp(layers, static_cast<float>(kShadowLayersMin),
                                            static_cast<float>(kShadowLayersMax)));
  float weights[kShadowLayersMax];
  float sum = 0.0f;
  for (int i = 0; i < n; ++i) {
    // Gaussian weights at the layers' midpoints: for 4 layers they are about 0.95, 0.61, 0.26 and
    // 0.07, summing to 1.89.
    const float t = ((static_cast<float>(i) + 0.5f) / static_cast<float>(n)) / 0.38f;
    weights[i] = std::exp(-(t * t) / 2.0f);
    sum += weights[i];
  }
  if (!(sum > 0.0f)) sum = 1.0f;
  for (int k = n; k >= 1; --k) {
    // Layers are drawn outermost first so inner ones stack on outer ones: a blur of 6 in 4 layers
    // grows the edges by 6, 4.5, 3 and 1.5 points.
    const Pt e = snap((static_cast<float>(k) / static_cast<float>(n)) * b);
    // Of the shadow alpha, those 4 layers give the outermost about 0.037 and the innermost about
    // 0.50.
    const float ak = clamp01((weights[k - 1] / sum) * alpha);
    const Pt lw = sw + e * int64_t{2}, lh = sh + e * int64_t{2};
    if (!(ak > 0.0f) || lw <= Pt() || lh <= Pt()) continue;
    set_opacity(canvas, ak);
    set_fill_color(canvas, color);
    fill_rect(canvas, sx - e, sy - e, lw, lh, std::max(rs + e, Pt()));
  }
  set_opacity(canvas, 1.0f);
}

void paint_background(Canvas& canvas, const PaintBox& box, const std::optional<Color>& color,
                      const std::optional<BackgroundPaint>& paint, const std::optional<types::PaintFilterSpec>& filter) {
  if (paint) {
    std::vector<types::ShadingStop> stops = paint->stops();
    // Fewer than two stops paint nothing, not even the fallback colour.
    if (stops.size() < 2) return;
    for (auto& s : stops) s.color = recolor(s.color, filter);
    const bool sized = box.width > Pt() && box.height > Pt();
    // Radial and conic gradients need an area; a linear gradient is emitted even for an empty box.
    if (!sized && !std::holds_alternative<LinearGradient>(paint->kind)) return;
    // The clip ends with the restore, so it does not reach later drawing.
    canvas.save_state();
    clip_to_box(canvas, box);
    if (const auto* lin = std::get_if<LinearGradient>(&paint->kind)) {
      paint_linear(canvas, box, *lin, std::move(stops));
    } else if (const auto* rad = std::get_if<RadialGradient>(&paint->kind)) {
      paint_radial(canvas, box, *rad, std::move(stops));
    } else {
      paint_conic(canvas, box, std::get<ConicGradient>(paint->kind), stops);
    }
    canvas.restore_state();
    return;
  }
  if (!color) return;
  set_fill_color(canvas, recolor(*color, filter));
  fill_rect(canvas, box.x, box.y, box.width, box.height, box.radius);
}

void paint_borders(Canvas& canvas, const PaintBox& box, const SideWidths& widths, const SideColors& colors,
                   const std::optional<types::PaintFilterSpec>& filter) {
  const Pt zero;
  if (widths.top <= zero && widths.right <= zero && widths.bottom <= zero && widths.left <= zero) return;
  SideColors c;
  for (size_t i = 0; i < 4; ++i) c[i] = recolor(colors[i], filter);
  const Pt w = widths.top;
  // Uniform needs one colour and one positive width on all sides; indices 0 to 3 are top, right,
  // bottom and left.
  const bool uniform = c[0] == c[1] && c[0] == c[2] && c[0] == c[3] && widths.right == w && widths.bottom == w &&
                       widths.left == w && w > zero;
  if (uniform && box.radius > zero) {
    set_stroke_color(canvas, c[0]);
    set_line_width(canvas, w);
    // The path is inset by half the width so the centred stroke stays in the box: width 4 on a 100
    // by 50 box with radius 10 strokes a 96 by 46 path at (x + 2, y + 2) with radius 8.
    const Pt h = snap(w.to_f32() / 2.0f);
    const Pt sw = std::max(box.width - w, zero), sh = std::max(box.height - w, zero);
    const Pt sr = std::max(box.radius - h, zero);
    // A radius that the half border width uses up strokes a square outline; DrawRect would fill the box.
    if (sr > zero) {
      rounded_rect_path(canvas, box.x + h, box.y + h, sw, sh, sr);
    } else {
      rect_outline(canvas, box.x + h, box.y + h, sw, sh);
    }
    canvas.commands.emplace_back(canvas::Stroke{});
    return;
  }
  // Otherwise, uniform square borders included, each side is a filled rectangle. Left and right
  // span the full height and are drawn after top and bottom, so they take the corners, with the
  // right side drawn last.
  if (widths.top > zero) {
    set_fill_color(canvas, c[0]);
    canvas.commands.emplace_back(canvas::DrawRect{box.x, box.y, box.width, widths.top});
  }
  if (widths.bottom > zero) {
    set_fill_color(canvas, c[2]);
    canvas.commands.emplace_back(canvas::DrawRect{box.x, box.y + box.height - widths.bottom, box.width, widths.bottom});
  }
  if (widths.left > zero) {
    set_fill_color(canvas, c[3]);
    canvas.commands.emplace_back(canvas::DrawRect{box.x, box.y, widths.left, box.height});
  }
  if (widths.right > zero) {
    set_fill_color(canvas, c[1]);
    canvas.commands.emplace_back(canvas::DrawRect{box.x + box.width - widths.right, box.y, widths.right, box.height});
  }
}

}  // namespace vellora::flowable
