// List items.
#include "flowable/list_item.h"

#include <algorithm>

namespace vellora::flowable {

ListItemFlowable::ListItemFlowable(Paragraph marker_paragraph, BoxedFlowable body_box, types::Pt gap_width)
    : marker(std::move(marker_paragraph)), body(std::move(body_box)), gap(gap_width) {}

ListItemFlowable::ListItemFlowable(const ListItemFlowable& o)
    : marker(o.marker), pagination_spec(o.pagination_spec), body(o.body ? o.body->clone_box() : nullptr), gap(o.gap) {}

BoxedFlowable ListItemFlowable::clone_box() const { return std::make_unique<ListItemFlowable>(*this); }

types::Pt ListItemFlowable::body_width(types::Pt avail_w, types::Pt marker_w) const {
  return std::max(avail_w - marker_w - gap, types::Pt::one());
}

WrapSize ListItemFlowable::wrap(types::Pt avail_w, types::Pt avail_h) const {
  const WrapSize m = marker.wrap(avail_w, avail_h);
  const types::Pt bh = body ? body->wrap(body_width(avail_w, m.first), avail_h).second : types::Pt::zero();
  return {avail_w, std::max(bh, m.second)};
}

void ListItemFlowable::draw(canvas::Canvas& canvas, types::Pt x, types::Pt y, types::Pt avail_w,
                            types::Pt avail_h) const {
  const WrapSize m = marker.wrap(avail_w, avail_h);
  marker.draw(canvas, x, y, m.first, avail_h);
  if (body) body->draw(canvas, x + m.first + gap, y, body_width(avail_w, m.first), avail_h);
}

}  // namespace vellora::flowable
