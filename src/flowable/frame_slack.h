// How much more height an empty frame would give the box now being split than its split is offered, so that a
// child that keeps whole (break-inside) and fits an empty frame can wait for the next one at any depth instead of
// being cut, and one taller than an empty frame starts where it stands. Frame placement sets it for the box it
// places; a box that splits its children sets each child's.
#pragma once

#include <optional>

#include "flowable/flowable.h"
#include "types/pt.h"

namespace vellora::flowable {

struct FrameSlack {
  // The box moved whole to the top of an empty frame.
  types::Pt whole;
  // The rest of the box after a cut that leaves content behind: every box around it is cut too, so no top edge
  // (margin, border, padding) stands above it there.
  types::Pt rest;
};

// One value per thread, so that layout on other threads (table rows) never sees it. Zero outside placement: an
// empty frame gives nothing more, and splits asked for elsewhere cut where they always did.
inline thread_local FrameSlack FRAME_SLACK;

// Sets the slack for the splits made while it lives and puts the previous one back afterwards.
class FrameSlackScope {
 public:
  explicit FrameSlackScope(FrameSlack slack) : saved_(FRAME_SLACK) { FRAME_SLACK = slack; }
  ~FrameSlackScope() { FRAME_SLACK = saved_; }
  FrameSlackScope(const FrameSlackScope&) = delete;
  FrameSlackScope& operator=(const FrameSlackScope&) = delete;

 private:
  FrameSlack saved_;
};

// Whether a child `h` tall that keeps whole (`keeps`), offered `offered`, should wait for an empty frame that gives
// it `slack` more: it does not fit here but fits there. A child taller than an empty frame is cut where it stands.
inline bool waits_for_empty_frame(bool keeps, types::Pt h, types::Pt offered, types::Pt slack) {
  return keeps && offered < h && h <= offered + slack;
}

// The cut of a child that stands below content, needs `need` of the `offered` height (at `width`) and refused an
// unforced cut: its forced cut, when an empty frame giving it `slack` more would not hold it either (moving gains
// nothing) and the cut's first piece fits where it stands; else nothing, and it moves whole. Ask it under the slack
// scope of the refused cut, so that the refusals remembered there answer the forced cut's questions again.
inline std::optional<SplitPair> cut_where_it_stands(const Flowable& child, types::Pt width, types::Pt offered,
                                                    types::Pt need, types::Pt slack) {
  if (need <= offered + slack) return std::nullopt;
  std::optional<SplitPair> parts = child.forced_split(width, offered);
  if (!parts) return std::nullopt;
  const types::Pt h = parts->first->wrap(width, offered).second;
  const types::Pt first_need = offered < h ? h - parts->first->trailing_margin(width, offered) : h;
  if (!(h > types::Pt() && first_need <= offered)) return std::nullopt;
  return parts;
}

}  // namespace vellora::flowable
