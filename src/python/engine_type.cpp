// The PdfEngine class: its 36 methods and 6 properties in registration order, each with its stored text
// signature, and the final heap type built in tp_new.
#include <cstring>

#include "python/audit/audit_methods.h"
#include "python/bind/convert.h"
#include "python/engine/engine_artifacts.h"
#include "python/engine/engine_metadata.h"
#include "python/engine/engine_object.h"
#include "python/engine/engine_state.h"
#include "python/image_pages/finalized_image_pages.h"
#include "python/image_pages/image_page_methods.h"
#include "python/render/batch_methods.h"
#include "python/render/plan_compose.h"
#include "python/render/render_methods.h"
#include "python/render/variant_methods.h"
#include "python/traces/resolution_traces.h"
#include "python/traces/trace_methods.h"

namespace vellora::python {

namespace {

using K = ArgKind;

// K::Instance passes the argument through unconverted and leaves its checks to the handler.
constexpr Param kBundle[] = {{"bundle", nullptr, K::Instance}};
// wrap_document defaults to True in both emit_html and emit_artifacts.
constexpr Param kEmitHtml[] = {
    {"html", nullptr, K::Text}, {"out_path", nullptr, K::Text}, {"wrap_document", "True", K::Bool}};
constexpr Param kEmitCss[] = {{"css", nullptr, K::Text}, {"out_path", nullptr, K::Text}};
constexpr Param kEmitArtifacts[] = {{"html", nullptr, K::Text},
                                    {"css", nullptr, K::Text},
                                    {"html_path", nullptr, K::Text},
                                    {"css_path", nullptr, K::Text},
                                    {"wrap_document", "True", K::Bool}};
// The verification methods convert their counts and caller inputs themselves.
constexpr Param kVerifyA11yHtml[] = {{"html", nullptr, K::Text},
                                     {"css", "\"\"", K::Text},
                                     {"profile", "\"strict\"", K::Text},
                                     {"mode", "\"error\"", K::Text},
                                     {"render_preview_png_path", "None", K::OptText},
                                     {"a11y_report", "None", K::Any},
                                     {"claim_evidence", "None", K::Any},
                                     {"pagination_trace_summary", "None", K::Any},
                                     {"diagnostic_signals", "None", K::Any}};
// This is the same table as the HTML variant, except that two required file paths replace the html
// text and the css text, which defaults to "".
constexpr Param kVerifyA11yArtifacts[] = {{"html_path", nullptr, K::Text},
                                          {"css_path", nullptr, K::Text},
                                          {"profile", "\"strict\"", K::Text},
                                          {"mode", "\"error\"", K::Text},
                                          {"render_preview_png_path", "None", K::OptText},
                                          {"a11y_report", "None", K::Any},
                                          {"claim_evidence", "None", K::Any},
                                          {"pagination_trace_summary", "None", K::Any},
                                          {"diagnostic_signals", "None", K::Any}};
constexpr Param kVerifyPmrHtml[] = {{"html", nullptr, K::Text},
                                    {"css", "\"\"", K::Text},
                                    {"profile", "\"strict\"", K::Text},
                                    {"mode", "\"error\"", K::Text},
                                    {"overflow_count", "None", K::Any},
                                    {"known_loss_count", "None", K::Any},
                                    {"source_page_count", "None", K::Any},
                                    {"render_page_count", "None", K::Any},
                                    {"review_queue_items", "None", K::Any},
                                    {"pagination_trace_summary", "None", K::Any},
                                    {"diagnostic_signals", "None", K::Any}};
// This matches kVerifyPmrHtml, with html_path and css_path as required paths in place of inline
// html and css.
constexpr Param kVerifyPmrArtifacts[] = {{"html_path", nullptr, K::Text},
                                         {"css_path", nullptr, K::Text},
                                         {"profile", "\"strict\"", K::Text},
                                         {"mode", "\"error\"", K::Text},
                                         {"overflow_count", "None", K::Any},
                                         {"known_loss_count", "None", K::Any},
                                         {"source_page_count", "None", K::Any},
                                         {"render_page_count", "None", K::Any},
                                         {"review_queue_items", "None", K::Any},
                                         {"pagination_trace_summary", "None", K::Any},
                                         {"diagnostic_signals", "None", K::Any}};
// deterministic_hash is optional text; None is its default.
constexpr Param kHtmlCssHash[] = {
    {"html", nullptr, K::Text}, {"css", nullptr, K::Text}, {"deterministic_hash", "None", K::OptText}};
// dpi is converted as an unsigned 32-bit integer and defaults to 150 when omitted.
constexpr Param kHtmlCssDpi[] = {{"html", nullptr, K::Text}, {"css", nullptr, K::Text}, {"dpi", "150", K::U32}};
// stem is optional text placed after out_dir and dpi, so a positional call must give dpi before
// stem.
constexpr Param kHtmlCssDir[] = {{"html", nullptr, K::Text},
                                 {"css", nullptr, K::Text},
                                 {"out_dir", nullptr, K::Text},
                                 {"dpi", "150", K::U32},
                                 {"stem", "None", K::OptText}};
constexpr Param kPdfDpi[] = {{"pdf_path", nullptr, K::Text}, {"dpi", "150", K::U32}};
constexpr Param kPdfDir[] = {{"pdf_path", nullptr, K::Text},
                             {"out_dir", nullptr, K::Text},
                             {"dpi", "150", K::U32},
                             {"stem", "None", K::OptText}};
constexpr Param kHtmlCss[] = {{"html", nullptr, K::Text}, {"css", nullptr, K::Text}};
// templates is a list of text pairs; dx and dy are float offsets that default to 0.0.
constexpr Param kPlanCompose[] = {{"html", nullptr, K::Text},
                                  {"css", nullptr, K::Text},
                                  {"templates", nullptr, K::TextPairs},
                                  {"dx", "0.0", K::F32},
                                  {"dy", "0.0", K::F32}};
constexpr Param kToFile[] = {{"html", nullptr, K::Text},
                             {"css", nullptr, K::Text},
                             {"path", nullptr, K::Text},
                             {"deterministic_hash", "None", K::OptText}};
// The batch tables take a list of html texts that all share one css string.
constexpr Param kBatch[] = {
    {"html_list", nullptr, K::TextList}, {"css", nullptr, K::Text}, {"deterministic_hash", "None", K::OptText}};
constexpr Param kBatchToFile[] = {{"html_list", nullptr, K::TextList},
                                  {"css", nullptr, K::Text},
                                  {"path", nullptr, K::Text},
                                  {"deterministic_hash", "None", K::OptText}};
// Each job is a text pair, so every document in these batches brings its own css.
constexpr Param kJobs[] = {{"jobs", nullptr, K::TextPairs}, {"deterministic_hash", "None", K::OptText}};
constexpr Param kJobsToFile[] = {
    {"jobs", nullptr, K::TextPairs}, {"path", nullptr, K::Text}, {"deterministic_hash", "None", K::OptText}};

// The qualified name is built by string-literal concatenation, so `name` must be a literal:
// "render_pdf" gives "PdfEngine.render_pdf()". The flag inside EntrySig is true here and false in
// the WatermarkSpec signature.
#define VLR_METHOD(name, params, borrow, handler) \
  Entry { EntrySig{name, "PdfEngine." name "()", params, std::size(params), true}, borrow, handler, false }
// Parameterless entries pass a null table with size 0, always take a shared borrow, and set the
// last Entry flag to true where VLR_METHOD sets it to false.
#define VLR_NOARGS(name, handler) \
  Entry { EntrySig{name, "PdfEngine." name "()", nullptr, 0, true}, Borrow::Shared, handler, true }

constexpr Borrow S = Borrow::Shared;

// The table is constexpr because make_method_defs takes it as a template argument. Its order is
// the order in which the methods are registered on the class.
constexpr Entry kEngineMethods[] = {
    // Borrows the engine itself: exclusively around its checks and its store, not across the rebuild.
    VLR_METHOD("register_bundle", kBundle, Borrow::None, handle_register_bundle),
    VLR_NOARGS("document_metadata", handle_document_metadata),
    VLR_METHOD("emit_html", kEmitHtml, S, handle_emit_html),
    VLR_METHOD("emit_css", kEmitCss, S, handle_emit_css),
    VLR_METHOD("emit_artifacts", kEmitArtifacts, S, handle_emit_artifacts),
    VLR_METHOD("verify_accessibility_html", kVerifyA11yHtml, S, handle_verify_accessibility_html),
    VLR_METHOD("verify_accessibility_artifacts", kVerifyA11yArtifacts, S, handle_verify_accessibility_artifacts),
    VLR_METHOD("verify_paged_media_rank_html", kVerifyPmrHtml, S, handle_verify_paged_media_rank_html),
    VLR_METHOD("verify_paged_media_rank_artifacts", kVerifyPmrArtifacts, S, handle_verify_paged_media_rank_artifacts),
    VLR_METHOD("render_pdf", kHtmlCssHash, S, handle_render_pdf),
    VLR_METHOD("render_image_pages", kHtmlCssDpi, S, handle_render_image_pages),
    VLR_METHOD("render_image_pages_to_dir", kHtmlCssDir, S, handle_render_image_pages_to_dir),
    VLR_METHOD("render_finalized_pdf_image_pages", kPdfDpi, S, handle_render_finalized_pdf_image_pages),
    VLR_METHOD("render_finalized_pdf_image_pages_to_dir", kPdfDir, S,
               handle_render_finalized_pdf_image_pages_to_dir),
    VLR_METHOD("render_pdf_with_page_data", kHtmlCss, S,
               handle_render_pdf_with_page_data),
    VLR_METHOD("render_pdf_with_page_data_and_glyph_report", kHtmlCss, S,
               handle_render_pdf_with_page_data_and_glyph_report),
    VLR_METHOD("export_render_time_reading_order_trace", kHtmlCss, S,
               handle_export_render_time_reading_order_trace),
    VLR_METHOD("export_render_time_structure_trace", kHtmlCss, S,
               handle_export_render_time_structure_trace),
    VLR_METHOD("export_render_time_font_resolution_trace", kHtmlCss, S,
               handle_export_render_time_font_resolution_trace),
    VLR_METHOD("export_render_time_asset_resolution_trace", kHtmlCss, S,
               handle_export_render_time_asset_resolution_trace),
    VLR_METHOD("export_render_time_pagination_trace", kHtmlCss, S,
               handle_export_render_time_pagination_trace),
    VLR_METHOD("export_render_time_typography_drift_trace", kHtmlCss, S,
               handle_export_render_time_typography_drift_trace),
    VLR_METHOD("export_render_time_region_text_alignment_trace", kHtmlCss, S,
               handle_export_render_time_region_text_alignment_trace),
    VLR_METHOD("render_pdf_with_page_data_and_template_bindings", kHtmlCss, S,
               handle_render_pdf_with_page_data_and_template_bindings),
    VLR_METHOD("render_pdf_with_page_data_and_template_bindings_and_glyph_report", kHtmlCss, S,
               handle_render_pdf_with_page_data_and_template_bindings_and_glyph_report),
    VLR_METHOD("plan_template_compose", kPlanCompose, S, handle_plan_template_compose),
    VLR_METHOD("render_pdf_with_glyph_report", kHtmlCss, S, handle_render_pdf_with_glyph_report),
    VLR_METHOD("render_pdf_with_glyph_report_and_render_time_reading_order_trace", kHtmlCss, S,
               handle_render_pdf_with_glyph_report_and_render_time_reading_order_trace),
    VLR_METHOD("render_pdf_to_file", kToFile, S, handle_render_pdf_to_file),
    VLR_METHOD("render_pdf_batch", kBatch, S, handle_render_pdf_batch),
    VLR_METHOD("render_pdf_batch_to_file", kBatchToFile, S, handle_render_pdf_batch_to_file),
    VLR_METHOD("render_pdf_batch_with_css", kJobs, S, handle_render_pdf_batch_with_css),
    VLR_METHOD("render_pdf_batch_with_css_to_file", kJobsToFile, S, handle_render_pdf_batch_with_css_to_file),
    VLR_METHOD("render_pdf_batch_parallel", kBatch, S, handle_render_pdf_batch_parallel),
    VLR_METHOD("render_pdf_batch_to_file_parallel_with_page_data", kBatchToFile, S,
               handle_render_pdf_batch_to_file_parallel_with_page_data),
    VLR_METHOD("render_pdf_batch_to_file_parallel", kBatchToFile, S, handle_render_pdf_batch_to_file_parallel),
};

#undef VLR_METHOD
#undef VLR_NOARGS

// This ties the table to its stated count: adding or removing a method breaks the build until this
// number changes.
static_assert(std::size(kEngineMethods) == 36);

// Properties: reads take a shared borrow; writes refuse deletion first, convert the value, then take the
// exclusive borrow (write_engine_property).
struct Property {
  const char* name;
  // Only Bool selects to_bool in the setter; any other kind is converted as optional text.
  ArgKind kind;  // OptText or Bool
};

// The getset entries point into this array, so it must outlive the type; that is why it is a
// namespace-scope array.
const Property kProperties[] = {
    {"document_lang", K::OptText},     {"document_title", K::OptText},
    {"document_css_href", K::OptText}, {"document_css_source_path", K::OptText},
    {"document_css_media", K::OptText}, {"document_css_required", K::Bool},
};

// When the shared borrow cannot be taken, its error is already set and null is returned. The value
// is looked up in the engine state by property name.
PyObject* property_get_impl(PyObject* self, void* closure) {
  const Property* p = static_cast<const Property*>(closure);
  SharedBorrow borrow(borrow_flag(self));
  if (!borrow.ok()) return nullptr;
  return read_engine_property(*reinterpret_cast<PdfEngineObject*>(self)->state, p->name);
}

// Deletion is refused before any conversion, so `del engine.document_lang` always gives
// AttributeError. The value is converted before write_engine_property takes the exclusive borrow,
// so the conversion runs without holding it.
int property_set_impl(PyObject* self, PyObject* value, void* closure) {
  const Property* p = static_cast<const Property*>(closure);
  if (value == nullptr) {
    PyErr_SetString(PyExc_AttributeError, "can't delete attribute");
    return -1;
  }
  bool flag = false;
  std::optional<std::string> text;
  // Only one of `flag` and `text` is filled. Both are passed on, and write_engine_property uses
  // the property name to pick the one that applies.
  if (p->kind == K::Bool) {
    if (!to_bool(value, flag)) return arg_failed("value") ? 0 : -1;
  } else {
    if (!to_opt_text(value, text)) return arg_failed("value") ? 0 : -1;
  }
  return write_engine_property(self, p->name, std::move(text), flag) ? 0 : -1;
}

PyObject* property_get(PyObject* self, void* closure) {
  return guard_cpp([&] { return property_get_impl(self, closure); });
}

// -1 is given as guard_cpp's failure value because a setter reports failure with -1 rather than
// with a null pointer.
int property_set(PyObject* self, PyObject* value, void* closure) {
  return guard_cpp([&] { return property_set_impl(self, value, closure); }, -1);
}

// The array has n + 1 entries so that the last, all-null entry ends the table as the C API
// requires. The closure is the address of the matching kProperties entry. It is cast away from
// const to fit the void* field, and the getter and setter only read through it.
PyGetSetDef* make_getset_defs() {
  constexpr size_t n = std::size(kProperties);
  static PyGetSetDef defs[n + 1];
  for (size_t i = 0; i < n; ++i) {
    defs[i] = PyGetSetDef{kProperties[i].name, property_get, property_set, nullptr,
                          const_cast<Property*>(&kProperties[i])};
  }
  defs[n] = PyGetSetDef{nullptr, nullptr, nullptr, nullptr, nullptr};
  return defs;
}

// The engine is built in new_pdf_engine: binding all the options, converting them and creating the
// state happen inside the guard.
PyObject* engine_tp_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  return guard_cpp([&] { return new_pdf_engine(type, args, kwargs); });
}

// The state is released before the object memory is freed. The type is read first and DECREF'd
// last, as in the WatermarkSpec dealloc.
void engine_dealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  free_engine_state(reinterpret_cast<PdfEngineObject*>(self)->state);
  type->tp_free(self);
  Py_DECREF(type);
}

// This stays null until make_pdf_engine_type succeeds.
PyTypeObject* g_engine_type = nullptr;

}  // namespace

PyTypeObject* pdf_engine_type() { return g_engine_type; }

std::string pdf_engine_doc();  // engine_options.cpp

PyObject* make_pdf_engine_type() {
  // The doc string is static because tp_doc points into it for the lifetime of the type.
  static std::string doc = pdf_engine_doc();
  PyType_Slot slots[] = {
      {Py_tp_new, reinterpret_cast<void*>(engine_tp_new)},
      {Py_tp_dealloc, reinterpret_cast<void*>(engine_dealloc)},
      {Py_tp_methods, make_method_defs<kEngineMethods>()},
      {Py_tp_getset, make_getset_defs()},
      {Py_tp_doc, const_cast<char*>(doc.c_str())},
      {0, nullptr},
  };
  // The basic size is PdfEngineObject's. The flags omit Py_TPFLAGS_BASETYPE, so Python code cannot
  // subclass PdfEngine.
  PyType_Spec spec = {"builtins.PdfEngine", static_cast<int>(sizeof(PdfEngineObject)), 0, Py_TPFLAGS_DEFAULT,
                      slots};
  PyObject* type = make_final_type(spec, "PdfEngine", doc.c_str());
  if (type == nullptr) return nullptr;
  // The global is set only on success, so pdf_engine_type() returns null after a failed build.
  g_engine_type = reinterpret_cast<PyTypeObject*>(type);
  return type;
}

}  // namespace vellora::python
