// Durations as short text with two decimals in the largest fitting unit: "1.25s", "37.50ms", "2.00µs", "0.00ns".
#pragma once

#include <chrono>
#include <string>

namespace vellora::base {

// Seconds when the duration is at least 1 s, else milliseconds from 1 ms, microseconds ("µs", U+00B5) from 1 µs,
// otherwise nanoseconds; the fraction rounded half up from the exact nanosecond count. Negative durations give
// the text of zero.
std::string duration_text(std::chrono::nanoseconds d);

}  // namespace vellora::base
