// The dict readers the verification and option code share, under the embedded interpreter. The binding files they
// need and the interpreter itself come with the other embedded test of this executable.
#include "python/bind/dict_fields.h"

#include <gtest/gtest.h>

#include <string>

#include "python/bind/ref.h"

namespace vellora::python {
namespace {

// A dict made by a Python expression, after `setup` (statements) ran in the same namespace.
PyRef dict_of(const std::string& expr, const std::string& setup = "") {
  PyRef globals = PyRef::steal(PyDict_New());
  PyDict_SetItemString(globals.get(), "__builtins__", PyEval_GetBuiltins());
  if (!setup.empty()) PyRef::steal(PyRun_String(setup.c_str(), Py_file_input, globals.get(), globals.get()));
  PyRef v = PyRef::steal(PyRun_String(expr.c_str(), Py_eval_input, globals.get(), globals.get()));
  if (!v) PyErr_Print();
  return v;
}

const char* const kDictSubclass =
    "class D(dict):\n"
    "    def __getitem__(self, k): raise RuntimeError('item access used')\n"
    "    def get(self, k, default=None): raise RuntimeError('get used')\n";

struct TextCase {
  const char* dict;
  const char* want;
};

class DictText : public ::testing::TestWithParam<TextCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(Py_IsInitialized()); }
};

TEST_P(DictText, ReadsTheStoredStrOrNothing) {
  PyRef d = dict_of(GetParam().dict, kDictSubclass);
  ASSERT_TRUE(d);
  std::string out = "stale";
  ASSERT_TRUE(py_dict_text_or_empty(d.get(), "k", out));
  EXPECT_FALSE(PyErr_Occurred());
  EXPECT_EQ(out, GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DictText,
    ::testing::Values(TextCase{"{'k': 'caf\\u00e9'}", "caf\xc3\xa9"},  // kept as UTF-8
                      TextCase{"{'k': ''}", ""},
                      TextCase{"{}", ""},                          // missing
                      TextCase{"{'k': None}", ""},                 // None
                      TextCase{"{'k': 5}", ""},                    // not a str
                      TextCase{"{'k': b'abc'}", ""},               // bytes are no text
                      TextCase{"{'k': '\\udc80'}", ""},            // a lone surrogate cannot be encoded
                      TextCase{"D({'k': 'stored'})", "stored"}));  // a subclass is read through its storage

TEST(DictItem, MissingKeyIsNoValueAndLookupErrorsPassThrough) {
  ASSERT_TRUE(Py_IsInitialized());
  PyRef empty = dict_of("{}");
  ASSERT_TRUE(empty);
  PyObject* v = Py_None;
  ASSERT_TRUE(py_dict_item(empty.get(), "k", v));
  EXPECT_EQ(v, nullptr);

  // A stored key whose comparison raises makes the lookup itself fail, for every reader.
  PyRef bad = dict_of("{K(): 1}",
                      "class K:\n"
                      "    def __hash__(self): return hash('k')\n"
                      "    def __eq__(self, other): raise LookupError('compare failed')\n");
  ASSERT_TRUE(bad);
  EXPECT_FALSE(py_dict_item(bad.get(), "k", v));
  EXPECT_TRUE(PyErr_ExceptionMatches(PyExc_LookupError));
  PyErr_Clear();
  std::string out;
  EXPECT_FALSE(py_dict_text_or_empty(bad.get(), "k", out));
  EXPECT_TRUE(PyErr_ExceptionMatches(PyExc_LookupError));
  PyErr_Clear();
}

}  // namespace
}  // namespace vellora::python
