// Compose planning. The whole catalog is inspected and checked before anything is rendered; the interpreter lock
// is released around the render alone.
#include "python/render/plan_compose.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/debug_quote.h"
#include "python/bind/build.h"
#include "python/bind/convert.h"
#include "python/bind/errors.h"
#include "python/bind/gil.h"
#include "python/engine/engine_object.h"
#include "python/engine/engine_state.h"
#include "python/pdf/pdf_functions.h"
#include "python/render/render_results.h"

namespace vellora::python {

namespace {

// Template id to page count, for the templates that composition can use; the first unusable one fails.
bool usable_templates(const std::vector<TemplateCatalogReportItem>& items, std::map<std::string, size_t>& out) {
  // Items are checked in catalog order; the first with any issue raises a ValueError naming its
  // id, path and quoted issue codes, and later items are not looked at.
  for (const auto& item : items) {
    if (!item.issues.empty()) {
      std::vector<std::string> codes;
      for (auto code : item.issues) codes.emplace_back(pdfinspect::issue_code_string(code));
      raise_value_error("template catalog item is not composition-compatible for template_id=" + item.template_id + ": " +
                  item.path + " (issues=" + base::debug_quote_list(codes) + ")");
      return false;
    }
    // emplace does not overwrite, so if a template_id repeats here, the first entry's page count
    // is kept.
    out.emplace(item.template_id, item.report.page_count);
  }
  return true;
}

}  // namespace

// The slots are html, css, templates, dx and dy; dx and dy may be absent (null slot) and then stay
// 0.
PyObject* handle_plan_template_compose(const Entry&, PyObject* self, PyObject** slots) {
  std::string_view html;
  std::string_view css;
  std::vector<std::pair<std::string, std::string>> templates;
  float dx = 0;
  float dy = 0;
  if (!to_text(slots[0], html)) return arg_error("html");
  if (!to_text(slots[1], css)) return arg_error("css");
  if (!to_text_pairs(slots[2], templates)) return arg_error("templates");
  if (slots[3] != nullptr && !to_f32(slots[3], dx)) return arg_error("dx");
  if (slots[4] != nullptr && !to_f32(slots[4], dy)) return arg_error("dy");

  std::vector<TemplateCatalogReportItem> catalog;
  // inspect_template_catalog_entries has already set its ValueError on failure, so nullptr is
  // returned as is.
  if (!inspect_template_catalog_entries(templates, catalog)) return nullptr;
  std::map<std::string, size_t> page_counts;
  if (!usable_templates(catalog, page_counts)) return nullptr;

  const Vellora& engine = reinterpret_cast<PdfEngineObject*>(self)->state->engine;
  // The render alone runs without the lock, after the whole catalog has passed; a bad catalog
  // never triggers a render.
  auto rendered = without_gil([&] { return engine.render_with_page_data_and_template_bindings(html, css); });
  if (!rendered) return raise_engine_error(rendered.error());
  // Absent bindings and an empty binding list fail with different messages.
  if (!rendered->bindings) {
    return raise_value_error("template compose planning requires template_binding on PdfEngine and non-empty bindings");
  }
  if (rendered->bindings->empty()) return raise_value_error("template compose planning requires non-empty template bindings");

  // A sorted copy by page index; stable_sort keeps the engine's order among equal indices, and
  // this copy is also what "bindings" reports.
  std::vector<finalize::PageBindingDecision> decisions = *rendered->bindings;
  std::stable_sort(decisions.begin(), decisions.end(),
                   [](const auto& a, const auto& b) { return a.page_index < b.page_index; });
  ListBuilder plan;
  std::set<size_t> seen;
  for (const auto& d : decisions) {
    // A second decision for the same overlay page fails, with the 0-based index in the message.
    if (!seen.insert(d.page_index).second) {
      return raise_value_error("duplicate template binding for overlay page " + std::to_string(d.page_index));
    }
    auto found = page_counts.find(d.template_id);
    if (found == page_counts.end()) {
      // This message gives the 1-based page, unlike the duplicate message above.
      return raise_value_error("binding references unknown template_id at page " + std::to_string(d.page_index + 1) +
                         ": " + d.template_id);
    }
    DictBuilder item;
    item.set("page_index", py_u64(d.page_index))
        .set("page", py_u64(d.page_index + 1))
        .set("template_id", py_text(d.template_id))
        .set("template_page", py_u64(d.page_index % found->second))
        .set("overlay_page", py_u64(d.page_index))
        .set("dx", py_f64(dx))
        .set("dy", py_f64(dy));
    plan.append(item.finish());
  }

  // pages counts binding decisions and templates counts catalog entries; dx and dy are repeated
  // here and at the top level.
  DictBuilder metrics;
  metrics.set("pages", py_u64(decisions.size()))
      .set("templates", py_u64(catalog.size()))
      .set("dx", py_f64(dx))
      .set("dy", py_f64(dy));
  DictBuilder result;
  result.set("ok", py_bool(true))
      .set("dx", py_f64(dx))
      .set("dy", py_f64(dy))
      .set("page_data", page_data_context_to_py(rendered->page_data))
      .set("bindings", template_binding_decisions_to_py(decisions))
      .set("plan", plan.finish())
      .set("template_catalog", template_catalog_entries_to_py(catalog))
      .set("metrics", metrics.finish());
  return result.finish().release();
}

}  // namespace vellora::python
