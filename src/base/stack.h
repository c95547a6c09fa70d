// How much stack the calling thread has left, for recursions that run on threads whose stack the engine does not
// size (the caller's Python thread among them).
#pragma once

#include <cstddef>

namespace vellora::base {

// True when the calling thread's stack has fewer than `bytes` left below the caller's frame; false when the
// thread's stack cannot be told.
bool stack_headroom_below(std::size_t bytes);

}  // namespace vellora::base
