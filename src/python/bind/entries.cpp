// The shared call frame.
#include "python/bind/entries.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "python/bind/convert.h"
#include "python/bind/errors.h"

namespace vellora::python {

// A deque keeps earlier strings at their addresses when new ones are appended, so each returned
// pointer stays valid; nothing is ever removed.
const char* keep_text(std::string text) {
  static std::deque<std::string> texts;
  texts.push_back(std::move(text));
  return texts.back().c_str();
}

PyObject* make_final_type(PyType_Spec& spec, const char* bare_name, const char* doc) {
  PyObject* type = PyType_FromSpec(&spec);
  if (type == nullptr) return nullptr;
  auto* t = reinterpret_cast<PyTypeObject*>(type);
  // Only the pointer is stored, so bare_name must outlive the type.
  t->tp_name = bare_name;
  // The doc is replaced only when given and different from what the type holds. The new copy is
  // allocated with PyObject_Malloc and the old one released with PyObject_Free, the same pair the
  // interpreter uses for a heap type's doc slot.
  if (doc != nullptr && (t->tp_doc == nullptr || std::strcmp(t->tp_doc, doc) != 0)) {
    size_t n = std::strlen(doc) + 1;
    auto* copy = static_cast<char*>(PyObject_Malloc(n));
    if (copy == nullptr) {
      // On allocation failure the new type is dropped and MemoryError is set; PyErr_NoMemory
      // returns null for the caller.
      Py_DECREF(type);
      return PyErr_NoMemory();
    }
    std::memcpy(copy, doc, n);
    PyObject_Free(const_cast<char*>(t->tp_doc));
    t->tp_doc = copy;
  }
  return type;
}

namespace {

// Each guard lives in its own case block, so the receiver's flag is released as soon as the
// handler returns, even when a C++ exception unwinds through. A refused borrow returns null with
// RuntimeError set.
PyObject* run_borrowed(const Entry& entry, PyObject* self, PyObject** slots) {
  Handler h = entry.handler;
  switch (entry.borrow) {
    case Borrow::None:
      return h(entry, self, slots);
    case Borrow::Shared: {
      SharedBorrow borrow(borrow_flag(self));
      if (!borrow.ok()) return nullptr;
      return h(entry, self, slots);
    }
    case Borrow::Exclusive: {
      ExclusiveBorrow borrow(borrow_flag(self));
      if (!borrow.ok()) return nullptr;
      return h(entry, self, slots);
    }
  }
  return nullptr;
}

}  // namespace

PyObject* call_entry(const Entry& entry, PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                     PyObject* kwnames) {
  return guard_cpp([&]() -> PyObject* {
    // Binding fills the slots before any borrow is taken, so an argument error never touches the
    // receiver's flag.
    PyObject* slots[kMaxEntryParams];
    if (!bind_fastcall(entry.sig, args, nargs, kwnames, slots)) return nullptr;
    return run_borrowed(entry, self, slots);
  });
}

// A no-argument entry gets a null slots array, so its handler must not read slots.
PyObject* call_entry_noargs(const Entry& entry, PyObject* self) {
  return guard_cpp([&]() -> PyObject* { return run_borrowed(entry, self, nullptr); });
}

// The bare rethrow needs an exception in flight, so this may only be called inside a catch block.
// bad_alloc is caught before std::exception, from which it derives, so it becomes MemoryError
// rather than RuntimeError.
void raise_cpp_exception() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::exception& e) {
    PyErr_SetString(PyExc_RuntimeError, e.what());
  } catch (...) {
    PyErr_SetString(PyExc_RuntimeError, "unknown C++ exception");
  }
}

}  // namespace vellora::python
