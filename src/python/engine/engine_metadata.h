// The PdfEngine document metadata: the six properties, register_bundle (both rebuild the engine when they change
// its configuration) and document_metadata.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <optional>
#include <string>
#include <string_view>

#include "python/bind/entries.h"

namespace vellora::python {

struct EngineState;

PyObject* handle_register_bundle(const Entry& entry, PyObject* self, PyObject** slots);
PyObject* handle_document_metadata(const Entry& entry, PyObject* self, PyObject** slots);

// The value of a property by name; the caller holds a shared borrow.
PyObject* read_engine_property(const EngineState& state, std::string_view name);
// Stores a converted value (text properties: `text`, document_css_required: `flag`); language and title rebuild the
// engine. Takes the object's exclusive borrow itself (a rebuild holds it only around its checks and its store).
// False with the exception set.
bool write_engine_property(PyObject* self, std::string_view name, std::optional<std::string> text, bool flag);

// The stylesheet settings as stored: trimmed, a blank value absent.
std::optional<std::string> stored_css_setting(const std::optional<std::string>& value);

}  // namespace vellora::python
