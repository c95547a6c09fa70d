// The _vellora extension module: single-phase initialisation, one module object per process, five classes and
// seventeen functions registered in a fixed order, each name appended to __all__.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstring>

#include "python/assets/asset_types.h"
#include "python/engine/engine_object.h"
#include "python/engine/watermark_type.h"
#include "python/functions.h"

namespace vellora::python {

namespace {

PyModuleDef kModuleDef = {
    PyModuleDef_HEAD_INIT, "_vellora", "", 0, nullptr, nullptr, nullptr, nullptr, nullptr,
};

PyObject* g_module = nullptr;
PyInterpreterState* g_interpreter = nullptr;

// Adds `value` (stolen) as an attribute and appends its name to __all__.
bool add(PyObject* module, PyObject* all, const char* name, PyObject* value) {
  if (value == nullptr) return false;
  if (PyModule_AddObject(module, name, value) != 0) {
    Py_DECREF(value);
    return false;
  }
  PyObject* n = PyUnicode_FromString(name);
  if (n == nullptr) return false;
  int rc = PyList_Append(all, n);
  Py_DECREF(n);
  return rc == 0;
}

PyObject* create_module() {
  PyObject* m = PyModule_Create(&kModuleDef);
  if (m == nullptr) return nullptr;
  PyObject* all = PyList_New(0);
  if (all == nullptr || PyModule_AddObject(m, "__all__", all) != 0) {
    Py_XDECREF(all);
    Py_DECREF(m);
    return nullptr;
  }
  bool ok = add(m, all, "PdfEngine", make_pdf_engine_type()) && add(m, all, "AssetKind", make_asset_kind_type()) &&
            add(m, all, "Asset", make_asset_type()) && add(m, all, "AssetBundle", make_asset_bundle_type()) &&
            add(m, all, "WatermarkSpec", make_watermark_spec_type());
  PyObject* name = PyModule_GetNameObject(m);
  for (PyMethodDef* def = module_function_defs(); ok && name != nullptr && def->ml_name != nullptr; ++def) {
    ok = add(m, all, def->ml_name, PyCFunction_NewEx(def, m, name));
  }
  ok = ok && name != nullptr;
  Py_XDECREF(name);
  if (!ok) {
    Py_DECREF(m);
    return nullptr;
  }
  return m;
}

}  // namespace

}  // namespace vellora::python

extern "C" __attribute__((visibility("default"))) PyObject* PyInit__vellora() {
  using namespace vellora::python;
  PyInterpreterState* interp = PyInterpreterState_Get();
  // The classes and the module are process-wide; a second interpreter cannot share them.
  if (g_interpreter != nullptr && g_interpreter != interp) {
    PyErr_SetString(PyExc_ImportError, "_vellora cannot be imported into more than one interpreter per process");
    return nullptr;
  }
  // A second import (after the module was removed from sys.modules) gets the same object back.
  if (g_module != nullptr) {
    Py_INCREF(g_module);
    return g_module;
  }
  PyObject* m = create_module();
  if (m == nullptr) return nullptr;
  Py_INCREF(m);
  g_module = m;
  g_interpreter = interp;
  return m;
}
