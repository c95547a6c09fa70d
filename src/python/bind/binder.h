// Argument binding for every entry of the module: one parameter table per entry drives both its stored text
// signature and the binding of positional and keyword arguments, with the interpreter's own message forms.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstddef>
#include <string>

namespace vellora::python {

// How an argument is converted (the call convention's kinds; later entries add their own).
enum class ArgKind : unsigned char {
  Any,        // handed over unconverted
  Text,       // str
  OptText,    // str or None
  TextList,   // sequence of str
  TextPairs,  // sequence of (str, str)
  TextMap,    // dict of str to str
  IndexPairs, // None or a sequence of (int, int), both non-negative
  PlanItems,  // sequence of (str, int, int, real, real), the ints non-negative
  U8,         // int 0..255
  U32,        // int 0..4294967295
  U64,        // non-negative int
  F32,        // real narrowed to 32 bits
  OptF32,     // real or None
  F64,        // real
  Bool,       // True or False
  Instance,   // an instance of one of the module's classes (checked by the entry)
};

// One parameter: its name, the default as written in the signature (nullptr: required) and its kind.
struct Param {
  const char* name;
  const char* default_text;
  ArgKind kind;
};

// The callable an argument list is bound for.
struct EntrySig {
  const char* name;       // "render_pdf"
  const char* qualified;  // "PdfEngine.render_pdf()", "inspect_pdf()"
  const Param* params;
  size_t count;
  bool method;  // a method's signature starts with "$self"
};

// "(html, css, deterministic_hash=None)" without the name; with "$self, " first for methods.
std::string signature_text(const EntrySig& sig);
// The documentation text the interpreter derives `__text_signature__` from: "name(…)\n--\n\n".
std::string doc_text(const EntrySig& sig);

// Binds a vectorcall argument list into `slots` (one per parameter, borrowed, nullptr when omitted). Returns false
// with a TypeError set when the arguments do not fit the parameters.
bool bind_fastcall(const EntrySig& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                   PyObject** slots);
// The same for a tuple and an optional dict (a type's `tp_new`).
bool bind_tuple_dict(const EntrySig& sig, PyObject* args, PyObject* kwargs, PyObject** slots);

}  // namespace vellora::python
