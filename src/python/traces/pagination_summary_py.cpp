// The thirteen counters of the pagination summary, by key, in the order the trace writes them.
#include "python/traces/pagination_summary_py.h"

#include <cstdint>
#include <iterator>

#include "python/bind/build.h"
#include "python/bind/dict_fields.h"

namespace vellora::python {

namespace {

// Pairs a dict key with a pointer to one optional counter of the summary, so reading and writing
// walk the same table and cannot drift apart.
struct Field {
  const char* key;
  std::optional<int64_t> traces::PaginationTraceSummary::*member;
};

using S = traces::PaginationTraceSummary;
// The row order here is the order in which counters are read and the order of the keys written
// back. A new counter needs a row and an updated count in the assert.
constexpr Field kFields[] = {
    {"page_count", &S::page_count},
    {"event_count", &S::event_count},
    {"transition_count", &S::transition_count},
    {"page_transition_count", &S::page_transition_count},
    {"frame_transition_count", &S::frame_transition_count},
    {"placement_count", &S::placement_count},
    {"split_count", &S::split_count},
    {"overflow_event_count", &S::overflow_event_count},
    {"recoverable_overflow_count", &S::recoverable_overflow_count},
    {"fatal_overflow_count", &S::fatal_overflow_count},
    {"low_coverage_page_count", &S::low_coverage_page_count},
    {"flowable_overlap_count", &S::flowable_overlap_count},
    {"text_overlap_count", &S::text_overlap_count},
};
// Makes the build fail if a row is added or dropped without the expected count being changed too.
static_assert(std::size(kFields) == 13);

}  // namespace

bool pagination_trace_summary_from_py(PyObject* o, std::optional<traces::PaginationTraceSummary>& out) {
  // `out` is cleared first, so every false return and the omitted/None case leave no record.
  out.reset();
  if (o == nullptr || o == Py_None) return true;
  if (!PyDict_Check(o)) {
    PyErr_SetString(PyExc_ValueError, "pagination_trace_summary must be a dict when supplied");
    return false;
  }
  traces::PaginationTraceSummary summary;
  for (const Field& f : kFields) {
    // The first counter that fails to convert ends the read with false; the partly filled summary
    // is discarded and `out` stays empty.
    if (!py_dict_optional_i64(o, f.key, summary.*f.member)) return false;
  }
  // A record is stored only after all thirteen counters have been read.
  out = summary;
  return true;
}

PyRef pagination_trace_summary_to_py(const traces::PaginationTraceSummary& summary) {
  DictBuilder d;
  for (const Field& f : kFields) {
    const std::optional<int64_t>& v = summary.*f.member;
    // Absent counters get no key. For example, a summary with only page_count=3 and split_count=0
    // gives {"page_count": 3, "split_count": 0}.
    if (v) d.set(f.key, py_i64(*v));
  }
  return d.finish();
}

}  // namespace vellora::python
