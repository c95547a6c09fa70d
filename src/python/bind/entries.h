// The call frame every method and function of the module runs: bind, borrow the receiver, convert, call the
// entry's handler. Each table row has its own handler.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstddef>
#include <iterator>
#include <string>
#include <utility>

#include "python/bind/binder.h"
#include "python/bind/borrow.h"

namespace vellora::python {

// The head shared by the instances of the module's classes.
struct ObjectBase {
  PyObject_HEAD
  BorrowFlag borrow;
};

inline BorrowFlag& borrow_flag(PyObject* o) { return reinterpret_cast<ObjectBase*>(o)->borrow; }

// The borrow a call takes of its receiver (module functions take none).
enum class Borrow : unsigned char { None, Shared, Exclusive };

struct Entry;
// Runs after binding and borrowing; converts its own arguments (slots are borrowed, nullptr when omitted).
using HandlerFn = PyObject*(const Entry& entry, PyObject* self, PyObject** slots);
using Handler = HandlerFn*;

struct Entry {
  EntrySig sig;
  Borrow borrow;
  // A reference: a row without its handler does not compile, whatever the flags (a null test of a function's
  // address is no constant expression under the sanitizers).
  HandlerFn& handler;
  bool noargs;  // takes no argument at all (the interpreter rejects any)
};

// Largest parameter list of a method or function (the constructor's 66 are bound separately).
inline constexpr size_t kMaxEntryParams = 16;

PyObject* call_entry(const Entry& entry, PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                     PyObject* kwnames);
PyObject* call_entry_noargs(const Entry& entry, PyObject* self);

// Turns the C++ exception being handled (allocation failure above all) into a Python exception, so that nothing
// unwinds into the interpreter.
void raise_cpp_exception();

// Runs `f` and returns its result, or `failed` with the Python exception set when a C++ exception escapes.
template <class F, class R = decltype(std::declval<F&>()())>
R guard_cpp(F&& f, R failed = R()) {
  try {
    return f();
  } catch (...) {
    raise_cpp_exception();
    return failed;
  }
}

// A documentation text kept for the life of the process (method tables point into it).
const char* keep_text(std::string text);

// Creates a final heap type, named by the bare part of its dotted type name (as __name__ assignment would do), with
// `doc` (when given) kept whole as its documentation text so that every interpreter derives the text signature from
// it (some strip the signature from the doc slot they are given).
PyObject* make_final_type(PyType_Spec& spec, const char* bare_name, const char* doc);

template <const auto& Table, size_t I>
PyObject* fastcall_trampoline(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return call_entry(Table[I], self, args, nargs, kwnames);
}

template <const auto& Table, size_t I>
PyObject* noargs_trampoline(PyObject* self, PyObject*) {
  return call_entry_noargs(Table[I], self);
}

// Fills `defs` (one more than the table, for the sentinel) from an entry table.
template <const auto& Table, size_t... I>
void fill_method_defs(PyMethodDef* defs, std::index_sequence<I...>) {
  ((defs[I] = Table[I].noargs
                  ? PyMethodDef{Table[I].sig.name, reinterpret_cast<PyCFunction>(noargs_trampoline<Table, I>),
                                METH_NOARGS, keep_text(doc_text(Table[I].sig))}
                  : PyMethodDef{Table[I].sig.name,
                                reinterpret_cast<PyCFunction>(
                                    reinterpret_cast<void (*)()>(fastcall_trampoline<Table, I>)),
                                METH_FASTCALL | METH_KEYWORDS, keep_text(doc_text(Table[I].sig))}),
   ...);
  defs[sizeof...(I)] = PyMethodDef{nullptr, nullptr, 0, nullptr};
}

template <const auto& Table>
PyMethodDef* make_method_defs() {
  constexpr size_t n = std::size(Table);
  static PyMethodDef defs[n + 1];
  fill_method_defs<Table>(defs, std::make_index_sequence<n>{});
  return defs;
}

}  // namespace vellora::python
