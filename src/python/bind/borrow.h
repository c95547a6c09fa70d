// Borrow flags of the module's instances: running calls share an instance, a call that changes it holds it alone.
// Flags change only while the interpreter lock is held, so plain counters suffice.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace vellora::python {

// Free (0), shared by n calls (n > 0) or held exclusively (-1).
struct BorrowFlag {
  Py_ssize_t state = 0;
};

// A shared borrow for the guard's lifetime; refused with RuntimeError "Already mutably borrowed" while an
// exclusive borrow is held.
class SharedBorrow {
 public:
  explicit SharedBorrow(BorrowFlag& flag) : flag_(&flag) {
    if (flag.state < 0) {
      PyErr_SetString(PyExc_RuntimeError, "Already mutably borrowed");
      flag_ = nullptr;
      return;
    }
    ++flag.state;
  }
  SharedBorrow(const SharedBorrow&) = delete;
  SharedBorrow& operator=(const SharedBorrow&) = delete;
  ~SharedBorrow() {
    if (flag_ != nullptr) --flag_->state;
  }
  bool ok() const { return flag_ != nullptr; }

 private:
  BorrowFlag* flag_;
};

// The error of a refused exclusive borrow (also raised by a change that finds its instance changed meanwhile).
inline void raise_already_borrowed() { PyErr_SetString(PyExc_RuntimeError, "Already borrowed"); }

// An exclusive borrow; refused with RuntimeError "Already borrowed" while any other borrow is held.
class ExclusiveBorrow {
 public:
  explicit ExclusiveBorrow(BorrowFlag& flag) : flag_(&flag) {
    if (flag.state != 0) {
      raise_already_borrowed();
      flag_ = nullptr;
      return;
    }
    flag.state = -1;
  }
  ExclusiveBorrow(const ExclusiveBorrow&) = delete;
  ExclusiveBorrow& operator=(const ExclusiveBorrow&) = delete;
  ~ExclusiveBorrow() {
    if (flag_ != nullptr) flag_->state = 0;
  }
  bool ok() const { return flag_ != nullptr; }

 private:
  BorrowFlag* flag_;
};

}  // namespace vellora::python
