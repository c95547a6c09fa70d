// PdfEngine construction: the converted options are validated and written into a fresh builder step by step, in
// a fixed order in which an earlier error wins; then a copy of the builder is built and both are kept.
#include <cmath>
#include <new>
#include <optional>
#include <string>

#include "base/debug_quote.h"
#include "lib/page_geometry.h"
#include "lib/vellora.h"
#include "pdf/limits.h"
#include "python/bind/binder.h"
#include "python/bind/errors.h"
#include "python/bind/gil.h"
#include "python/bind/ref.h"
#include "python/engine/engine_object.h"
#include "python/engine/engine_options.h"
#include "python/engine/engine_state.h"
#include "python/engine/option_parsers.h"
#include "python/engine/template_binding.h"
#include "python/engine/watermark_options.h"

namespace vellora::python {

namespace {

Margins to_margins(const MarginSides& s) { return Margins{s.top, s.right, s.bottom, s.left}; }

// A length option with its construction default, in points.
bool length_or(PyObject* value, float fallback, float& out) {
  std::optional<float> v;
  if (!parse_py_length(value, v)) return false;
  out = v.value_or(fallback);
  return true;
}

constexpr float kHeaderX = 36.0f;
constexpr float kHeaderY = 18.0f;
constexpr float kHeaderHtmlWidth = 540.0f;
constexpr float kHeaderHtmlHeight = 42.0f;
constexpr float kFooterX = 36.0f;
constexpr float kFooterY = 24.0f;
constexpr float kHeaderFontSize = 9.0f;
constexpr const char* kHeaderFont = "Helvetica";
constexpr types::Color kHeaderGrey{0.333f, 0.333f, 0.333f};
constexpr const char* kDefaultDebugLog = "vellora_jit.log";

bool parse_layout_strategy(std::string_view text, LayoutStrategy& out) {
  std::string w = trim_lower(text);
  if (w == "eager") {
    out = LayoutStrategy::Eager;
  } else if (w == "lazy") {
    out = LayoutStrategy::Lazy;
  } else {
    raise_value_error("invalid layout_strategy '" + std::string(text) + "' (expected 'eager' or 'lazy')");
    return false;
  }
  return true;
}

bool parse_jit_mode(std::string_view text, JitMode& out) {
  std::string w = trim_lower(text);
  if (w == "off") {
    out = JitMode::Off;
  } else if (w == "plan" || w == "plan-only" || w == "plan_only") {
    out = JitMode::PlanOnly;
  } else if (w == "replay" || w == "plan-and-replay" || w == "plan_and_replay") {
    out = JitMode::PlanAndReplay;
  } else {
    raise_value_error("invalid jit_mode '" + w + "' (expected off, plan, replay)");
    return false;
  }
  return true;
}

// A page side as written: finite and within PDF's limits, checked before the conversion reads inf as 0.
bool page_side_in_range(float side) {
  return std::isfinite(side) && side >= static_cast<float>(pdf::kMinPageSidePt) &&
         side <= static_cast<float>(pdf::kMaxPageSidePt);
}

// Steps 1 to 20: everything but the build.
bool configure(const EngineOptions& o, VelloraBuilder& b) {
  // 1. Page size: both validated, used only together.
  std::optional<float> width;
  std::optional<float> height;
  if (!parse_py_length(o.page_width, width) || !parse_py_length(o.page_height, height)) return false;
  if (width && height) {
    if (!page_side_in_range(*width) || !page_side_in_range(*height)) {
      raise_engine_error(error::VelloraError::page_size_out_of_range());
      return false;
    }
    b.page_size = types::Size{types::Pt::from_f32(*width), types::Pt::from_f32(*height)};
    b.page_size_explicit = true;
  }
  // 2. Base margins.
  if (o.margin != nullptr) {
    MarginSides sides;
    if (!parse_py_margins(o.margin, sides)) return false;
    b.margins = to_margins(sides);
    b.margins_explicit = true;
  }
  // 3. Per-page margins.
  if (o.page_margins != nullptr) {
    std::map<uint64_t, MarginSides> pages;
    if (!parse_page_margins(o.page_margins, pages)) return false;
    for (const auto& [page, sides] : pages) {
      b.page_margins.insert_or_assign(page, to_margins(sides));
      b.margins_explicit = true;
    }
  }
  // Margins, given or default, must leave room for content on every page.
  if (auto fault = lib::page_geometry_fault(b.page_size, b.margins, b.page_margins)) {
    raise_engine_error(*fault);
    return false;
  }
  // 4. Flags.
  b.pdf_options.reuse_xobjects = o.reuse_xobjects;
  b.pdf_options.unicode_support = o.unicode_support;
  b.pdf_options.shape_text = o.shape_text;
  b.svg_form_xobjects = o.svg_form_xobjects;
  b.svg_raster_fallback = o.svg_raster_fallback;
  b.unicode_metrics = o.unicode_metrics;
  // 5, 6. PDF version and profile.
  if (o.pdf_version != nullptr && !parse_pdf_version(o.pdf_version, b.pdf_options.pdf_version)) return false;
  if (o.pdf_profile != nullptr && !parse_pdf_profile(o.pdf_profile, b.pdf_options.pdf_profile)) return false;
  // 7. Output intent.
  std::optional<pdf::OutputIntent> intent;
  if (!parse_output_intent(OutputIntentOptions{o.output_intent_icc, o.output_intent_identifier,
                                               o.output_intent_info, o.output_intent_components},
                           intent)) {
    return false;
  }
  if (intent) b.output_intent(std::move(*intent));
  // 8. Colour space.
  if (o.color_space && !parse_color_space(*o.color_space, b.pdf_options.color_space)) return false;
  // 9. Document language and title, as given.
  if (o.document_lang) b.pdf_options.lang = o.document_lang;
  if (o.document_title) b.pdf_options.title = o.document_title;
  // 10. HTML header; when it applies the text header is neither checked nor used.
  if (o.header_html_first || o.header_html_each || o.header_html_last) {
    float x = 0, y = 0, w = 0, h = 0;
    if (!length_or(o.header_html_x, kHeaderX, x) || !length_or(o.header_html_y_from_top, kHeaderY, y) ||
        !length_or(o.header_html_width, kHeaderHtmlWidth, w) ||
        !length_or(o.header_html_height, kHeaderHtmlHeight, h)) {
      return false;
    }
    b.page_header_html(o.header_html_first, o.header_html_each, o.header_html_last, x, y, w, h);
  } else {
    // 11. Text header: positions checked even without a template; an unreadable colour is grey.
    float x = 0, y = 0;
    if (!length_or(o.header_x, kHeaderX, x) || !length_or(o.header_y_from_top, kHeaderY, y)) return false;
    if (o.header_first || o.header_each || o.header_last) {
      types::Color color = kHeaderGrey;
      if (o.header_color) color = parse_color_hex(*o.header_color).value_or(kHeaderGrey);
      b.page_header(o.header_first, o.header_each, o.header_last, o.header_font_name.value_or(kHeaderFont), x, y,
                    o.header_font_size.value_or(kHeaderFontSize), color);
    }
  }
  // 12. Text footer.
  {
    float x = 0, y = 0;
    if (!length_or(o.footer_x, kFooterX, x) || !length_or(o.footer_y_from_bottom, kFooterY, y)) return false;
    if (o.footer_first || o.footer_each || o.footer_last) {
      types::Color color = kHeaderGrey;
      if (o.footer_color) color = parse_color_hex(*o.footer_color).value_or(kHeaderGrey);
      b.page_footer(o.footer_first, o.footer_each, o.footer_last, o.footer_font_name.value_or(kHeaderFont), x, y,
                    o.footer_font_size.value_or(kHeaderFontSize), color);
    }
  }
  // 13, 14. Watermark semantics (always checked), then the watermark.
  std::optional<WatermarkSpec> watermark;
  if (!watermark_from_options(o, watermark)) return false;
  if (watermark) b.watermark(std::move(*watermark));
  // 15. Paginated context.
  if (o.paginated_context) {
    page_data::PaginatedContextSpec spec;
    for (const auto& [key, word] : *o.paginated_context) {
      std::optional<page_data::PageDataOp> op = page_data::PaginatedContextSpec::parse_op(word);
      if (!op) {
        raise_value_error("Invalid paginated_context op for key " + base::debug_quote(key) + ": " +
                    base::debug_quote(word) + ". Expected one of: 'every', 'count', 'sum', 'sum:<scale>'");
        return false;
      }
      spec.ops.insert_or_assign(key, *op);
    }
    b.paginated_context(std::move(spec));
  }
  // 16. Template binding.
  if (o.template_binding != nullptr) {
    finalize::TemplateBindingSpec spec;
    if (!parse_template_binding_spec(o.template_binding, spec)) return false;
    b.template_binding_spec(std::move(spec));
  }
  // 17. Layout; the lazy values are checked by the build.
  if (o.layout_strategy && !parse_layout_strategy(*o.layout_strategy, b.layout_strategy)) return false;
  b.accept_lazy_layout_cost = o.accept_lazy_layout_cost;
  b.lazy_max_passes = static_cast<size_t>(o.lazy_max_passes);
  b.lazy_budget_ms = o.lazy_budget_ms;
  // 18. Paint-plan mode.
  if (o.jit_mode && !parse_jit_mode(*o.jit_mode, b.jit_mode)) return false;
  // 19. Logs: a perf_out alone turns the performance log on, a debug_out alone does not turn the debug log on.
  if (o.debug) b.debug_out = o.debug_out.value_or(kDefaultDebugLog);
  if (o.perf || o.perf_out) {
    b.perf = true;
    b.perf_out = o.perf_out;
  }
  // 20. Fonts, read by the build.
  if (o.font_dirs) {
    for (const std::string& dir : *o.font_dirs) b.register_font_dir(dir);
  }
  if (o.font_files) {
    for (const std::string& file : *o.font_files) b.register_font_file(file);
  }
  return true;
}

}  // namespace

// The last handle of a log writes its summary and flushes it as the engine goes: without the interpreter lock.
void free_engine_state(EngineState* state) {
  without_gil([&] { delete state; });
}

PyObject* new_pdf_engine(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  const EntrySig& sig = engine_signature();
  PyObject* slots[66];
  if (!bind_tuple_dict(sig, args, kwargs, slots)) return nullptr;
  // The options borrow from the arguments, which the interpreter keeps alive for this call.
  EngineOptions options;
  if (!convert_engine_options(slots, options)) return nullptr;
  VelloraBuilder builder;
  if (!configure(options, builder)) return nullptr;
  // 21. Build from a copy; the configured builder is kept for later rebuilds. The build opens the logs (a FIFO
  // blocks until its reader comes) and reads fonts, so it runs without the interpreter lock.
  std::optional<error::VelloraError> failed;
  EngineState* state = nullptr;
  without_gil([&] {
    base::Result<Vellora> engine = builder.clone().build();
    if (!engine.ok()) {
      failed = std::move(engine.error());
      return;
    }
    state = new (std::nothrow) EngineState(std::move(engine.value()), std::move(builder));
  });
  if (failed) return raise_engine_error(*failed);
  if (state == nullptr) return PyErr_NoMemory();
  PyObject* self = type->tp_alloc(type, 0);
  if (self == nullptr) {
    free_engine_state(state);
    return nullptr;
  }
  auto* obj = reinterpret_cast<PdfEngineObject*>(self);
  obj->base.borrow = BorrowFlag{};
  obj->state = state;
  return self;
}

}  // namespace vellora::python
