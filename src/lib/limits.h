// Named constants of the engine layer.
#pragma once

#include <string_view>

namespace vellora::lib {

// Performance log opened when logging is on without a path.
inline constexpr std::string_view kDefaultPerfLogPath = "vellora_perf.log";

}  // namespace vellora::lib
