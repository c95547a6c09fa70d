// The _vellora extension module: single-phase initialisation, one module object per process.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace {

PyModuleDef kModuleDef = {
    PyModuleDef_HEAD_INIT,
    "_vellora",
    nullptr,
    -1,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

PyObject* g_module = nullptr;

}  // namespace

extern "C" __attribute__((visibility("default"))) PyObject* PyInit__vellora() {
  // A second import (after the module was removed from sys.modules) gets the same object back.
  if (g_module != nullptr) {
    Py_INCREF(g_module);
    return g_module;
  }
  PyObject* m = PyModule_Create(&kModuleDef);
  if (m == nullptr) return nullptr;
  Py_INCREF(m);
  g_module = m;
  return m;
}
