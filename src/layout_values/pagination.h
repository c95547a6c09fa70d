// The pagination record that every flowable and every computed style carries.
#pragma once

#include <cstdint>

namespace vellora::flowable {

// break-inside of a box.
enum class BreakInside : uint8_t { Auto = 0, Avoid = 1, AvoidPage = 2 };

// break-before and break-after of a box.
enum class BreakAfter : uint8_t { Auto = 0, Page = 1 };

// Orphans, widows and the three break settings; defaults 2, 2 and Auto.
struct PaginationSpec {
  uint64_t orphans = 2;
  uint64_t widows = 2;
  BreakInside break_inside = BreakInside::Auto;
  BreakAfter break_before = BreakAfter::Auto;
  BreakAfter break_after = BreakAfter::Auto;

  bool operator==(const PaginationSpec&) const = default;
};

}  // namespace vellora::flowable
