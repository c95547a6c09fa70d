// What page data to gather: per context key, every value, a count or a fixed-point sum.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vellora::page_data {

// The operation gathered for one key.
struct PageDataOp {
  enum class Kind : uint8_t { Every = 0, Count = 1, Sum = 2 };

  Kind kind = Kind::Every;
  // Decimal digits of a sum; 0 for the other kinds.
  uint32_t scale = 0;

  static constexpr PageDataOp every() { return PageDataOp{Kind::Every, 0}; }
  static constexpr PageDataOp count() { return PageDataOp{Kind::Count, 0}; }
  static constexpr PageDataOp sum(uint32_t scale) { return PageDataOp{Kind::Sum, scale}; }

  bool operator==(const PageDataOp&) const = default;
};

// Context keys (compared exactly) and their operations; no order.
struct PaginatedContextSpec {
  std::unordered_map<std::string, PageDataOp> ops;

  // Reads an operation word: "every", "count", "sum" (scale 2) or "sum:<scale>", trimmed and in any ASCII case;
  // anything else, and a scale above kMaxSumScale, gives none.
  static std::optional<PageDataOp> parse_op(std::string_view word);

  bool operator==(const PaginatedContextSpec&) const = default;
};

}  // namespace vellora::page_data
