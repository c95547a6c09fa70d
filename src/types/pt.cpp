// Pt arithmetic: every result is expressed in whole milli-points first, then turned back into raw form.
#include "types/pt.h"

#include <cmath>
#include <limits>

#include "base/number_text.h"

namespace vellora::types {

namespace {

using i128 = __int128;
constexpr i128 kTwo32 = i128(1) << 32;
constexpr i128 kTwo31 = i128(1) << 31;
constexpr int64_t kRawMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kRawMin = std::numeric_limits<int64_t>::min();
// Beyond this many milli-points every result saturates; keeps m * 2^32 inside 128 bits.
constexpr i128 kMilliLimit = i128(1) << 80;
// Products below this magnitude leave room in 64 bits for adding half of any 32-bit divisor.
constexpr int64_t kSmallProduct = int64_t(1) << 62;

i128 abs128(i128 v) { return v < 0 ? -v : v; }

// Quotient rounded half away from zero: the magnitude plus half the divisor, divided truncating, sign restored.
i128 div_round(i128 num, i128 den) {
  i128 q = (abs128(num) + abs128(den) / 2) / den;
  return num < 0 ? -q : q;
}

}  // namespace

Pt Pt::from_milli_wide(i128 m) {
  if (m > kMilliLimit) return Pt(kRawMax);
  if (m < -kMilliLimit) return Pt(kRawMin);
  i128 p = m * kTwo32;
  p = (p >= 0 ? p + 500 : p - 500) / 1000;
  if (p > kRawMax) return Pt(kRawMax);
  if (p < kRawMin) return Pt(kRawMin);
  return Pt(static_cast<int64_t>(p));
}

int64_t Pt::to_milli_wide() const {
  i128 p = i128(raw_) * 1000;
  p = raw_ >= 0 ? p + kTwo31 : p - kTwo31;
  return static_cast<int64_t>(p / kTwo32);
}

float Pt::to_f32() const {
  // int64 -> float rounds to nearest even; scaling by a power of two is then exact.
  return static_cast<float>(raw_) * 0x1p-32f;
}

Pt Pt::from_f32(float v) {
  if (!std::isfinite(v)) return Pt();
  double m = std::round(static_cast<double>(v) * 1000.0);
  constexpr double kTwo63 = 9223372036854775808.0;
  int64_t mi;
  if (m >= kTwo63) {
    mi = kRawMax;
  } else if (m <= -kTwo63) {
    mi = kRawMin;
  } else {
    mi = static_cast<int64_t>(m);
  }
  return from_milli(mi);
}

Pt operator/(Pt a, int32_t d) {
  if (d == 0) return Pt();
  return Pt::from_milli(div_round(a.to_milli(), d));
}

Pt operator*(Pt a, float k) {
  if (!std::isfinite(k)) return Pt();
  float p = a.to_f32() * k;
  if (!std::isfinite(p)) return Pt();
  return Pt::from_f32(p);
}

Pt operator*(Pt a, int64_t k) { return Pt::from_milli(i128(a.to_milli()) * k); }

Pt Pt::mul_ratio(int32_t num, int32_t den) const {
  if (den == 0) return Pt();
  const int64_t milli = to_milli();
  int64_t product = 0;
  // Text widths land here once per measure: when the product fits well inside 64 bits, the same rounded quotient
  // comes from a machine division instead of a 128-bit library call.
  if (!__builtin_mul_overflow(milli, int64_t(num), &product) && product > -kSmallProduct &&
      product < kSmallProduct) {
    const int64_t magnitude = product < 0 ? -product : product;
    const int64_t half = (den < 0 ? -int64_t(den) : int64_t(den)) / 2;
    const int64_t q = (magnitude + half) / den;
    return from_milli(product < 0 ? -q : q);
  }
  return from_milli(div_round(i128(milli) * num, den));
}

std::string debug_string(Pt p) { return "Pt(" + base::format_shortest(static_cast<double>(p.raw()) / 4294967296.0) + ")"; }

}  // namespace vellora::types
