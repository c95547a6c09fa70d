// A per-thread count of the boxes that layout and drawing have entered one inside another, so that hostile nesting
// stops short of the thread's stack instead of overflowing it.
#pragma once

namespace vellora::flowable {

// Counts the box for its lifetime, once: a box that re-enters itself (a split laying itself out first) adds
// nothing. deep() tells whether the box lies past kMaxBoxNesting boxes or whether the thread's stack has less
// than kMinStackHeadroomBytes left; a deep box lays out as empty and draws nothing.
class NestingGuard {
 public:
  explicit NestingGuard(const void* box);
  ~NestingGuard();
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;

  bool deep() const { return deep_; }

 private:
  const void* outer_box_;
  bool counted_;
  bool deep_;
};

}  // namespace vellora::flowable
