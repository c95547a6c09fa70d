// Rasterising an existing PDF file, with the interpreter lock released around the engine call alone.
#include "python/image_pages/finalized_image_pages.h"

#include <optional>
#include <string>
#include <vector>

#include "python/bind/build.h"
#include "python/bind/convert.h"
#include "python/bind/errors.h"
#include "python/bind/gil.h"
#include "python/engine/engine_object.h"
#include "python/engine/engine_state.h"

namespace vellora::python {

namespace {

// Assumes self is a PdfEngineObject and reaches the engine through its state.
const Vellora& engine_of(PyObject* self) { return reinterpret_cast<PdfEngineObject*>(self)->state->engine; }

// The 150 default is written first, so a null slot (dpi not passed) yields 150. A passed value
// overwrites it through to_u32, which may fail.
bool dpi_of(PyObject* o, uint32_t& out) {
  out = 150;
  return o == nullptr || to_u32(o, out);
}

}  // namespace

// The path is copied into a std::string while the lock is held, so the engine call touches no
// Python object. Only that call runs without the GIL. Each PNG is turned into a bytes object after
// the lock is retaken.
PyObject* handle_render_finalized_pdf_image_pages(const Entry&, PyObject* self, PyObject** slots) {
  std::string pdf_path;
  uint32_t dpi = 150;
  if (!to_text_copy(slots[0], pdf_path)) return arg_error("pdf_path");
  if (!dpi_of(slots[1], dpi)) return arg_error("dpi");
  const Vellora& engine = engine_of(self);
  auto pages = without_gil([&] { return engine.render_finalized_pdf_image_pages(pdf_path, dpi); });
  if (!pages) return raise_engine_error(pages.error());
  ListBuilder list;
  for (const std::string& png : *pages) list.append(py_bytes(png));
  return list.finish().release();
}

// Same steps as the in-memory form, but the engine writes the pages into out_dir and returns their
// paths. The paths come back as a list of str.
PyObject* handle_render_finalized_pdf_image_pages_to_dir(const Entry&, PyObject* self, PyObject** slots) {
  std::string pdf_path;
  std::string out_dir;
  uint32_t dpi = 150;
  std::optional<std::string> stem;
  if (!to_text_copy(slots[0], pdf_path)) return arg_error("pdf_path");
  if (!to_text_copy(slots[1], out_dir)) return arg_error("out_dir");
  if (!dpi_of(slots[2], dpi)) return arg_error("dpi");
  if (!to_opt_text(slots[3], stem)) return arg_error("stem");
  // An omitted stem is "render" here; the engine turns a blank one into "render" too.
  const std::string stem_text = stem.value_or("render");
  const Vellora& engine = engine_of(self);
  auto paths = without_gil(
      [&] { return engine.render_finalized_pdf_image_pages_to_dir(pdf_path, out_dir, dpi, stem_text); });
  if (!paths) return raise_engine_error(paths.error());
  ListBuilder list;
  for (const std::string& p : *paths) list.append(py_text(p));
  return list.finish().release();
}

}  // namespace vellora::python
