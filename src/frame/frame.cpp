// Placement of one flowable into a frame: fits, split, deferred, cut or forced, in the order the tests are made.
#include "frame/frame.h"

#include <algorithm>
#include <utility>

#include "flowable/frame_slack.h"

namespace vellora::frame {

namespace {

Placement deferred(flowable::BoxedFlowable f, PlacementRecord record, const char* reason) {
  record.reason = reason;
  record.result = PlacementRecord::Overflow;
  return Placement{Placement::Outcome::Deferred, record, std::move(f)};
}

// The height a box `h` tall needs in `room`: all of it when it fits, else without the bottom margin it may drop at
// the frame's foot.
types::Pt needed(const flowable::Flowable& f, types::Pt h, types::Pt width, types::Pt room) {
  if (h <= room) return h;
  return std::max(h - f.trailing_margin(width, room), types::Pt::zero());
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
  const Pt need = needed(*f, h, width, remaining);
  record.wrapped_width = w;
  record.wrapped_height = h;

  if (cursor > Pt::zero() && spec.break_inside != flowable::BreakInside::Auto && need > remaining &&
      need <= height) {
    return deferred(std::move(f), record, "avoid_page_move");
  }

  const Pt top = y + cursor;
  // Draws a box that fits whole, `fw` x `fh` once a bottom margin at the frame's foot is dropped (then the frame
  // is full).
  auto place_whole = [&](Pt fw, Pt fh, bool at_foot) {
    f->draw(canvas, x, top, width, remaining);
    canvas.record_flowable_bounds(x, top, fw, fh);
    cursor = at_foot ? height : cursor + fh;
    record.wrapped_height = fh;
    record.placed_box = Rect{x, top, fw, fh};
    record.reason = "fits_in_remaining_height";
    record.result = PlacementRecord::Placed;
    return Placement{Placement::Outcome::Placed, record, nullptr};
  };
  // Draws the first part of a usable cut and hands the rest back; nothing when the cut is not usable, which then
  // stays with the caller. A forced cut in an empty frame may hand a first part taller than the frame: it is drawn
  // as a forced box is.
  auto place_first = [&](std::optional<flowable::SplitPair>&& parts, const char* reason,
                         bool over_tall) -> std::optional<Placement> {
    if (!parts) return std::nullopt;
    auto& [first, rest] = *parts;
    const auto [w1, h1] = first->wrap(width, remaining);
    const Pt need1 = needed(*first, h1, width, remaining);
    if (!(h1 > Pt::zero() && (need1 <= remaining || over_tall))) return std::nullopt;
    first->draw(canvas, x, top, width, remaining);
    record.placed_box = need1 <= remaining ? Rect{x, top, w1, need1} : Rect{x, top, width, remaining};
    canvas.record_flowable_bounds(record.placed_box->x, top, record.placed_box->width, record.placed_box->height);
    cursor = h1 <= remaining ? cursor + h1 : height;
    record.reason = reason;
    record.result = PlacementRecord::Split;
    return Placement{Placement::Outcome::Split, record, std::move(rest)};
  };
  if (need > remaining) {
    // Boxes inside that keep whole and would fit an empty frame wait for one, as a box at this level does.
    flowable::FrameSlackScope slack({cursor, cursor});
    if (auto placed = place_first(f->split(width, remaining), "split_to_fit", false)) return std::move(*placed);
    if (cursor > Pt::zero()) {
      // A box taller than an empty frame gains nothing by moving: it starts here, below what the frame holds.
      if (needed(*f, f->wrap(width, height).second, width, height) > height) {
        if (auto placed = place_first(f->forced_split(width, remaining), "forced_split_full_frame", false)) {
          return std::move(*placed);
        }
      }
      return deferred(std::move(f), record, "unsplittable_overflow");
    }
    // An empty frame: cut even a box that would rather move whole, so nothing below the frame is lost.
    std::optional<flowable::SplitPair> forced = f->forced_split(width, remaining);
    if (auto placed = place_first(std::move(forced), "forced_split_full_frame", false)) return std::move(*placed);
    // A top margin kept on this page (the first one, or after a forced break) that leaves no room for the content
    // goes, with those inside the box's top border and padding, table row and flex line, so the content is drawn on
    // the page rather than below it.
    if (flowable::BoxedFlowable truncated = f->top_truncated(flowable::TopCut{true, width})) {
      f = std::move(truncated);
      const auto [tw, th] = f->wrap(width, remaining);
      record.wrapped_width = tw;
      record.wrapped_height = th;
      const Pt tneed = needed(*f, th, width, remaining);
      if (tneed <= remaining) return place_whole(tw, tneed, th > remaining);
      if (auto placed = place_first(f->split(width, remaining), "split_to_fit", false)) return std::move(*placed);
      forced = f->forced_split(width, remaining);
    }
    if (auto placed = place_first(std::move(forced), "forced_split_full_frame", true)) return std::move(*placed);
    f->draw(canvas, x, top, width, remaining);
    canvas.record_flowable_bounds(x, top, width, remaining);
    cursor = height;
    record.placed_box = Rect{x, top, width, remaining};
    record.reason = "forced_unsplittable_full_frame";
    record.result = PlacementRecord::Placed;
    return Placement{Placement::Outcome::Placed, record, nullptr};
  }

  return place_whole(w, need, h > remaining);
}

}  // namespace vellora::frame
