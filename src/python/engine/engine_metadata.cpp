// Document metadata of a PdfEngine. The language, the title and the registered bundle live in the builder the
// engine was built from: a change is stored in the builder first, then a whole new engine is built from a copy.
// A failed build keeps the engine in use and the changed builder.
#include "python/engine/engine_metadata.h"

#include <utility>

#include "base/unicode.h"
#include "python/assets/asset_types.h"
#include "python/bind/build.h"
#include "python/bind/convert.h"
#include "python/bind/errors.h"
#include "python/bind/gil.h"
#include "python/engine/engine_object.h"
#include "python/engine/engine_state.h"

namespace vellora::python {

namespace {

EngineState& state_of(PyObject* self) { return *reinterpret_cast<PdfEngineObject*>(self)->state; }

// Runs while the caller holds the object exclusively. Building (fonts, opening the logs) and dropping the old
// engine (whose logs may write their last lines) run without the interpreter lock: a log may be a FIFO.
template <class Change>
bool rebuild(EngineState& state, Change change) {
  VelloraBuilder changed = state.builder.clone();
  change(changed);
  state.builder = std::move(changed);
  std::optional<error::VelloraError> failed = without_gil([&]() -> std::optional<error::VelloraError> {
    base::Result<Vellora> built = state.builder.clone().build();
    if (!built) return std::move(built.error());
    state.engine = std::move(built.value());
    return std::nullopt;
  });
  if (failed) {
    raise_engine_error(*failed);
    return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> stored_css_setting(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  std::string_view t = base::trim_unicode_white_space(*value);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

PyObject* handle_register_bundle(const Entry&, PyObject* self, PyObject** slots) {
  assets::AssetBundle bundle;
  if (!asset_bundle_from_py(slots[0], bundle)) return arg_error("bundle");
  if (!rebuild(state_of(self), [&](VelloraBuilder& b) { b.register_bundle(std::move(bundle)); })) return nullptr;
  Py_RETURN_NONE;
}

PyObject* handle_document_metadata(const Entry&, PyObject* self, PyObject**) {
  const EngineState& s = state_of(self);
  DictBuilder d;
  d.set("document_lang", py_opt_text(s.builder.pdf_options.lang))
      .set("document_title", py_opt_text(s.builder.pdf_options.title))
      .set("document_css_href", py_opt_text(s.document_css_href))
      .set("document_css_source_path", py_opt_text(s.document_css_source_path))
      .set("document_css_media", py_opt_text(s.document_css_media))
      .set("document_css_required", py_bool(s.document_css_required));
  return d.finish().release();
}

PyObject* read_engine_property(const EngineState& s, std::string_view name) {
  if (name == "document_lang") return py_opt_text(s.builder.pdf_options.lang).release();
  if (name == "document_title") return py_opt_text(s.builder.pdf_options.title).release();
  if (name == "document_css_href") return py_opt_text(s.document_css_href).release();
  if (name == "document_css_source_path") return py_opt_text(s.document_css_source_path).release();
  if (name == "document_css_media") return py_opt_text(s.document_css_media).release();
  return py_bool(s.document_css_required).release();
}

bool write_engine_property(EngineState& s, std::string_view name, std::optional<std::string> text, bool flag) {
  if (name == "document_lang") {
    return rebuild(s, [&](VelloraBuilder& b) { b.pdf_options.lang = std::move(text); });
  }
  if (name == "document_title") {
    return rebuild(s, [&](VelloraBuilder& b) { b.pdf_options.title = std::move(text); });
  }
  if (name == "document_css_href") {
    s.document_css_href = stored_css_setting(text);
  } else if (name == "document_css_source_path") {
    s.document_css_source_path = stored_css_setting(text);
  } else if (name == "document_css_media") {
    s.document_css_media = stored_css_setting(text);
  } else {
    s.document_css_required = flag;
  }
  return true;
}

}  // namespace vellora::python
