// Placement of one flowable into a frame: fits, split, deferred or forced, in the order the tests are made.
#include "frame/frame.h"

#include <utility>

namespace vellora::frame {

namespace {

Placement deferred(flowable::BoxedFlowable f, PlacementRecord record, const char* reason) {
  record.reason = reason;
  record.result = PlacementRecord::Overflow;
  return Placement{Placement::Outcome::Deferred, record, std::move(f)};
}

}  // namespace

Placement Frame::add(flowable::BoxedFlowable f, canvas::Canvas& canvas) {
  using types::Pt;
  PlacementRecord record;
  record.avail_width = width;
  record.frame = rect();
  record.cursor_before = cursor;

  const Pt remaining = height - cursor;
  if (remaining <= Pt::zero()) return deferred(std::move(f), record, "no_remaining_height");
  record.avail_height = remaining;

  const flowable::PaginationSpec spec = f->pagination();
  const auto [w, h] = f->wrap(width, remaining);
  record.wrapped_width = w;
  record.wrapped_height = h;

  if (cursor > Pt::zero() && spec.break_inside != flowable::BreakInside::Auto && h > remaining && h <= height) {
    return deferred(std::move(f), record, "avoid_page_move");
  }

  const Pt top = y + cursor;
  if (h > remaining) {
    if (auto parts = f->split(width, remaining)) {
      auto& [first, rest] = *parts;
      const auto [w1, h1] = first->wrap(width, remaining);
      if (h1 > Pt::zero() && h1 <= remaining) {
        first->draw(canvas, x, top, width, remaining);
        canvas.record_flowable_bounds(x, top, w1, h1);
        cursor = cursor + h1;
        record.placed_box = Rect{x, top, w1, h1};
        record.reason = "split_to_fit";
        record.result = PlacementRecord::Split;
        return Placement{Placement::Outcome::Split, record, std::move(rest)};
      }
    }
    if (cursor > Pt::zero()) return deferred(std::move(f), record, "unsplittable_overflow");
    f->draw(canvas, x, top, width, remaining);
    canvas.record_flowable_bounds(x, top, width, remaining);
    cursor = height;
    record.placed_box = Rect{x, top, width, remaining};
    record.reason = "forced_unsplittable_full_frame";
    record.result = PlacementRecord::Placed;
    return Placement{Placement::Outcome::Placed, record, nullptr};
  }

  f->draw(canvas, x, top, width, remaining);
  canvas.record_flowable_bounds(x, top, w, h);
  cursor = cursor + h;
  record.placed_box = Rect{x, top, w, h};
  record.reason = "fits_in_remaining_height";
  record.result = PlacementRecord::Placed;
  return Placement{Placement::Outcome::Placed, record, nullptr};
}

}  // namespace vellora::frame
