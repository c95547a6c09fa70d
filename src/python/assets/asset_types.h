// The asset classes: AssetKind (six str class attributes), Asset and AssetBundle.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "assets/bundle.h"

namespace vellora::python {

PyTypeObject* asset_type();
PyTypeObject* asset_bundle_type();
PyObject* make_asset_kind_type();
PyObject* make_asset_type();
PyObject* make_asset_bundle_type();

// A new Asset holding a copy of `asset`.
PyObject* wrap_asset(const assets::Asset& asset);
// A copy of an AssetBundle argument's assets, taken through a shared borrow of it (TypeError with target
// "AssetBundle" for anything else).
bool asset_bundle_from_py(PyObject* o, assets::AssetBundle& out);

// TypeError "No constructor defined", the tp_new of the classes Python cannot call.
PyObject* no_constructor(PyTypeObject*, PyObject*, PyObject*);

}  // namespace vellora::python
