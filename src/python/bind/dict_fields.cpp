// Optional dict fields read with the binding's standard conversions.
#include "python/bind/dict_fields.h"

#include "python/bind/ref.h"

namespace vellora::python {

bool py_dict_optional_i64(PyObject* dict, const char* key, std::optional<int64_t>& out) {
  out.reset();
  PyRef name = PyRef::steal(PyUnicode_FromString(key));
  if (!name) return false;
  PyObject* value = PyDict_GetItemWithError(dict, name.get());  // borrowed
  if (value == nullptr) return !PyErr_Occurred();
  if (value == Py_None) return true;
  PyRef index = PyRef::steal(PyNumber_Index(value));
  if (!index) return false;
  long long v = PyLong_AsLongLong(index.get());
  if (v == -1 && PyErr_Occurred()) return false;
  out = static_cast<int64_t>(v);
  return true;
}

}  // namespace vellora::python
