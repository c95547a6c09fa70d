// Batches: the lists are copied into owned strings before the interpreter lock is released; the hash file (whose
// file I/O releases the lock again) and the result are made once it is back.
#include "python/render/batch_methods.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "python/bind/build.h"
#include "python/bind/convert.h"
#include "python/bind/errors.h"
#include "python/bind/gil.h"
#include "python/engine/engine_object.h"
#include "python/engine/engine_state.h"
#include "python/render/hash.h"
#include "python/render/render_methods.h"
#include "python/render/render_results.h"

namespace vellora::python {

namespace {

// Assumes self is a PdfEngineObject; every handler here reads the engine through it.
const Vellora& engine_of(PyObject* self) { return reinterpret_cast<PdfEngineObject*>(self)->state->engine; }

using Jobs = std::vector<std::pair<std::string, std::string>>;

// (html_list, css, deterministic_hash) to PDF bytes.
template <class Call>
PyObject* list_to_bytes(PyObject* self, PyObject** slots, Call call) {
  // The slots are, in order, html_list, css and the optional deterministic_hash path; the first
  // failed conversion returns at once through arg_error naming that argument.
  std::vector<std::string> html_list;
  std::string_view css;
  std::optional<std::string> hash_path;
  if (!to_text_list(slots[0], html_list)) return arg_error("html_list");
  if (!to_text(slots[1], css)) return arg_error("css");
  if (!to_opt_text(slots[2], hash_path)) return arg_error("deterministic_hash");
  const Vellora& engine = engine_of(self);
  // Only the engine call runs without the interpreter lock; html_list holds owned strings copied
  // above, so the render reads no Python list.
  base::Result<std::string> pdf = without_gil([&] { return call(engine, html_list, css); });
  // On an engine error nothing is hashed and no hash file is written.
  if (!pdf.ok()) return raise_engine_error(pdf.error());
  // The hash is taken of the returned bytes, and the bytes are returned only after the hash file
  // is written.
  return finish_pdf_bytes(pdf.value(), hash_path);
}

// (html_list, css, path, deterministic_hash) to the engine's result for the file.
template <class Call, class Finish>
PyObject* list_to_file(PyObject* self, PyObject** slots, Call call, Finish finish) {
  // Same as list_to_bytes with one more slot, the output path, before deterministic_hash.
  std::vector<std::string> html_list;
  std::string_view css;
  std::string_view path;
  std::optional<std::string> hash_path;
  if (!to_text_list(slots[0], html_list)) return arg_error("html_list");
  if (!to_text(slots[1], css)) return arg_error("css");
  if (!to_text(slots[2], path)) return arg_error("path");
  if (!to_opt_text(slots[3], hash_path)) return arg_error("deterministic_hash");
  const Vellora& engine = engine_of(self);
  // The path is copied into target before the lock is released, and the same string goes to finish
  // so the hash is taken of the file the engine just wrote.
  const std::string target(path);
  auto result = without_gil([&] { return call(engine, html_list, css, target); });
  if (!result.ok()) return raise_engine_error(result.error());
  // The result is moved out so finish can take the engine's value by value, such as the pair with
  // its page-data vector, without copying it.
  return finish(std::move(result).value(), target, hash_path);
}

// Gives finish_pdf_file the (value, path, hash_path) shape that list_to_file expects of engines
// returning a written byte count.
PyObject* finish_count(uint64_t written, const std::string& path, const std::optional<std::string>& hash_path) {
  return finish_pdf_file(written, path, hash_path);
}

}  // namespace

PyObject* handle_render_pdf_batch(const Entry&, PyObject* self, PyObject** slots) {
  return list_to_bytes(self, slots, [](const Vellora& e, const std::vector<std::string>& l, std::string_view c) {
    return e.render_many_to_buffer(l, c);
  });
}

// Same arguments and result as render_pdf_batch; only the engine call differs.
PyObject* handle_render_pdf_batch_parallel(const Entry&, PyObject* self, PyObject** slots) {
  return list_to_bytes(self, slots, [](const Vellora& e, const std::vector<std::string>& l, std::string_view c) {
    return e.render_many_to_buffer_parallel(l, c);
  });
}

PyObject* handle_render_pdf_batch_to_file(const Entry&, PyObject* self, PyObject** slots) {
  return list_to_file(
      self, slots,
      [](const Vellora& e, const std::vector<std::string>& l, std::string_view c, const std::string& p) {
        return e.render_many_to_file(l, c, p);
      },
      finish_count);
}

PyObject* handle_render_pdf_batch_to_file_parallel(const Entry&, PyObject* self, PyObject** slots) {
  return list_to_file(
      self, slots,
      [](const Vellora& e, const std::vector<std::string>& l, std::string_view c, const std::string& p) {
        return e.render_many_to_file_parallel(l, c, p);
      },
      finish_count);
}

PyObject* handle_render_pdf_batch_to_file_parallel_with_page_data(const Entry&, PyObject* self, PyObject** slots) {
  return list_to_file(
      self, slots,
      [](const Vellora& e, const std::vector<std::string>& l, std::string_view c, const std::string& p) {
        return e.render_many_to_file_parallel_with_page_data(l, c, p);
      },
      [](std::pair<uint64_t, std::vector<std::optional<page_data::PageDataContext>>> r, const std::string& path,
         const std::optional<std::string>& hash_path) -> PyObject* {
        // The hash file is written before the list is built.
        PyRef count = PyRef::steal(finish_pdf_file(r.first, path, hash_path));
        // If the hash file cannot be written, this returns before any page data is converted.
        if (!count) return nullptr;
        // The list has one slot per engine entry; an empty optional entry becomes None through the
        // optional overload of page_data_context_to_py.
        PyRef list = PyRef::steal(PyList_New(static_cast<Py_ssize_t>(r.second.size())));
        if (!list) return nullptr;
        for (size_t i = 0; i < r.second.size(); ++i) {
          PyRef item = page_data_context_to_py(r.second[i]);
          if (!item) return nullptr;
          // PyList_SET_ITEM steals the reference, hence release; on a failed item the partly
          // filled list is dropped by its PyRef.
          PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), item.release());
        }
        // PyTuple_Pack takes its own references, so count and list may still drop theirs; the
        // result is (byte count, list of page data), or nullptr if packing fails.
        return PyTuple_Pack(2, count.get(), list.get());
      });
}

// Each job is an (html, css) pair with its own stylesheet; the slots are jobs and
// deterministic_hash.
PyObject* handle_render_pdf_batch_with_css(const Entry&, PyObject* self, PyObject** slots) {
  Jobs jobs;
  std::optional<std::string> hash_path;
  if (!to_text_pairs(slots[0], jobs)) return arg_error("jobs");
  if (!to_opt_text(slots[1], hash_path)) return arg_error("deterministic_hash");
  const Vellora& engine = engine_of(self);
  base::Result<std::string> pdf = without_gil([&] { return engine.render_many_to_buffer_with_css(jobs); });
  if (!pdf.ok()) return raise_engine_error(pdf.error());
  return finish_pdf_bytes(pdf.value(), hash_path);
}

PyObject* handle_render_pdf_batch_with_css_to_file(const Entry&, PyObject* self, PyObject** slots) {
  Jobs jobs;
  std::string_view path;
  std::optional<std::string> hash_path;
  if (!to_text_pairs(slots[0], jobs)) return arg_error("jobs");
  if (!to_text(slots[1], path)) return arg_error("path");
  if (!to_opt_text(slots[2], hash_path)) return arg_error("deterministic_hash");
  const Vellora& engine = engine_of(self);
  const std::string target(path);
  // As in list_to_file, target is both the engine's output path and the file hashed afterwards.
  base::Result<uint64_t> written = without_gil([&] { return engine.render_many_to_file_with_css(jobs, target); });
  if (!written.ok()) return raise_engine_error(written.error());
  return finish_pdf_file(written.value(), target, hash_path);
}

}  // namespace vellora::python
