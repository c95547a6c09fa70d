// The constructor's parameter table (which gives both the stored signature and the binding) and the conversion of
// each option by its kind.
#include "python/engine/engine_options.h"

#include <iterator>

#include "python/bind/convert.h"
#include "python/engine/watermark_type.h"

namespace vellora::python {

namespace {

using K = ArgKind;

// Kinds here only document the table: each option's conversion is written out below, in the same order.
constexpr Param kOptions[] = {
    {"page_width", "None", K::Any},
    {"page_height", "None", K::Any},
    {"margin", "None", K::Any},
    {"page_margins", "None", K::Any},
    {"font_dirs", "None", K::TextList},
    {"font_files", "None", K::TextList},
    {"reuse_xobjects", "True", K::Bool},
    {"svg_form_xobjects", "False", K::Bool},
    {"svg_raster_fallback", "False", K::Bool},
    {"unicode_support", "True", K::Bool},
    {"shape_text", "True", K::Bool},
    {"unicode_metrics", "True", K::Bool},
    {"pdf_version", "None", K::Any},
    {"pdf_profile", "None", K::Any},
    {"output_intent_icc", "None", K::OptText},
    {"output_intent_identifier", "None", K::OptText},
    {"output_intent_info", "None", K::OptText},
    {"output_intent_components", "None", K::U8},
    {"color_space", "None", K::OptText},
    {"document_lang", "None", K::OptText},
    {"document_title", "None", K::OptText},
    {"header_first", "None", K::OptText},
    {"header_each", "None", K::OptText},
    {"header_last", "None", K::OptText},
    {"header_x", "None", K::Any},
    {"header_y_from_top", "None", K::Any},
    {"header_font_name", "None", K::OptText},
    {"header_font_size", "None", K::OptF32},
    {"header_color", "None", K::OptText},
    {"header_html_first", "None", K::OptText},
    {"header_html_each", "None", K::OptText},
    {"header_html_last", "None", K::OptText},
    {"header_html_x", "None", K::Any},
    {"header_html_y_from_top", "None", K::Any},
    {"header_html_width", "None", K::Any},
    {"header_html_height", "None", K::Any},
    {"footer_first", "None", K::OptText},
    {"footer_each", "None", K::OptText},
    {"footer_last", "None", K::OptText},
    {"footer_x", "None", K::Any},
    {"footer_y_from_bottom", "None", K::Any},
    {"footer_font_name", "None", K::OptText},
    {"footer_font_size", "None", K::OptF32},
    {"footer_color", "None", K::OptText},
    {"watermark", "None", K::Instance},
    {"watermark_text", "None", K::OptText},
    {"watermark_html", "None", K::OptText},
    {"watermark_image", "None", K::OptText},
    {"watermark_layer", "\"overlay\"", K::Text},
    {"watermark_semantics", "\"artifact\"", K::Text},
    {"watermark_opacity", "0.15", K::F32},
    {"watermark_rotation", "0.0", K::F32},
    {"watermark_font_name", "None", K::OptText},
    {"watermark_font_size", "None", K::OptF32},
    {"watermark_color", "None", K::OptText},
    {"paginated_context", "None", K::TextMap},
    {"template_binding", "None", K::Any},
    {"layout_strategy", "None", K::OptText},
    {"accept_lazy_layout_cost", "False", K::Bool},
    {"lazy_max_passes", "4", K::U64},
    {"lazy_budget_ms", "50.0", K::F64},
    {"jit_mode", "None", K::OptText},
    {"debug", "False", K::Bool},
    {"debug_out", "None", K::OptText},
    {"perf", "False", K::Bool},
    {"perf_out", "None", K::OptText},
};
// The table must keep exactly the 66 entries that convert_engine_options reads, in the same order.
// Reader names a failing option by its position in this table, so an entry added here needs its
// EngineOptions field and its read call at the matching position.
static_assert(std::size(kOptions) == 66);

// engine_signature() and pdf_engine_doc() both come from this one record, so the stored signature
// and the generated docs list the same parameters, defaults and order as the table.
const EntrySig kSignature{"PdfEngine", "PdfEngine.__new__()", kOptions, std::size(kOptions), false};

// One converter per kind, each leaving the default when the slot is empty. They name the option on failure.
class Reader {
 public:
  // Reading starts at slot 0 and moves forward one slot per converter call, so each converter must
  // be called exactly once per table entry, in table order.
  explicit Reader(PyObject** slots) : slots_(slots) {}
  // Turns false at the first failed conversion, with arg_failed's exception set, and stays false.
  bool ok() const { return ok_; }

  // Keeps the borrowed pointer as it is, with no conversion and no new reference. An empty slot or
  // None leaves the field at nullptr, and this kind never fails.
  void any(PyObject*& out) {
    PyObject* o = next();
    if (ok_ && o != nullptr && o != Py_None) out = o;
  }
  // Unlike the other converters, this one passes an empty slot straight to to_opt_text instead of
  // checking for it here.
  void text(std::optional<std::string>& out) {
    PyObject* o = next();
    if (ok_ && !to_opt_text(o, out)) fail();
  }
  // The list is built in a local vector and moved in only after a full conversion, so a failure
  // leaves the field absent.
  void text_list(std::optional<std::vector<std::string>>& out) {
    PyObject* o = next();
    if (!ok_ || o == nullptr || o == Py_None) return;
    std::vector<std::string> v;
    if (!to_text_list(o, v)) return fail();
    out = std::move(v);
  }
  // Only an empty slot keeps the default. None is handed to to_bool like any other value.
  void flag(bool& out) {
    PyObject* o = next();
    if (ok_ && o != nullptr && !to_bool(o, out)) fail();
  }
  // Conversion goes through to_u8, so only values accepted as an unsigned byte reach
  // output_intent_components; range rules come later, in parse_output_intent.
  void small_int(std::optional<uint8_t>& out) {
    PyObject* o = next();
    if (!ok_ || o == nullptr || o == Py_None) return;
    uint8_t v = 0;
    if (!to_u8(o, v)) return fail();
    out = v;
  }
  void opt_real(std::optional<float>& out) {
    PyObject* o = next();
    if (!ok_ || o == nullptr || o == Py_None) return;
    float v = 0;
    if (!to_f32(o, v)) return fail();
    out = v;
  }
  // Converts directly into the field, which holds the EngineOptions default (for example
  // "overlay") when the slot is empty.
  void text_default(std::string& out) {
    PyObject* o = next();
    if (ok_ && o != nullptr && !to_text_copy(o, out)) fail();
  }
  void real_default(float& out) {
    PyObject* o = next();
    if (ok_ && o != nullptr && !to_f32(o, out)) fail();
  }
  void count_default(uint64_t& out) {
    PyObject* o = next();
    if (ok_ && o != nullptr && !to_u64(o, out)) fail();
  }
  void double_default(double& out) {
    PyObject* o = next();
    if (ok_ && o != nullptr && !to_f64(o, out)) fail();
  }
  // Copies the fields out of the object into a WatermarkFields record, so the record does not keep
  // the Python object.
  void watermark(std::optional<WatermarkFields>& out) {
    PyObject* o = next();
    if (!ok_ || o == nullptr || o == Py_None) return;
    WatermarkFields w;
    if (!watermark_fields_from_py(o, w)) return fail();
    out = std::move(w);
  }
  void text_map(std::optional<std::unordered_map<std::string, std::string>>& out) {
    PyObject* o = next();
    if (!ok_ || o == nullptr || o == Py_None) return;
    std::unordered_map<std::string, std::string> m;
    if (!to_text_map(o, m)) return fail();
    out = std::move(m);
  }

 private:
  // After a failure this returns nullptr without advancing, so every later converter sees an empty
  // slot with ok_ false and does nothing. index_ then stays one past the slot that failed.
  PyObject* next() { return ok_ ? slots_[index_++] : nullptr; }
  // index_ - 1 is the slot just read. If the seventh call (reuse_xobjects) fails, index_ is 7 and
  // kOptions[6] supplies the name "reuse_xobjects".
  void fail() {
    ok_ = false;
    arg_failed(kOptions[index_ - 1].name);
  }

  PyObject** slots_;
  size_t index_ = 0;
  bool ok_ = true;
};

}  // namespace

const EntrySig& engine_signature() { return kSignature; }

// The docstring is made from the same signature record, so it cannot drift from the parameter
// table.
std::string pdf_engine_doc() { return doc_text(kSignature); }

// The order of these calls is the binding between slots and fields: swapping two calls would
// convert a value into the wrong field and report the wrong name. After the first failure the
// remaining calls are no-ops, and the result is r.ok().
bool convert_engine_options(PyObject** slots, EngineOptions& o) {
  Reader r(slots);
  r.any(o.page_width);
  r.any(o.page_height);
  r.any(o.margin);
  r.any(o.page_margins);
  r.text_list(o.font_dirs);
  r.text_list(o.font_files);
  r.flag(o.reuse_xobjects);
  r.flag(o.svg_form_xobjects);
  r.flag(o.svg_raster_fallback);
  r.flag(o.unicode_support);
  r.flag(o.shape_text);
  r.flag(o.unicode_metrics);
  r.any(o.pdf_version);
  r.any(o.pdf_profile);
  r.text(o.output_intent_icc);
  r.text(o.output_intent_identifier);
  r.text(o.output_intent_info);
  r.small_int(o.output_intent_components);
  r.text(o.color_space);
  r.text(o.document_lang);
  r.text(o.document_title);
  r.text(o.header_first);
  r.text(o.header_each);
  r.text(o.header_last);
  r.any(o.header_x);
  r.any(o.header_y_from_top);
  r.text(o.header_font_name);
  r.opt_real(o.header_font_size);
  r.text(o.header_color);
  r.text(o.header_html_first);
  r.text(o.header_html_each);
  r.text(o.header_html_last);
  r.any(o.header_html_x);
  r.any(o.header_html_y_from_top);
  r.any(o.header_html_width);
  r.any(o.header_html_height);
  r.text(o.footer_first);
  r.text(o.footer_each);
  r.text(o.footer_last);
  r.any(o.footer_x);
  r.any(o.footer_y_from_bottom);
  r.text(o.footer_font_name);
  r.opt_real(o.footer_font_size);
  r.text(o.footer_color);
  r.watermark(o.watermark);
  r.text(o.watermark_text);
  r.text(o.watermark_html);
  r.text(o.watermark_image);
  // Absent layer and semantics keep "overlay" and "artifact", the same defaults the table shows as
  // text.
  r.text_default(o.watermark_layer);
  r.text_default(o.watermark_semantics);
  r.real_default(o.watermark_opacity);
  r.real_default(o.watermark_rotation);
  r.text(o.watermark_font_name);
  r.opt_real(o.watermark_font_size);
  r.text(o.watermark_color);
  r.text_map(o.paginated_context);
  r.any(o.template_binding);
  r.text(o.layout_strategy);
  r.flag(o.accept_lazy_layout_cost);
  // An absent lazy_max_passes stays 4 and an absent lazy_budget_ms stays 50.0, the defaults in the
  // table.
  r.count_default(o.lazy_max_passes);
  r.double_default(o.lazy_budget_ms);
  r.text(o.jit_mode);
  r.flag(o.debug);
  r.text(o.debug_out);
  r.flag(o.perf);
  r.text(o.perf_out);
  return r.ok();
}

}  // namespace vellora::python
