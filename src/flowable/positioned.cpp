// Positioned wrappers: containing-block resolution of absolute boxes, shrink-to-fit, relative shifts.
#include "flowable/positioned.h"

#include <algorithm>

#include "canvas/canvas.h"
#include "flowable/container_internal.h"
#include "flowable/meta.h"
#include "flowable/nesting.h"

namespace vellora::flowable {

using types::Pt;

namespace {

// Only the Auto kind counts as unset; any other kind, including a zero length, counts as given.
bool is_set(const LengthSpec& l) { return l.kind != LengthSpec::Kind::Auto; }

// The content's widest line, at most the room but never narrower than its widest unbreakable run: the box may
// overflow its containing block, its words stay whole.
Pt shrink_to_fit(const Flowable& content, Pt space_w) {
  const Pt zero;
  std::optional<Pt> widest = content.intrinsic_width();
  if (widest) widest = at_least_own_edges(content, *widest);
  // When the widest line fits, it is the width. For example, widest 150 in a room of 200 gives
  // 150.
  if (widest && *widest <= space_w) return std::max(*widest, zero);
  Pt w = space_w;
  if (const std::optional<Pt> narrowest = content.min_content_width()) {
    w = std::max(w, at_least_own_edges(content, *narrowest));
  }
  // Example: widest 300, room 200, narrowest run 250: max(200, 250) = 250, and min with 300 keeps
  // 250. Without an intrinsic width, the room or the narrowest run stands alone.
  if (widest) w = std::min(w, *widest);
  return std::max(w, zero);
}

// How many metadata wrappers with_outer_height looks through.
constexpr int kWrapperDepth = 4;

// The content as a block box `outer_h` tall, its margins included: a copy of its box (seen through metadata
// wrappers) whose height is set, with a layout memo of its own. Null when the content is no block box.
BoxedFlowable with_outer_height(const Flowable& content, Pt avail_w, Pt outer_h, int depth) {
  // Each metadata wrapper is rebuilt around the resized inner box with its own pairs. Past
  // kWrapperDepth levels, the wrapper goes to the container test below.
  if (const auto* meta = dynamic_cast<const MetaFlowable*>(&content); meta && depth < kWrapperDepth) {
    BoxedFlowable inner = with_outer_height(meta->inner(), avail_w, outer_h, depth + 1);
    // A null inner result makes the whole result null, so the caller draws the content as it is.
    return inner ? std::make_unique<MetaFlowable>(std::move(inner), *meta->pairs()) : nullptr;
  }
  const auto* box = dynamic_cast<const ContainerFlowable*>(&content);
  if (!box) return nullptr;
  const ResolvedBox b = box->resolve_box(avail_w);
  // The height spec sizes the content box unless border-box sizing is set. Example: outer 200,
  // margins 10 + 10, borders 1 + 1, padding 5 + 5 gives 180 for border-box and 168 otherwise.
  Pt h = outer_h - b.margin_top - b.margin_bottom;
  if (box->box_sizing != types::BoxSizingMode::BorderBox) {
    h = h - b.border_top - b.padding_top - b.padding_bottom - b.border_bottom;
  }
  auto out = std::make_unique<ContainerFlowable>(*box);
  // A fresh memo, since the copied one holds layouts worked out for the original height.
  out->layout_cache = LazyShared<ContainerLayoutCache>();
  // Margins and edges larger than `outer_h` would give a negative height, so it is clamped at
  // zero.
  out->height = LengthSpec::Points(std::max(h, Pt()));
  return out;
}

}  // namespace

// The inner box is cloned, so each copy owns its own content tree; a null inner stays null.
AbsolutePositionedFlowable::AbsolutePositionedFlowable(const AbsolutePositionedFlowable& o)
    : left(o.left),
      top(o.top),
      right(o.right),
      bottom(o.bottom),
      width(o.width),
      height(o.height),
      pagination_spec(o.pagination_spec),
      inner(o.inner ? o.inner->clone_box() : nullptr),
      em_base(o.em_base),
      rem_base(o.rem_base),
      z(o.z),
      fixed(o.fixed) {}

BoxedFlowable AbsolutePositionedFlowable::clone_box() const {
  return std::make_unique<AbsolutePositionedFlowable>(*this);
}

// The caller's offered size is ignored. Offsets and size come from the containing block, while x
// and y serve only as the position when no inset on that axis is set.
void AbsolutePositionedFlowable::draw(canvas::Canvas& canvas, Pt x, Pt y, Pt, Pt) const {
  if (!inner) return;
  NestingGuard guard(this);
  if (guard.deep()) return;
  const Pt zero;
  // Without a containing block on the canvas, the whole page from its origin is used; with
  // several, the last (innermost) one is used.
  canvas::BlockRect cb{zero, zero, canvas.page_size().width, canvas.page_size().height};
  if (!canvas.containing_blocks.empty()) cb = canvas.containing_blocks.back();
  const Pt cw = std::max(cb.width, zero), ch = std::max(cb.height, zero);

  const bool has_l = is_set(left), has_r = is_set(right), has_t = is_set(top), has_b = is_set(bottom);
  const bool has_w = is_set(width), has_h = is_set(height);
  // Unset insets count as zero. Set insets may be negative, but sizes are clamped at zero.
  const Pt L = has_l ? left.resolve_width(cw, em_base, rem_base) : zero;
  const Pt R = has_r ? right.resolve_width(cw, em_base, rem_base) : zero;
  const Pt T = has_t ? top.resolve_height(ch, em_base, rem_base) : zero;
  const Pt B = has_b ? bottom.resolve_height(ch, em_base, rem_base) : zero;
  const Pt W = has_w ? std::max(width.resolve_width(cw, em_base, rem_base), zero) : zero;
  const Pt H = has_h ? std::max(height.resolve_height(ch, em_base, rem_base), zero) : zero;

  // The room for the box on one axis: the given size, else the extent less whichever insets are
  // set, never below zero. Example: extent 500, left 50, right 100 gives 350.
  auto space = [&](bool has_size, Pt size, Pt extent, bool has_a, Pt a, bool has_b2, Pt b2) {
    if (has_size) return size;
    if (has_a && has_b2) return std::max(extent - a - b2, zero);
    if (has_a) return std::max(extent - a, zero);
    if (has_b2) return std::max(extent - b2, zero);
    return extent;
  };
  const Pt space_w = space(has_w, W, cw, has_l, L, has_r, R);
  const Pt space_h = space(has_h, H, ch, has_t, T, has_b, B);

  Pt layout_w = space_w;
  // Shrink-to-fit applies only when neither a width nor both horizontal insets fix the width.
  if (!has_w && !(has_l && has_r)) layout_w = shrink_to_fit(*inner, space_w);
  const WrapSize wrapped = inner->wrap(layout_w, space_h);
  // The content's wrapped size counts only when the size is not fixed, and it is capped by the
  // room it was laid out in.
  const Pt box_w = has_w ? W : (has_l && has_r) ? space_w : std::max(std::min(wrapped.first, layout_w), zero);
  const Pt box_h = has_h ? H : (has_t && has_b) ? space_h : std::max(std::min(wrapped.second, space_h), zero);

  // With only a right inset, the right edge sits R in from the block's right. Example: cw 500, R
  // 100, box 200 gives cb.x + 200. With neither inset, the static x is used.
  const Pt px = has_l ? cb.x + L : has_r ? cb.x + (cw - R - box_w) : x;
  const Pt py = has_t ? cb.y + T : has_b ? cb.y + (ch - B - box_h) : y;
  // Set by both insets, an auto height spans them: the box is drawn that tall, whatever its content's height.
  if (!has_h && has_t && has_b) {
    // When the content is no block box, this falls through to the plain draw below at the
    // content's own height.
    if (const BoxedFlowable spanning = with_outer_height(*inner, box_w, box_h, 0)) {
      spanning->draw(canvas, px, py, box_w, box_h);
      return;
    }
  }
  // The box size is passed as the offered size, so the content lays out within it.
  inner->draw(canvas, px, py, box_w, box_h);
}

// As with the absolute wrapper, the inner box is cloned for each copy.
RelativePositionedFlowable::RelativePositionedFlowable(const RelativePositionedFlowable& o)
    : left(o.left),
      top(o.top),
      right(o.right),
      bottom(o.bottom),
      pagination_spec(o.pagination_spec),
      inner(o.inner ? o.inner->clone_box() : nullptr),
      em_base(o.em_base),
      rem_base(o.rem_base) {}

BoxedFlowable RelativePositionedFlowable::clone_box() const {
  return std::make_unique<RelativePositionedFlowable>(*this);
}

// Offsets do not change the room taken in the flow: the size is the inner box's.
WrapSize RelativePositionedFlowable::wrap(Pt avail_w, Pt avail_h) const {
  if (!inner) return {};
  NestingGuard guard(this);
  if (guard.deep()) return {};
  return inner->wrap(avail_w, avail_h);
}

std::optional<SplitPair> RelativePositionedFlowable::split(Pt avail_w, Pt avail_h) const {
  return split_inner(avail_w, avail_h, false);
}

std::optional<SplitPair> RelativePositionedFlowable::forced_split(Pt avail_w, Pt avail_h) const {
  return split_inner(avail_w, avail_h, true);
}

// Both split kinds share this path. A null inner, too deep nesting or an unsplittable inner box
// all give no split.
std::optional<SplitPair> RelativePositionedFlowable::split_inner(Pt avail_w, Pt avail_h, bool forced) const {
  if (!inner) return std::nullopt;
  NestingGuard guard(this);
  if (guard.deep()) return std::nullopt;
  std::optional<SplitPair> parts = forced ? inner->forced_split(avail_w, avail_h) : inner->split(avail_w, avail_h);
  if (!parts) return std::nullopt;
  return std::make_pair(with_inner(std::move(parts->first)), with_inner(std::move(parts->second)));
}

BoxedFlowable RelativePositionedFlowable::top_truncated(const TopCut& cut) const {
  if (!inner) return nullptr;
  NestingGuard guard(this);
  if (guard.deep()) return nullptr;
  BoxedFlowable truncated = inner->top_truncated(cut);
  return truncated ? with_inner(std::move(truncated)) : nullptr;
}

Pt RelativePositionedFlowable::trailing_margin(Pt avail_w, Pt avail_h) const {
  if (!inner) return Pt();
  NestingGuard guard(this);
  return guard.deep() ? Pt() : inner->trailing_margin(avail_w, avail_h);
}

// Every field but `inner` is copied by hand, so the pieces are not cloned again as the copy
// constructor would do.
BoxedFlowable RelativePositionedFlowable::with_inner(BoxedFlowable piece) const {
  auto w = std::make_unique<RelativePositionedFlowable>();
  w->left = left;
  w->top = top;
  w->right = right;
  w->bottom = bottom;
  w->pagination_spec = pagination_spec;
  w->em_base = em_base;
  w->rem_base = rem_base;
  w->inner = std::move(piece);
  return BoxedFlowable(std::move(w));
}

void RelativePositionedFlowable::draw(canvas::Canvas& canvas, Pt x, Pt y, Pt avail_w, Pt avail_h) const {
  if (!inner) return;
  NestingGuard guard(this);
  if (guard.deep()) return;
  (void)inner->wrap(avail_w, avail_h);
  const Pt zero, w = std::max(avail_w, zero), h = std::max(avail_h, zero);
  Pt dx, dy;
  // Left wins over right, and top over bottom. Right and bottom shift the other way: right 10pt
  // gives dx = -10. Percentages resolve against the offered size clamped at zero.
  if (is_set(left)) {
    dx = left.resolve_width(w, em_base, rem_base);
  } else if (is_set(right)) {
    dx = zero - right.resolve_width(w, em_base, rem_base);
  }
  if (is_set(top)) {
    dy = top.resolve_height(h, em_base, rem_base);
  } else if (is_set(bottom)) {
    dy = zero - bottom.resolve_height(h, em_base, rem_base);
  }
  // Only the origin moves; the offered size reaches the inner box unchanged.
  inner->draw(canvas, x + dx, y + dy, avail_w, avail_h);
}

std::optional<Pt> RelativePositionedFlowable::intrinsic_width() const {
  return inner ? inner->intrinsic_width() : std::nullopt;
}

std::optional<Pt> RelativePositionedFlowable::min_content_width() const {
  return inner ? inner->min_content_width() : std::nullopt;
}

// An inner box that is itself out of flow makes the wrapper out of flow; with no inner box it is
// in flow.
bool RelativePositionedFlowable::out_of_flow() const { return inner && inner->out_of_flow(); }

// With no inner box the z-index is 0.
int32_t RelativePositionedFlowable::z_index() const { return inner ? inner->z_index() : 0; }

}  // namespace vellora::flowable
