// Elapsed wall time for the engine's timing lines.
#pragma once

#include <chrono>

namespace vellora::lib {

using Clock = std::chrono::steady_clock;

// Milliseconds since `start`, as whole seconds plus nanoseconds / 1e9, times 1000.
inline double elapsed_ms(Clock::time_point start) {
  const auto d = Clock::now() - start;
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(d);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(d - secs);
  return (static_cast<double>(secs.count()) + static_cast<double>(nanos.count()) / 1e9) * 1000.0;
}

}  // namespace vellora::lib
