// Path items: geometry moved into the box's space on the milli-point grid, strokes scaled by the matrix's area
// factor, and gradient fills resolved into shadings once, so that drawing only offsets stored values.
#include <algorithm>
#include <cmath>
#include <limits>

#include "svg/detail/compile.h"

namespace vellora::svg {

namespace {

// Snaps a value to the grid types::Pt stores by a round trip through it; every coordinate, radius
// and image edge this module emits passes through it.
float on_grid(float v) { return types::Pt::from_f32(v).to_f32(); }

// sqrt(|a d - b c|), 0 when that is not a number.
float area_scale(const Matrix& m) {
  // The geometric mean of the matrix's two scale factors: scale(2, 3) gives sqrt(6) ≈ 2.449, a
  // uniform scale of 0.75 gives 0.75, and a pure rotation gives 1.
  const float s = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
  // A determinant of inf * 0 or similar gives NaN; 0 is returned instead, so a scaled stroke width
  // or radius becomes 0 rather than NaN.
  return std::isnan(s) ? 0.0f : s;
}

// Hands each stored coordinate pair to f by reference, so callers can rewrite points in place:
// three pairs for a curve, one for a move or line, none for a close.
template <class F>
void for_each_point(std::vector<PathSeg>& segments, F f) {
  for (PathSeg& s : segments) {
    switch (s.tag) {
      case PathSeg::Tag::CurveTo:
        f(s.x1, s.y1);
        f(s.x2, s.y2);
        f(s.x, s.y);
        break;
      case PathSeg::Tag::MoveTo:
      case PathSeg::Tag::LineTo:
        f(s.x, s.y);
        break;
      case PathSeg::Tag::Close:
        break;
    }
  }
}

struct Box {
  float minx, miny, maxx, maxy;
};

// Takes a non-const vector only because for_each_point does; nothing is changed. fmin/fmax skip
// NaN coordinates, so a box is rejected only when no point exists, when every point is NaN (the
// bounds stay infinite) or when a point is infinite.
std::optional<Box> bounds(std::vector<PathSeg>& segments) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  Box b{inf, inf, -inf, -inf};
  bool any = false;
  for_each_point(segments, [&](float& x, float& y) {
    any = true;
    b.minx = std::fmin(b.minx, x);
    b.miny = std::fmin(b.miny, y);
    b.maxx = std::fmax(b.maxx, x);
    b.maxy = std::fmax(b.maxy, y);
  });
  if (!any || !std::isfinite(b.minx) || !std::isfinite(b.miny) || !std::isfinite(b.maxx) || !std::isfinite(b.maxy)) {
    return std::nullopt;
  }
  return b;
}

// `box` is the bounding box of the path already mapped into box space. A zero-width or zero-height
// box, such as that of a horizontal line, yields no shading, and so does a gradient with no stops.
std::optional<types::Shading> resolve_gradient(const GradientDef& g, const Box& box) {
  float w = std::fmax(0.0f, box.maxx - box.minx);
  float h = std::fmax(0.0f, box.maxy - box.miny);
  if (std::isnan(w)) w = 0;
  if (std::isnan(h)) h = 0;
  if (w <= 0 || h <= 0 || g.stops.empty()) return std::nullopt;
  // A coordinate in the box; a plain userSpaceOnUse number is already a box-space coordinate.
  auto place = [&](const Coord& c, float origin, float size) {
    // Example: with objectBoundingBox units, x2 = 1, minx = 10 and w = 50 give 60; a
    // userSpaceOnUse value of 30 stays 30.
    return (!g.user_space || c.relative) ? origin + size * c.value : c.value;
  };
  types::Shading out;
  if (!g.radial) {
    float x0 = place(g.x1, box.minx, w), y0 = place(g.y1, box.miny, h);
    float x1 = place(g.x2, box.minx, w), y1 = place(g.y2, box.miny, h);
    // gradientTransform moves the already placed endpoints, not the unit box.
    if (g.transform) {
      const Matrix& m = *g.transform;
      const float mx0 = m.map_x(x0, y0), my0 = m.map_y(x0, y0);
      const float mx1 = m.map_x(x1, y1), my1 = m.map_y(x1, y1);
      x0 = mx0, y0 = my0, x1 = mx1, y1 = my1;
    }
    out.kind = types::ShadingAxial{on_grid(x0), on_grid(y0), on_grid(x1), on_grid(y1), g.stops};
    return out;
  }
  float cx = place(g.cx, box.minx, w), cy = place(g.cy, box.miny, h);
  // A relative radius is measured against the shorter side: w = 40, h = 100 and r = 0.5 give 20.
  float r = (!g.user_space || g.r.relative) ? std::fmin(w, h) * g.r.value : g.r.value;
  if (g.transform) {
    const Matrix& m = *g.transform;
    const float mx = m.map_x(cx, cy), my = m.map_y(cx, cy);
    cx = mx, cy = my;
    // The shading stays circular: a non-uniform transform only scales the radius by its area
    // factor, so scale(2, 8) multiplies it by 4.
    r *= area_scale(m);
  }
  r = std::fmax(r, 0.0f);
  cx = on_grid(cx), cy = on_grid(cy), r = on_grid(r);
  // The inner circle sits on the outer circle's centre with radius 0, which makes the rings
  // concentric.
  out.kind = types::ShadingRadial{cx, cy, 0.0f, cx, cy, r, g.stops};
  return out;
}

}  // namespace

std::vector<PathSeg> transform_path_segs(const std::vector<PathSeg>& segments, const Matrix& m) {
  std::vector<PathSeg> out = segments;
  for_each_point(out, [&](float& x, float& y) {
    const float nx = m.map_x(x, y), ny = m.map_y(x, y);
    x = nx, y = ny;
  });
  return out;
}

void push_compiled_path(std::vector<CompiledItem>& items, const std::vector<PathSeg>& segments,
                        const SvgStyle& style, const Matrix& ctm, const GradientTable& gradients,
                        std::optional<CompiledClip> clip) {
  // A stroke needs both a colour and a positive width, while a fill counts as painting with either
  // a colour or a url, even one that later names no gradient.
  const bool stroke_paints = style.stroke.color.has_value() && style.stroke_width > 0.0f;
  if (!style.fill.color && !style.fill.url && !stroke_paints) return;
  std::vector<PathSeg> mapped = transform_path_segs(segments, ctm);
  for_each_point(mapped, [](float& x, float& y) {
    x = on_grid(x);
    y = on_grid(y);
  });
  CompiledPath path;
  path.style = style;
  // Any shading carried in from the style is dropped, so only a gradient resolved below for this
  // path's own box remains.
  path.style.fill_shading.reset();
  if (stroke_paints) {
    // Dash lengths and the dash offset scale by the same factor as the width: a CSS-pixel ctm
    // (0.75) turns a width of 4 into 3.
    const float s = area_scale(ctm);
    path.style.stroke_width *= s;
    if (!path.style.dash_array.empty()) {
      for (float& d : path.style.dash_array) d *= s;
      path.style.dash_offset *= s;
    }
  }
  // Only a url fill without a colour looks for a gradient. An unknown id or an unusable box leaves
  // fill_shading empty.
  if (style.fill.url && !style.fill.color) {
    auto box = bounds(mapped);
    // The box is taken from the mapped, grid-snapped points, so the gradient is placed in the same
    // space as the drawn path.
    auto it = box ? gradients.find(*style.fill.url) : gradients.end();
    if (it != gradients.end()) path.style.fill_shading = resolve_gradient(it->second, *box);
  }
  path.segments = std::move(mapped);
  path.clip = std::move(clip);
  items.push_back(CompiledItem{std::move(path)});
}

}  // namespace vellora::svg
