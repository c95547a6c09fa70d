// The empty test of style deltas and the fixed-point helpers of declared font sizes.
#include "style/style_delta.h"

#include <cmath>
#include <limits>

namespace vellora::style {

bool StyleDelta::is_empty() const { return *this == StyleDelta{}; }

std::optional<int64_t> fixed_from_f32(float v) {
  if (!std::isfinite(v)) return std::nullopt;
  // v x 2^32 is exact in double; nearbyint rounds to nearest, ties to even.
  double scaled = std::nearbyint(static_cast<double>(v) * 4294967296.0);
  constexpr double kLimit = 9223372036854775808.0;  // 2^63: |v| >= 2^31 does not fit
  if (std::fabs(scaled) >= kLimit) return std::nullopt;
  return static_cast<int64_t>(scaled);
}

int64_t fixed_mul(int64_t a, int64_t b) {
  __int128 p = static_cast<__int128>(a) * b;
  // Arithmetic shift floors, as the product of two fixed-point numbers is specified.
  p >>= 32;
  if (p > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
  if (p < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(p);
}

}  // namespace vellora::style
