// Releasing the interpreter lock around exactly one engine call.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <utility>

namespace vellora::python {

// Releases the lock for the guard's lifetime and takes it back whatever happens. Nothing may touch a Python
// object while it is alive.
class GilRelease {
 public:
  GilRelease() : state_(PyEval_SaveThread()) {}
  GilRelease(const GilRelease&) = delete;
  GilRelease& operator=(const GilRelease&) = delete;
  ~GilRelease() { PyEval_RestoreThread(state_); }

 private:
  PyThreadState* state_;
};

// Runs `f` with the lock released and returns its result once the lock is back.
template <class F>
auto without_gil(F&& f) {
  GilRelease release;
  return std::forward<F>(f)();
}

}  // namespace vellora::python
