// render_pdf and render_pdf_to_file: bind, convert, one engine call without the interpreter lock, then the hash
// file (its file I/O without the lock too) and the result.
#include "python/render/render_methods.h"

#include <string_view>

#include "python/bind/build.h"
#include "python/bind/convert.h"
#include "python/bind/errors.h"
#include "python/bind/gil.h"
#include "python/engine/engine_object.h"
#include "python/engine/engine_state.h"
#include "python/render/hash.h"

namespace vellora::python {

namespace {

// The engine of a PdfEngine whose shared borrow the call frame holds.
const Vellora& engine_of(PyObject* self) { return reinterpret_cast<PdfEngineObject*>(self)->state->engine; }

}  // namespace

// The hash comes from the in-memory bytes, so no file is read; if the hash file cannot be written,
// nullptr is returned with ValueError set and the bytes are dropped.
PyObject* finish_pdf_bytes(const std::string& pdf, const std::optional<std::string>& hash_path) {
  if (hash_path && !write_hash_file(*hash_path, sha256_hex(pdf))) return nullptr;
  return py_bytes(pdf).release();
}

// The written file is read back from path and hashed; either a failed hash or a failed hash-file
// write returns nullptr with ValueError set, and the count is returned only after both succeed.
PyObject* finish_pdf_file(uint64_t written, const std::string& path, const std::optional<std::string>& hash_path) {
  if (hash_path) {
    std::optional<std::string> hex = sha256_file_hex(path);
    if (!hex || !write_hash_file(*hash_path, *hex)) return nullptr;
  }
  return py_u64(written).release();
}

// The slots are html, css and the optional deterministic_hash; a failed conversion returns through
// arg_error naming the argument.
PyObject* handle_render_pdf(const Entry&, PyObject* self, PyObject** slots) {
  std::string_view html;
  std::string_view css;
  std::optional<std::string> hash_path;
  if (!to_text(slots[0], html)) return arg_error("html");
  if (!to_text(slots[1], css)) return arg_error("css");
  if (!to_opt_text(slots[2], hash_path)) return arg_error("deterministic_hash");
  const Vellora& engine = engine_of(self);
  // Only the render runs without the lock; on an engine error no hash file is written.
  base::Result<std::string> pdf = without_gil([&] { return engine.render_to_buffer(html, css); });
  if (!pdf.ok()) return raise_engine_error(pdf.error());
  return finish_pdf_bytes(pdf.value(), hash_path);
}

PyObject* handle_render_pdf_to_file(const Entry&, PyObject* self, PyObject** slots) {
  std::string_view html;
  std::string_view css;
  std::string_view path;
  std::optional<std::string> hash_path;
  if (!to_text(slots[0], html)) return arg_error("html");
  if (!to_text(slots[1], css)) return arg_error("css");
  if (!to_text(slots[2], path)) return arg_error("path");
  if (!to_opt_text(slots[3], hash_path)) return arg_error("deterministic_hash");
  const Vellora& engine = engine_of(self);
  // An owned copy of the path serves both the engine and the later hashing, so both use the same
  // file name.
  std::string target(path);
  base::Result<uint64_t> written = without_gil([&] { return engine.render_to_file(html, css, target); });
  if (!written.ok()) return raise_engine_error(written.error());
  return finish_pdf_file(written.value(), target, hash_path);
}

}  // namespace vellora::python
