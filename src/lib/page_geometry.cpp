// Page geometry checks shared by the builder, the binding's construction and the render context's @page setup.
#include "lib/page_geometry.h"

#include "pdf/limits.h"

namespace vellora::lib {

namespace {

using types::Pt;

// The PDF side limits are whole points and are scaled by 1000 to build the milli-point bounds for
// Pt::from_milli.
constexpr int64_t kMilliPerPt = 1000;

// Both bounds are inclusive, so a side exactly at either limit is accepted.
bool side_in_range(Pt side) {
  return side >= Pt::from_milli(pdf::kMinPageSidePt * kMilliPerPt) &&
         side <= Pt::from_milli(pdf::kMaxPageSidePt * kMilliPerPt);
}

}  // namespace

types::Size content_size(types::Size page, const Margins& m) {
  return types::Size{page.width - m.left - m.right, page.height - m.top - m.bottom};
}

bool page_size_in_range(types::Size page) { return side_in_range(page.width) && side_in_range(page.height); }

bool margins_not_negative(const Margins& m) {
  return m.top >= Pt::zero() && m.right >= Pt::zero() && m.bottom >= Pt::zero() && m.left >= Pt::zero();
}

bool margins_leave_room(types::Size page, const Margins& m) {
  const types::Size content = content_size(page, m);
  return content.width > Pt::zero() && content.height > Pt::zero();
}

// The checks run in a fixed order and the first fault wins: with base margins that leave no room
// and a per-page margin of -1, the error is margins_out_of_range, since all sign checks run before
// any room check.
std::optional<error::VelloraError> page_geometry_fault(types::Size page, const Margins& margins,
                                                       const PageMargins& page_margins) {
  if (!page_size_in_range(page)) return error::VelloraError::page_size_out_of_range();
  if (!margins_not_negative(margins)) return error::VelloraError::margins_out_of_range();
  for (const auto& entry : page_margins) {
    if (!margins_not_negative(entry.second)) return error::VelloraError::margins_out_of_range();
  }
  if (!margins_leave_room(page, margins)) return error::VelloraError::margins_leave_no_room();
  // Each per-page entry is checked against the same page size; pages with no entry use the base
  // margins, which were already checked.
  for (const auto& entry : page_margins) {
    if (!margins_leave_room(page, entry.second)) return error::VelloraError::margins_leave_no_room();
  }
  return std::nullopt;
}

}  // namespace vellora::lib
