// List items, and the cut of an item taller than a page.
#include "flowable/list_item.h"

#include <algorithm>

#include "flowable/frame_slack.h"

namespace vellora::flowable {

ListItemFlowable::ListItemFlowable(Paragraph marker_paragraph, BoxedFlowable body_box, types::Pt gap_width)
    : marker(std::move(marker_paragraph)), body(std::move(body_box)), gap(gap_width) {}

ListItemFlowable::ListItemFlowable(const ListItemFlowable& o)
    : marker(o.marker),
      pagination_spec(o.pagination_spec),
      body(o.body ? o.body->clone_box() : nullptr),
      gap(o.gap),
      continued(o.continued) {}

BoxedFlowable ListItemFlowable::clone_box() const { return std::make_unique<ListItemFlowable>(*this); }

// The body gets what the marker and gap leave, at least 1 pt: 100 wide with a 12 pt marker and a 6
// pt gap gives 82.
types::Pt ListItemFlowable::body_width(types::Pt avail_w, types::Pt marker_w) const {
  return std::max(avail_w - marker_w - gap, types::Pt::one());
}

WrapSize ListItemFlowable::wrap(types::Pt avail_w, types::Pt avail_h) const {
  const WrapSize m = marker.wrap(avail_w, avail_h);
  const types::Pt bh = body ? body->wrap(body_width(avail_w, m.first), avail_h).second : types::Pt::zero();
  // A continued piece draws no marker, so only the body's height counts; otherwise the taller of
  // marker and body sets the height.
  return {avail_w, continued ? bh : std::max(bh, m.second)};
}

std::optional<types::Pt> ListItemFlowable::min_content_width() const {
  // Missing widths count as zero, and the sum of marker, gap and body is never below zero.
  const types::Pt body_min = body ? body->min_content_width().value_or(types::Pt()) : types::Pt();
  return std::max(marker.intrinsic_width().value_or(types::Pt()) + gap + body_min, types::Pt());
}

std::optional<types::Pt> ListItemFlowable::intrinsic_width() const {
  // With no body the body width is zero; a body without an intrinsic width leaves the item without
  // one.
  std::optional<types::Pt> body_w = types::Pt();
  if (body) body_w = body->intrinsic_width();
  if (!body_w) return std::nullopt;
  return std::max(marker.intrinsic_width().value_or(types::Pt()) + gap + *body_w, types::Pt());
}

std::optional<SplitPair> ListItemFlowable::forced_split(types::Pt avail_w, types::Pt avail_h) const {
  if (!body) return std::nullopt;
  const WrapSize m = marker.wrap(avail_w, avail_h);
  const types::Pt bw = body_width(avail_w, m.first);
  // A body that keeps whole and fits an empty frame waits for one, marker and all.
  const types::Pt slack = FRAME_SLACK.whole;
  if (slack > types::Pt() && body->pagination().break_inside != BreakInside::Auto &&
      waits_for_empty_frame(true, body->wrap(bw, avail_h).second, avail_h, slack)) {
    return std::nullopt;
  }
  // An ordinary split is tried first; the forced split is the fallback.
  std::optional<SplitPair> parts = body->split(bw, avail_h);
  if (!parts) parts = body->forced_split(bw, avail_h);
  if (!parts) return std::nullopt;
  // Both pieces drop break_before. The head also drops break_after and keeps this item's continued
  // state. The tail keeps break_after and is marked continued, so its marker is not drawn again.
  auto piece = [&](BoxedFlowable part, bool is_head) {
    auto item = std::make_unique<ListItemFlowable>(marker, std::move(part), gap);
    item->pagination_spec = pagination_spec;
    item->pagination_spec.break_before = BreakAfter::Auto;
    if (is_head) {
      item->pagination_spec.break_after = BreakAfter::Auto;
      item->continued = continued;
    } else {
      item->continued = true;
    }
    return BoxedFlowable(std::move(item));
  };
  return SplitPair(piece(std::move(parts->first), true), piece(std::move(parts->second), false));
}

BoxedFlowable ListItemFlowable::top_truncated(const TopCut& cut) const {
  if (!body) return nullptr;
  TopCut inner = cut;
  // For a forced cut the body's width is worked out again from the marker's width at unbounded
  // height; otherwise the cut goes to the body as it is.
  if (cut.forced) inner.avail_w = body_width(cut.avail_w, marker.wrap(cut.avail_w, kUnboundedHeight).first);
  BoxedFlowable truncated = body->top_truncated(inner);
  if (!truncated) return nullptr;
  auto item = std::make_unique<ListItemFlowable>(marker, std::move(truncated), gap);
  item->pagination_spec = pagination_spec;
  item->continued = continued;
  return item;
}

types::Pt ListItemFlowable::trailing_margin(types::Pt avail_w, types::Pt avail_h) const {
  if (!body) return types::Pt();
  const WrapSize m = marker.wrap(avail_w, avail_h);
  const types::Pt bw = body_width(avail_w, m.first);
  const types::Pt margin = body->trailing_margin(bw, avail_h);
  if (continued || margin <= types::Pt()) return margin;
  // When the marker may be taller than the body, only the body's height beyond the marker's stays
  // trailing, up to the margin: body 30, marker 25, margin 8 gives 5.
  return std::clamp(body->wrap(bw, avail_h).second - m.second, types::Pt(), margin);
}

void ListItemFlowable::draw(canvas::Canvas& canvas, types::Pt x, types::Pt y, types::Pt avail_w,
                            types::Pt avail_h) const {
  const WrapSize m = marker.wrap(avail_w, avail_h);
  if (!continued) marker.draw(canvas, x, y, m.first, avail_h);
  // The body starts right of the marker's wrapped width plus the gap, even on a continued piece
  // whose marker is not drawn, so its lines stay aligned.
  if (body) body->draw(canvas, x + m.first + gap, y, body_width(avail_w, m.first), avail_h);
}

}  // namespace vellora::flowable
