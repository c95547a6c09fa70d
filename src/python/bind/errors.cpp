// Engine errors become ValueError with the display text, and nothing else.
#include "python/bind/errors.h"

#include <string>

namespace vellora::python {

// The text is decoded with "replace", so invalid UTF-8 cannot fail it. Calling ValueError with the
// one string gives args == (text,).
PyRef to_py_err(const error::VelloraError& err) {
  std::string text = err.to_string();
  PyRef msg = PyRef::steal(PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace"));
  if (!msg) return {};
  return PyRef::steal(PyObject_CallOneArg(PyExc_ValueError, msg.get()));
}

PyObject* raise_engine_error(const error::VelloraError& err) {
  PyRef exc = to_py_err(err);
  // The instance is raised with its own type, so exactly this object is raised. If building it
  // failed, the exception from that failure stays set instead.
  if (exc) PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(exc.get())), exc.get());
  return nullptr;
}

PyObject* raise_value_error(const std::string& text) {
  PyErr_SetString(PyExc_ValueError, text.c_str());
  return nullptr;
}

}  // namespace vellora::python
