// Test and benchmark helper: the peak resident memory a piece of work adds, read from /proc/self/status after
// the kernel's high-water mark was reset through /proc/self/clear_refs.
#pragma once

#include <malloc.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

namespace vellora::testing {

// A "VmRSS:" or "VmHWM:" figure of /proc/self/status in bytes, or none.
inline std::optional<uint64_t> proc_status_bytes(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string word;
  while (in >> word) {
    if (word == key) {
      uint64_t kib = 0;
      if (in >> kib) return kib * 1024;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// Runs `work` and returns how far the resident set rose above its size just before; none when the high-water
// mark cannot be reset (no /proc, or a kernel without clear_refs) or a sanitizer's shadow memory and quarantine
// would swamp the figure (the work still runs).
template <class F>
std::optional<uint64_t> peak_rss_above_baseline(F&& work) {
#if defined(__SANITIZE_ADDRESS__)
  work();
  return std::nullopt;
#else
  malloc_trim(0);  // memory freed earlier would otherwise hide what the work allocates
  bool reset_done = false;
  {
    std::ofstream reset("/proc/self/clear_refs");
    reset_done = reset && (reset << "5") && reset.flush();
  }
  const auto base = proc_status_bytes("VmRSS:");
  work();
  const auto peak = proc_status_bytes("VmHWM:");
  if (!reset_done || !base || !peak) return std::nullopt;
  return *peak > *base ? *peak - *base : 0;
#endif
}

}  // namespace vellora::testing
