// The PDF inspection, stamping and composition functions. Inspection keeps the interpreter lock (its reads refuse
// anything but regular files); stamping and composition release it once their arguments are converted, so that
// writing the output (a FIFO, a slow disk) blocks only the calling thread.
#include "python/pdf/pdf_functions.h"

#include <optional>
#include <set>

#include "finalize/pdf_compose.h"
#include "python/bind/build.h"
#include "python/bind/convert.h"
#include "python/bind/errors.h"
#include "python/bind/gil.h"

namespace vellora::python {

namespace {

// Strips leading and trailing ASCII whitespace: the space character plus the range from tab to
// carriage return. Example: "\t id \n" gives "id", and a string of only spaces gives "".
std::string trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  auto space = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (b < e && space(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && space(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// Takes ownership of value. A null value, from a builder that failed with its error set, returns
// false without touching the dict. PyDict_SetItemString adds its own reference, and the PyRef
// drops this one on return.
bool set_item(PyObject* dict, const char* key, PyRef value) {
  return value && PyDict_SetItemString(dict, key, value.get()) == 0;
}

// The report's keys after path: pdf_version, page_count, encrypted, file_size_bytes, warnings, composition.
bool fill_report(PyObject* dict, const pdfinspect::PdfInspectReport& r,
                 const std::vector<pdfinspect::PdfIssueCode>& issues) {
  if (!set_item(dict, "pdf_version", py_text(r.pdf_version))) return false;
  if (!set_item(dict, "page_count", py_u64(r.page_count))) return false;
  if (!set_item(dict, "encrypted", py_bool(r.encrypted))) return false;
  if (!set_item(dict, "file_size_bytes", py_u64(r.file_size_bytes))) return false;
  // Each warning becomes a dict with code and message. Any failure abandons the report and leaves
  // the partly filled dict for the caller to drop.
  PyRef warnings = PyRef::steal(PyList_New(0));
  if (!warnings) return false;
  for (const auto& w : r.warnings) {
    PyRef item = PyRef::steal(PyDict_New());
    if (!item || !set_item(item.get(), "code", py_text(w.code)) ||
        !set_item(item.get(), "message", py_text(w.message)) || PyList_Append(warnings.get(), item.get()) != 0)
      return false;
  }
  if (!set_item(dict, "warnings", std::move(warnings))) return false;
  PyRef composition = PyRef::steal(PyDict_New());
  PyRef codes = PyRef::steal(PyList_New(0));
  if (!composition || !codes) return false;
  // The issue codes are listed as strings in the order given. supported is true exactly when that
  // list is empty.
  for (auto code : issues) {
    PyRef word = py_text(pdfinspect::issue_code_string(code));
    if (!word || PyList_Append(codes.get(), word.get()) != 0) return false;
  }
  if (!set_item(composition.get(), "supported", py_bool(issues.empty()))) return false;
  if (!set_item(composition.get(), "issues", std::move(codes))) return false;
  return set_item(dict, "composition", std::move(composition));
}

}  // namespace

// Raises ValueError with the text "<issue code>: <message>" and returns null, so a handler can
// return the call directly.
PyObject* pdf_inspect_err_to_py(const pdfinspect::PdfInspectError& err) {
  return raise_value_error(std::string(pdfinspect::issue_code_string(err.code)) + ": " + err.message);
}

// Inspection runs with the lock held. The dict's keys come in the order path, the report keys,
// then ok last. An inspection failure becomes ValueError.
PyObject* handle_inspect_pdf(const Entry&, PyObject*, PyObject** slots) {
  std::string path;
  if (!to_text_copy(slots[0], path)) return arg_error("path");
  auto report = pdfinspect::inspect_pdf_path(path);
  if (!report) return pdf_inspect_err_to_py(report.error());
  PyRef dict = PyRef::steal(PyDict_New());
  if (!dict || !set_item(dict.get(), "path", py_text(path))) return nullptr;
  if (!fill_report(dict.get(), *report, pdfinspect::composition_compatibility_issues(*report))) return nullptr;
  if (!set_item(dict.get(), "ok", py_bool(true))) return nullptr;
  return dict.release();
}

// Validates the (template_id, pdf_path) pairs and inspects each file, stopping at the first
// problem with a ValueError already raised. Both fields are trimmed before the checks and stored
// trimmed. Duplicates are therefore caught after trimming, so " a" and "a" clash. Item numbers in
// messages are zero-based. out is appended to, never cleared, and keeps the items finished before
// a failure.
bool inspect_template_catalog_entries(const std::vector<std::pair<std::string, std::string>>& entries,
                                      std::vector<TemplateCatalogReportItem>& out) {
  if (entries.empty()) {
    raise_value_error("template catalog cannot be empty");
    return false;
  }
  std::set<std::string> seen;
  for (size_t i = 0; i < entries.size(); ++i) {
    std::string id = trimmed(entries[i].first);
    if (id.empty()) {
      raise_value_error("template catalog item " + std::to_string(i) + " has empty template_id");
      return false;
    }
    if (!seen.insert(id).second) {
      raise_value_error("duplicate template_id in template catalog: " + id);
      return false;
    }
    std::string path = trimmed(entries[i].second);
    if (path.empty()) {
      raise_value_error("template catalog item " + std::to_string(i) + " has empty pdf_path");
      return false;
    }
    auto report = pdfinspect::inspect_pdf_path(path);
    if (!report) {
      pdf_inspect_err_to_py(report.error());
      return false;
    }
    auto issues = pdfinspect::composition_compatibility_issues(*report);
    out.push_back({std::move(id), std::move(path), std::move(*report), std::move(issues)});
  }
  return true;
}

// Builds {ok, templates, metrics}. A template counts as compatible when it has no issues, and page
// counts are summed. Example: two templates of 3 and 5 pages, one with an issue, give templates 2,
// compatible 1, incompatible 1 and total pages 8. An empty PyRef means a Python error is set.
PyRef template_catalog_entries_to_py(const std::vector<TemplateCatalogReportItem>& items) {
  PyRef dict = PyRef::steal(PyDict_New());
  PyRef list = PyRef::steal(PyList_New(0));
  if (!dict || !list || !set_item(dict.get(), "ok", py_bool(true))) return PyRef();
  uint64_t compatible = 0, pages = 0;
  for (const auto& item : items) {
    PyRef entry = PyRef::steal(PyDict_New());
    if (!entry || !set_item(entry.get(), "template_id", py_text(item.template_id)) ||
        !set_item(entry.get(), "path", py_text(item.path)) || !fill_report(entry.get(), item.report, item.issues) ||
        PyList_Append(list.get(), entry.get()) != 0)
      return PyRef();
    if (item.issues.empty()) ++compatible;
    pages += item.report.page_count;
  }
  if (!set_item(dict.get(), "templates", std::move(list))) return PyRef();
  PyRef metrics = PyRef::steal(PyDict_New());
  if (!metrics || !set_item(metrics.get(), "templates", py_u64(items.size())) ||
      !set_item(metrics.get(), "compatible_templates", py_u64(compatible)) ||
      !set_item(metrics.get(), "incompatible_templates", py_u64(items.size() - compatible)) ||
      !set_item(metrics.get(), "total_template_pages", py_u64(pages)) ||
      !set_item(dict.get(), "metrics", std::move(metrics)))
    return PyRef();
  return dict;
}

// Every template file is inspected with the lock held, as in inspect_pdf.
PyObject* handle_inspect_template_catalog(const Entry&, PyObject*, PyObject** slots) {
  std::vector<std::pair<std::string, std::string>> entries;
  if (!to_text_pairs(slots[0], entries)) return arg_error("templates");
  std::vector<TemplateCatalogReportItem> items;
  if (!inspect_template_catalog_entries(entries, items)) return nullptr;
  return template_catalog_entries_to_py(items).release();
}

// Every argument is converted before the lock is released. page_map stays nullopt when the slot is
// absent or None and is passed on that way.
PyObject* handle_finalize_stamp_pdf(const Entry&, PyObject*, PyObject** slots) {
  std::string tpl, ovl, out;
  std::optional<finalize::PageMap> page_map;
  float dx = 0, dy = 0;
  if (!to_text_copy(slots[0], tpl)) return arg_error("template");
  if (!to_text_copy(slots[1], ovl)) return arg_error("overlay");
  if (!to_text_copy(slots[2], out)) return arg_error("out");
  if (slots[3] != nullptr && slots[3] != Py_None) {
    std::vector<std::pair<uint64_t, uint64_t>> pairs;
    if (!to_index_pairs(slots[3], pairs)) return arg_error("page_map");
    page_map.emplace();
    // Each pair's two indexes are narrowed from uint64_t to size_t and kept in the order given.
    for (const auto& [t, o] : pairs) page_map->emplace_back(static_cast<size_t>(t), static_cast<size_t>(o));
  }
  // A null slot keeps the 0 default. Any passed value, None included, goes through to_f32.
  if (slots[4] != nullptr && !to_f32(slots[4], dx)) return arg_error("dx");
  if (slots[5] != nullptr && !to_f32(slots[5], dy)) return arg_error("dy");
  auto written =
      without_gil([&] { return finalize::stamp_overlay_on_template_pdf(tpl, ovl, out, page_map, dx, dy); });
  if (!written) return raise_engine_error(written.error());
  PyRef dict = PyRef::steal(PyDict_New());
  if (!dict || !set_item(dict.get(), "ok", py_bool(true)) || !set_item(dict.get(), "pages_written", py_u64(*written)))
    return nullptr;
  return dict.release();
}

PyObject* handle_finalize_compose_pdf(const Entry&, PyObject*, PyObject** slots) {
  std::vector<std::pair<std::string, std::string>> templates;
  std::vector<PlanTuple> rows;
  std::string ovl, out;
  std::optional<std::string> mode_word;
  if (!to_text_pairs(slots[0], templates)) return arg_error("templates");
  if (!to_plan_tuples(slots[1], rows)) return arg_error("plan");
  if (!to_text_copy(slots[2], ovl)) return arg_error("overlay");
  if (!to_text_copy(slots[3], out)) return arg_error("out");
  if (!to_opt_text(slots[4], mode_word)) return arg_error("annotation_mode");

  // Without a mode word the mode stays LinkOnly. Otherwise the word is trimmed and lower-cased in
  // ASCII, so " Link-Only " selects LinkOnly, as do a blank word and "default".
  finalize::AnnotationMode mode = finalize::AnnotationMode::LinkOnly;
  if (mode_word) {
    std::string w = trimmed(*mode_word);
    for (char& c : w)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Several spellings lead to each mode. Any other word raises a ValueError that lists the three
    // canonical names.
    if (w.empty() || w == "default" || w == "link_only" || w == "link-only")
      mode = finalize::AnnotationMode::LinkOnly;
    else if (w == "off" || w == "none")
      mode = finalize::AnnotationMode::None;
    else if (w == "widgets" || w == "carry_widgets" || w == "carry-widgets" || w == "link_and_widgets")
      mode = finalize::AnnotationMode::CarryWidgets;
    else
      return raise_value_error("annotation_mode must be one of: link_only, none, carry_widgets");
  }
  // The catalog may refuse an entry. Its error is raised before any composition starts.
  finalize::TemplateCatalog catalog;
  for (auto& [id, path] : templates) {
    auto inserted = catalog.insert({id, path, std::nullopt});
    if (!inserted) return raise_engine_error(inserted.error());
  }
  // Each plan row keeps its template id and offsets, with both page indexes narrowed to size_t.
  std::vector<finalize::ComposePlanItem> plan;
  for (auto& r : rows)
    plan.push_back({r.template_id, static_cast<size_t>(r.template_page), static_cast<size_t>(r.overlay_page), r.dx,
                    r.dy});
  // Only the composition runs without the lock. By now the catalog, plan and strings are all C++
  // objects.
  auto written = without_gil([&] {
    return finalize::compose_overlay_with_template_catalog_with_annotation_mode(catalog, ovl, out, plan, mode);
  });
  if (!written) return raise_engine_error(written.error());
  // The reply gives the canonical name of the chosen mode, so "widgets" comes back as
  // "carry_widgets".
  const char* word = mode == finalize::AnnotationMode::None       ? "none"
                     : mode == finalize::AnnotationMode::LinkOnly ? "link_only"
                                                                  : "carry_widgets";
  PyRef dict = PyRef::steal(PyDict_New());
  if (!dict || !set_item(dict.get(), "ok", py_bool(true)) ||
      !set_item(dict.get(), "pages_written", py_u64(*written)) ||
      !set_item(dict.get(), "annotation_mode", py_text(word)))
    return nullptr;
  return dict.release();
}

}  // namespace vellora::python
