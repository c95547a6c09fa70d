// Number text without locales: <charconv> only, non-finite texts written by us.
#include "base/number_text.h"

#include "base/ascii.h"

#include <charconv>
#include <cstring>

namespace vellora::base {

namespace {

// Writes NaN, inf or -inf and returns true for non-finite values, so callers stop there; a finite
// value writes nothing.
template <class F>
bool append_special(std::string& out, F v) {
  if (std::isnan(v)) {
    out += "NaN";
    return true;
  }
  if (std::isinf(v)) {
    out += v < 0 ? "-inf" : "inf";
    return true;
  }
  return false;
}

// Fixed format without a precision gives the shortest digits that read back exactly, never with an
// exponent; 400 bytes hold the longest such text, the smallest subnormal at over 320 characters.
template <class F>
void append_shortest_impl(std::string& out, F v) {
  if (append_special(out, v)) return;
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  out.append(buf, r.ptr);
}

// Shortest scientific digits of v, split into mantissa digits and decimal exponent.
template <class F>
std::string debug_float_impl(F v) {
  std::string out;
  if (append_special(out, v)) return out;
  F a = std::fabs(v);
  // Zero never takes the exponent form, so it becomes "0.0" or "-0.0".
  if (a != F(0) && (a < F(1e-4) || a >= F(1e16))) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string s(buf, r.ptr);
    auto e = s.find('e');
    std::string mant = s.substr(0, e);
    int exp = 0;
    // The exponent text, such as "+16" or "-05", is read back as an int, which drops the plus and
    // leading zeros: 1.5e16 gives "1.5e16" and 1e-5 gives "1e-5".
    std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), exp);
    out = mant + "e" + std::to_string(exp);
    return out;
  }
  append_shortest_impl(out, v);
  if (out.find('.') == std::string::npos) out += ".0";
  return out;
}

}  // namespace

std::string format_shortest(double v) {
  std::string s;
  append_shortest_impl(s, v);
  return s;
}
std::string format_shortest(float v) {
  std::string s;
  append_shortest_impl(s, v);
  return s;
}
void append_shortest(std::string& out, double v) { append_shortest_impl(out, v); }
void append_shortest(std::string& out, float v) { append_shortest_impl(out, v); }

void append_fixed(std::string& out, double v, int decimals) {
  if (append_special(out, v)) return;
  char buf[512];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  out.append(buf, r.ptr);
}

std::string format_fixed(double v, int decimals) {
  std::string s;
  append_fixed(s, v, decimals);
  return s;
}

std::string format_debug_float(float v) { return debug_float_impl(v); }
std::string format_debug_float(double v) { return debug_float_impl(v); }

// The whole text is checked by hand first, because from_chars would accept just a prefix; the
// recorded positions are used only when from_chars reports out of range.
std::optional<double> parse_f64(std::string_view t) {
  if (t.empty()) return std::nullopt;
  bool neg = false;
  size_t i = 0;
  if (t[0] == '+' || t[0] == '-') {
    neg = t[0] == '-';
    i = 1;
  }
  std::string_view body = t.substr(i);
  // Words are matched after the sign, so "-inf" is negative infinity, while a sign before "nan" is
  // ignored.
  if (ascii_iequals(body, "inf") || ascii_iequals(body, "infinity")) {
    return neg ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  if (ascii_iequals(body, "nan")) return std::numeric_limits<double>::quiet_NaN();
  // Grammar: digits [. digits] [e [sign] digits], with at least one mantissa digit.
  size_t p = 0, mant_digits = 0;
  bool nonzero = false;
  // Positions count mantissa digits, not the point: in "0.05", point_pos is 1 and
  // first_nonzero_pos is 2.
  long first_nonzero_pos = -1, point_pos = -1, pos = 0;
  while (p < body.size() && body[p] >= '0' && body[p] <= '9') {
    if (body[p] != '0' && first_nonzero_pos < 0) first_nonzero_pos = pos;
    nonzero |= body[p] != '0';
    ++p, ++mant_digits, ++pos;
  }
  if (p < body.size() && body[p] == '.') {
    point_pos = pos;
    ++p;
    while (p < body.size() && body[p] >= '0' && body[p] <= '9') {
      if (body[p] != '0' && first_nonzero_pos < 0) first_nonzero_pos = pos;
      nonzero |= body[p] != '0';
      ++p, ++mant_digits, ++pos;
    }
  }
  if (mant_digits == 0) return std::nullopt;
  long exp = 0;
  if (p < body.size() && (body[p] == 'e' || body[p] == 'E')) {
    ++p;
    bool eneg = false;
    if (p < body.size() && (body[p] == '+' || body[p] == '-')) eneg = body[p++] == '-';
    size_t start = p;
    while (p < body.size() && body[p] >= '0' && body[p] <= '9') {
      // Accumulation stops once exp reaches 1e8, so the long cannot overflow, yet the value stays
      // far past any double's range.
      if (exp < 100000000) exp = exp * 10 + (body[p] - '0');
      ++p;
    }
    if (p == start) return std::nullopt;
    if (eneg) exp = -exp;
  }
  if (p != body.size()) return std::nullopt;
  double v = 0;
  auto r = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
  // All-zero mantissas give 0 whatever the exponent; otherwise magnitude is integer digits minus
  // first nonzero position plus exponent: "0.05e400" gives 1 - 2 + 400 = 399, infinity, and
  // "5e-400" gives 1 - 0 - 400, zero.
  if (r.ec == std::errc::result_out_of_range || r.ptr != body.data() + body.size()) {
    if (!nonzero) {
      v = 0;
    } else {
      // Decimal magnitude of the leading digit decides overflow against underflow.
      long int_digits = point_pos < 0 ? static_cast<long>(mant_digits) : point_pos;
      long magnitude = int_digits - first_nonzero_pos + exp;
      v = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
  }
  return neg ? -v : v;
}

// parse_f64 validates the text and settles non-finite and zero results; all other values are
// parsed again as float.
std::optional<float> parse_f32(std::string_view t) {
  if (t.empty()) return std::nullopt;
  // Parse directly as float so that rounding happens once (double then float can double-round).
  auto d = parse_f64(t);
  if (!d) return std::nullopt;
  if (!std::isfinite(*d) || *d == 0.0) return static_cast<float>(*d);
  // from_chars does not accept a leading '+', so the sign is skipped here and applied on return.
  size_t i = (t[0] == '+' || t[0] == '-') ? 1 : 0;
  float v = 0;
  auto r = std::from_chars(t.data() + i, t.data() + t.size(), v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // On out of range the double decides: a magnitude of at least 1 overflows to infinity, and a
    // smaller one underflows to 0.
    v = std::fabs(*d) >= 1.0 ? std::numeric_limits<float>::infinity() : 0.0f;
  }
  return t[0] == '-' ? -v : v;
}

float narrow_to_f32(double v) {
  if (std::isnan(v)) return std::numeric_limits<float>::quiet_NaN();
  constexpr double kMax = static_cast<double>(std::numeric_limits<float>::max());
  if (v > kMax || v < -kMax) {
    // Values that still round to FLT_MAX stay finite; the rest overflow.
    constexpr double kHalfUlpAbove = kMax + 0x1p103;
    // FLT_MAX's ulp is 2^104, so FLT_MAX + 2^103 is the midpoint to 2^128; ties go to the even
    // neighbour, which is infinity, so only values below it round to FLT_MAX.
    if (v >= kHalfUlpAbove) return std::numeric_limits<float>::infinity();
    if (v <= -kHalfUlpAbove) return -std::numeric_limits<float>::infinity();
    return v > 0 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
  }
  return static_cast<float>(v);
}

}  // namespace vellora::base
