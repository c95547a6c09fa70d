// Pt: a length in points as 64-bit fixed point (32 fraction bits) whose arithmetic rounds through whole
// milli-points, half away from zero, and saturates instead of overflowing.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace vellora::types {

class Pt {
 public:
  constexpr Pt() = default;

  static constexpr Pt from_raw(int64_t raw) { return Pt(raw); }
  static constexpr Pt zero() { return Pt(); }
  static constexpr Pt one() { return Pt(int64_t(1) << 32); }
  // Pt of m whole milli-points (m may exceed 64 bits), rounded half away from zero and clamped to the raw range.
  // Lengths of a document are far below the bound of the first form, which is inline: layout adds and subtracts
  // lengths everywhere, and a call per operation cost more than the arithmetic.
  static Pt from_milli(__int128 m) {
    if (m > -kSmallMilli && m < kSmallMilli) {
      const int64_t p = static_cast<int64_t>(m) * (int64_t(1) << 32);
      return Pt((p >= 0 ? p + 500 : p - 500) / 1000);
    }
    return from_milli_wide(m);
  }
  // NaN or infinite gives 0 pt; otherwise the value rounded to whole milli-points.
  static Pt from_f32(float v);

  constexpr int64_t raw() const { return raw_; }
  // Whole milli-points, rounded half away from zero; always fits in 64 bits.
  int64_t to_milli() const {
    if (raw_ > -kSmallRaw && raw_ < kSmallRaw) {
      const int64_t p = raw_ * 1000;
      return (p >= 0 ? p + (int64_t(1) << 31) : p - (int64_t(1) << 31)) / (int64_t(1) << 32);
    }
    return to_milli_wide();
  }
  // The 32-bit float nearest to raw / 2^32 (ties to even).
  float to_f32() const;

  friend Pt operator+(Pt a, Pt b) { return from_milli(__int128(a.to_milli()) + b.to_milli()); }
  friend Pt operator-(Pt a, Pt b) { return from_milli(__int128(a.to_milli()) - b.to_milli()); }
  // Division by a whole number, rounded half away from zero; d = 0 gives 0 pt.
  friend Pt operator/(Pt a, int32_t d);
  // Product computed in single precision, then rounded to milli-points; a non-finite factor or product gives 0 pt.
  friend Pt operator*(Pt a, float k);
  // Whole-number multiple: the milli-point value times k, saturating.
  friend Pt operator*(Pt a, int64_t k);
  friend Pt operator*(Pt a, int32_t k) { return a * static_cast<int64_t>(k); }
  // A double factor would be ambiguous between the float and integer forms: convert explicitly.
  friend Pt operator*(Pt a, double k) = delete;
  // Exact scaling by num/den in integers; den = 0 gives 0 pt.
  Pt mul_ratio(int32_t num, int32_t den) const;

  Pt& operator+=(Pt o) { return *this = *this + o; }
  Pt& operator-=(Pt o) { return *this = *this - o; }

  constexpr bool operator==(const Pt&) const = default;
  constexpr auto operator<=>(const Pt&) const = default;

 private:
  // Milli-point values below this magnitude times 2^32, and raw values below the next one times 1000, fit in 64
  // bits.
  static constexpr int64_t kSmallMilli = int64_t(1) << 30;
  static constexpr int64_t kSmallRaw = int64_t(1) << 52;

  constexpr explicit Pt(int64_t raw) : raw_(raw) {}
  // The forms of from_milli and to_milli for values past those bounds, in 128-bit arithmetic.
  static Pt from_milli_wide(__int128 m);
  int64_t to_milli_wide() const;
  int64_t raw_ = 0;
};

static_assert(sizeof(Pt) == 8);

// Diagnostics only: "Pt(12.5)".
std::string debug_string(Pt p);

}  // namespace vellora::types
