// Renders with extras: one engine call without the interpreter lock, then the PDF bytes and the converted extras
// in one tuple, built once the lock is back.
#include "python/render/variant_methods.h"

#include <string_view>
#include <utility>

#include "python/bind/build.h"
#include "python/bind/convert.h"
#include "python/bind/errors.h"
#include "python/bind/gil.h"
#include "python/engine/engine_object.h"
#include "python/engine/engine_state.h"
#include "python/render/render_results.h"

namespace vellora::python {

namespace {

// Casts `self` straight to PdfEngineObject and returns a reference into its state, so the
// reference is good only while `self` is alive.
const Vellora& engine_of(PyObject* self) { return reinterpret_cast<PdfEngineObject*>(self)->state->engine; }

// A tuple of the given items; nothing when one of them failed to convert (its exception is set).
template <class... Items>
PyObject* tuple_of(Items&&... items) {
  // The caller's arguments are all evaluated before this runs, so each item is already built even
  // when an earlier one failed; the array takes ownership, so any early return below drops every
  // built item.
  PyRef refs[] = {std::forward<Items>(items)...};
  for (const PyRef& r : refs) {
    // A single failed item fails the whole tuple; its exception is left set and the other items
    // are released when `refs` goes out of scope.
    if (!r) return nullptr;
  }
  // The tuple length is the item count: 2 for (PDF, page data), 3 when the glyph list or binding
  // list is added, 4 for the full variant.
  PyObject* t = PyTuple_New(static_cast<Py_ssize_t>(sizeof...(Items)));
  if (!t) return nullptr;
  // PyTuple_SET_ITEM steals a reference, so each PyRef gives its reference up with release()
  // instead of decrementing it.
  for (size_t i = 0; i < sizeof...(Items); ++i) PyTuple_SET_ITEM(t, static_cast<Py_ssize_t>(i), refs[i].release());
  return t;
}

// Converts (html, css) and runs `call` on the engine without the lock; `finish` converts the result.
template <class Call, class Finish>
PyObject* run_html_css(PyObject* self, PyObject** slots, Call call, Finish finish) {
  std::string_view html;
  std::string_view css;
  // `html` is converted before `css`, so when both are bad the error names "html".
  if (!to_text(slots[0], html)) return arg_error("html");
  if (!to_text(slots[1], css)) return arg_error("css");
  const Vellora& engine = engine_of(self);
  // Only the engine call runs without the lock; the lambda captures the views and the engine by
  // reference and touches no Python object.
  auto result = without_gil([&] { return call(engine, html, css); });
  // On failure the engine error becomes the Python exception and nothing is converted.
  if (!result.ok()) return raise_engine_error(result.error());
  // `finish` runs with the lock held again and receives the result moved out of the Result, so
  // converters that consume a report can take it by move.
  return finish(std::move(result).value());
}

}  // namespace

// Returns a 2-tuple of the PDF bytes and the page-data conversion of `r.page_data`.
PyObject* handle_render_pdf_with_page_data(const Entry&, PyObject* self, PyObject** slots) {
  return run_html_css(
      self, slots, [](const Vellora& e, std::string_view h, std::string_view c) { return e.render_with_page_data(h, c); },
      [](PdfWithPageData r) { return tuple_of(py_bytes(r.pdf), page_data_context_to_py(r.page_data)); });
}

// Returns a 3-tuple (PDF bytes, page data, missing-glyph list).
PyObject* handle_render_pdf_with_page_data_and_glyph_report(const Entry&, PyObject* self, PyObject** slots) {
  return run_html_css(
      self, slots,
      [](const Vellora& e, std::string_view h, std::string_view c) {
        return e.render_with_page_data_and_glyph_report(h, c);
      },
      [](PdfWithPageDataAndGlyphReport r) {
        // The glyph report is moved because its converter consumes it; the page data is only read.
        return tuple_of(py_bytes(r.pdf), page_data_context_to_py(r.page_data),
                        glyph_report_to_py(std::move(r.glyph_report)));
      });
}

// Returns a 3-tuple (PDF bytes, page data, binding decisions).
PyObject* handle_render_pdf_with_page_data_and_template_bindings(const Entry&, PyObject* self, PyObject** slots) {
  return run_html_css(
      self, slots,
      [](const Vellora& e, std::string_view h, std::string_view c) {
        return e.render_with_page_data_and_template_bindings(h, c);
      },
      [](PdfWithPageDataAndBindings r) {
        return tuple_of(py_bytes(r.pdf), page_data_context_to_py(r.page_data),
                        template_binding_decisions_to_py(r.bindings));
      });
}

// Returns a 4-tuple in this order: PDF bytes, page data, binding decisions, missing-glyph list.
PyObject* handle_render_pdf_with_page_data_and_template_bindings_and_glyph_report(const Entry&, PyObject* self,
                                                                                  PyObject** slots) {
  return run_html_css(
      self, slots,
      [](const Vellora& e, std::string_view h, std::string_view c) {
        return e.render_with_page_data_and_template_bindings_and_glyph_report(h, c);
      },
      [](PdfWithPageDataBindingsAndGlyphReport r) {
        return tuple_of(py_bytes(r.pdf), page_data_context_to_py(r.page_data),
                        template_binding_decisions_to_py(r.bindings), glyph_report_to_py(std::move(r.glyph_report)));
      });
}

// Returns a 2-tuple (PDF bytes, missing-glyph list) with no page data.
PyObject* handle_render_pdf_with_glyph_report(const Entry&, PyObject* self, PyObject** slots) {
  return run_html_css(
      self, slots,
      [](const Vellora& e, std::string_view h, std::string_view c) { return e.render_with_glyph_report(h, c); },
      [](PdfWithGlyphReport r) { return tuple_of(py_bytes(r.pdf), glyph_report_to_py(std::move(r.glyph_report))); });
}

}  // namespace vellora::python
