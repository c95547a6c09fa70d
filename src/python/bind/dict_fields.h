// Reading optional fields of a caller's dict: a missing key and None are both "not given".
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>
#include <optional>

namespace vellora::python {

// Looks `key` up in the dict's own storage (a subclass's item access is not consulted). A missing key or None
// leaves `out` empty; any other value goes through the integer index protocol (a bool is 0 or 1), whose TypeError
// or OverflowError is returned unchanged. False with the exception set on any error, the lookup's own included.
bool py_dict_optional_i64(PyObject* dict, const char* key, std::optional<int64_t>& out);

}  // namespace vellora::python
