// WatermarkSpec(kind, value, layer="overlay", semantics=None, opacity=0.15, rotation_deg=0.0, font_name=None,
// font_size=None, color=None): stores the converted values unchecked; the words are checked when it is used.
#include "python/engine/watermark_type.h"

#include <iterator>
#include <new>

#include "python/bind/convert.h"
#include "python/bind/entries.h"

namespace vellora::python {

namespace {

// The ObjectBase comes first so that a PyObject* can be cast to this struct. `fields` is a
// separate heap allocation owned by the object and deleted in dealloc.
struct WatermarkSpecObject {
  ObjectBase base;
  WatermarkFields* fields;
};

using K = ArgKind;

// The order of the entries fixes the slot index that convert reads: kind is s[0] and color is
// s[8]. The default strings describe the signature. An absent optional slot is left null, and the
// field keeps WatermarkFields' own initial value.
constexpr Param kParams[] = {
    {"kind", nullptr, K::Text},        {"value", nullptr, K::Text},     {"layer", "\"overlay\"", K::Text},
    {"semantics", "None", K::OptText}, {"opacity", "0.15", K::F32},     {"rotation_deg", "0.0", K::F32},
    {"font_name", "None", K::OptText}, {"font_size", "None", K::OptF32}, {"color", "None", K::OptText},
};

const EntrySig kSignature{"WatermarkSpec", "WatermarkSpec.__new__()", kParams, std::size(kParams), false};

PyTypeObject* g_type = nullptr;

// Each failed conversion reports the parameter's name through arg_failed and stops at the first
// failure. font_size is converted by hand so that both an absent slot and None leave it unset.
bool convert(PyObject** s, WatermarkFields& w) {
  if (!to_text_copy(s[0], w.kind)) return arg_failed("kind");
  if (!to_text_copy(s[1], w.value)) return arg_failed("value");
  if (s[2] != nullptr && !to_text_copy(s[2], w.layer)) return arg_failed("layer");
  if (!to_opt_text(s[3], w.semantics)) return arg_failed("semantics");
  if (s[4] != nullptr && !to_f32(s[4], w.opacity)) return arg_failed("opacity");
  if (s[5] != nullptr && !to_f32(s[5], w.rotation_deg)) return arg_failed("rotation_deg");
  if (!to_opt_text(s[6], w.font_name)) return arg_failed("font_name");
  if (s[7] != nullptr && s[7] != Py_None) {
    float size = 0;
    if (!to_f32(s[7], size)) return arg_failed("font_size");
    w.font_size = size;
  }
  if (!to_opt_text(s[8], w.color)) return arg_failed("color");
  return true;
}

// The fields are converted before tp_alloc, so a bad argument never creates an instance. Every
// failure path deletes `fields` and returns null.
PyObject* new_impl(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  PyObject* slots[std::size(kParams)];
  if (!bind_tuple_dict(kSignature, args, kwargs, slots)) return nullptr;
  auto* fields = new (std::nothrow) WatermarkFields();
  if (fields == nullptr) return PyErr_NoMemory();
  if (!convert(slots, *fields)) {
    delete fields;
    return nullptr;
  }
  PyObject* self = type->tp_alloc(type, 0);
  if (self == nullptr) {
    delete fields;
    return nullptr;
  }
  auto* obj = reinterpret_cast<WatermarkSpecObject*>(self);
  // The borrow flag is reset to its empty state before the fields are attached, so the first
  // borrow starts from zero.
  obj->base.borrow = BorrowFlag{};
  obj->fields = fields;
  return self;
}

PyObject* tp_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  return guard_cpp([&] { return new_impl(type, args, kwargs); });
}

// The type is read before tp_free because `self` must not be touched after it is freed. The type
// is DECREF'd last, releasing the reference each heap-type instance holds on its type.
void dealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  delete reinterpret_cast<WatermarkSpecObject*>(self)->fields;
  type->tp_free(self);
  Py_DECREF(type);
}

}  // namespace

PyTypeObject* watermark_spec_type() { return g_type; }

PyObject* make_watermark_spec_type() {
  // The string is static because tp_doc and the type keep pointing into it after this function
  // returns.
  static std::string doc = doc_text(kSignature);
  PyType_Slot slots[] = {
      {Py_tp_new, reinterpret_cast<void*>(tp_new)},
      {Py_tp_dealloc, reinterpret_cast<void*>(dealloc)},
      {Py_tp_doc, const_cast<char*>(doc.c_str())},
      {0, nullptr},
  };
  PyType_Spec spec = {"builtins.WatermarkSpec", static_cast<int>(sizeof(WatermarkSpecObject)), 0,
                      Py_TPFLAGS_DEFAULT, slots};
  PyObject* type = make_final_type(spec, "WatermarkSpec", doc.c_str());
  if (type == nullptr) return nullptr;
  // g_type stays null until this succeeds; watermark_fields_from_py type-checks its argument
  // against it.
  g_type = reinterpret_cast<PyTypeObject*>(type);
  return type;
}

// Copies the whole WatermarkFields out while holding a shared borrow, so the caller owns an
// independent copy.
bool watermark_fields_from_py(PyObject* o, WatermarkFields& out) {
  return to_class_copy(
      o, g_type, "WatermarkSpec", out, [](PyObject* x) -> BorrowFlag& { return borrow_flag(x); },
      [](PyObject* x) { return *reinterpret_cast<WatermarkSpecObject*>(x)->fields; });
}

}  // namespace vellora::python
