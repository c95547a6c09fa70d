// The PdfEngine instance: its engine, the builder the engine was built from, and the stylesheet-link settings.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <memory>
#include <optional>
#include <string>

#include "python/bind/entries.h"

namespace vellora::python {

// The engine side of one PdfEngine (what construction made).
struct EngineState;

struct PdfEngineObject {
  ObjectBase base;
  EngineState* state;
};

// The class object (made once, at registration).
PyTypeObject* pdf_engine_type();
PyObject* make_pdf_engine_type();

// Construction from the bound arguments (tp_new's work); returns the new instance or nullptr with the error set.
PyObject* new_pdf_engine(PyTypeObject* type, PyObject* args, PyObject* kwargs);
void free_engine_state(EngineState* state);

}  // namespace vellora::python
