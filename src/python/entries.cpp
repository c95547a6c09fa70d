// The shared call frame and the placeholder handler.
#include "python/entries.h"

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

// Returns a C string that stays valid for the rest of the process. std::deque never moves existing
// elements on push_back, so pointers handed out earlier survive later calls. Nothing is ever
// removed, so each call keeps its text for good.
const char* keep_text(std::string text) {
  static std::deque<std::string> texts;
  texts.push_back(std::move(text));
  return texts.back().c_str();
}

namespace {

// Checks that one argument would convert to its declared kind and throws the converted value away.
// A false result means an error is already set, by the converter or, for Instance, here. Any
// accepts every object.
bool convert_one(const Param& p, PyObject* o) {
  switch (p.kind) {
    case ArgKind::Any:
      return true;
    case ArgKind::Text: {
      std::string_view v;
      return to_text(o, v);
    }
    case ArgKind::OptText: {
      std::optional<std::string> v;
      return to_opt_text(o, v);
    }
    case ArgKind::TextList: {
      std::vector<std::string> v;
      return to_text_list(o, v);
    }
    case ArgKind::TextPairs: {
      std::vector<std::pair<std::string, std::string>> v;
      return to_text_pairs(o, v);
    }
    case ArgKind::IndexPairs: {
      // For this kind, as for TextMap and OptF32 below, None passes without reaching the
      // converter.
      if (o == Py_None) return true;
      std::vector<std::pair<uint64_t, uint64_t>> v;
      return to_index_pairs(o, v);
    }
    case ArgKind::PlanItems: {
      std::vector<PlanTuple> v;
      return to_plan_tuples(o, v);
    }
    case ArgKind::TextMap: {
      if (o == Py_None) return true;
      std::unordered_map<std::string, std::string> v;
      return to_text_map(o, v);
    }
    case ArgKind::U8: {
      uint8_t v = 0;
      return to_u8(o, v);
    }
    case ArgKind::U32: {
      uint32_t v = 0;
      return to_u32(o, v);
    }
    case ArgKind::U64: {
      uint64_t v = 0;
      return to_u64(o, v);
    }
    case ArgKind::F32: {
      float v = 0;
      return to_f32(o, v);
    }
    case ArgKind::OptF32: {
      if (o == Py_None) return true;
      float v = 0;
      return to_f32(o, v);
    }
    case ArgKind::F64: {
      double v = 0;
      return to_f64(o, v);
    }
    case ArgKind::Bool: {
      bool v = false;
      return to_bool(o, v);
    }
    case ArgKind::Instance: {
      const char* target = nullptr;
      // instance_class looks the class up by the parameter's name and may fill target with a name
      // for messages. "object" stands in for the expected type in the error when it does not.
      PyTypeObject* type = instance_class(p.name, &target);
      if (type == nullptr || !PyObject_TypeCheck(o, type)) {
        raise_cannot_convert(o, target != nullptr ? target : "object");
        return false;
      }
      // The copy the real entry makes needs a shared borrow of the argument.
      SharedBorrow borrow(borrow_flag(o));
      // The borrow is released when this case returns. The result therefore only says whether a
      // shared borrow of the argument was available at this moment.
      return borrow.ok();
    }
  }
  return true;
}

}  // namespace

// Runs convert_one over every slot of the signature in order and stops at the first failure,
// returning what arg_failed gives for that parameter's name. A null slot means the argument was
// not passed and is skipped, so defaults are never checked. Example: with three params and slot 1
// null, only slots 0 and 2 are checked.
bool convert_generic(const EntrySig& sig, PyObject** slots) {
  for (size_t i = 0; i < sig.count; ++i) {
    if (slots[i] == nullptr) continue;
    if (!convert_one(sig.params[i], slots[i])) return arg_failed(sig.params[i].name);
  }
  return true;
}

// Creates a heap type from spec, then points tp_name at bare_name. Only the pointer is stored, so
// bare_name must outlive the type, which keep_text provides. The doc is replaced only when it
// differs from the one already set. The new copy comes from PyObject_Malloc and the old one is
// freed with PyObject_Free, the allocator CPython uses for a heap type's tp_doc. If the allocation
// fails, the type is dropped and MemoryError is raised.
PyObject* make_final_type(PyType_Spec& spec, const char* bare_name, const char* doc) {
  PyObject* type = PyType_FromSpec(&spec);
  if (type == nullptr) return nullptr;
  auto* t = reinterpret_cast<PyTypeObject*>(type);
  t->tp_name = bare_name;
  if (doc != nullptr && (t->tp_doc == nullptr || std::strcmp(t->tp_doc, doc) != 0)) {
    size_t n = std::strlen(doc) + 1;
    auto* copy = static_cast<char*>(PyObject_Malloc(n));
    if (copy == nullptr) {
      Py_DECREF(type);
      return PyErr_NoMemory();
    }
    std::memcpy(copy, doc, n);
    PyObject_Free(const_cast<char*>(t->tp_doc));
    t->tp_doc = copy;
  }
  return type;
}

PyObject* raise_entry_not_built(const Entry& entry) { return raise_not_built(entry.sig.qualified); }

// Handler used when none is set. It still runs the generic conversion, so a bad argument raises
// its conversion error before the not-built error.
PyObject* placeholder(const Entry& entry, PyObject*, PyObject** slots) {
  if (!convert_generic(entry.sig, slots)) return nullptr;
  return raise_entry_not_built(entry);
}

namespace {

// Uses the entry's handler, or the placeholder when none is set. The requested borrow of self is
// held for the whole handler call. If the borrow cannot be taken, null is returned without calling
// the handler.
PyObject* run_borrowed(const Entry& entry, PyObject* self, PyObject** slots) {
  Handler h = entry.handler != nullptr ? entry.handler : placeholder;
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
  // Reached only for a Borrow value outside the three cases.
  return nullptr;
}

}  // namespace

// The slots are a stack array of kMaxEntryParams, so a signature may not bind more parameters than
// that. bind_fastcall fills them from the vectorcall arguments and keyword names. Only after that
// does the borrow and dispatch happen, all inside guard_cpp.
PyObject* call_entry(const Entry& entry, PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                     PyObject* kwnames) {
  return guard_cpp([&]() -> PyObject* {
    PyObject* slots[kMaxEntryParams];
    if (!bind_fastcall(entry.sig, args, nargs, kwnames, slots)) return nullptr;
    return run_borrowed(entry, self, slots);
  });
}

// For entries called with no arguments the slots pointer is null, so the handler must not read any
// slot.
PyObject* call_entry_noargs(const Entry& entry, PyObject* self) {
  return guard_cpp([&]() -> PyObject* { return run_borrowed(entry, self, nullptr); });
}

// Must be called from inside a catch block, because the bare throw rethrows the exception
// currently being handled. std::bad_alloc is caught before std::exception so that it becomes
// MemoryError rather than RuntimeError.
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
