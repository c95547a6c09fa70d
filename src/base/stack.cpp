// The calling thread's stack bounds, asked for once per thread.
#include "base/stack.h"

#include <pthread.h>

#include <cstdint>

namespace vellora::base {

namespace {

struct StackBounds {
  bool known = false;
  std::uintptr_t low = 0;  // the lowest address of the thread's stack; 0 when it cannot be told
};

thread_local StackBounds tls_stack;

// On the main thread glibc reads /proc/self/maps to answer, hence once per thread.
std::uintptr_t stack_low() {
  StackBounds& s = tls_stack;
  if (!s.known) {
    s.known = true;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      void* addr = nullptr;
      std::size_t size = 0;
      if (pthread_attr_getstack(&attr, &addr, &size) == 0) s.low = reinterpret_cast<std::uintptr_t>(addr);
      pthread_attr_destroy(&attr);
    }
  }
  return s.low;
}

}  // namespace

bool stack_headroom_below(std::size_t bytes) {
  const std::uintptr_t low = stack_low();
  if (low == 0) return false;
  // The stack grows down on every platform we build for.
  const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  return here < low || here - low < bytes;
}

}  // namespace vellora::base
