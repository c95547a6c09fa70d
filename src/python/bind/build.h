// Building Python results: values from engine data, and dicts and lists filled in order.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "python/bind/ref.h"

namespace vellora::python {

// A str from UTF-8 (invalid bytes become U+FFFD).
PyRef py_text(std::string_view utf8);
// A str, or None when absent.
PyRef py_opt_text(const std::optional<std::string>& utf8);
PyRef py_bytes(std::string_view bytes);
PyRef py_u64(uint64_t v);
PyRef py_i64(int64_t v);
PyRef py_f64(double v);
PyRef py_bool(bool v);
PyRef py_none();

// A dict filled key by key in insertion order; any failure sticks and `finish` then gives nothing.
class DictBuilder {
 public:
  DictBuilder();
  // Takes the value; a null value (a failed conversion) marks the builder failed.
  DictBuilder& set(const char* key, PyRef value);
  bool ok() const { return ok_; }
  PyRef finish();

 private:
  PyRef dict_;
  bool ok_;
};

// A list filled item by item.
class ListBuilder {
 public:
  ListBuilder();
  ListBuilder& append(PyRef item);
  bool ok() const { return ok_; }
  PyRef finish();

 private:
  PyRef list_;
  bool ok_;
};

}  // namespace vellora::python
