// Converters with the call convention's messages; only TypeErrors get the argument's name.
#include "python/bind/convert.h"

#include <cstring>
#include <limits>

#include "base/number_text.h"
#include "python/bind/ref.h"

namespace vellora::python {

// Returns the text after the last dot of tp_name, so "pkg.mod.Name" shows as "Name" and a name
// without a dot shows whole. The pointer is into the type's own name.
const char* type_name(PyObject* o) {
  const char* n = Py_TYPE(o)->tp_name;
  const char* dot = std::strrchr(n, '.');
  return dot != nullptr ? dot + 1 : n;
}

void raise_cannot_convert(PyObject* o, const char* target) {
  PyErr_Format(PyExc_TypeError, "'%s' object cannot be converted to '%s'", type_name(o), target);
}

// PyErr_Fetch clears the indicator. The test is identity, so any class other than TypeError, a
// TypeError subclass included, is restored untouched.
bool arg_failed(const char* name) {
  PyObject* type = nullptr;
  PyObject* value = nullptr;
  PyObject* tb = nullptr;
  PyErr_Fetch(&type, &value, &tb);
  if (type != PyExc_TypeError) {
    PyErr_Restore(type, value, tb);
    return false;
  }
  // Normalising turns a lazily set error into an instance whose str() is the message. For "'int'
  // object cannot be converted to 'PyString'" on "pdf_path" the result reads "argument 'pdf_path':
  // 'int' object cannot be converted to 'PyString'". The three PyRefs drop the old exception
  // afterwards.
  PyErr_NormalizeException(&type, &value, &tb);
  PyRef t = PyRef::steal(type);
  PyRef v = PyRef::steal(value);
  PyRef b = PyRef::steal(tb);
  // A TypeError raised without a value gives empty text, so the message becomes "argument 'x': ".
  PyRef text = PyRef::steal(v ? PyObject_Str(v.get()) : PyUnicode_FromString(""));
  if (!text) return false;
  PyErr_Format(PyExc_TypeError, "argument '%s': %U", name, text.get());
  return false;
}

bool to_text(PyObject* o, std::string_view& out) {
  if (!PyUnicode_Check(o)) {
    raise_cannot_convert(o, "PyString");
    return false;
  }
  Py_ssize_t n = 0;
  // A null return means encoding failed, for example on a lone surrogate, with the exception
  // already set. The returned buffer belongs to the str object, not to the caller.
  const char* p = PyUnicode_AsUTF8AndSize(o, &n);
  if (p == nullptr) return false;
  out = std::string_view(p, static_cast<size_t>(n));
  return true;
}

bool to_text_copy(PyObject* o, std::string& out) {
  std::string_view v;
  if (!to_text(o, v)) return false;
  out.assign(v);
  return true;
}

// Resetting first means None, omission and a failed conversion all leave out empty. The copied
// text is moved in only after success.
bool to_opt_text(PyObject* o, std::optional<std::string>& out) {
  out.reset();
  if (o == nullptr || o == Py_None) return true;
  std::string s;
  if (!to_text_copy(o, s)) return false;
  out = std::move(s);
  return true;
}

namespace {

// The sequence checks of the list kinds: a str is refused by name, anything that is not a sequence by target.
bool check_sequence(PyObject* o) {
  // The str test runs before the sequence test because a str is itself a sequence and would
  // otherwise be read as one-character texts.
  if (PyUnicode_Check(o)) {
    PyErr_SetString(PyExc_TypeError, "Can't extract `str` to `Vec`");
    return false;
  }
  if (!PySequence_Check(o)) {
    raise_cannot_convert(o, "Sequence");
    return false;
  }
  return true;
}

// Iterates a checked sequence, calling `each` per item (borrowed for the call).
template <class Each>
bool for_each_item(PyObject* o, Each each) {
  // PyIter_Next returns null both at the end and on error, so PyErr_Occurred tells the two apart.
  // An empty sequence returns true with nothing added.
  PyRef it = PyRef::steal(PyObject_GetIter(o));
  if (!it) return false;
  while (true) {
    PyRef item = PyRef::steal(PyIter_Next(it.get()));
    if (!item) return !PyErr_Occurred();
    if (!each(item.get())) return false;
  }
}

}  // namespace

// out is cleared first; after a failure it still holds the items converted before the bad one.
bool to_text_list(PyObject* o, std::vector<std::string>& out) {
  out.clear();
  if (!check_sequence(o)) return false;
  return for_each_item(o, [&](PyObject* item) {
    std::string s;
    if (!to_text_copy(item, s)) return false;
    out.push_back(std::move(s));
    return true;
  });
}

// A pair given as a list fails with TypeError. A tuple of the wrong length raises ValueError,
// which arg_failed passes on without the argument's name.
bool to_text_pairs(PyObject* o, std::vector<std::pair<std::string, std::string>>& out) {
  out.clear();
  if (!check_sequence(o)) return false;
  return for_each_item(o, [&](PyObject* item) {
    if (!PyTuple_Check(item)) {
      raise_cannot_convert(item, "PyTuple");
      return false;
    }
    Py_ssize_t n = PyTuple_GET_SIZE(item);
    if (n != 2) {
      PyErr_Format(PyExc_ValueError, "expected tuple of length 2, but got tuple of length %zd", n);
      return false;
    }
    std::pair<std::string, std::string> pair;
    if (!to_text_copy(PyTuple_GET_ITEM(item, 0), pair.first)) return false;
    if (!to_text_copy(PyTuple_GET_ITEM(item, 1), pair.second)) return false;
    out.push_back(std::move(pair));
    return true;
  });
}

namespace {

// A tuple of exactly `n` items, with the messages of the text pairs.
bool tuple_of(PyObject* item, Py_ssize_t n) {
  if (!PyTuple_Check(item)) {
    raise_cannot_convert(item, "PyTuple");
    return false;
  }
  Py_ssize_t got = PyTuple_GET_SIZE(item);
  if (got != n) {
    PyErr_Format(PyExc_ValueError, "expected tuple of length %zd, but got tuple of length %zd", n, got);
    return false;
  }
  return true;
}

}  // namespace

// Each index goes through to_u64, so a negative int raises OverflowError and a float raises the
// index protocol's TypeError.
bool to_index_pairs(PyObject* o, std::vector<std::pair<uint64_t, uint64_t>>& out) {
  out.clear();
  if (!check_sequence(o)) return false;
  return for_each_item(o, [&](PyObject* item) {
    if (!tuple_of(item, 2)) return false;
    std::pair<uint64_t, uint64_t> pair;
    if (!to_u64(PyTuple_GET_ITEM(item, 0), pair.first)) return false;
    if (!to_u64(PyTuple_GET_ITEM(item, 1), pair.second)) return false;
    out.push_back(pair);
    return true;
  });
}

// Fields follow tuple order. For example ("t1", 2, 0, 1.5, -3.0) gives template_id "t1",
// template_page 2, overlay_page 0, dx 1.5f and dy -3.0f. The first field that fails stops the
// whole list.
bool to_plan_tuples(PyObject* o, std::vector<PlanTuple>& out) {
  out.clear();
  if (!check_sequence(o)) return false;
  return for_each_item(o, [&](PyObject* item) {
    if (!tuple_of(item, 5)) return false;
    PlanTuple row;
    if (!to_text_copy(PyTuple_GET_ITEM(item, 0), row.template_id)) return false;
    if (!to_u64(PyTuple_GET_ITEM(item, 1), row.template_page)) return false;
    if (!to_u64(PyTuple_GET_ITEM(item, 2), row.overlay_page)) return false;
    if (!to_f32(PyTuple_GET_ITEM(item, 3), row.dx)) return false;
    if (!to_f32(PyTuple_GET_ITEM(item, 4), row.dy)) return false;
    out.push_back(std::move(row));
    return true;
  });
}

// insert_or_assign means that if two dict keys give the same UTF-8 text, the later one in the
// dict's order wins.
bool to_text_map(PyObject* o, std::unordered_map<std::string, std::string>& out) {
  out.clear();
  if (!PyDict_Check(o)) {
    raise_cannot_convert(o, "PyDict");
    return false;
  }
  // A snapshot of the items, so that str subclasses' code cannot change the dict under the walk.
  PyRef items = PyRef::steal(PyDict_Items(o));
  if (!items) return false;
  // PyDict_Items gives a fresh list of 2-tuples, so the unchecked GET macros stay in bounds.
  Py_ssize_t n = PyList_GET_SIZE(items.get());
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* pair = PyList_GET_ITEM(items.get(), i);
    std::string key;
    std::string value;
    if (!to_text_copy(PyTuple_GET_ITEM(pair, 0), key)) return false;
    if (!to_text_copy(PyTuple_GET_ITEM(pair, 1), value)) return false;
    out.insert_or_assign(std::move(key), std::move(value));
  }
  return true;
}

namespace {

// A value outside [lo, hi] raises OverflowError: to_u8 takes 255 but refuses 256 and -1.
// PyLong_AsLongLong itself raises OverflowError beyond the signed 64-bit range.
bool small_int(PyObject* o, long long lo, long long hi, long long& out) {
  // The index protocol first: older interpreters would otherwise truncate a float through __int__.
  PyRef index = PyRef::steal(PyNumber_Index(o));
  if (!index) return false;
  long long v = PyLong_AsLongLong(index.get());
  // -1 is also a legal value, so only a set exception marks failure.
  if (v == -1 && PyErr_Occurred()) return false;
  if (v < lo || v > hi) {
    PyErr_SetString(PyExc_OverflowError, "out of range integral type conversion attempted");
    return false;
  }
  out = v;
  return true;
}

}  // namespace

bool to_u8(PyObject* o, uint8_t& out) {
  long long v = 0;
  if (!small_int(o, 0, 255, v)) return false;
  out = static_cast<uint8_t>(v);
  return true;
}

bool to_u32(PyObject* o, uint32_t& out) {
  long long v = 0;
  if (!small_int(o, 0, std::numeric_limits<uint32_t>::max(), v)) return false;
  out = static_cast<uint32_t>(v);
  return true;
}

// PyLong_AsUnsignedLongLong raises OverflowError for negatives and for values above 2**64-1. A
// bool passes through the index protocol as 0 or 1.
bool to_u64(PyObject* o, uint64_t& out) {
  PyRef index = PyRef::steal(PyNumber_Index(o));
  if (!index) return false;
  unsigned long long v = PyLong_AsUnsignedLongLong(index.get());
  if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return false;
  out = v;
  return true;
}

// PyFloat_AsDouble takes a float, an int or an object with __float__. A str raises TypeError, and
// an int too large for a double raises OverflowError.
bool to_f64(PyObject* o, double& out) {
  double v = PyFloat_AsDouble(o);
  if (v == -1.0 && PyErr_Occurred()) return false;
  out = v;
  return true;
}

bool to_f32(PyObject* o, float& out) {
  double v = 0;
  if (!to_f64(o, v)) return false;
  out = base::narrow_to_f32(v);
  return true;
}

// Comparing with Py_True is enough because bool cannot be subclassed and has only the two
// singleton instances.
bool to_bool(PyObject* o, bool& out) {
  if (!PyBool_Check(o)) {
    raise_cannot_convert(o, "PyBool");
    return false;
  }
  out = o == Py_True;
  return true;
}

bool to_bool_or_numpy(PyObject* o, bool& out) {
  if (PyBool_Check(o)) {
    out = o == Py_True;
    return true;
  }
  // numpy is not a dependency: its bool scalar is recognised by the type's full name ("numpy.bool_" before
  // numpy 2, "numpy.bool" since).
  const char* n = Py_TYPE(o)->tp_name;
  if (std::strcmp(n, "numpy.bool_") == 0 || std::strcmp(n, "numpy.bool") == 0) {
    // The numpy scalar's own truth value decides; a result of -1 means that test raised.
    int t = PyObject_IsTrue(o);
    if (t < 0) return false;
    out = t != 0;
    return true;
  }
  raise_cannot_convert(o, "PyBool");
  return false;
}

}  // namespace vellora::python
