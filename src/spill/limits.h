// Named constants of the spill store.
#pragma once

#include <cstddef>
#include <string_view>

namespace vellora::spill {

// Spill files inside a store's directory: "vellora_spill_{n}.bin", numbered from 0 per store.
inline constexpr std::string_view kFilePrefix = "vellora_spill_";
inline constexpr std::string_view kFileSuffix = ".bin";
// The private directory each store makes inside its base directory (mkdtemp template).
inline constexpr std::string_view kPrivateDirTemplate = "vellora_spill.XXXXXX";

// Buffer of the encoder and of the decoder.
inline constexpr size_t kIoBufferBytes = 64 * 1024;

// Forms inside forms deeper than this are refused when a file is read (a corrupted file must not exhaust the stack).
inline constexpr size_t kMaxFormDepth = 256;

}  // namespace vellora::spill
