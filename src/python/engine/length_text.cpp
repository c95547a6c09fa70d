// Pure text parsers of the options: exact length texts, "#RRGGBB" colours and the word normaliser. No Python
// object is touched here.
#include "python/engine/length_text.h"

#include <limits>

#include "base/ascii.h"
#include "base/unicode.h"

namespace vellora::python {

namespace {

using i128 = __int128;

// The maximum, 2^127 - 1, is computed in unsigned arithmetic so the shift itself cannot overflow a
// signed value. The minimum is one below its negation.
constexpr i128 kI128Max = static_cast<i128>((static_cast<unsigned __int128>(1) << 127) - 1);
constexpr i128 kI128Min = -kI128Max - 1;

// Fraction digits kept from a length text; the next digit rounds the last kept one.
constexpr size_t kLengthFractionDigits = 9;

// On overflow the result clamps to the bound whose sign the true product has: operands of opposite
// sign give the minimum.
i128 sat_mul(i128 a, i128 b) {
  i128 r = 0;
  if (__builtin_mul_overflow(a, b, &r)) return (a < 0) != (b < 0) ? kI128Min : kI128Max;
  return r;
}

// An add can only overflow in the direction of b, so a negative b clamps to the minimum and any
// other b to the maximum.
i128 sat_add(i128 a, i128 b) {
  i128 r = 0;
  if (__builtin_add_overflow(a, b, &r)) return b < 0 ? kI128Min : kI128Max;
  return r;
}

// An empty string counts as all digits, which lets ".5" (no integer part) and "5." (no fraction)
// through.
bool all_digits(std::string_view s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::string trim_lower(std::string_view text) { return base::ascii_lower(base::trim_unicode_white_space(text)); }

// Example: n = -7, d = 2 gives mag 7 and m 2, so q = (7 + 1) / 2 = 4 and the result is -4, a half
// rounded away from zero. Writing -(x + 1) + 1 keeps the most negative value from overflowing when
// it is negated.
std::optional<int64_t> div_round_i128(i128 n, i128 d) {
  if (d == 0) return std::nullopt;
  // Magnitudes in unsigned arithmetic, so that the extreme values neither overflow nor lose their sign.
  using u128 = unsigned __int128;
  u128 m = d < 0 ? u128(-(d + 1)) + 1 : u128(d);
  u128 mag = n < 0 ? u128(-(n + 1)) + 1 : u128(n);
  u128 q = (mag + m / 2) / m;
  if (n < 0) {
    // A negative result can reach a magnitude of 2^63, one more than the positive range, because
    // that is exactly INT64_MIN.
    if (q > u128(std::numeric_limits<int64_t>::max()) + 1) return std::nullopt;
    return q == u128(std::numeric_limits<int64_t>::max()) + 1 ? std::numeric_limits<int64_t>::min()
                                                             : -static_cast<int64_t>(q);
  }
  if (q > u128(std::numeric_limits<int64_t>::max())) return std::nullopt;
  return static_cast<int64_t>(q);
}

// Worked example: " 8.5in " splits into number "8.5" and unit "in". This gives n = 8, f = 5, scale
// = 10 and v = 85. Then 85 * 72000 / 10 = 612000 thousandths, which returns 612.0 points.
std::optional<float> parse_length_to_points(std::string_view text) {
  std::string_view t = base::trim_unicode_white_space(text);
  if (t.empty()) return std::nullopt;
  size_t end = 0;
  // Signs and dots are gathered anywhere in the prefix. A second sign or dot then fails
  // all_digits, so "1.2.3" and "1-2" give no length.
  while (end < t.size() && ((t[end] >= '0' && t[end] <= '9') || t[end] == '+' || t[end] == '-' || t[end] == '.')) {
    ++end;
  }
  std::string_view number = t.substr(0, end);
  std::string_view unit = t.substr(end);
  if (number.empty()) return std::nullopt;
  bool negative = false;
  if (number[0] == '+' || number[0] == '-') {
    negative = number[0] == '-';
    number.remove_prefix(1);
  }
  size_t dot = number.find('.');
  std::string_view int_part = number.substr(0, dot);
  std::string_view frac_part = dot == std::string_view::npos ? std::string_view() : number.substr(dot + 1);
  // A bare ".", "+" or "-" has no digits at all and is rejected.
  if (int_part.empty() && frac_part.empty()) return std::nullopt;
  if (!all_digits(int_part) || !all_digits(frac_part)) return std::nullopt;

  i128 n = 0;
  for (char c : int_part) {
    // An integer part too large for 128 bits rejects the text instead of saturating.
    if (__builtin_mul_overflow(n, 10, &n) || __builtin_add_overflow(n, c - '0', &n)) return std::nullopt;
  }
  bool round_up = false;
  // Only the tenth fraction digit decides rounding. For "0.1234567895", the kept digits 123456789
  // become 123456790.
  if (frac_part.size() > kLengthFractionDigits) {
    round_up = frac_part[kLengthFractionDigits] >= '5';
    frac_part = frac_part.substr(0, kLengthFractionDigits);
  }
  i128 scale = 1;
  i128 f = 0;
  // At most nine digits are kept, so scale is at most 10^9 and f stays below it; neither can
  // overflow.
  for (char c : frac_part) {
    scale *= 10;
    f = f * 10 + (c - '0');
  }
  i128 v = sat_add(sat_mul(n, scale), f);
  if (round_up) v = sat_add(v, 1);
  if (negative) v = v == kI128Min ? kI128Max : -v;

  std::string u = trim_lower(unit);
  std::optional<int64_t> milli;
  // The factors are thousandths of a point per unit. No unit means points, 1in is 72pt, 1px is
  // 0.75pt, and mm and cm divide by 254 (tenths of the 25.4 mm in an inch).
  if (u.empty() || u == "pt") {
    milli = div_round_i128(sat_mul(v, 1000), scale);
  } else if (u == "in") {
    milli = div_round_i128(sat_mul(v, 72000), scale);
  } else if (u == "px") {
    milli = div_round_i128(sat_mul(v, 750), scale);
  } else if (u == "mm") {
    // Example: "210mm" gives 210 * 720000 / 254 = 595275.59..., which rounds to 595276 and returns
    // 595.276 points.
    milli = div_round_i128(sat_mul(v, 720000), scale * 254);
  } else if (u == "cm") {
    milli = div_round_i128(sat_mul(v, 7200000), scale * 254);
  } else {
    return std::nullopt;
  }
  if (!milli) return std::nullopt;
  // Exact arithmetic ends here: the final float division can only approximate the thousandths.
  return static_cast<float>(*milli) / 1000.0f;
}

// After trimming, exactly seven characters are required, so "#FFF" or "#FF8000AA" are absent. For
// "#FF8000" the components are 1.0, 128/255 (about 0.502) and 0.0.
std::optional<types::Color> parse_color_hex(std::string_view text) {
  std::string_view t = base::trim_unicode_white_space(text);
  if (t.size() != 7 || t[0] != '#') return std::nullopt;
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  float comp[3];
  for (size_t i = 0; i < 3; ++i) {
    int hi = hex(t[1 + 2 * i]);
    int lo = hex(t[2 + 2 * i]);
    if (hi < 0 || lo < 0) return std::nullopt;
    comp[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  return types::Color{comp[0], comp[1], comp[2]};
}

}  // namespace vellora::python
