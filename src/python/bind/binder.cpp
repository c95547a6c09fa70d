// Binding positional and keyword arguments to parameter slots, in the interpreter's order of checks: too many
// positional arguments, then each keyword in call order, then the missing required parameters.
#include "python/bind/binder.h"

#include <string>
#include <vector>

namespace vellora::python {

// A parameter with a default prints as name=default_text and a required one as its bare name. For
// a method with html, css and deterministic_hash (default "None"), the result is "($self, html,
// css, deterministic_hash=None)".
std::string signature_text(const EntrySig& sig) {
  std::string out = "(";
  bool first = true;
  if (sig.method) {
    out += "$self";
    first = false;
  }
  for (size_t i = 0; i < sig.count; ++i) {
    if (!first) out += ", ";
    first = false;
    out += sig.params[i].name;
    if (sig.params[i].default_text != nullptr) {
      out += '=';
      out += sig.params[i].default_text;
    }
  }
  out += ')';
  return out;
}

// The "\n--\n\n" marker after the signature is what lets the interpreter split __text_signature__
// from the rest of the docstring.
std::string doc_text(const EntrySig& sig) { return sig.name + signature_text(sig) + "\n--\n\n"; }

namespace {

size_t required_count(const EntrySig& sig) {
  size_t r = 0;
  for (size_t i = 0; i < sig.count; ++i) {
    if (sig.params[i].default_text == nullptr) ++r;
  }
  return r;
}

// Follows the interpreter's wording: with no defaults it names one count, otherwise a range from
// the required count to all parameters. With 2 of 3 parameters required and 4 given, it reads
// "takes from 2 to 3 positional arguments but 4 were given".
void raise_too_many_positional(const EntrySig& sig, Py_ssize_t given) {
  size_t r = required_count(sig);
  const char* verb = given == 1 ? "was" : "were";
  if (r == sig.count) {
    PyErr_Format(PyExc_TypeError, "%s takes %zu positional arguments but %zd %s given", sig.qualified, sig.count,
                 given, verb);
  } else {
    PyErr_Format(PyExc_TypeError, "%s takes from %zu to %zu positional arguments but %zd %s given", sig.qualified, r,
                 sig.count, given, verb);
  }
}

// Names are quoted and joined as the interpreter does: 'a' alone, 'a' and 'b' for two, and 'a',
// 'b', and 'c' for three or more.
void raise_missing(const EntrySig& sig, const std::vector<const char*>& missing) {
  std::string names;
  for (size_t i = 0; i < missing.size(); ++i) {
    if (i > 0) {
      if (missing.size() == 2) {
        names += " and ";
      } else {
        names += i + 1 == missing.size() ? ", and " : ", ";
      }
    }
    names += '\'';
    names += missing[i];
    names += '\'';
  }
  PyErr_Format(PyExc_TypeError, "%s missing %zu required positional argument%s: %s", sig.qualified, missing.size(),
               missing.size() == 1 ? "" : "s", names.c_str());
}

// Places one keyword argument; false with the TypeError set when it is unknown or already given.
bool place_keyword(const EntrySig& sig, PyObject* key, PyObject* value, PyObject** slots) {
  for (size_t i = 0; i < sig.count; ++i) {
    // A key that is not a str matches no parameter and falls through to the unexpected-keyword
    // error, where %S formats it with str().
    if (PyUnicode_Check(key) && PyUnicode_CompareWithASCIIString(key, sig.params[i].name) == 0) {
      // A non-null slot means a positional argument or an earlier keyword already filled this
      // parameter.
      if (slots[i] != nullptr) {
        PyErr_Format(PyExc_TypeError, "%s got multiple values for argument '%s'", sig.qualified, sig.params[i].name);
        return false;
      }
      slots[i] = value;
      return true;
    }
  }
  PyErr_Format(PyExc_TypeError, "%s got an unexpected keyword argument '%S'", sig.qualified, key);
  return false;
}

bool check_missing(const EntrySig& sig, PyObject** slots) {
  std::vector<const char*> missing;
  for (size_t i = 0; i < sig.count; ++i) {
    if (sig.params[i].default_text == nullptr && slots[i] == nullptr) missing.push_back(sig.params[i].name);
  }
  if (missing.empty()) return true;
  raise_missing(sig, missing);
  return false;
}

bool place_positional(const EntrySig& sig, PyObject* const* args, Py_ssize_t nargs, PyObject** slots) {
  // Every slot is cleared first, so check_missing can treat nullptr as omitted. The clearing runs
  // even when the count check then fails.
  for (size_t i = 0; i < sig.count; ++i) slots[i] = nullptr;
  if (nargs < 0 || static_cast<size_t>(nargs) > sig.count) {
    raise_too_many_positional(sig, nargs);
    return false;
  }
  for (Py_ssize_t i = 0; i < nargs; ++i) slots[i] = args[i];
  return true;
}

}  // namespace

bool bind_fastcall(const EntrySig& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                   PyObject** slots) {
  // PyVectorcall_NARGS removes the offset flag bit, so nargs can be used as a count.
  nargs = PyVectorcall_NARGS(nargs);
  if (!place_positional(sig, args, nargs, slots)) return false;
  if (kwnames != nullptr) {
    Py_ssize_t nkw = PyTuple_GET_SIZE(kwnames);
    for (Py_ssize_t k = 0; k < nkw; ++k) {
      // Keyword values follow the positional ones in the same array, so keyword k's value is at
      // args[nargs + k].
      if (!place_keyword(sig, PyTuple_GET_ITEM(kwnames, k), args[nargs + k], slots)) return false;
    }
  }
  return check_missing(sig, slots);
}

bool bind_tuple_dict(const EntrySig& sig, PyObject* args, PyObject* kwargs, PyObject** slots) {
  Py_ssize_t nargs = args != nullptr ? PyTuple_GET_SIZE(args) : 0;
  // items points into the tuple's own storage, so the slots borrow the tuple's references.
  PyObject* const* items = args != nullptr ? &PyTuple_GET_ITEM(args, 0) : nullptr;
  if (!place_positional(sig, items, nargs, slots)) return false;
  if (kwargs != nullptr) {
    Py_ssize_t pos = 0;
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    // Keywords are placed in the dict's iteration order, which decides which error is raised first
    // when several are bad.
    while (PyDict_Next(kwargs, &pos, &key, &value)) {
      if (!place_keyword(sig, key, value, slots)) return false;
    }
  }
  return check_missing(sig, slots);
}

}  // namespace vellora::python
