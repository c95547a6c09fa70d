// AssetKind, Asset and AssetBundle. An Asset wraps one loaded asset, a bundle the engine's asset list; both are
// only ever appended to or read.
#include "python/assets/asset_types.h"

#include <iterator>
#include <new>
#include <utility>

#include "assets/bundle.h"
#include "python/assets/asset_load.h"
#include "python/bind/build.h"
#include "python/bind/convert.h"
#include "python/bind/entries.h"

namespace vellora::python {

// Used as tp_new for AssetKind and Asset; AssetBundle uses bundle_new instead.
PyObject* no_constructor(PyTypeObject*, PyObject*, PyObject*) {
  PyErr_SetString(PyExc_TypeError, "No constructor defined");
  return nullptr;
}

namespace {

// The Python object is an ObjectBase header followed by an owning pointer to a heap Asset, which
// asset_dealloc deletes.
struct AssetObject {
  ObjectBase base;
  assets::Asset* asset;
};

// Same layout as AssetObject, owning a heap AssetBundle that bundle_dealloc deletes.
struct AssetBundleObject {
  ObjectBase base;
  assets::AssetBundle* bundle;
};

using K = ArgKind;

// These casts do no type check, so o must already be known to be an instance of the matching type,
// either as a method's self or after to_class_copy has checked it.
const assets::Asset& asset_of(PyObject* o) { return *reinterpret_cast<AssetObject*>(o)->asset; }
assets::AssetBundle& bundle_of(PyObject* o) { return *reinterpret_cast<AssetBundleObject*>(o)->bundle; }

PyObject* handle_info(const Entry&, PyObject* self, PyObject**) { return asset_info_to_py(asset_of(self)).release(); }

// The bundle is held exclusively (by the call frame) before the asset is converted and copied.
PyObject* handle_add(const Entry&, PyObject* self, PyObject** slots) {
  // The argument's Asset is copied out, so the caller's Asset object and the bundle's entry are
  // separate values.
  assets::Asset asset;
  if (!to_class_copy(slots[0], asset_type(), "Asset", asset, borrow_flag,
                     [](PyObject* o) { return asset_of(o); })) {
    return arg_error("asset");
  }
  bundle_of(self).assets.push_back(std::move(asset));
  Py_RETURN_NONE;
}

// The returned Asset object is created before the append, so if wrapping fails the bundle is left
// unchanged; the returned object holds its own copy, separate from the bundle's entry.
PyObject* handle_add_file(const Entry&, PyObject* self, PyObject** slots) {
  assets::Asset asset;
  if (!asset_from_slots(slots, "path", asset)) return nullptr;
  PyRef wrapped = PyRef::steal(wrap_asset(asset));
  if (!wrapped) return nullptr;
  bundle_of(self).assets.push_back(std::move(asset));
  return wrapped.release();
}

PyObject* handle_css(const Entry&, PyObject* self, PyObject**) { return py_text(bundle_of(self).css_text()).release(); }

// The first asset whose info fails ends the call with its exception set, and the partial list is
// not returned.
PyObject* handle_assets_info(const Entry&, PyObject* self, PyObject**) {
  ListBuilder list;
  for (const assets::Asset& a : bundle_of(self).assets) {
    PyRef info = asset_info_to_py(a);
    if (!info) return nullptr;
    list.append(std::move(info));
  }
  return list.finish().release();
}

constexpr Param kAdd[] = {{"asset", nullptr, K::Instance}};
// The order must match the slot indices asset_from_slots reads: 0 path, 1 kind, 2 name, 3 trusted,
// 4 remote.
constexpr Param kAddFile[] = {{"path", nullptr, K::Text},
                              {"kind", nullptr, K::Text},
                              {"name", "None", K::OptText},
                              {"trusted", "False", K::Bool},
                              {"remote", "False", K::Bool}};

// info only reads the asset, so it takes a shared borrow; add and add_file append, so they take an
// exclusive one.
const Entry kAssetMethods[] = {
    Entry{EntrySig{"info", "Asset.info()", nullptr, 0, true}, Borrow::Shared, handle_info, true},
};

const Entry kBundleMethods[] = {
    Entry{EntrySig{"add", "AssetBundle.add()", kAdd, std::size(kAdd), true}, Borrow::Exclusive, handle_add, false},
    Entry{EntrySig{"add_file", "AssetBundle.add_file()", kAddFile, std::size(kAddFile), true}, Borrow::Exclusive,
          handle_add_file, false},
    Entry{EntrySig{"css", "AssetBundle.css()", nullptr, 0, true}, Borrow::Shared, handle_css, true},
    Entry{EntrySig{"assets_info", "AssetBundle.assets_info()", nullptr, 0, true}, Borrow::Shared,
          handle_assets_info, true},
};

// AssetBundle() takes no parameters; bundle_new binds its arguments against this signature, and
// the class doc text is built from it.
const EntrySig kBundleSignature{"AssetBundle", "AssetBundle.__new__()", nullptr, 0, false};

// These stay null until make_asset_type and make_asset_bundle_type run; wrap_asset dereferences
// g_asset, so the Asset type must be made first.
PyTypeObject* g_asset = nullptr;
PyTypeObject* g_bundle = nullptr;

// The native bundle is allocated before the Python object and deleted if tp_alloc fails, so
// neither allocation leaks.
PyObject* bundle_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  if (!bind_tuple_dict(kBundleSignature, args, kwargs, nullptr)) return nullptr;
  auto* bundle = new (std::nothrow) assets::AssetBundle();
  if (bundle == nullptr) return PyErr_NoMemory();
  PyObject* self = type->tp_alloc(type, 0);
  if (self == nullptr) {
    delete bundle;
    return nullptr;
  }
  auto* obj = reinterpret_cast<AssetBundleObject*>(self);
  obj->base.borrow = BorrowFlag{};
  obj->bundle = bundle;
  return self;
}

void bundle_dealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  // Deleting the owned pointer before tp_free matters, because the pointer lives in the memory
  // tp_free releases; the final Py_DECREF drops the reference each instance holds on its type.
  delete reinterpret_cast<AssetBundleObject*>(self)->bundle;
  type->tp_free(self);
  Py_DECREF(type);
}

void asset_dealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  delete reinterpret_cast<AssetObject*>(self)->asset;
  type->tp_free(self);
  Py_DECREF(type);
}

// A null store is used for AssetKind, which is never looked up later.
PyObject* finish_type(PyType_Spec& spec, const char* bare_name, PyTypeObject** store, const char* doc = nullptr) {
  PyObject* type = make_final_type(spec, bare_name, doc);
  if (type == nullptr) return nullptr;
  if (store != nullptr) *store = reinterpret_cast<PyTypeObject*>(type);
  return type;
}

}  // namespace

PyTypeObject* asset_type() { return g_asset; }
PyTypeObject* asset_bundle_type() { return g_bundle; }

PyObject* wrap_asset(const assets::Asset& asset) {
  // The object owns its own copy, so later changes to the caller's Asset, such as a bundle's
  // entry, do not reach it.
  auto* copy = new (std::nothrow) assets::Asset(asset);
  if (copy == nullptr) return PyErr_NoMemory();
  PyObject* self = g_asset->tp_alloc(g_asset, 0);
  if (self == nullptr) {
    delete copy;
    return nullptr;
  }
  auto* obj = reinterpret_cast<AssetObject*>(self);
  obj->base.borrow = BorrowFlag{};
  obj->asset = copy;
  return self;
}

bool asset_bundle_from_py(PyObject* o, assets::AssetBundle& out) {
  return to_class_copy(o, asset_bundle_type(), "AssetBundle", out, borrow_flag,
                       [](PyObject* b) { return bundle_of(b); });
}

PyObject* make_asset_kind_type() {
  PyType_Slot slots[] = {
      {Py_tp_new, reinterpret_cast<void*>(no_constructor)},
      {0, nullptr},
  };
  // The basic size is sizeof(PyObject) because AssetKind instances cannot be created and the class
  // carries only attributes.
  PyType_Spec spec = {"builtins.AssetKind", static_cast<int>(sizeof(PyObject)), 0, Py_TPFLAGS_DEFAULT, slots};
  PyObject* type = finish_type(spec, "AssetKind", nullptr);
  if (type == nullptr) return nullptr;
  // Each class attribute is a plain str equal to a word parse_asset_kind accepts, such as
  // AssetKind.Pdf == "pdf".
  static const char* const kAttrs[][2] = {{"Css", "css"}, {"Font", "font"}, {"Image", "image"},
                                          {"Pdf", "pdf"}, {"Svg", "svg"},   {"Other", "other"}};
  for (const auto& attr : kAttrs) {
    PyObject* word = PyUnicode_FromString(attr[1]);
    // If any attribute fails to set, the partly built type is released and nullptr is returned.
    if (word == nullptr || PyObject_SetAttrString(type, attr[0], word) != 0) {
      Py_XDECREF(word);
      Py_DECREF(type);
      return nullptr;
    }
    Py_DECREF(word);
  }
  return type;
}

PyObject* make_asset_type() {
  PyType_Slot slots[] = {
      {Py_tp_new, reinterpret_cast<void*>(no_constructor)},
      {Py_tp_dealloc, reinterpret_cast<void*>(asset_dealloc)},
      {Py_tp_methods, make_method_defs<kAssetMethods>()},
      {0, nullptr},
  };
  PyType_Spec spec = {"builtins.Asset", static_cast<int>(sizeof(AssetObject)), 0, Py_TPFLAGS_DEFAULT, slots};
  return finish_type(spec, "Asset", &g_asset);
}

PyObject* make_asset_bundle_type() {
  // The doc text is static, so the pointer stored in the slot stays valid for the life of the
  // type; it is built on the first call.
  static std::string doc = doc_text(kBundleSignature);
  PyType_Slot slots[] = {
      {Py_tp_new, reinterpret_cast<void*>(bundle_new)},
      {Py_tp_dealloc, reinterpret_cast<void*>(bundle_dealloc)},
      {Py_tp_methods, make_method_defs<kBundleMethods>()},
      {Py_tp_doc, const_cast<char*>(doc.c_str())},
      {0, nullptr},
  };
  PyType_Spec spec = {"builtins.AssetBundle", static_cast<int>(sizeof(AssetBundleObject)), 0, Py_TPFLAGS_DEFAULT,
                      slots};
  return finish_type(spec, "AssetBundle", &g_bundle, doc.c_str());
}

}  // namespace vellora::python
