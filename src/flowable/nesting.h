// A per-thread count of how deeply box layout and drawing have recursed, so that hostile nesting stops short
// of the thread's stack instead of overflowing it.
#pragma once

#include "flowable/limits.h"

namespace vellora::flowable {

// Counts one level for its lifetime; deep() tells whether this level is past the nesting cap.
class NestingGuard {
 public:
  NestingGuard() { ++depth(); }
  ~NestingGuard() { --depth(); }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;

  bool deep() const { return depth() > kMaxBoxNesting; }

 private:
  static int& depth() {
    thread_local int d = 0;
    return d;
  }
};

}  // namespace vellora::flowable
