// Result values and the in-order dict and list builders.
#include "python/bind/build.h"

namespace vellora::python {

// Decoding with the "replace" handler means malformed UTF-8 never fails the call. A null result
// comes only from the interpreter itself failing, such as running out of memory, and that null
// PyRef then marks any builder it is passed to as failed.
PyRef py_text(std::string_view utf8) {
  return PyRef::steal(PyUnicode_DecodeUTF8(utf8.data(), static_cast<Py_ssize_t>(utf8.size()), "replace"));
}

PyRef py_opt_text(const std::optional<std::string>& utf8) { return utf8 ? py_text(*utf8) : py_none(); }

PyRef py_bytes(std::string_view bytes) {
  return PyRef::steal(PyBytes_FromStringAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size())));
}

PyRef py_u64(uint64_t v) { return PyRef::steal(PyLong_FromUnsignedLongLong(v)); }
PyRef py_i64(int64_t v) { return PyRef::steal(PyLong_FromLongLong(v)); }
PyRef py_f64(double v) { return PyRef::steal(PyFloat_FromDouble(v)); }
// The two singletons get an extra reference through borrow, so the returned PyRef owns one
// reference like every other result here.
PyRef py_bool(bool v) { return PyRef::borrow(v ? Py_True : Py_False); }
PyRef py_none() { return PyRef::borrow(Py_None); }

DictBuilder::DictBuilder() : dict_(PyRef::steal(PyDict_New())), ok_(static_cast<bool>(dict_)) {}

DictBuilder& DictBuilder::set(const char* key, PyRef value) {
  if (!ok_) return *this;
  // Once ok_ is false, later calls skip all work and only drop their value, so the exception from
  // the first failure stays the one raised.
  if (!value || PyDict_SetItemString(dict_.get(), key, value.get()) != 0) ok_ = false;
  return *this;
}

// The conditional move-constructs the result, which leaves dict_ null, so a second call returns a
// null PyRef.
PyRef DictBuilder::finish() { return ok_ ? std::move(dict_) : PyRef(); }

ListBuilder::ListBuilder() : list_(PyRef::steal(PyList_New(0))), ok_(static_cast<bool>(list_)) {}

ListBuilder& ListBuilder::append(PyRef item) {
  if (!ok_) return *this;
  if (!item || PyList_Append(list_.get(), item.get()) != 0) ok_ = false;
  return *this;
}

PyRef ListBuilder::finish() { return ok_ ? std::move(list_) : PyRef(); }

}  // namespace vellora::python
