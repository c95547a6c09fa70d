// Block container drawing: structure tag, blend mode, transform about its origin, clip path, backdrop filter,
// decorations, overflow clip, containing block and the children in z-order passes.
#include <algorithm>
#include <cmath>

#include "canvas/canvas.h"
#include "flowable/box_paint.h"
#include "flowable/container.h"
#include "flowable/nesting.h"

namespace vellora::flowable {

using canvas::Canvas;
using types::Pt;

namespace {

// A child preferring its container's draw space gets the container's height only below this (1e8 pt).
constexpr int64_t kDrawSpaceLimitMilli = 100'000'000'000;

Pt neg(Pt p) { return Pt() - p; }

// The transform functions in written order, about (px, py), expressed in the outputs' bottom-up space where the
// newest transformation applies to coordinates first: y offsets and turning senses flip, and the frame uses
// Hp - py, Hp being the height the outputs flip about.
void append_transform(Canvas& canvas, const std::vector<style::TransformOp>& ops, Pt px, Pt py, Pt w, Pt h,
                      Pt em_base, Pt rem_base) {
  // The origin's y in the outputs' bottom-up space: on a page 842 pt tall, an origin 100 pt from
  // the top sits at 742.
  const Pt flip_y = canvas.page_size().height - py;
  auto& c = canvas.commands;
  // Moving to the origin first and back at the end makes every function below act about (px, py)
  // rather than about the page corner.
  c.emplace_back(canvas::Translate{px, flip_y});
  for (const auto& op : ops) {
    if (const auto* t = std::get_if<style::TransformOp::Translate>(&op.op)) {
      // Negated because the outputs' y grows upward: a translation 10 pt down becomes -10.
      c.emplace_back(canvas::Translate{t->x.resolve_width(w, em_base, rem_base),
                                       neg(t->y.resolve_height(h, em_base, rem_base))});
    } else if (const auto* s = std::get_if<style::TransformOp::Scale>(&op.op)) {
      // A scale with a non-finite factor is left out entirely, as are the non-finite rotations,
      // skews and matrices below.
      if (std::isfinite(s->x) && std::isfinite(s->y)) c.emplace_back(canvas::Scale{s->x, s->y});
    } else if (const auto* r = std::get_if<style::TransformOp::Rotate>(&op.op)) {
      // The y flip reverses the turning sense, so the angle changes sign.
      if (std::isfinite(r->angle)) c.emplace_back(canvas::Rotate{-r->angle});
    } else if (const auto* k = std::get_if<style::TransformOp::Skew>(&op.op)) {
      const float tx = std::tan(k->x), ty = std::tan(k->y);
      // The skew matrix's off-diagonal tangents change sign under the y flip.
      if (std::isfinite(tx) && std::isfinite(ty)) c.emplace_back(canvas::ConcatMatrix{1.0f, -ty, -tx, 1.0f, Pt(), Pt()});
    } else if (const auto* m = std::get_if<style::TransformOp::Matrix>(&op.op)) {
      if (std::isfinite(m->a) && std::isfinite(m->b) && std::isfinite(m->c) && std::isfinite(m->d)) {
        // Under the y flip, b, c and f change sign while a, d and e keep theirs.
        c.emplace_back(canvas::ConcatMatrix{m->a, -m->b, -m->c, m->d, m->e, neg(m->f)});
      }
    }
  }
  // Undoes the move to the origin made before the functions.
  c.emplace_back(canvas::Translate{neg(px), neg(flip_y)});
}

// Clamps into [0, hi]: an inset of 120 against a height of 100 gives 100, and -5 gives 0.
Pt clamp_to(Pt v, Pt hi) { return std::max(std::min(v, hi), Pt()); }

// An out-of-flow child held back for a later pass, with its z-index and the y the in-flow stack
// had reached at its position.
struct Deferred {
  const Flowable* child;
  int32_t z;
  Pt y;
};

}  // namespace

void ContainerFlowable::draw(Canvas& canvas, Pt x, Pt y, Pt avail_w, Pt avail_h) const {
  // The tag opens before anything is drawn and closes only after every restore, so all of this
  // box's output lies inside it.
  if (tag_role) canvas.begin_tag(*tag_role, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true);
  const ContainerLayout L = cached_layout(avail_w, avail_h);
  const ResolvedBox& b = L.box;
  const Pt bx = x + b.margin_left, by = y + b.margin_top;
  const Pt W = b.border_box_width, H = L.border_box_height;

  // Each save here is paired with a restore at the end, undone in reverse order: contents, clip
  // path, transform, blend.
  const bool blend = mix_blend_mode != types::MixBlendMode::Normal;
  if (blend) {
    canvas.save_state();
    // The command is emitted only when the tracked mode differs, so repeated equal modes add
    // nothing.
    if (canvas.state.blend_mode != mix_blend_mode) {
      canvas.state.blend_mode = mix_blend_mode;
      canvas.commands.emplace_back(canvas::SetBlendMode{mix_blend_mode});
    }
  }
  const bool transformed = !transform.empty();
  if (transformed) {
    // The origin resolves against the border box: 50% of W = 200 with bx = 10 gives px = 110.
    const Pt px = bx + sides->transform_origin.x.resolve_width(W, em_base, rem_base);
    const Pt py = by + sides->transform_origin.y.resolve_height(H, em_base, rem_base);
    canvas.save_state();
    append_transform(canvas, transform, px, py, W, H, em_base, rem_base);
  }

  const auto& border_radius = sides->border_radius;
  // A single radius, the smallest of the four corners (4, 8, 8, 8 gives 4), serves the backdrop,
  // shadow, background and the overflow clip.
  Pt r = border_radius[0].resolve_width(W, em_base, rem_base);
  for (size_t i = 1; i < 4; ++i) r = std::min(r, border_radius[i].resolve_width(W, em_base, rem_base));

  if (clip_path_inset) {
    const Pt top = clamp_to(clip_path_inset->top.resolve_height(H, em_base, rem_base), H);
    const Pt bottom = clamp_to(clip_path_inset->bottom.resolve_height(H, em_base, rem_base), H);
    const Pt right = clamp_to(clip_path_inset->right.resolve_width(W, em_base, rem_base), W);
    const Pt left = clamp_to(clip_path_inset->left.resolve_width(W, em_base, rem_base), W);
    canvas.save_state();
    // Widths and heights are floored at 0, so insets that overlap (top 60 and bottom 60 on H =
    // 100) leave an empty clip.
    canvas.clip_rect(bx + left, by + top, std::max(W - left - right, Pt()), std::max(H - top - bottom, Pt()));
  }
  if (backdrop_filter) {
    // Emitted before the shadow and background so they paint over it, and inside the clip-path
    // clip.
    canvas.commands.emplace_back(canvas::ApplyBackdropFilter{bx, by, W, H, r, *backdrop_filter});
  }

  const PaintBox box{bx, by, W, H, r};
  // Painting order: shadow, then background, then borders over both.
  if (box_shadow) paint_box_shadow(canvas, box, *box_shadow, paint_filter, em_base, rem_base);
  paint_background(canvas, box, background_color, background_paint, paint_filter);
  paint_borders(canvas, box, SideWidths{b.border_top, b.border_right, b.border_bottom, b.border_left},
                sides->border_color, paint_filter);

  const Pt pad_x = bx + b.border_left, pad_y = by + b.border_top;
  // The padding box is the border box minus its borders, floored at 0.
  const Pt pw = std::max(W - b.border_left - b.border_right, Pt());
  const Pt ph = std::max(H - b.border_top - b.border_bottom, Pt());
  const bool clipped = overflow == style::OverflowMode::Hidden;
  if (clipped) {
    canvas.save_state();
    // Without a positive radius a plain rectangle suffices; otherwise the padding box is clipped
    // with the same rounded radius r.
    if (r <= Pt()) {
      canvas.clip_rect(pad_x, pad_y, pw, ph);
    } else {
      flowable::rounded_rect_path(canvas, pad_x, pad_y, pw, ph, r);
      canvas.commands.emplace_back(canvas::ClipPath{false});
    }
  }
  // Descendants see the padding box as their containing block until it is popped after the
  // children.
  if (establishes_containing_block) canvas.containing_blocks.push_back(canvas::BlockRect{pad_x, pad_y, pw, ph});

  {
    NestingGuard guard(this);
    // Past the nesting limit the box still paints its own decorations but draws no children.
    if (!guard.deep()) draw_children(canvas, L, pad_x + b.padding_left, pad_y + b.padding_top, pw, ph);
  }

  if (establishes_containing_block && !canvas.containing_blocks.empty()) canvas.containing_blocks.pop_back();
  if (clipped) canvas.restore_state();
  if (clip_path_inset) canvas.restore_state();
  if (transformed) canvas.restore_state();
  if (blend) canvas.restore_state();
  if (tag_role) canvas.commands.emplace_back(canvas::EndTag{});
}

void ContainerFlowable::draw_children(Canvas& canvas, const ContainerLayout& L, Pt cx, Pt cy, Pt pw, Pt ph) const {
  const Pt cw = L.box.content_width, ch = L.child_avail_height;
  // In-flow heights of the first pass, reused by the second.
  const size_t n = children.size();
  // Indexed by child position; entries for null or out-of-flow children stay at their default.
  std::vector<Pt> heights(n);
  std::vector<Deferred> negative, zero, positive;
  Pt y0 = cy;
  for (size_t i = 0; i < n; ++i) {
    const Flowable* child = children[i];
    if (child == nullptr) continue;
    if (child->out_of_flow()) {
      const int32_t z = child->z_index();
      (z < 0 ? negative : z == 0 ? zero : positive).push_back(Deferred{child, z, y0});
      continue;
    }
    const Placement p = i < L.placements.size() ? L.placements[i] : std::nullopt;
    // The layout's placement height is used when there is one; otherwise the child is wrapped
    // again at (cw, ch).
    heights[i] = p ? p->height : child->wrap(cw, ch).second;
    y0 = y0 + heights[i];
  }
  auto by_z = [](const Deferred& a, const Deferred& b) { return a.z < b.z; };
  // The stable sort keeps document order among equal z; the zero list needs no sort.
  std::stable_sort(negative.begin(), negative.end(), by_z);
  std::stable_sort(positive.begin(), positive.end(), by_z);
  auto draw_list = [&](const std::vector<Deferred>& list) {
    // Deferred children get the padding box's width and height, not the content width.
    for (const Deferred& d : list) d.child->draw(canvas, cx, d.y, pw, ph);
  };

  // Passes run in this order: negative z, in-flow children, z zero, then positive z.
  draw_list(negative);
  // With ch = 500 pt a child preferring its container's draw space is given 500 pt; at 1e8 pt or
  // more each child gets only its own height.
  const bool bounded = ch < Pt::from_milli(kDrawSpaceLimitMilli);
  Pt cursor = cy;
  for (size_t i = 0; i < n; ++i) {
    const Flowable* child = children[i];
    if (child == nullptr || child->out_of_flow()) continue;
    const Pt h = heights[i];
    const Pt give = (bounded && child->prefers_containing_block_draw_space()) ? ch : h;
    child->draw(canvas, cx, cursor, cw, give);
    // The cursor advances by the measured height, not by the space the child was given.
    cursor = cursor + h;
  }
  draw_list(zero);
  draw_list(positive);
}

}  // namespace vellora::flowable
