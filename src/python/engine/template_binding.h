// The `template_binding` option: a dict of a default template id, page-template and feature maps and a feature
// prefix, read into the engine's template binding record.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "finalize/template_binding.h"

namespace vellora::python {

// False with one of the parser's ValueErrors set; wrong inner types never become TypeErrors.
bool parse_template_binding_spec(PyObject* value, finalize::TemplateBindingSpec& out);

}  // namespace vellora::python
