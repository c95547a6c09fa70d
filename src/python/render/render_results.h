// The Python form of what a render returns beside the PDF: the page-data dict, the missing-glyph list and the
// binding-decision list. All run with the interpreter lock held; nullptr (empty) with the exception set on failure.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <optional>
#include <vector>

#include "finalize/bindings.h"
#include "font/glyph_report.h"
#include "page_data/context.h"
#include "python/bind/ref.h"

namespace vellora::python {

// {"page_count", "pages": [{"page": n, key: value dict, ...}], "totals": {key: value dict}}; context keys in
// ascending byte order after `page` (a key named "page" replaces the page number).
PyRef page_data_context_to_py(const page_data::PageDataContext& context);
// None when absent.
PyRef page_data_context_to_py(const std::optional<page_data::PageDataContext>& context);

// {"op": "every", "value": [...]}, {"op": "count", "value": n} or
// {"op": "sum", "scale": s, "value": v, "formatted": "..."}.
PyRef page_data_value_to_py(const page_data::PageDataValue& value);

// One {"codepoint", "char", "fonts_tried", "count"} dict per entry in ascending code point; consumes the report.
PyRef glyph_report_to_py(glyph_report::GlyphReport&& report);

// One {"page_index", "page", "page_template_name", "feature_hits", "template_id", "source"} dict per decision.
PyRef template_binding_decisions_to_py(const std::vector<finalize::PageBindingDecision>& decisions);
// None when absent.
PyRef template_binding_decisions_to_py(const std::optional<std::vector<finalize::PageBindingDecision>>& decisions);

}  // namespace vellora::python
