// The three hash operations of the PDF methods, raising their texts as ValueError. The file operations run
// without the interpreter lock: a FIFO or a slow disk then blocks only the calling thread.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "python/bind/gil.h"
#include "python/render/hash.h"
#include "python/render/hash_text.h"

namespace vellora::python {

std::string sha256_hex(std::string_view data) { return sha256_hex_text(data); }

std::optional<std::string> sha256_file_hex(const std::string& path) {
  auto hex = without_gil([&] { return sha256_file_hex_text(path); });
  if (!hex.ok()) {
    PyErr_SetString(PyExc_ValueError, hex.error().c_str());
    return std::nullopt;
  }
  return std::move(hex.value());
}

bool write_hash_file(const std::string& path, std::string_view hex) {
  auto written = without_gil([&] { return write_hash_file_text(path, hex); });
  if (!written.ok()) {
    PyErr_SetString(PyExc_ValueError, written.error().c_str());
    return false;
  }
  return true;
}

}  // namespace vellora::python
