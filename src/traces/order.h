// NaN-safe ordering of single-precision keys: NaN sorts after every number and equal to any NaN, so sorts stay
// strict weak orders on any geometry.
#pragma once

#include <cmath>

namespace vellora::traces {

inline bool trace_float_less(float a, float b) {
  if (std::isnan(a)) return false;
  if (std::isnan(b)) return true;
  return a < b;
}

inline bool trace_double_less(double a, double b) {
  if (std::isnan(a)) return false;
  if (std::isnan(b)) return true;
  return a < b;
}

// Descending order with NaN still last.
inline bool trace_double_greater(double a, double b) {
  if (std::isnan(a)) return false;
  if (std::isnan(b)) return true;
  return a > b;
}

}  // namespace vellora::traces
