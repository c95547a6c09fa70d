/*
 * Python handlers that render HTML and CSS to PNG pages through the engine held by a
 * PdfEngineObject. One handler returns each page as bytes; the other writes the pages into a
 * directory and returns their paths. Each handler converts its slots in order and reports the
 * first failing argument by name. It then calls the engine with the interpreter lock released and
 * builds the result list once the lock is back.
 */
#include "python/image_pages/image_page_methods.h"

#include <string>
#include <string_view>
#include <vector>

#include "python/bind/build.h"
#include "python/bind/convert.h"
#include "python/bind/errors.h"
#include "python/bind/gil.h"
#include "python/engine/engine_object.h"
#include "python/engine/engine_state.h"

namespace vellora::python {

namespace {

const Vellora& engine_of(PyObject* self) { return reinterpret_cast<PdfEngineObject*>(self)->state->engine; }

// An omitted dpi is the signature's default.
bool dpi_of(PyObject* o, uint32_t& out) {
  if (!o) {
    out = 150;
    return true;
  }
  return to_u32(o, out);
}

// Allocates the list at its final size and fills it with PyList_SET_ITEM, which steals each item.
// If an item fails, the PyRef drops the partly filled list; its unset slots are still null, which
// list deallocation accepts.
template <class Make>
PyObject* py_list_of(const std::vector<std::string>& items, Make make) {
  PyRef list = PyRef::steal(PyList_New(static_cast<Py_ssize_t>(items.size())));
  if (!list) return nullptr;
  for (size_t i = 0; i < items.size(); ++i) {
    PyRef item = make(items[i]);
    if (!item) return nullptr;
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), item.release());
  }
  return list.release();
}

}  // namespace

// html and css are views into the argument objects. dpi falls back to 150 when not passed.
PyObject* handle_render_image_pages(const Entry&, PyObject* self, PyObject** slots) {
  std::string_view html;
  std::string_view css;
  uint32_t dpi = 150;
  if (!to_text(slots[0], html)) return arg_error("html");
  if (!to_text(slots[1], css)) return arg_error("css");
  if (!dpi_of(slots[2], dpi)) return arg_error("dpi");
  const Vellora& engine = engine_of(self);
  auto pages = without_gil([&] { return engine.render_image_pages(html, css, dpi); });
  if (!pages.ok()) return raise_engine_error(pages.error());
  return py_list_of(pages.value(), [](const std::string& png) { return py_bytes(png); });
}

PyObject* handle_render_image_pages_to_dir(const Entry&, PyObject* self, PyObject** slots) {
  std::string_view html;
  std::string_view css;
  std::string_view out_dir;
  uint32_t dpi = 150;
  std::optional<std::string> stem;
  if (!to_text(slots[0], html)) return arg_error("html");
  if (!to_text(slots[1], css)) return arg_error("css");
  if (!to_text(slots[2], out_dir)) return arg_error("out_dir");
  if (!dpi_of(slots[3], dpi)) return arg_error("dpi");
  if (!to_opt_text(slots[4], stem)) return arg_error("stem");
  const Vellora& engine = engine_of(self);
  const std::string dir(out_dir);
  // Here an omitted stem becomes an empty string, not "render" as in the finalized variant, which
  // leaves the choice of name to the engine.
  const std::string stem_text = stem.value_or("");
  auto paths = without_gil([&] { return engine.render_image_pages_to_dir(html, css, dir, dpi, stem_text); });
  if (!paths.ok()) return raise_engine_error(paths.error());
  return py_list_of(paths.value(), [](const std::string& p) { return py_text(p); });
}

}  // namespace vellora::python
