// The command interpreter: state, paths, fills, strokes, clips, gradients, images and forms on Cairo.
#include <algorithm>
#include <bit>
#include <cmath>
#include <type_traits>
#include <utility>

#include "raster/detail/context.h"
#include "raster/limits.h"

namespace vellora::raster {

// Returns the transform that applies a first and then b. For example, composing a translation by 5
// in x with a scale of 2 gives tx = 2·5 = 10.
Transform compose(const Transform& a, const Transform& b) {
  Transform r;
  r.sx = b.sx * a.sx + b.kx * a.ky;
  r.kx = b.sx * a.kx + b.kx * a.sy;
  r.tx = b.sx * a.tx + b.kx * a.ty + b.tx;
  r.ky = b.ky * a.sx + b.sy * a.ky;
  r.sy = b.ky * a.kx + b.sy * a.sy;
  r.ty = b.ky * a.tx + b.sy * a.ty + b.ty;
  return r;
}

namespace detail {

namespace {

// A NaN is passed through unchanged rather than clamped; callers that must not see NaN check for
// it themselves.
float clamp01(float v) { return std::isnan(v) ? v : std::clamp(v, 0.0f, 1.0f); }

cairo_operator_t blend_operator(types::MixBlendMode mode) {
  switch (mode) {
    case types::MixBlendMode::Multiply: return CAIRO_OPERATOR_MULTIPLY;
    case types::MixBlendMode::Screen: return CAIRO_OPERATOR_SCREEN;
    default: return CAIRO_OPERATOR_OVER;
  }
}

// Stroke settings of the state; false when nothing should be stroked.
void apply_stroke(cairo_t* cr, const RasterState& st) {
  float width = st.line_width.to_f32();
  // The negated test sends both NaN and negative values to zero.
  if (!(width >= 0.0f)) width = 0.0f;
  float miter = st.miter_limit.to_f32();
  if (!(miter >= 0.0f)) miter = 0.0f;
  if (width == 0.0f) {
    // A zero width is the thinnest line a viewer can show: one device pixel.
    double ux = 1.0, uy = 0.0;
    // This needs the device matrix already set, which is why painted sets the matrix before it
    // calls the stroke lambda.
    cairo_device_to_user_distance(cr, &ux, &uy);
    cairo_set_line_width(cr, std::hypot(ux, uy));
  } else {
    cairo_set_line_width(cr, width);
  }
  // Cairo treats a miter limit below 1 as 1 (every join bevelled past it), as a limit of 0 asks.
  cairo_set_miter_limit(cr, std::max(miter, 1.0f));
  cairo_set_line_cap(cr, st.line_cap == 1 ? CAIRO_LINE_CAP_ROUND
                         : st.line_cap == 2 ? CAIRO_LINE_CAP_SQUARE
                                            : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, st.line_join == 1 ? CAIRO_LINE_JOIN_ROUND
                          : st.line_join == 2 ? CAIRO_LINE_JOIN_BEVEL
                                              : CAIRO_LINE_JOIN_MITER);
  if (!st.dash_pattern.empty()) {
    std::vector<double> dashes;
    for (types::Pt p : st.dash_pattern) dashes.push_back(p.to_f32());
    // An odd dash list is repeated once to make it even. For example, [3] becomes [3,3] and
    // [1,2,3] becomes [1,2,3,1,2,3].
    if (dashes.size() % 2 == 1) {
      const size_t n = dashes.size();
      for (size_t i = 0; i < n; ++i) dashes.push_back(dashes[i]);
    }
    double sum = 0.0;
    bool valid = true;
    for (double d : dashes) {
      if (!std::isfinite(d) || d < 0.0) valid = false;
      sum += d;
    }
    // A dash Cairo would refuse leaves the context in an error state; such a line is drawn solid.
    if (valid && sum > 0.0 && std::isfinite(sum)) {
      cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), st.dash_phase.to_f32());
    }
  }
}

// `n` stops at evenly spaced offsets, each the colour the gradient of `in` has there.
std::vector<GradientStop> resample_stops(const std::vector<GradientStop>& in, size_t n) {
  std::vector<GradientStop> out;
  out.reserve(n);
  size_t next = 0;  // the first input stop past the offset
  for (size_t i = 0; i < n; ++i) {
    // Output offsets run evenly from 0 to 1. For example, n = 3 gives 0, 0.5 and 1.
    const double at = static_cast<double>(i) / static_cast<double>(n - 1);
    while (next < in.size() && in[next].offset <= at) ++next;
    GradientStop s;
    if (next == 0) {
      s = in.front();
    } else if (next == in.size()) {
      s = in.back();
    } else {
      const GradientStop& a = in[next - 1];
      const GradientStop& b = in[next];
      // Stop a satisfies a.offset ≤ at and stop b satisfies b.offset > at, so the divisor is never
      // zero.
      const double t = (at - a.offset) / (b.offset - a.offset);
      s = {0, a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
    }
    s.offset = at;
    out.push_back(s);
  }
  return out;
}

bool finite_all(std::initializer_list<float> v) {
  return std::all_of(v.begin(), v.end(), [](float f) { return std::isfinite(f); });
}

uint32_t float_bits(float f) { return std::bit_cast<uint32_t>(f); }

// Folds v into the running hash. The shifts of h make the order in which values are folded matter.
size_t mix(size_t h, uint32_t v) { return h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2)); }

// Runs `paint` between a save and restore with the clip applied and the matrix set; skipped for a singular
// transform. Leaves the context usable whatever Cairo thought of the input.
template <class F>
void painted(PageContext& page, const RasterState& st, const Transform& device, F&& paint) {
  cairo_t* cr = page.cr;
  cairo_save(cr);
  apply_clip(cr, st.clip.get());
  if (set_matrix(cr, device)) paint(cr);
  cairo_restore(cr);
}

// The current path of one interpretation with its has-path flag. It stops growing once it holds more segments
// than a page may paint, since it could never be drawn.
struct CurrentPath {
  Path path;
  bool has_path = false;
  bool drawable = false;
  bool over = false;

  // Once the path reaches the segment limit, every later append is dropped and the path is marked
  // over budget. has_path is still set, so the next paint or clip consumes it.
  bool room() {
    if (path.segs.size() < kMaxPathSegmentsPerPage) return true;
    over = true;
    return false;
  }
};

enum class Taken { Nothing, Path, OverBudget };

// Consumes the current path for painting or clipping: nothing when the flag is clear or nothing in it draws;
// over budget when its segments do not fit what the page has left (they are then not spent).
Taken take_path(PageContext& page, CurrentPath& cur, Path& out) {
  if (!cur.has_path) return Taken::Nothing;
  // Every field is reset before returning, so each outcome leaves an empty path behind.
  out = std::exchange(cur.path, Path{});
  const bool drawable = std::exchange(cur.drawable, false);
  const bool over = std::exchange(cur.over, false);
  cur.has_path = false;
  if (!drawable) return Taken::Nothing;
  // When over is set, the short-circuit keeps the page budget unspent. spend_path_segments adds
  // nothing when it refuses.
  if (over || !spend_path_segments(page, out.segs.size())) return Taken::OverBudget;
  return Taken::Path;
}

void take_and_paint(PageContext& page, RasterState& st, CurrentPath& cur, const Transform& base, bool fill,
                    bool stroke, bool evenodd) {
  Path p;
  if (take_path(page, cur, p) != Taken::Path) return;
  const Transform device = compose(st.transform, base);
  // The fill is painted before the stroke, so the stroke sits on top of it.
  if (fill) fill_path(page, st, p, device, evenodd);
  if (stroke) {
    painted(page, st, device, [&](cairo_t* cr) {
      append_path(cr, p);
      apply_stroke(cr, st);
      cairo_set_operator(cr, blend_operator(st.blend_mode));
      set_fill_source(cr, st.stroke_color, st.blend_mode, st.stroke_alpha);
      cairo_stroke(cr);
    });
  }
}

void add_clip(RasterState& st, Path path, bool evenodd, const Transform& device) {
  // Clips form a shared parent chain: a saved state keeps its own pointer, so a restore drops the
  // newer nodes without copying any paths.
  auto node = std::make_shared<ClipNode>();
  node->parent = st.clip;
  node->path = std::move(path);
  node->evenodd = evenodd;
  node->device = device;
  st.clip = std::move(node);
}

void draw_image(PageContext& page, const RasterState& st, const canvas::DrawImage& cmd, float H) {
  SurfacePtr img = page.call->images.get(cmd.resource_id);
  if (!img) return;
  const float iw = static_cast<float>(cairo_image_surface_get_width(img.get()));
  const float ih = static_cast<float>(cairo_image_surface_get_height(img.get()));
  const float x = cmd.x.to_f32(), y = cmd.y.to_f32();
  // Scales the image's pixel grid onto the requested width and height. The negative y scale puts
  // pixel row 0 at H − y and the last row `height` below it.
  const Transform im{cmd.width.to_f32() / iw, 0, 0, -cmd.height.to_f32() / ih, x, H - y};
  // The image mapping is applied first, then the state transform, then the page base.
  const Transform device = compose(compose(im, st.transform), page.call->base);
  // A NaN opacity draws nothing; any other opacity is clamped to 0–1.
  const float alpha = std::clamp(std::isnan(st.fill_alpha) ? 0.0f : st.fill_alpha, 0.0f, 1.0f);
  painted(page, st, device, [&](cairo_t* cr) {
    cairo_set_operator(cr, blend_operator(st.blend_mode));
    cairo_set_source_surface(cr, img.get(), 0, 0);
    cairo_pattern_t* pat = cairo_get_source(cr);
    cairo_pattern_set_filter(pat, CAIRO_FILTER_BILINEAR);
    // Pad, not none: the outer half source pixel would otherwise fade into a soft border when upscaled.
    cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
    cairo_rectangle(cr, 0, 0, iw, ih);
    // cairo_fill has no alpha parameter, so partial opacity clips to the image rectangle and
    // paints with alpha instead.
    if (alpha >= 1.0f) {
      cairo_fill(cr);
    } else {
      cairo_clip(cr);
      cairo_paint_with_alpha(cr, alpha);
    }
  });
}

base::Result<void> draw_form(PageContext& page, const RasterState& st, const canvas::DrawForm& cmd, float H,
                             int depth) {
  // Nesting past the depth limit, an unknown form, or a page over its form-draw count draws
  // nothing and is not an error.
  if (depth >= kMaxFormDepth) return {};
  auto it = page.call->forms.find(cmd.resource_id);
  if (it == page.call->forms.end()) return {};
  if (page.form_draws >= kMaxFormDrawsPerPage) return {};
  ++page.form_draws;
  const canvas::DefineForm& form = *it->second;
  const float fw = form.width.to_f32(), fh = form.height.to_f32();
  const float w = cmd.width.to_f32(), h = cmd.height.to_f32();
  // The form's own size is stretched to the requested size, and a non-positive form size leaves
  // that axis unscaled. For example, a 50×50 form drawn at 100×100 gives sx = sy = 2.
  const float sx = fw > 0.0f ? w / fw : 1.0f;
  const float sy = fh > 0.0f ? h / fh : 1.0f;
  const Transform f{sx, 0, 0, sy, cmd.x.to_f32(), H - cmd.y.to_f32() - h};
  RasterState inner = st;
  inner.transform = compose(f, st.transform);
  // The copied state keeps the caller's state untouched. The form's own height is passed as H, so
  // its y coordinates are flipped within the form box.
  return render_commands(page, form.commands, inner, fh, fw, depth + 1);
}

void shading_fill(PageContext& page, const RasterState& st, const types::Shading& shading, float H, float W) {
  std::array<float, 5> coords{};
  if (const auto* ax = std::get_if<types::ShadingAxial>(&shading.kind)) {
    if (!finite_all({ax->x0, ax->y0, ax->x1, ax->y1})) return;
    coords = {ax->x0, H - ax->y0, ax->x1, H - ax->y1, 0.0f};
  } else {
    const auto& ra = std::get<types::ShadingRadial>(shading.kind);
    if (!finite_all({ra.x0, ra.y0, ra.r0, ra.x1, ra.y1, ra.r1})) return;
    // The radial pattern is built with inner radius 0 at the start centre and this outer radius at
    // the end centre. The floor keeps the radius positive.
    float r = std::fabs(ra.r1 - ra.r0);
    if (r < 0.0001f) r = 0.0001f;
    coords = {ra.x0, H - ra.y0, ra.x1, H - ra.y1, r};
  }
  cairo_pattern_t* pat = page.shadings.get(shading, coords, st.fill_alpha);
  if (pat == nullptr) return;
  const Transform device = compose(st.transform, page.call->base);
  painted(page, st, device, [&](cairo_t* cr) {
    cairo_set_operator(cr, blend_operator(st.blend_mode));
    cairo_set_source(cr, pat);
    // The shading paints the whole W×H page rectangle; only the clip limits it.
    cairo_rectangle(cr, 0, 0, std::max(W, 0.0f), std::max(H, 0.0f));
    cairo_fill(cr);
  });
}

base::Result<void> cairo_failure(cairo_status_t status) {
  return base::make_error(error::VelloraError::asset(cairo_status_to_string(status)));
}

}  // namespace

bool spend_path_segments(PageContext& page, uint64_t n) {
  // The check is written as a subtraction so that n plus the count already spent cannot overflow.
  // This relies on path_segments never exceeding the limit, which this function keeps true.
  if (n > kMaxPathSegmentsPerPage - page.path_segments) return false;
  page.path_segments += n;
  return true;
}

std::vector<GradientStop> gradient_stops(const std::vector<types::ShadingStop>& stops, float fill_alpha) {
  const double alpha = std::clamp(std::isnan(fill_alpha) ? 0.0f : fill_alpha, 0.0f, 1.0f);
  // With no stops, the gradient is a flat black at the fill opacity.
  if (stops.empty()) return {{0.0, 0, 0, 0, alpha}, {1.0, 0, 0, 0, alpha}};
  std::vector<GradientStop> out;
  out.reserve(stops.size());
  double prev = 0.0;
  for (const types::ShadingStop& s : stops) {
    double pos = std::isfinite(s.offset) ? std::clamp(s.offset, 0.0f, 1.0f) : 0.0;
    // Offsets are clamped to 0–1 and forced to be non-decreasing. For example, 0.5 then 0.2 become
    // 0.5 and 0.5; a non-finite offset counts as 0 before this step.
    pos = std::max(pos, prev);
    prev = pos;
    const types::Color& c = s.color;
    // A stop with a NaN channel becomes opaque black, ignoring the fill opacity.
    if (std::isnan(c.r) || std::isnan(c.g) || std::isnan(c.b)) {
      out.push_back({pos, 0, 0, 0, 1});
    } else {
      out.push_back({pos, std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f),
                     alpha});
    }
  }
  if (out.size() > kMaxGradientStops) out = resample_stops(out, kMaxGradientStops);
  return out;
}

size_t ShadingPatterns::KeyHash::operator()(const Key& k) const {
  // The hash covers the shading's content, not its address, so equal shadings defined in different
  // places share one pattern. Every Shading whose address is a key must outlive the cache, because
  // rehashing dereferences it.
  size_t h = k.shading->kind.index();
  for (float f : k.coords) h = mix(h, float_bits(f));
  h = mix(h, float_bits(k.alpha));
  for (const types::ShadingStop& s : k.shading->stops()) {
    for (float f : {s.offset, s.color.r, s.color.g, s.color.b}) h = mix(h, float_bits(f));
  }
  return h;
}

bool ShadingPatterns::KeyEq::operator()(const Key& a, const Key& b) const {
  // Bit patterns, not float equality: a NaN must find its own entry again.
  auto same = [](float x, float y) { return float_bits(x) == float_bits(y); };
  if (a.shading->kind.index() != b.shading->kind.index() || !same(a.alpha, b.alpha)) return false;
  for (size_t i = 0; i < a.coords.size(); ++i) {
    if (!same(a.coords[i], b.coords[i])) return false;
  }
  const auto& sa = a.shading->stops();
  const auto& sb = b.shading->stops();
  return sa.size() == sb.size() && std::equal(sa.begin(), sa.end(), sb.begin(), [&](const auto& x, const auto& y) {
           return same(x.offset, y.offset) && same(x.color.r, y.color.r) && same(x.color.g, y.color.g) &&
                  same(x.color.b, y.color.b);
         });
}

ShadingPatterns::~ShadingPatterns() {
  for (auto& [key, pattern] : patterns_) {
    if (pattern != nullptr) cairo_pattern_destroy(pattern);
  }
}

cairo_pattern_t* ShadingPatterns::get(const types::Shading& shading, const std::array<float, 5>& coords,
                                      float alpha) {
  alpha = std::clamp(std::isnan(alpha) ? 0.0f : alpha, 0.0f, 1.0f);
  const Key key{&shading, coords, alpha};
  // A cached null, meaning Cairo refused the pattern, is returned as is and never built again.
  if (auto it = patterns_.find(key); it != patterns_.end()) return it->second;
  cairo_pattern_t* pat = std::holds_alternative<types::ShadingAxial>(shading.kind)
                             ? cairo_pattern_create_linear(coords[0], coords[1], coords[2], coords[3])
                             : cairo_pattern_create_radial(coords[0], coords[1], 0.0, coords[2], coords[3], coords[4]);
  if (cairo_pattern_status(pat) != CAIRO_STATUS_SUCCESS) {
    cairo_pattern_destroy(pat);
    pat = nullptr;
  } else {
    for (const GradientStop& s : gradient_stops(shading.stops(), alpha)) {
      cairo_pattern_add_color_stop_rgba(pat, s.offset, s.r, s.g, s.b, s.a);
    }
    cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
  }
  // Failures are stored too, so a bad shading costs one attempt per cache.
  patterns_.emplace(key, pat);
  return pat;
}

// Only line and curve segments draw; a path of moves and closes covers nothing.
bool Path::drawable() const {
  return std::any_of(segs.begin(), segs.end(), [](const PathSeg& s) {
    return s.op == PathSeg::Op::Line || s.op == PathSeg::Op::Quad || s.op == PathSeg::Op::Cubic;
  });
}

bool Path::rect(float x, float y, float w, float h) {
  // Rejects non-finite values and negative sizes; a zero-sized rectangle is still built.
  if (!finite_all({x, y, w, h}) || w < 0.0f || h < 0.0f) return false;
  move_to(x, y);
  line_to(x + w, y);
  line_to(x + w, y + h);
  line_to(x, y + h);
  close();
  return true;
}

bool set_matrix(cairo_t* cr, const Transform& t) {
  if (!finite_all({t.sx, t.kx, t.ky, t.sy, t.tx, t.ty})) return false;
  cairo_matrix_t m;
  // Cairo takes the coefficients column by column, so kx becomes its xy term and ky its yx term.
  cairo_matrix_init(&m, t.sx, t.ky, t.kx, t.sy, t.tx, t.ty);
  cairo_matrix_t inv = m;
  // A singular matrix would put the context into Cairo's sticky error state; such a drawing covers nothing.
  if (cairo_matrix_invert(&inv) != CAIRO_STATUS_SUCCESS) return false;
  cairo_set_matrix(cr, &m);
  return true;
}

void append_path(cairo_t* cr, const Path& path) {
  cairo_new_path(cr);
  bool open = false;
  double qx = 0, qy = 0;
  for (const PathSeg& s : path.segs) {
    switch (s.op) {
      case PathSeg::Op::Move:
        cairo_move_to(cr, s.p[0], s.p[1]);
        open = true;
        break;
      case PathSeg::Op::Line:
        // A line or curve with no current point first moves to its own first point. A leading line
        // therefore starts as a zero-length segment.
        if (!open) cairo_move_to(cr, s.p[0], s.p[1]);
        cairo_line_to(cr, s.p[0], s.p[1]);
        open = true;
        break;
      case PathSeg::Op::Quad: {
        if (!open) cairo_move_to(cr, s.p[0], s.p[1]);
        cairo_get_current_point(cr, &qx, &qy);
        // The quadratic as the cubic with the same curve.
        const double c1x = qx + 2.0 / 3.0 * (s.p[0] - qx), c1y = qy + 2.0 / 3.0 * (s.p[1] - qy);
        const double c2x = s.p[2] + 2.0 / 3.0 * (s.p[0] - s.p[2]), c2y = s.p[3] + 2.0 / 3.0 * (s.p[1] - s.p[3]);
        cairo_curve_to(cr, c1x, c1y, c2x, c2y, s.p[2], s.p[3]);
        open = true;
        break;
      }
      case PathSeg::Op::Cubic:
        if (!open) cairo_move_to(cr, s.p[0], s.p[1]);
        cairo_curve_to(cr, s.p[0], s.p[1], s.p[2], s.p[3], s.p[4], s.p[5]);
        open = true;
        break;
      case PathSeg::Op::Close:
        if (open) cairo_close_path(cr);
        break;
    }
  }
}

void apply_clip(cairo_t* cr, const ClipNode* clip) {
  // Oldest first; the order does not change an intersection, but it keeps Cairo's clip cache warm.
  std::vector<const ClipNode*> chain;
  // The chain is collected newest first and then walked in reverse.
  for (const ClipNode* n = clip; n; n = n->parent.get()) chain.push_back(n);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const ClipNode* n = *it;
    if (set_matrix(cr, n->device) && n->path.drawable()) {
      append_path(cr, n->path);
      cairo_set_fill_rule(cr, n->evenodd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    } else {
      // An unusable clip, whether its matrix is singular or its path draws nothing, becomes an
      // empty rectangle, so everything after it is clipped away.
      cairo_identity_matrix(cr);
      cairo_new_path(cr);
      cairo_rectangle(cr, 0, 0, 0, 0);
    }
    cairo_clip(cr);
  }
  // Resets the matrix and fill rule so that the caller's own set_matrix and fill settings start
  // from a known state.
  cairo_identity_matrix(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

void set_fill_source(cairo_t* cr, types::Color c, types::MixBlendMode mode, float alpha) {
  cairo_set_operator(cr, blend_operator(mode));
  // A NaN colour channel or opacity paints opaque black.
  if (std::isnan(c.r) || std::isnan(c.g) || std::isnan(c.b) || std::isnan(alpha)) {
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    return;
  }
  cairo_set_source_rgba(cr, clamp01(c.r), clamp01(c.g), clamp01(c.b), clamp01(alpha));
}

void fill_path(PageContext& page, const RasterState& st, const Path& path, const Transform& device, bool evenodd) {
  painted(page, st, device, [&](cairo_t* cr) {
    append_path(cr, path);
    cairo_set_fill_rule(cr, evenodd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    set_fill_source(cr, st.fill_color, st.blend_mode, st.fill_alpha);
    cairo_fill(cr);
  });
}

base::Result<void> render_commands(PageContext& page, const std::vector<canvas::Command>& commands,
                                   RasterState& state, float H, float W, int depth) {
  // The save stack is local to this call, so a form cannot restore past its own start, and an
  // unmatched restore is ignored.
  std::vector<RasterState> stack;
  CurrentPath cur;
  const Transform& base = page.call->base;
  // Only DrawForm assigns this result. An error from a nested form ends the whole interpretation
  // at the check after the visit.
  base::Result<void> nested;
  for (const canvas::Command& command : commands) {
    std::visit(
        [&](const auto& c) {
          using T = std::decay_t<decltype(c)>;
          namespace cv = canvas;
          if constexpr (std::is_same_v<T, cv::SaveState>) {
            stack.push_back(state);
          } else if constexpr (std::is_same_v<T, cv::RestoreState>) {
            if (!stack.empty()) {
              state = std::move(stack.back());
              stack.pop_back();
            }
          } else if constexpr (std::is_same_v<T, cv::Translate>) {
            // Each new transform is applied before the current one, so it acts in the current user
            // space.
            state.transform = compose(Transform{1, 0, 0, 1, c.tx.to_f32(), c.ty.to_f32()}, state.transform);
          } else if constexpr (std::is_same_v<T, cv::Scale>) {
            state.transform = compose(Transform{c.sx, 0, 0, c.sy, 0, 0}, state.transform);
          } else if constexpr (std::is_same_v<T, cv::Rotate>) {
            const float degrees = c.angle * 180.0f / 3.14159265358979323846f;
            const float rad = degrees * 0.017453292f;
            const float co = std::cos(rad), si = std::sin(rad);
            state.transform = compose(Transform{co, -si, si, co, 0, 0}, state.transform);
          } else if constexpr (std::is_same_v<T, cv::ConcatMatrix>) {
            state.transform = compose(Transform{c.a, c.c, c.b, c.d, c.e.to_f32(), c.f.to_f32()}, state.transform);
          } else if constexpr (std::is_same_v<T, cv::SetFillColor>) {
            state.fill_color = c.color;
          } else if constexpr (std::is_same_v<T, cv::SetStrokeColor>) {
            state.stroke_color = c.color;
          } else if constexpr (std::is_same_v<T, cv::SetLineWidth>) {
            // A negative line width is stored as zero, which apply_stroke draws one device pixel
            // wide.
            state.line_width = c.width > types::Pt::zero() ? c.width : types::Pt::zero();
          } else if constexpr (std::is_same_v<T, cv::SetMiterLimit>) {
            state.miter_limit = c.limit > types::Pt::zero() ? c.limit : types::Pt::zero();
          } else if constexpr (std::is_same_v<T, cv::SetLineCap>) {
            state.line_cap = c.cap;
          } else if constexpr (std::is_same_v<T, cv::SetLineJoin>) {
            state.line_join = c.join;
          } else if constexpr (std::is_same_v<T, cv::SetDash>) {
            state.dash_pattern = c.pattern;
            state.dash_phase = c.phase;
          } else if constexpr (std::is_same_v<T, cv::SetOpacity>) {
            state.fill_alpha = clamp01(c.fill);
            state.stroke_alpha = clamp01(c.stroke);
          } else if constexpr (std::is_same_v<T, cv::SetBlendMode>) {
            state.blend_mode = c.mode;
          } else if constexpr (std::is_same_v<T, cv::ApplyBackdropFilter>) {
            apply_backdrop_filter(page, state, c, H);
          } else if constexpr (std::is_same_v<T, cv::SetFontName>) {
            state.font_name = c.name;
          } else if constexpr (std::is_same_v<T, cv::SetFontSize>) {
            state.font_size = c.size;
          } else if constexpr (std::is_same_v<T, cv::ClipRect>) {
            Path p;
            const float h = c.height.to_f32();
            // Canvas y runs downward from the top of a box, and the path is built with y flipped.
            // For example, with H = 100, y = 10 and h = 20, the rectangle spans 70 to 90.
            if (p.rect(c.x.to_f32(), H - c.y.to_f32() - h, c.width.to_f32(), h)) {
              add_clip(state, std::move(p), false, compose(state.transform, base));
            }
          } else if constexpr (std::is_same_v<T, cv::ClipPath>) {
            Path p;
            switch (take_path(page, cur, p)) {
              case Taken::Path:
                add_clip(state, std::move(p), c.evenodd, compose(state.transform, base));
                break;
              case Taken::OverBudget:
                // A clip that cannot be painted shows nothing rather than everything.
                add_clip(state, Path{}, false, compose(state.transform, base));
                break;
              case Taken::Nothing:
                break;
            }
          } else if constexpr (std::is_same_v<T, cv::ShadingFill>) {
            shading_fill(page, state, c.shading, H, W);
          } else if constexpr (std::is_same_v<T, cv::MoveTo>) {
            if (cur.room()) cur.path.move_to(c.x.to_f32(), H - c.y.to_f32());
            // A move alone marks a path but not a drawable one, so painting it consumes it without
            // drawing.
            cur.has_path = true;
          } else if constexpr (std::is_same_v<T, cv::LineTo>) {
            if (cur.room()) cur.path.line_to(c.x.to_f32(), H - c.y.to_f32());
            cur.has_path = cur.drawable = true;
          } else if constexpr (std::is_same_v<T, cv::CurveTo>) {
            if (cur.room()) {
              cur.path.cubic_to(c.x1.to_f32(), H - c.y1.to_f32(), c.x2.to_f32(), H - c.y2.to_f32(), c.x.to_f32(),
                                H - c.y.to_f32());
            }
            cur.has_path = cur.drawable = true;
          } else if constexpr (std::is_same_v<T, cv::ClosePath>) {
            // A close with no path yet is ignored.
            if (cur.has_path && cur.room()) cur.path.close();
          } else if constexpr (std::is_same_v<T, cv::Fill>) {
            take_and_paint(page, state, cur, base, true, false, false);
          } else if constexpr (std::is_same_v<T, cv::FillEvenOdd>) {
            take_and_paint(page, state, cur, base, true, false, true);
          } else if constexpr (std::is_same_v<T, cv::Stroke>) {
            take_and_paint(page, state, cur, base, false, true, false);
          } else if constexpr (std::is_same_v<T, cv::FillStroke>) {
            take_and_paint(page, state, cur, base, true, true, false);
          } else if constexpr (std::is_same_v<T, cv::FillStrokeEvenOdd>) {
            take_and_paint(page, state, cur, base, true, true, true);
          } else if constexpr (std::is_same_v<T, cv::DrawString>) {
            draw_string(page, state, c, H);
          } else if constexpr (std::is_same_v<T, cv::DrawStringTransformed>) {
            draw_string_transformed(page, state, c);
          } else if constexpr (std::is_same_v<T, cv::DrawGlyphRun>) {
            draw_glyph_run(page, state, c, H);
          } else if constexpr (std::is_same_v<T, cv::DrawRect>) {
            Path p;
            const float h = c.height.to_f32();
            if (p.rect(c.x.to_f32(), H - c.y.to_f32() - h, c.width.to_f32(), h)) {
              fill_path(page, state, p, compose(state.transform, base), false);
            }
          } else if constexpr (std::is_same_v<T, cv::DrawImage>) {
            draw_image(page, state, c, H);
          } else if constexpr (std::is_same_v<T, cv::DefineForm>) {
            // The form is stored by address, so the command list that holds it must outlive later
            // DrawForm commands. A second definition with the same id replaces the first.
            page.call->forms[c.resource_id] = &c;
          } else if constexpr (std::is_same_v<T, cv::DrawForm>) {
            nested = draw_form(page, state, c, H, depth);
          }
        },
        command.as_variant());
    if (!nested) return nested;
    // Input that Cairo would refuse is kept from it above, so a failure here is Cairo's own (out of memory).
    cairo_status_t status = cairo_status(page.cr);
    // Checks Cairo's own status first, then a failure the page recorded.
    if (status == CAIRO_STATUS_SUCCESS) status = page.failure;
    if (status != CAIRO_STATUS_SUCCESS) return cairo_failure(status);
  }
  return {};
}

}  // namespace detail

}  // namespace vellora::raster
