// The pagination summary read from and written back to Python, under an embedded interpreter. The binding is not
// part of the core library, so the few files these conversions need are compiled in here.
#include "python/bind/build.cpp"                   // NOLINT(bugprone-suspicious-include)
#include "python/bind/dict_fields.cpp"             // NOLINT(bugprone-suspicious-include)
#include "python/traces/pagination_summary_py.cpp"  // NOLINT(bugprone-suspicious-include)

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellora::python {
namespace {

// Starts one interpreter before all tests of the executable and finalizes it after them.
// Py_InitializeEx(0) skips installing Python's signal handlers.
class Interpreter : public ::testing::Environment {
 public:
  void SetUp() override { Py_InitializeEx(0); }
  void TearDown() override { Py_FinalizeEx(); }
};

// Registration at static initialisation gives googletest ownership of the environment before any
// test runs.
const ::testing::Environment* const kInterpreter = ::testing::AddGlobalTestEnvironment(new Interpreter);

// Evaluates one expression after running `setup` (statements) in a fresh namespace.
PyRef eval(const std::string& expr, const std::string& setup = "") {
  // Each call gets a fresh namespace with builtins, so setup code can define classes and call
  // hash() without leaking into other tests.
  PyRef globals = PyRef::steal(PyDict_New());
  PyDict_SetItemString(globals.get(), "__builtins__", PyEval_GetBuiltins());
  // A failing setup is printed, which also clears the error; the expression then runs anyway and a
  // failure shows up as a null result.
  if (!setup.empty()) {
    PyRef done = PyRef::steal(PyRun_String(setup.c_str(), Py_file_input, globals.get(), globals.get()));
    if (!done) PyErr_Print();
  }
  PyRef v = PyRef::steal(PyRun_String(expr.c_str(), Py_eval_input, globals.get(), globals.get()));
  if (!v) PyErr_Print();
  return v;
}

// Comparing repr text checks both the values and the key order of written-back dicts. The UTF-8
// buffer belongs to r, and the std::string return value is built before r is released.
std::string repr(PyObject* o) {
  PyRef r = PyRef::steal(PyObject_Repr(o));
  return r ? PyUnicode_AsUTF8(r.get()) : "<repr failed>";
}

// The exception class name and message set by a failed read, cleared afterwards.
std::string take_error() {
  PyObject* type = nullptr;
  PyObject* value = nullptr;
  PyObject* tb = nullptr;
  PyErr_Fetch(&type, &value, &tb);
  PyErr_NormalizeException(&type, &value, &tb);
  std::string out = type != nullptr ? reinterpret_cast<PyTypeObject*>(type)->tp_name : "<none>";
  if (value != nullptr) {
    PyRef s = PyRef::steal(PyObject_Str(value));
    if (s) out += std::string(": ") + PyUnicode_AsUTF8(s.get());
  }
  Py_XDECREF(type);
  Py_XDECREF(value);
  Py_XDECREF(tb);
  return out;
}

// A missing argument (nullptr) and None both return true and reset an already filled optional to
// empty.
TEST(PaginationSummaryPy, NoneAndOmittedGiveNoRecord) {
  std::optional<traces::PaginationTraceSummary> out = traces::PaginationTraceSummary{};
  ASSERT_TRUE(pagination_trace_summary_from_py(nullptr, out));
  EXPECT_FALSE(out.has_value());
  out = traces::PaginationTraceSummary{};
  ASSERT_TRUE(pagination_trace_summary_from_py(Py_None, out));
  EXPECT_FALSE(out.has_value());
}

// An empty dict still gives a present record, with every field absent. Writing back omits absent
// fields, so the result is "{}".
TEST(PaginationSummaryPy, EmptyDictIsAnAllAbsentRecordAndWritesBackEmpty) {
  PyRef d = eval("{}");
  std::optional<traces::PaginationTraceSummary> out;
  ASSERT_TRUE(pagination_trace_summary_from_py(d.get(), out));
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(*out, traces::PaginationTraceSummary{});
  PyRef back = pagination_trace_summary_to_py(*out);
  ASSERT_TRUE(back);
  EXPECT_EQ(repr(back.get()), "{}");
}

// The counts round-trip in field order, but layout_collapse_detected is accepted on input and
// never written back.
TEST(PaginationSummaryPy, TraceSummaryRoundTripsWithoutTheCollapseFlag) {
  const char* summary =
      "{'page_count': 2, 'event_count': 2, 'transition_count': 1, 'page_transition_count': 1, "
      "'frame_transition_count': 0, 'placement_count': 1, 'split_count': 0, 'overflow_event_count': 0, "
      "'recoverable_overflow_count': 0, 'fatal_overflow_count': 0, 'low_coverage_page_count': 1, "
      "'flowable_overlap_count': 0, 'text_overlap_count': 0, 'layout_collapse_detected': True}";
  PyRef d = eval(summary);
  std::optional<traces::PaginationTraceSummary> out;
  ASSERT_TRUE(pagination_trace_summary_from_py(d.get(), out));
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(out->page_count, 2);
  EXPECT_EQ(out->low_coverage_page_count, 1);
  EXPECT_EQ(out->text_overlap_count, 0);
  PyRef back = pagination_trace_summary_to_py(*out);
  ASSERT_TRUE(back);
  EXPECT_EQ(repr(back.get()),
            "{'page_count': 2, 'event_count': 2, 'transition_count': 1, 'page_transition_count': 1, "
            "'frame_transition_count': 0, 'placement_count': 1, 'split_count': 0, 'overflow_event_count': 0, "
            "'recoverable_overflow_count': 0, 'fatal_overflow_count': 0, 'low_coverage_page_count': 1, "
            "'flowable_overlap_count': 0, 'text_overlap_count': 0}");
}

// None counts as absent (split_count), unknown keys such as 'other' are ignored and negatives are
// kept. Output keys follow field order, not input order.
TEST(PaginationSummaryPy, WritesKeysInFieldOrderWhateverTheInputOrder) {
  PyRef d = eval("{'text_overlap_count': -5, 'split_count': None, 'page_count': 3, 'other': 'x'}");
  std::optional<traces::PaginationTraceSummary> out;
  ASSERT_TRUE(pagination_trace_summary_from_py(d.get(), out));
  traces::PaginationTraceSummary want;
  want.page_count = 3;
  want.text_overlap_count = -5;
  EXPECT_EQ(*out, want);
  PyRef back = pagination_trace_summary_to_py(*out);
  EXPECT_EQ(repr(back.get()), "{'page_count': 3, 'text_overlap_count': -5}");
}

// An empty error means the read must succeed with page_count as given. Otherwise error holds
// either "Class: message" or just the class name.
struct ValueCase {
  const char* dict;
  const char* error;  // empty: reads; a class name alone compares only the class
  std::optional<int64_t> page_count;
};

class PaginationSummaryValues : public ::testing::TestWithParam<ValueCase> {};

// A failed read must leave out empty. When the expected text has no colon, the actual text is cut
// at its first colon so only the class is compared.
TEST_P(PaginationSummaryValues, ReadsOrRaisesTheInterpretersError) {
  const ValueCase& c = GetParam();
  PyRef d = eval(c.dict, "class IndexLike:\n    def __index__(self): return 7\n");
  ASSERT_TRUE(d);
  std::optional<traces::PaginationTraceSummary> out;
  bool ok = pagination_trace_summary_from_py(d.get(), out);
  if (std::string(c.error).empty()) {
    ASSERT_TRUE(ok) << take_error();
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->page_count, c.page_count);
  } else {
    ASSERT_FALSE(ok);
    EXPECT_FALSE(out.has_value());
    // Overflow texts differ between interpreter versions: only the class is compared for them.
    std::string error = take_error();
    if (std::string(c.error).find(':') == std::string::npos) error = error.substr(0, error.find(':'));
    EXPECT_EQ(error, c.error);
  }
}

// bool is read as an int (True is 1), and objects with __index__ are accepted (7). Floats raise
// TypeError, values outside int64 raise OverflowError, and anything that is not a dict raises
// ValueError. In the mixed case the reported error is about 'str', which shows event_count is read
// before split_count.
INSTANTIATE_TEST_SUITE_P(
    Cases, PaginationSummaryValues,
    ::testing::Values(
        ValueCase{"{'page_count': True}", "", 1}, ValueCase{"{'page_count': False}", "", 0},
        ValueCase{"{'page_count': -9223372036854775808}", "", INT64_MIN},
        ValueCase{"{'page_count': 9223372036854775807}", "", INT64_MAX},
        ValueCase{"{'page_count': IndexLike()}", "", 7},
        ValueCase{"{'page_count': 2.0}", "TypeError: 'float' object cannot be interpreted as an integer", {}},
        ValueCase{"{'page_count': 2**63}", "OverflowError", {}},
        ValueCase{"{'page_count': -2**63 - 1}", "OverflowError", {}},
        // The first failing field in field order wins, whatever the dict's order.
        ValueCase{"{'split_count': 1.5, 'event_count': 'x'}",
                  "TypeError: 'str' object cannot be interpreted as an integer", {}},
        ValueCase{"[1, 2]", "ValueError: pagination_trace_summary must be a dict when supplied", {}},
        ValueCase{"'page_count'", "ValueError: pagination_trace_summary must be a dict when supplied", {}},
        ValueCase{"3", "ValueError: pagination_trace_summary must be a dict when supplied", {}}));

// The subclass raises on both [] and get(), so a successful read shows the values come from the
// underlying dict storage.
TEST(PaginationSummaryPy, DictSubclassIsReadThroughItsStorage) {
  PyRef d = eval("D({'page_count': 4})",
                 "class D(dict):\n"
                 "    def __getitem__(self, k): raise RuntimeError('item access used')\n"
                 "    def get(self, k, default=None): raise RuntimeError('get used')\n");
  ASSERT_TRUE(d);
  std::optional<traces::PaginationTraceSummary> out;
  ASSERT_TRUE(pagination_trace_summary_from_py(d.get(), out)) << take_error();
  EXPECT_EQ(out->page_count, 4);
}

// K hashes like 'page_count', so the lookup reaches K.__eq__, whose LookupError must come back
// unchanged with false.
TEST(PaginationSummaryPy, KeyLookupErrorsPassThrough) {
  // A stored key whose comparison raises makes the lookup itself fail.
  PyRef d = eval("{K(): 1}",
                 "class K:\n"
                 "    def __hash__(self): return hash('page_count')\n"
                 "    def __eq__(self, other): raise LookupError('compare failed')\n");
  ASSERT_TRUE(d);
  std::optional<int64_t> v;
  EXPECT_FALSE(py_dict_optional_i64(d.get(), "page_count", v));
  EXPECT_EQ(take_error(), "LookupError: compare failed");
}

}  // namespace
}  // namespace vellora::python
