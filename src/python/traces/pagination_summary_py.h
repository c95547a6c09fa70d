// The pagination trace summary between Python and its record: read from a caller's dict, echoed back as one.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <optional>

#include "python/bind/ref.h"
#include "traces/pagination_summary.h"

namespace vellora::python {

// `o` as passed (nullptr when omitted). Omitted and None give no record; a non-dict raises ValueError; each
// counter is read in field order and the first conversion error ends the read. False with the exception set.
bool pagination_trace_summary_from_py(PyObject* o, std::optional<traces::PaginationTraceSummary>& out);

// A new dict of the present counters, in field order; absent counters get no key. Null with the exception set.
PyRef pagination_trace_summary_to_py(const traces::PaginationTraceSummary& summary);

}  // namespace vellora::python
