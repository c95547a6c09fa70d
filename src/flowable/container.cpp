// Block container: construction, copying, the horizontal box model, the cached vertical layout, wrap,
// intrinsic width and splitting between children (also when forced) into pieces that share the children.
#include "flowable/container.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

#include "canvas/canvas.h"
#include "flowable/box_paint.h"
#include "flowable/container_internal.h"
#include "flowable/frame_slack.h"
#include "flowable/meta.h"
#include "flowable/nesting.h"
#include "flowable/positioned.h"

namespace vellora::flowable {

using types::Pt;

namespace {

// A forced break inside an auto-height box measured at unbounded height counts one US Letter page height.
constexpr int64_t kForcedBreakStepMilli = 792'000;

// Set while a box forced to be cut keeps no room for its bottom edges: the boxes cut inside it keep none for theirs
// either (a head piece draws no bottom edges), so every level below is asked at the height its parent was and the
// refusals it remembers serve the next level's forced cut.
thread_local bool tls_edges_waived = false;

class EdgesWaivedScope {
 public:
  explicit EdgesWaivedScope(bool waive) : saved_(tls_edges_waived) { tls_edges_waived = saved_ || waive; }
  ~EdgesWaivedScope() { tls_edges_waived = saved_; }
  EdgesWaivedScope(const EdgesWaivedScope&) = delete;
  EdgesWaivedScope& operator=(const EdgesWaivedScope&) = delete;

 private:
  bool saved_;
};

bool is_auto_like(const LengthSpec& l) {
  return l.kind == LengthSpec::Kind::Auto || l.kind == LengthSpec::Kind::Inherit ||
         l.kind == LengthSpec::Kind::Initial;
}

// A width that does not follow the width offered: a length, not a percentage (nor auto).
bool is_fixed_length(const LengthSpec& l) {
  switch (l.kind) {
    case LengthSpec::Kind::Points:
    case LengthSpec::Kind::Em:
    case LengthSpec::Kind::Rem:
      return true;
    case LengthSpec::Kind::Calc:
      return l.calc.percent == 0.0f;
    default:
      return false;
  }
}

// The whole milli-point key of an available size.
int64_t key_of(Pt p) { return p.to_milli(); }

// Whether an edge resolves to 0 whatever the width and font sizes (auto and the CSS-wide keywords resolve to 0).
bool always_zero(const LengthSpec& l) {
  switch (l.kind) {
    case LengthSpec::Kind::Points:
      return l.pt == Pt();
    case LengthSpec::Kind::Percent:
    case LengthSpec::Kind::Em:
    case LengthSpec::Kind::Rem:
      return l.factor == 0.0f;
    case LengthSpec::Kind::Calc:
      return l.calc == CalcLength{};
    default:
      return true;
  }
}

// The first in-flow child truncated at the top; nothing when there is none or that changes nothing.
BoxedFlowable first_truncated(const ChildList& kids, const TopCut& cut) {
  return kids.in_flow_count() == 0 ? nullptr : kids.in_flow(0)->top_truncated(cut);
}

}  // namespace

ContainerFlowable ContainerFlowable::new_pt(std::vector<BoxedFlowable> children, Pt em_base, Pt rem_base) {
  ContainerFlowable c;
  c.children = std::move(children);
  c.em_base = em_base;
  c.rem_base = rem_base;
  return c;
}

ContainerFlowable ContainerFlowable::with_tag_role(std::string_view role) && {
  tag_role = std::make_shared<const std::string>(role);
  return std::move(*this);
}

ContainerFlowable ContainerFlowable::with_background_paint(std::optional<BackgroundPaint> paint) && {
  background_paint = std::move(paint);
  return std::move(*this);
}

BoxedFlowable ContainerFlowable::clone_box() const { return std::make_unique<ContainerFlowable>(*this); }

void ContainerFlowable::rounded_rect_path(canvas::Canvas& canvas, Pt x, Pt y, Pt width, Pt height, Pt radius) {
  flowable::rounded_rect_path(canvas, x, y, width, height, radius);
}

ResolvedBox ContainerFlowable::resolve_box(Pt avail_w) const {
  const int64_t kw = key_of(avail_w);
  {
    std::lock_guard<std::mutex> lock(layout_cache->mutex);
    const auto& hit = layout_cache->box;
    if (hit && hit->first == kw) return hit->second;
  }
  const ResolvedBox b = compute_box(avail_w);
  std::lock_guard<std::mutex> lock(layout_cache->mutex);
  layout_cache->box = std::make_pair(kw, b);
  return b;
}

ResolvedBox ContainerFlowable::compute_box(Pt avail_w) const {
  auto res = [&](const LengthSpec& l) { return l.resolve_width(avail_w, em_base, rem_base); };
  const BoxEdges& margin = sides->margin;
  const BoxEdges& border_width = sides->border_width;
  const BoxEdges& padding = sides->padding;
  ResolvedBox b;
  b.margin_top = res(margin.top);
  b.margin_right = res(margin.right);
  b.margin_bottom = res(margin.bottom);
  b.margin_left = res(margin.left);
  b.border_top = res(border_width.top);
  b.border_right = res(border_width.right);
  b.border_bottom = res(border_width.bottom);
  b.border_left = res(border_width.left);
  b.padding_top = res(padding.top);
  b.padding_right = res(padding.right);
  b.padding_bottom = res(padding.bottom);
  b.padding_left = res(padding.left);

  const Pt zero;
  const bool width_set = width.kind != LengthSpec::Kind::Auto;
  const bool border_box = box_sizing == types::BoxSizingMode::BorderBox;
  Pt c, bb;
  if (width_set) {
    const Pt w = res(width);
    if (border_box) {
      bb = std::max(w, zero);
      c = std::max(bb - b.border_left - b.border_right - b.padding_left - b.padding_right, zero);
    } else {
      c = w;
    }
  } else {
    c = std::max(avail_w - b.margin_left - b.margin_right - b.border_left - b.border_right - b.padding_left -
                     b.padding_right,
                 zero);
    bb = b.border_left + b.padding_left + c + b.padding_right + b.border_right;
  }
  if (!is_auto_like(max_width)) {
    const Pt m = res(max_width);
    if (border_box) {
      if (m < bb) {
        bb = m;
        c = std::max(m - b.border_left - b.border_right - b.padding_left - b.padding_right, zero);
      }
    } else if (m < c) {
      c = m;
    }
  }
  b.content_width = std::max(c, zero);
  if (!(width_set && border_box)) {
    bb = b.border_left + b.padding_left + b.content_width + b.padding_right + b.border_right;
  }
  b.border_box_width = bb;

  const bool left_auto = margin.left.kind == LengthSpec::Kind::Auto;
  const bool right_auto = margin.right.kind == LengthSpec::Kind::Auto;
  if (left_auto || right_auto) {
    const Pt remaining = std::max(avail_w - (b.margin_left + bb + b.margin_right), zero);
    if (left_auto && right_auto) {
      b.margin_left = remaining / 2;
      b.margin_right = remaining - b.margin_left;
    } else if (right_auto) {
      b.margin_right = remaining;
    } else {
      b.margin_left = remaining;
    }
  }
  return b;
}

ContainerLayout ContainerFlowable::cached_layout(Pt avail_w, Pt avail_h) const {
  const int64_t kw = key_of(avail_w), kh = key_of(avail_h);
  {
    std::lock_guard<std::mutex> lock(layout_cache->mutex);
    const auto& hit = layout_cache->layout;
    if (hit && hit->key_width == kw && hit->key_height == kh) return *hit;
  }
  ContainerLayout layout = compute_layout(avail_w, avail_h);
  std::lock_guard<std::mutex> lock(layout_cache->mutex);
  layout_cache->layout = layout;
  return layout;
}

ContainerLayout ContainerFlowable::compute_layout(Pt avail_w, Pt avail_h) const {
  ContainerLayout L;
  L.key_width = key_of(avail_w);
  L.key_height = key_of(avail_h);
  L.box = resolve_box(avail_w);
  const ResolvedBox& b = L.box;
  const Pt zero;
  const Pt unbounded = kUnboundedHeight;
  const bool unbounded_avail = avail_h >= unbounded;

  bool definite = true;
  switch (height.kind) {
    case LengthSpec::Kind::Auto:
    case LengthSpec::Kind::Inherit:
    case LengthSpec::Kind::Initial:
      definite = false;
      break;
    case LengthSpec::Kind::Percent:
      definite = !unbounded_avail;
      break;
    case LengthSpec::Kind::Calc:
      definite = !(unbounded_avail && !(height.calc.percent == 0.0f));
      break;
    default:
      break;
  }
  if (definite) {
    const Pt d = std::max(height.resolve_height(avail_h, em_base, rem_base), zero);
    if (box_sizing == types::BoxSizingMode::BorderBox) {
      L.border_box_height = d;
      L.content_height = std::max(d - b.border_top - b.padding_top - b.padding_bottom - b.border_bottom, zero);
    } else {
      L.content_height = d;
      L.border_box_height = b.border_top + b.padding_top + d + b.padding_bottom + b.border_bottom;
    }
    L.child_avail_height = L.content_height;
  } else {
    L.child_avail_height = unbounded;
  }

  Pt total;
  int64_t breaks = 0;
  {
    NestingGuard guard(this);
    std::tie(total, breaks) = measure_children(L, guard.deep());
  }
  if (!definite) {
    const Pt step = unbounded_avail ? Pt::from_milli(kForcedBreakStepMilli) : std::max(avail_h, Pt::one());
    // As many additions of the step as there are breaks: the sum only grows, so it saturates where they would.
    if (breaks > 0) total = Pt::from_milli(__int128(total.to_milli()) + __int128(breaks) * step.to_milli());
    L.content_height = total;
    L.border_box_height = b.border_top + b.padding_top + total + b.padding_bottom + b.border_bottom;
  }
  L.outer_height = b.margin_top + L.border_box_height + b.margin_bottom;
  L.outer_width = b.margin_left + b.border_box_width + b.margin_right;
  return L;
}

std::pair<Pt, int64_t> ContainerFlowable::measure_children(ContainerLayout& L, bool deep) const {
  const Pt cw = L.box.content_width, ch = L.child_avail_height;
  ChildPlacements& P = L.placements;
  P.children_ = children;
  const ChildList& c = children;
  const size_t a = c.piece_ ? c.first_ : 0;
  const size_t b = c.piece_ ? c.last_ : c.in_flow_count();
  if (a < b) P.sizes_ = child_sizes(*c.store_, cw, ch, a, b, deep);
  auto size_of = [&](const Flowable& f) {
    const WrapSize ws = deep ? WrapSize{} : f.wrap(cw, ch);
    return types::Size{ws.first, ws.second};
  };
  if (c.lead_) P.lead_ = size_of(*c.lead_);
  if (c.trail_) P.trail_ = size_of(*c.trail_);

  // The in-flow children stack as the lead piece, the run of shared children and the trail piece. A break after a
  // child counts only when another in-flow child follows; a break before only when one precedes.
  int64_t breaks = 0;
  bool any = false, prev_break_after = false;
  auto meet = [&](const PaginationSpec& next) {
    if (any) breaks += int64_t{prev_break_after} + int64_t{next.break_before != BreakAfter::Auto};
    any = true;
  };
  __int128 sum = 0;
  uint64_t magnitude = 0;
  auto add_piece = [&](const Flowable& f, Pt h) {
    const PaginationSpec p = f.pagination();
    meet(p);
    prev_break_after = p.break_after != BreakAfter::Auto;
    sum += h.to_milli();
    magnitude += static_cast<uint64_t>(h.to_milli() < 0 ? -__int128(h.to_milli()) : __int128(h.to_milli()));
  };
  if (c.lead_) add_piece(*c.lead_, P.lead_.height);
  if (a < b) {
    const ChildSizes& s = *P.sizes_;
    meet(c.store_->boxes[c.store_->position_of_rank(a)]->pagination());
    breaks += static_cast<int64_t>(s.breaks_inside(a, b));
    prev_break_after = c.store_->boxes[c.store_->position_of_rank(b - 1)]->pagination().break_after != BreakAfter::Auto;
    sum += s.height_between(a, b);
    magnitude = s.magnitude_milli > kExactSumLimitMilli ? s.magnitude_milli : magnitude + s.magnitude_milli;
  }
  if (c.trail_) add_piece(*c.trail_, P.trail_.height);
  if (!any) return {Pt(), breaks};
  if (magnitude <= kExactSumLimitMilli) return {Pt::from_milli(sum), breaks};
  // Heights that may reach the saturating range are added one by one, as their order decides where it clips.
  Pt total;
  for (size_t j = 0; j < c.in_flow_count(); ++j) total = total + P.in_flow_height(j);
  return {total, breaks};
}

WrapSize ContainerFlowable::wrap(Pt avail_w, Pt avail_h) const {
  {
    // Asked again at the size just laid out (a cut asks at every level it passes): the size alone, no copy.
    std::lock_guard<std::mutex> lock(layout_cache->mutex);
    const auto& hit = layout_cache->layout;
    if (hit && hit->key_width == key_of(avail_w) && hit->key_height == key_of(avail_h)) {
      return {hit->outer_width, hit->outer_height};
    }
  }
  const ContainerLayout L = cached_layout(avail_w, avail_h);
  return {L.outer_width, L.outer_height};
}

std::optional<Pt> ContainerFlowable::intrinsic_width() const {
  if (!is_auto_like(width)) return std::nullopt;
  // A box without content (a rule, an empty block) asks for no width: its edges alone take what it is given.
  if (children.in_flow_count() == 0) return Pt();
  Pt widest;
  {
    NestingGuard guard(this);
    if (guard.deep()) return Pt();
    for (const auto& child : children) {
      if (!child || child->out_of_flow()) continue;
      const std::optional<Pt> w = child->intrinsic_width();
      if (!w) return std::nullopt;
      widest = std::max(widest, *w);
    }
  }
  return around_content_in_own_width(widest);
}

std::optional<Pt> ContainerFlowable::min_content_width() const {
  if (is_fixed_length(width) && (is_auto_like(max_width) || is_fixed_length(max_width))) {
    // The box keeps its set width whatever it is offered (asked apart from layout: no memo).
    const ResolvedBox b = compute_box(Pt());
    return std::max(b.margin_left + b.border_box_width + b.margin_right, Pt());
  }
  if (children.in_flow_count() == 0) return Pt();
  Pt widest;
  {
    NestingGuard guard(this);
    if (guard.deep()) return Pt();
    for (const auto& child : children) {
      if (!child || child->out_of_flow()) continue;
      widest = std::max(widest, child->min_content_width().value_or(Pt()));
    }
  }
  return around_content(widest);
}

Pt ContainerFlowable::around_content(Pt content) const {
  auto res = [&](const LengthSpec& l) { return l.resolve_width(content, em_base, rem_base); };
  const BoxSides& sd = *sides;
  Pt sum = std::max(content, Pt());
  sum = sum + res(sd.margin.right);
  sum = sum + res(sd.margin.left);
  sum = sum + res(sd.border_width.right);
  sum = sum + res(sd.border_width.left);
  sum = sum + res(sd.padding.right);
  sum = sum + res(sd.padding.left);
  return std::max(sum, Pt());
}

Pt ContainerFlowable::around_content_in_own_width(Pt content) const {
  const BoxSides& sd = *sides;
  const std::array<const LengthSpec*, 6> insets{&sd.margin.left,       &sd.margin.right,  &sd.border_width.left,
                                                &sd.border_width.right, &sd.padding.left, &sd.padding.right};
  double share = 0.0;  // the fraction of the box's own width the insets take
  for (const LengthSpec* l : insets) {
    if (l->kind == LengthSpec::Kind::Percent) share += l->factor;
    if (l->kind == LengthSpec::Kind::Calc) share += l->calc.percent;
  }
  // Without percentages the insets do not depend on the width; past 100% no width holds the content.
  if (share == 0.0 || !(share < 1.0)) return around_content(content);
  content = std::max(content, Pt());
  // What resolve_box leaves for the content at W, with its own rounding of each inset.
  auto room_at = [&](Pt w) {
    Pt room = w;
    for (const LengthSpec* l : insets) room = room - l->resolve_width(w, em_base, rem_base);
    return room;
  };
  Pt fixed;
  for (const LengthSpec* l : insets) fixed = fixed + l->resolve_width(Pt(), em_base, rem_base);
  const double estimate = std::ceil(static_cast<double>((content + fixed).to_milli()) / (1.0 - share));
  Pt w = Pt::from_milli(static_cast<int64_t>(std::clamp(estimate, 0.0, 9.0e15)));
  // The estimate is off by the rounding of the six products at most: a few steps settle on the least width.
  constexpr int kSteps = 64;
  for (int i = 0; i < kSteps && room_at(w) < content; ++i) w = Pt::from_milli(w.to_milli() + 1);
  for (int i = 0; i < kSteps && w > Pt() && room_at(Pt::from_milli(w.to_milli() - 1)) >= content; ++i) {
    w = Pt::from_milli(w.to_milli() - 1);
  }
  return w;
}

const Flowable& carried_box(const Flowable& f) {
  const Flowable* p = &f;
  for (int depth = 0; depth < 4; ++depth) {
    if (const auto* meta = dynamic_cast<const MetaFlowable*>(p)) {
      p = &meta->inner();
    } else if (const auto* rel = dynamic_cast<const RelativePositionedFlowable*>(p); rel && rel->inner) {
      p = rel->inner.get();
    } else {
      break;
    }
  }
  return *p;
}

Pt at_least_own_edges(const Flowable& f, Pt asked) {
  if (asked > Pt()) return asked;
  const auto* box = dynamic_cast<const ContainerFlowable*>(&carried_box(f));
  if (!box || box->children.in_flow_count() != 0) return asked;
  const ResolvedBox b = box->resolve_box(Pt());
  return std::max(asked, b.margin_left + b.border_box_width + b.margin_right);
}

std::optional<SplitPair> ContainerFlowable::split(Pt avail_w, Pt avail_h) const {
  const FrameSlack slack = FRAME_SLACK;
  const std::array<int64_t, 5> key{key_of(avail_w), key_of(avail_h), key_of(slack.whole), key_of(slack.rest),
                                    tls_edges_waived ? 1 : 0};
  {
    std::lock_guard<std::mutex> lock(layout_cache->mutex);
    if (layout_cache->refused == key) return std::nullopt;
  }
  std::optional<SplitPair> parts = split_children(avail_w, avail_h, false);
  if (!parts) {
    std::lock_guard<std::mutex> lock(layout_cache->mutex);
    layout_cache->refused = key;
  }
  return parts;
}

std::optional<SplitPair> ContainerFlowable::forced_split(Pt avail_w, Pt avail_h) const {
  return split_children(avail_w, avail_h, true);
}

std::optional<SplitPair> ContainerFlowable::split_children(Pt avail_w, Pt avail_h, bool forced) const {
  const ResolvedBox b = resolve_box(avail_w);
  // The bottom margin is truncated at the break; the bottom border and padding keep their room at the foot.
  Pt open_room = avail_h - b.margin_top;
  open_room = open_room - b.border_top;
  open_room = open_room - b.padding_top;
  Pt room = open_room;
  if (!tls_edges_waived) {
    room = room - b.border_bottom;
    room = room - b.padding_bottom;
  }
  if (room <= Pt() && !(forced && open_room > Pt())) return std::nullopt;

  NestingGuard guard(this);
  if (guard.deep()) return std::nullopt;
  // The height each in-flow child takes in this box's own layout. A child that fills a bounded height (a flex
  // box does) would otherwise always "fit" the room it is offered and never be cut, its rest lost below the page.
  const ContainerLayout L = cached_layout(avail_w, avail_h);
  // Children are measured and cut in place (both are read-only); the halves then share the children they take
  // whole with this box, so a cut costs what fits on the page, not what is left of the box.
  const size_t count = children.in_flow_count();
  const FrameSlack slack = FRAME_SLACK;
  // What an empty frame would give in-flow child `whole` beyond the room left: the room used above it, and while
  // nothing stands above it, what this box would get moved whole; after content, the room of this box's rest,
  // whose top edges are gone.
  auto slack_of = [&](Pt used, bool head_holds) {
    const Pt after_cut = slack.rest + b.margin_top + b.border_top + b.padding_top + used;
    return FrameSlack{head_holds ? after_cut : slack.whole + used, after_cut};
  };
  // The height in-flow child j takes, and the height it needs in `remaining`: a child ending within its bottom
  // margin of the room's end fits without that margin.
  auto height_and_need = [&](size_t j, Pt remaining) {
    const Flowable* child = children.in_flow(j);
    const Pt h = std::max(child->wrap(b.content_width, remaining).second, L.placements.in_flow_height(j));
    return std::make_pair(
        h, remaining < h ? std::max(h - child->trailing_margin(b.content_width, remaining), Pt()) : h);
  };
  // The first child's cut in the room the bottom edges leave, judged for a forced cut.
  std::optional<SplitPair> judged;
  bool waive = false;
  if (forced && room < open_room && count > 0) {
    // A box forced to be cut keeps no room for its bottom edges when, with it kept, its first child can neither be
    // placed whole nor cut without force: its edges are then drawn where the box ends. Only unforced cuts judge,
    // so that each level asks its child's forced cut once.
    bool holds = room > Pt() && !(room < height_and_need(0, room).second);
    if (room > Pt() && !holds) {
      FrameSlackScope scope(slack_of(Pt(), false));
      judged = children.in_flow(0)->split(b.content_width, room);
      holds = judged.has_value();
    }
    waive = !holds;
    if (waive) room = open_room;
  }
  EdgesWaivedScope waived(waive);
  Pt remaining = room;
  size_t whole = 0;  // in-flow children [0, whole) go whole into the head
  bool head_holds = false;  // whether one of them is taller than 0
  bool moved_whole = false;  // the tail starts at a child moved whole for want of room, not at a forced break
  std::optional<SplitPair> cut;
  for (; whole < count; ++whole) {
    const Flowable* child = children.in_flow(whole);
    const PaginationSpec p = child->pagination();
    if (p.break_before != BreakAfter::Auto && whole > 0) break;
    const auto [h, need] = height_and_need(whole, remaining);
    if (remaining < need) {
      const FrameSlack child_slack = slack_of(room - remaining, head_holds);
      // A child that keeps whole and fits an empty frame is not cut: it starts the tail, or, first in the box, the
      // whole box waits.
      if (waits_for_empty_frame(p.break_inside != BreakInside::Auto, need, remaining, child_slack.whole)) {
        if (!head_holds) return std::nullopt;
        moved_whole = true;
        break;
      }
      FrameSlackScope scope(child_slack);
      cut = judged ? std::move(judged) : child->split(b.content_width, remaining);
      // Only a child that would leave the head empty is cut against its wish; any other waits for the next frame.
      if (!cut && forced && whole == 0) {
        cut = child->forced_split(b.content_width, remaining);
        // A first child that cannot be cut at all goes alone into the head, taller than the room, so that what
        // follows it starts the next frame instead of being lost below this one.
        if (!cut) whole = 1;
      }
      // Below content, a child taller than an empty frame gains nothing by moving: it starts here. A first child
      // is left to the forced cut above, which the reserve of every box around it would make page after page.
      if (!cut && head_holds) {
        cut = cut_where_it_stands(*child, b.content_width, remaining, need, child_slack.whole);
      }
      moved_whole = !cut;
      break;
    }
    if (p.break_after != BreakAfter::Auto) {
      ++whole;
      break;
    }
    head_holds = head_holds || h > Pt();
    remaining = std::max(remaining - h, Pt());
  }
  if (!cut && (whole == 0 || whole >= count)) return std::nullopt;
  return pieces(whole, std::move(cut), moved_whole);
}

// Apart from split_children, so that its frame, which stands on the stack once per nesting level while children
// are cut, holds none of the pieces' lists.
SplitPair ContainerFlowable::pieces(size_t whole, std::optional<SplitPair> cut, bool moved_whole) const {
  const size_t rest = whole + (cut ? 1 : 0);  // in-flow children [rest, end) go whole into the tail
  // Each out-of-flow child goes with the in-flow child after it, so it is drawn once. A child moved whole starts
  // the next frame as the page driver's deferred boxes do, without the margin that adjoined the break.
  // Without a cut nor a child moved for want of room, the tail starts at a forced break.
  const bool at_break = !cut && !moved_whole;
  ChildList head = children.first_part(whole, cut ? std::move(cut->first) : nullptr, at_break);
  ChildList tail = children.rest_part(cut ? std::move(cut->second) : nullptr, rest, at_break);
  if (BoxedFlowable first = moved_whole ? first_truncated(tail, TopCut{}) : nullptr) {
    tail = tail.with_first_in_flow(std::move(first));
  }
  return std::make_pair(piece(std::move(head), true), piece(std::move(tail), false));
}

BoxedFlowable ContainerFlowable::piece(ChildList kids, bool is_head) const {
  PaginationSpec spec = pagination_spec;
  spec.break_before = BreakAfter::Auto;
  if (is_head) spec.break_after = BreakAfter::Auto;
  // A row cut on every page its lines cross would otherwise nest its rest one box deeper per line: a piece of a row's
  // stacked rest that holds only another such box lays out, cuts and draws as that box, which stands for it. Not
  // when that box keeps whole, since this one would ask it to wait for an empty frame.
  const auto* only = stacks_row_rest && kids.size() == 1 && kids.in_flow_count() == 1
                         ? dynamic_cast<const ContainerFlowable*>(kids.in_flow(0))
                         : nullptr;
  if (only && only->stacks_row_rest && only->pagination_spec.break_inside == BreakInside::Auto) {
    auto box = std::make_unique<ContainerFlowable>(*only);
    box->pagination_spec = spec;
    return BoxedFlowable(std::move(box));
  }
  // Every field but the children and the cache, which starts afresh.
  auto box = std::make_unique<ContainerFlowable>(*this);
  ContainerFlowable& c = *box;
  c.children = std::move(kids);
  c.layout_cache = LazyShared<ContainerLayoutCache>();
  c.pagination_spec = spec;
  LengthSpec BoxEdges::*const edge = is_head ? &BoxEdges::bottom : &BoxEdges::top;
  // A piece of a piece mostly has no such edges left: it keeps sharing its source's record.
  const BoxSides& now = *c.sides;
  if (!always_zero(now.margin.*edge) || !always_zero(now.border_width.*edge) || !always_zero(now.padding.*edge)) {
    BoxSides& sd = c.sides.edit();
    sd.margin.*edge = LengthSpec::Points({});
    sd.border_width.*edge = LengthSpec::Points({});
    sd.padding.*edge = LengthSpec::Points({});
  }
  return BoxedFlowable(std::move(box));
}

BoxedFlowable ContainerFlowable::top_truncated(const TopCut& cut) const {
  NestingGuard guard(this);
  if (guard.deep()) return nullptr;
  const BoxSides& sd = *sides;
  const bool margin = !always_zero(sd.margin.top);
  BoxedFlowable first;
  if (cut.forced) {
    first = first_truncated(children, TopCut{true, resolve_box(cut.avail_w).content_width});
  } else if (always_zero(sd.border_width.top) && always_zero(sd.padding.top)) {
    // A top border or padding keeps the first child's margin away from the break.
    first = first_truncated(children, cut);
  }
  if (!margin && !first) return nullptr;
  auto box = std::make_unique<ContainerFlowable>(*this);
  if (first) box->children = children.with_first_in_flow(std::move(first));
  box->layout_cache = LazyShared<ContainerLayoutCache>();
  if (margin) box->sides.edit().margin.top = LengthSpec::Points({});
  return BoxedFlowable(std::move(box));
}

Pt ContainerFlowable::trailing_margin(Pt avail_w, Pt /*avail_h*/) const {
  const int64_t kw = key_of(avail_w);
  {
    std::lock_guard<std::mutex> lock(layout_cache->mutex);
    const auto& hit = layout_cache->trailing;
    if (hit && hit->first == kw) return hit->second;
  }
  NestingGuard guard(this);
  if (guard.deep()) return Pt();
  const ResolvedBox b = resolve_box(avail_w);
  Pt margin = b.margin_bottom;
  const size_t count = children.in_flow_count();
  if (count > 0 && is_auto_like(height) && b.border_bottom == Pt() && b.padding_bottom == Pt()) {
    // An auto height lays its children out without a height limit.
    margin = margin + children.in_flow(count - 1)->trailing_margin(b.content_width, kUnboundedHeight);
  }
  margin = std::max(margin, Pt());
  std::lock_guard<std::mutex> lock(layout_cache->mutex);
  layout_cache->trailing = std::make_pair(kw, margin);
  return margin;
}

}  // namespace vellora::flowable
