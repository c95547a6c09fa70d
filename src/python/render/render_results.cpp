// Page data, missing glyphs and binding decisions as Python dicts and lists, each built in one pass.
#include "python/render/render_results.h"

#include <algorithm>
#include <string>
#include <utility>

#include "python/bind/build.h"

namespace vellora::python {

namespace {

// The list is created at its final size and filled by PyList_SET_ITEM, which steals each item; on
// a failed conversion an empty PyRef is returned and the partly filled list is dropped.
PyRef text_list(const std::vector<std::string>& items) {
  PyRef list = PyRef::steal(PyList_New(static_cast<Py_ssize_t>(items.size())));
  if (!list) return {};
  for (size_t i = 0; i < items.size(); ++i) {
    PyRef item = py_text(items[i]);
    if (!item) return {};
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), item.release());
  }
  return list;
}

// Sets every entry of the map into `dict`, keys in ascending byte order so that runs agree.
bool set_sorted_values(PyObject* dict, const page_data::PageDataMap& map) {
  // Pointers to the entries are sorted, so no keys or values are copied or moved.
  std::vector<const std::pair<const std::string, page_data::PageDataValue>*> entries;
  entries.reserve(map.size());
  for (const auto& e : map) entries.push_back(&e);
  // std::string comparison is by byte, so "Total" sorts before "count" because 'T' (0x54) is below
  // 'c' (0x63).
  std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
  for (const auto* e : entries) {
    PyRef key = py_text(e->first);
    PyRef value = page_data_value_to_py(e->second);
    // Stops at the first failed conversion or insert; keys already set stay in dict, and the
    // caller then discards it.
    if (!key || !value || PyDict_SetItem(dict, key.get(), value.get()) != 0) return false;
  }
  return true;
}

}  // namespace

// Each kind gives an "op" word and a "value"; a sum also carries its scale and the text from
// format_scaled_int of the raw integer and that scale.
PyRef page_data_value_to_py(const page_data::PageDataValue& value) {
  DictBuilder d;
  switch (value.kind) {
    case page_data::PageDataValue::Kind::Every:
      d.set("op", py_text("every")).set("value", text_list(value.every));
      break;
    case page_data::PageDataValue::Kind::Count:
      d.set("op", py_text("count")).set("value", py_u64(value.count));
      break;
    case page_data::PageDataValue::Kind::Sum:
      d.set("op", py_text("sum"))
          .set("scale", py_u64(value.scale))
          .set("value", py_i64(value.sum))
          .set("formatted", py_text(page_data::format_scaled_int(value.sum, value.scale)));
      break;
  }
  return d.finish();
}

PyRef page_data_context_to_py(const page_data::PageDataContext& context) {
  PyRef pages = PyRef::steal(PyList_New(static_cast<Py_ssize_t>(context.pages.size())));
  if (!pages) return {};
  for (size_t i = 0; i < context.pages.size(); ++i) {
    PyRef page = PyRef::steal(PyDict_New());
    // Pages are numbered from 1: element i gets "page" i + 1, set before its sorted values.
    PyRef number = py_u64(i + 1);
    if (!page || !number || PyDict_SetItemString(page.get(), "page", number.get()) != 0) return {};
    if (!set_sorted_values(page.get(), context.pages[i])) return {};
    PyList_SET_ITEM(pages.get(), static_cast<Py_ssize_t>(i), page.release());
  }
  PyRef totals = PyRef::steal(PyDict_New());
  // Totals use the same sorted key order as each page.
  if (!totals || !set_sorted_values(totals.get(), context.totals)) return {};
  // page_count comes from the context itself, not from the length of pages.
  return DictBuilder()
      .set("page_count", py_u64(context.page_count))
      .set("pages", std::move(pages))
      .set("totals", std::move(totals))
      .finish();
}

PyRef page_data_context_to_py(const std::optional<page_data::PageDataContext>& context) {
  // An absent context becomes None.
  return context ? page_data_context_to_py(*context) : py_none();
}

PyRef glyph_report_to_py(glyph_report::GlyphReport&& report) {
  // The report is moved into a local so the caller's report is consumed by this call.
  glyph_report::GlyphReport owned = std::move(report);
  ListBuilder list;
  for (auto& [codepoint, glyph] : owned) {
    list.append(DictBuilder()
                    .set("codepoint", py_u64(codepoint))
                    .set("char", PyRef::steal(PyUnicode_FromOrdinal(static_cast<int>(glyph.character))))
                    .set("fonts_tried", text_list(glyph.fonts_tried))
                    .set("count", py_u64(glyph.count))
                    .finish());
    // Building stops after the first failed entry, so no further conversions run.
    if (!list.ok()) break;
  }
  return list.finish();
}

PyRef template_binding_decisions_to_py(const std::vector<finalize::PageBindingDecision>& decisions) {
  ListBuilder list;
  for (const finalize::PageBindingDecision& d : decisions) {
    list.append(DictBuilder()
                    .set("page_index", py_u64(d.page_index))
                    .set("page", py_u64(static_cast<uint64_t>(d.page_index) + 1))
                    .set("page_template_name", py_opt_text(d.page_template_name))
                    .set("feature_hits", text_list(d.feature_hits))
                    .set("template_id", py_text(d.template_id))
                    .set("source", py_text(finalize::to_word(d.source)))
                    .finish());
    if (!list.ok()) break;
  }
  return list.finish();
}

PyRef template_binding_decisions_to_py(const std::optional<std::vector<finalize::PageBindingDecision>>& decisions) {
  // An absent decision list becomes None.
  return decisions ? template_binding_decisions_to_py(*decisions) : py_none();
}

}  // namespace vellora::python
