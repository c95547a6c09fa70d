// Trace value trees to Python, in one pass: dicts keep their key order, a node reached twice becomes one object
// reached twice, and any interpreter failure drops everything made so far.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "python/bind/ref.h"
#include "traces/owner.h"
#include "traces/value.h"

namespace vellora::python {

// The Python form of a value; null with the exception set on failure.
PyRef trace_value_to_py(const traces::TraceValue& value);

// A render-time trace dict: the tree converted, then `generated_at_unix_ms` read from the clock and set as the
// last key. Null with the exception set on failure.
PyRef finish_render_time_trace(const traces::TraceValue& trace);

// The owner's trace dict, or None.
PyRef trace_owner_to_py(const traces::TraceOwnerContext& owner);

}  // namespace vellora::python
