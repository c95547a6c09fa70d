// Argument converters shared by every entry. Each returns false with a Python exception set; `arg_failed` then
// names the argument in a TypeError (other exception classes pass unchanged).
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "python/bind/borrow.h"

namespace vellora::python {

// The type's bare name as messages show it ("bytes", "NoneType").
const char* type_name(PyObject* o);

// TypeError "'{type}' object cannot be converted to '{target}'".
void raise_cannot_convert(PyObject* o, const char* target);

// Replaces a TypeError (exactly that class) by TypeError "argument '{name}': {message}"; always returns false.
bool arg_failed(const char* name);
// The same for handlers that return the call's result.
inline PyObject* arg_error(const char* name) {
  arg_failed(name);
  return nullptr;
}

// Text: a str or str subclass, as a UTF-8 view valid while the object lives. Lone surrogates raise the
// interpreter's UnicodeEncodeError.
bool to_text(PyObject* o, std::string_view& out);
bool to_text_copy(PyObject* o, std::string& out);
// Optional text: nullptr (omitted) and None are absent.
bool to_opt_text(PyObject* o, std::optional<std::string>& out);
// List of texts: any sequence but a str, read by iteration; every item a str.
bool to_text_list(PyObject* o, std::vector<std::string>& out);
// List of text pairs: a sequence of 2-tuples of str.
bool to_text_pairs(PyObject* o, std::vector<std::pair<std::string, std::string>>& out);
// List of index pairs: a sequence of 2-tuples of non-negative int (u64 conversion).
bool to_index_pairs(PyObject* o, std::vector<std::pair<uint64_t, uint64_t>>& out);
// One compose plan row: template id, template page, overlay page, dx, dy.
struct PlanTuple {
  std::string template_id;
  uint64_t template_page = 0;
  uint64_t overlay_page = 0;
  float dx = 0;
  float dy = 0;
};
// List of plan rows: a sequence of 5-tuples (str, int, int, real, real); the reals narrowed to 32 bits.
bool to_plan_tuples(PyObject* o, std::vector<PlanTuple>& out);
// Text map: a dict (or subclass) of str to str, read in the dict's order.
bool to_text_map(PyObject* o, std::unordered_map<std::string, std::string>& out);

// Integers of the two families: u8/u32 through the signed 64-bit conversion plus a range check
// ("out of range integral type conversion attempted"); u64 through the index protocol.
bool to_u8(PyObject* o, uint8_t& out);
bool to_u32(PyObject* o, uint32_t& out);
bool to_u64(PyObject* o, uint64_t& out);
// Reals through the interpreter's float conversion; f32 narrows with IEEE rounding (±inf beyond range, NaN kept).
bool to_f64(PyObject* o, double& out);
bool to_f32(PyObject* o, float& out);

// Flags: exactly True or False (target "PyBool").
bool to_bool(PyObject* o, bool& out);
// The audits' flag: a Python bool or the numpy bool scalar (recognised by its type name).
bool to_bool_or_numpy(PyObject* o, bool& out);

// An instance of one of the module's classes, copied through a shared borrow of it. `flag_of` gives the borrow
// flag and `copy` the value of a checked instance.
template <class T, class FlagOf, class Copy>
bool to_class_copy(PyObject* o, PyTypeObject* type, const char* target, T& out, FlagOf flag_of, Copy copy) {
  if (!PyObject_TypeCheck(o, type)) {
    raise_cannot_convert(o, target);
    return false;
  }
  SharedBorrow borrow(flag_of(o));
  if (!borrow.ok()) return false;
  out = copy(o);
  return true;
}

}  // namespace vellora::python
