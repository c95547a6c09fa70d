// The asset classes: AssetKind (six str class attributes), Asset and AssetBundle.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace vellora::python {

PyTypeObject* asset_type();
PyTypeObject* asset_bundle_type();
PyObject* make_asset_kind_type();
PyObject* make_asset_type();
PyObject* make_asset_bundle_type();

// TypeError "No constructor defined", the tp_new of the classes Python cannot call.
PyObject* no_constructor(PyTypeObject*, PyObject*, PyObject*);

}  // namespace vellora::python
