// Document metadata of a PdfEngine. The language, the title and the registered bundle live in the builder the
// engine was built from: a change is made to a copy of the builder, a whole new engine is built from it, and both
// are stored together. A failed build keeps the engine in use and stores the changed builder.
#include "python/engine/engine_metadata.h"

#include <cstdint>
#include <utility>

#include "base/unicode.h"
#include "python/assets/asset_types.h"
#include "python/bind/build.h"
#include "python/bind/convert.h"
#include "python/bind/errors.h"
#include "python/bind/gil.h"
#include "python/bind/ref.h"
#include "python/engine/engine_object.h"
#include "python/engine/engine_state.h"

namespace vellora::python {

namespace {

EngineState& state_of(PyObject* self) { return *reinterpret_cast<PdfEngineObject*>(self)->state; }

// Changes the builder and the engine. `change` (false with the exception set) edits a copy of the builder while the
// object is held exclusively. The build (fonts, opening the logs: a log may be a FIFO) then runs without the
// interpreter lock and holding nothing, so calls on other threads go on with the engine in use; holding the object
// through it would make every call that starts meanwhile fail. The result lands only if no call holds the object
// now and no other change landed since the copy; else the write is refused as a borrow would be. An engine let go
// (the old one, or this write's unused one) is dropped without the lock, since its logs write their last lines.
template <class Change>
bool rebuild(PyObject* self, Change change) {
  PyRef keep = PyRef::borrow(self);
  EngineState& state = state_of(self);
  std::uint64_t seen = 0;
  VelloraBuilder changed;
  {
    ExclusiveBorrow borrow(borrow_flag(self));
    if (!borrow.ok()) return false;
    changed = state.builder.clone();
    if (!change(changed)) return false;
    seen = state.builder_changes;
  }
  base::Result<Vellora> built = without_gil([&] { return changed.clone().build(); });
  bool lands = false;
  {
    ExclusiveBorrow borrow(borrow_flag(self));
    if (borrow.ok()) {
      lands = state.builder_changes == seen;
      if (!lands) raise_already_borrowed();
    }
    if (lands) {
      state.builder = std::move(changed);
      ++state.builder_changes;
      if (built) std::swap(state.engine, built.value());
    }
  }
  if (built) without_gil([&] { Vellora let_go = std::move(built.value()); });
  if (lands && !built) raise_engine_error(built.error());
  return lands && built;
}

}  // namespace

std::optional<std::string> stored_css_setting(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  std::string_view t = base::trim_unicode_white_space(*value);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

PyObject* handle_register_bundle(const Entry&, PyObject* self, PyObject** slots) {
  bool changed = rebuild(self, [&](VelloraBuilder& b) {
    assets::AssetBundle bundle;
    if (!asset_bundle_from_py(slots[0], bundle)) return arg_failed("bundle");
    b.register_bundle(std::move(bundle));
    return true;
  });
  if (!changed) return nullptr;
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

bool write_engine_property(PyObject* self, std::string_view name, std::optional<std::string> text, bool flag) {
  if (name == "document_lang") {
    return rebuild(self, [&](VelloraBuilder& b) {
      b.pdf_options.lang = std::move(text);
      return true;
    });
  }
  if (name == "document_title") {
    return rebuild(self, [&](VelloraBuilder& b) {
      b.pdf_options.title = std::move(text);
      return true;
    });
  }
  ExclusiveBorrow borrow(borrow_flag(self));
  if (!borrow.ok()) return false;
  EngineState& s = state_of(self);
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
