// Optional dict fields read with the binding's standard conversions.
#include "python/bind/dict_fields.h"

#include "python/bind/ref.h"

namespace vellora::python {

// PyDict_GetItemWithError returns a borrowed reference and keeps errors from hashing or comparing
// the key. A null with no exception set therefore means the key is missing.
bool py_dict_item(PyObject* dict, const char* key, PyObject*& out) {
  out = nullptr;
  PyRef name = PyRef::steal(PyUnicode_FromString(key));
  if (!name) return false;
  out = PyDict_GetItemWithError(dict, name.get());
  return out != nullptr || !PyErr_Occurred();
}

// out is reset first, so every early return leaves it empty. For example {"n": True} gives 1,
// {"n": 2.5} raises TypeError and {"n": 2**70} raises OverflowError.
bool py_dict_optional_i64(PyObject* dict, const char* key, std::optional<int64_t>& out) {
  out.reset();
  PyObject* value = nullptr;
  if (!py_dict_item(dict, key, value)) return false;
  if (value == nullptr || value == Py_None) return true;
  PyRef index = PyRef::steal(PyNumber_Index(value));
  if (!index) return false;
  long long v = PyLong_AsLongLong(index.get());
  if (v == -1 && PyErr_Occurred()) return false;
  out = static_cast<int64_t>(v);
  return true;
}

// The text is copied out because the UTF-8 buffer belongs to the str, which the caller's dict may
// later drop.
bool py_dict_text_or_empty(PyObject* dict, const char* key, std::string& out) {
  out.clear();
  PyObject* value = nullptr;
  if (!py_dict_item(dict, key, value)) return false;
  if (value == nullptr || !PyUnicode_Check(value)) return true;
  Py_ssize_t n = 0;
  const char* utf8 = PyUnicode_AsUTF8AndSize(value, &n);
  if (utf8 == nullptr) {
    PyErr_Clear();  // a str that cannot be encoded counts as no text
    return true;
  }
  out.assign(utf8, static_cast<size_t>(n));
  return true;
}

}  // namespace vellora::python
