// Page geometry a viewer can show: page sides within PDF's limits and margins that leave room for content.
#pragma once

#include <optional>

#include "error/error.h"
#include "lib/options.h"
#include "types/values.h"

namespace vellora::lib {

// The page less its margins, subtracted in the order left, right and top, bottom; not clamped, so it may be
// zero or negative.
types::Size content_size(types::Size page, const Margins& m);

// Whether both sides lie between kMinPageSidePt and kMaxPageSidePt.
bool page_size_in_range(types::Size page);

// Whether every margin is 0 or more.
bool margins_not_negative(const Margins& m);

// Whether the margins leave a content area of positive width and height.
bool margins_leave_room(types::Size page, const Margins& m);

// The first fault among: the page size, the signs of the base and then the per-page margins, and the room those
// margins leave on the page; none when the geometry can be laid out.
std::optional<error::VelloraError> page_geometry_fault(types::Size page, const Margins& margins,
                                                       const PageMargins& page_margins);

}  // namespace vellora::lib
