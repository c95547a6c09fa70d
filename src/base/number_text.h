// Locale-free number text: shortest round-trip, fixed decimals, debug floats, strict float reading, and the
// saturating conversions that keep float-to-integer casts defined.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace vellora::base {

// Shortest text that reads back to the same value, never with an exponent; "NaN", "inf", "-inf", "-0".
std::string format_shortest(double v);
std::string format_shortest(float v);
void append_shortest(std::string& out, double v);
void append_shortest(std::string& out, float v);

// Exactly `decimals` digits after the point, rounded from the exact binary value (ties to even).
std::string format_fixed(double v, int decimals);
void append_fixed(std::string& out, double v, int decimals);

// Debug form: shortest digits with at least one fractional digit ("1.0"), exponent form below 1e-4 and from 1e16.
std::string format_debug_float(float v);
std::string format_debug_float(double v);

// Reads sign, digits, fraction and exponent, or inf/infinity/nan in any case; no blanks, no hex.
// Out-of-range magnitudes give infinity or zero, as correct rounding would.
std::optional<double> parse_f64(std::string_view text);
std::optional<float> parse_f32(std::string_view text);

// Float to integer without undefined behaviour: NaN gives 0, out-of-range values clamp to the type's range.
template <class I, class F>
I saturating_cast(F v) {
  static_assert(std::is_integral_v<I> && std::is_floating_point_v<F>);
  if (std::isnan(v)) return 0;
  // 2^digits is exactly representable; anything at or above it does not fit.
  constexpr F hi = static_cast<F>(std::numeric_limits<I>::max() / 2 + 1) * F(2);
  constexpr F lo = std::is_signed_v<I> ? -hi : F(0);
  if (v >= hi) return std::numeric_limits<I>::max();
  if (v <= lo) return std::numeric_limits<I>::min();
  if (!std::is_signed_v<I> && v < F(0)) return 0;
  return static_cast<I>(v);
}

// double to float: rounds to nearest, and values beyond float's range become infinities (never undefined).
float narrow_to_f32(double v);

}  // namespace vellora::base
