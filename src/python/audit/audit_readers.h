// Readers of the caller's dictionaries for the verification methods: flags, claim paths and the diagnostic
// signals, with the signals' echo.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <optional>

#include "audit/signals.h"
#include "python/bind/ref.h"

namespace vellora::python {

// Looks the key up in the dict's own storage; a missing key or None gives no value. Only True and False (or the
// numpy bool scalar) convert; anything else raises TypeError. False with the exception set.
bool py_dict_optional_bool(PyObject* dict, const char* key, std::optional<bool>& out);

// True only when `obj` is a dict holding, under `outer`, a dict holding True under `inner`; never raises (errors
// of lookups and conversions are dropped).
bool py_dict_bool_path(PyObject* obj, const char* outer, const char* inner);

// Not given or None: no signals. Not a dict: ValueError "diagnostic_signals must be a dict when supplied". The
// eight flags, then the seven counts; the first error ends the read. False with the exception set.
bool diagnostic_signals_from_py(PyObject* obj, std::optional<audit::DiagnosticSignals>& out);
PyRef diagnostic_signals_to_py(const audit::DiagnosticSignals& signals);

}  // namespace vellora::python
