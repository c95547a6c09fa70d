// The per-thread box nesting count.
#include "flowable/nesting.h"

#include "base/stack.h"
#include "flowable/limits.h"

namespace vellora::flowable {

namespace {

struct NestingState {
  int depth = 0;
  const void* box = nullptr;  // the innermost box entered
};

thread_local NestingState tls_nesting;

}  // namespace

NestingGuard::NestingGuard(const void* box) : outer_box_(tls_nesting.box), counted_(box != tls_nesting.box) {
  NestingState& s = tls_nesting;
  if (counted_) {
    ++s.depth;
    s.box = box;
  }
  // The count alone cannot promise room on a thread whose stack the engine did not size.
  deep_ = s.depth > kMaxBoxNesting || base::stack_headroom_below(kMinStackHeadroomBytes);
}

NestingGuard::~NestingGuard() {
  NestingState& s = tls_nesting;
  if (counted_) {
    --s.depth;
    s.box = outer_box_;
  }
}

}  // namespace vellora::flowable
