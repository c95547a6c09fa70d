// A frame: one content rectangle of a page with a cursor for the height already used, and the placement of one
// flowable into it, which makes every fit, split, defer and force decision of layout.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "canvas/canvas.h"
#include "flowable/flowable.h"
#include "types/pt.h"

namespace vellora::frame {

// x, y, width, height in page points, y down from the top edge.
struct Rect {
  types::Pt x, y, width, height;
  bool operator==(const Rect&) const = default;
};

// What was decided for one flowable, as the pagination events report it.
struct PlacementRecord {
  enum Result : uint8_t { Placed = 0, Split = 1, Overflow = 2 };

  std::optional<Rect> placed_box;  // absent when deferred
  const char* reason = "";         // the decision word
  types::Pt avail_width;
  types::Pt avail_height;  // the remaining height; 0 for "no_remaining_height"
  Rect frame;
  types::Pt cursor_before;
  types::Pt wrapped_width;  // 0 x 0 when the flowable was not wrapped
  types::Pt wrapped_height;
  uint8_t result = Placed;
};

// The outcome of Frame::add.
struct Placement {
  enum class Outcome : uint8_t { Placed, Split, Deferred };

  Outcome outcome = Outcome::Placed;
  PlacementRecord record;
  // Split: the remainder to place elsewhere; Deferred: the flowable itself; Placed: empty.
  flowable::BoxedFlowable rest;
};

struct Frame {
  types::Pt x, y, width, height;
  types::Pt cursor;  // height already used from the top

  // Places the flowable at the cursor: drawn whole, split with the first part drawn, deferred, or, in an empty
  // frame, cut by its forced split or else forced in whole. Every drawn box gets one bounds marker right after its
  // commands. Never fails.
  Placement add(flowable::BoxedFlowable f, canvas::Canvas& canvas);

  Rect rect() const { return Rect{x, y, width, height}; }
  bool operator==(const Frame&) const = default;
};

}  // namespace vellora::frame
