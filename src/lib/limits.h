// Named constants of the engine layer.
#pragma once

#include <cstddef>
#include <string_view>

namespace vellora::lib {

// Performance log opened when logging is on without a path.
inline constexpr std::string_view kDefaultPerfLogPath = "vellora_perf.log";

// Bytes of a document's canonical text held at once while it is hashed for lazy-layout convergence.
inline constexpr size_t kHashChunkBytes = 64 * 1024;

}  // namespace vellora::lib
