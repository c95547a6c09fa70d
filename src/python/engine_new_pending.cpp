// Construction while the engine builder is not in the tree: the options are bound and converted, then the
// constructor says that the engine is not available.
#if !__has_include("lib/vellora.h")
#include "python/bind/binder.h"
#include "python/bind/errors.h"
#include "python/engine_object.h"
#include "python/engine_options.h"

namespace vellora::python {

struct EngineState {};

void free_engine_state(EngineState* state) { delete state; }

PyObject* new_pdf_engine(PyTypeObject*, PyObject* args, PyObject* kwargs) {
  PyObject* slots[66];
  if (!bind_tuple_dict(engine_signature(), args, kwargs, slots)) return nullptr;
  EngineOptions options;
  if (!convert_engine_options(slots, options)) return nullptr;
  return raise_not_built("PdfEngine.__new__()");
}

}  // namespace vellora::python
#endif
