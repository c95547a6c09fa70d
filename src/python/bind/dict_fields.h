// Reading optional fields of a caller's dict: a missing key and None are both "not given".
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>
#include <optional>
#include <string>

namespace vellora::python {

// The value under `key` in the dict's own storage (borrowed), nullptr when missing. False only when the lookup
// raised.
bool py_dict_item(PyObject* dict, const char* key, PyObject*& out);

// Looks `key` up in the dict's own storage (a subclass's item access is not consulted). A missing key or None
// leaves `out` empty; any other value goes through the integer index protocol (a bool is 0 or 1), whose TypeError
// or OverflowError is returned unchanged. False with the exception set on any error, the lookup's own included.
bool py_dict_optional_i64(PyObject* dict, const char* key, std::optional<int64_t>& out);

// The str under `key` in the dict's own storage: missing, None, another type or a str that cannot be encoded as
// UTF-8 read as the empty text. False only when the lookup raised.
bool py_dict_text_or_empty(PyObject* dict, const char* key, std::string& out);

}  // namespace vellora::python
