// The render methods' handlers and the steps after the engine call: hash files and results.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>
#include <optional>
#include <string>

#include "python/bind/entries.h"

namespace vellora::python {

PyObject* handle_render_pdf(const Entry& entry, PyObject* self, PyObject** slots);
PyObject* handle_render_pdf_to_file(const Entry& entry, PyObject* self, PyObject** slots);

// After an in-memory PDF render: writes the hash file when asked, then returns the bytes (dropped on failure).
PyObject* finish_pdf_bytes(const std::string& pdf, const std::optional<std::string>& hash_path);
// After a PDF file render: hashes the written file when asked, then returns the byte count.
PyObject* finish_pdf_file(uint64_t written, const std::string& path, const std::optional<std::string>& hash_path);

}  // namespace vellora::python
