// The checks of written PDFs as module functions: structure trace, reading-order trace, page texts and the PDF/UA
// seed verdict. They read the files named by the caller and hold the interpreter lock throughout.
#include "python/pdf_check_functions.h"

#include <string>

#include "python/bind/build.h"
#include "python/bind/convert.h"
#include "traces/fields.h"
#include "traces/pdf_structure.h"

namespace vellora::python {

namespace {

// Sets a ValueError and returns nullptr so a caller can return the result directly;
// export_pdf_structure_trace ignores the result and returns an empty PyRef instead.
PyObject* value_error(const std::string& text) {
  PyErr_SetString(PyExc_ValueError, text.c_str());
  return nullptr;
}

// The warning entry added when the catalog flags cannot be read: a fixed code plus the reader's
// message.
PyRef parse_error(const std::string& message) {
  DictBuilder d;
  d.set("code", py_text("PDF_PARSE_ERROR")).set("message", py_text(message));
  return d.finish();
}

}  // namespace

// A failed token scan aborts with ValueError, but a failed catalog flag read does not: the trace
// is still built, with default flags, "ok" false and one PDF_PARSE_ERROR warning.
PyRef export_pdf_structure_trace(const std::string& pdf_path) {
  const int64_t generated_at = trace_unix_ms_now();
  auto scan = scan_pdf_structure_tokens(pdf_path);
  if (!scan) {
    value_error("failed to read pdf: " + scan.error());
    return PyRef();
  }
  DictBuilder counts;
  // Each counts key is the structure token without its first character, paired by index with the
  // scan's count for that token.
  for (size_t i = 0; i < kStructureTokens.size(); ++i) {
    counts.set(std::string(kStructureTokens[i].substr(1)).c_str(), py_u64(scan->counts[i]));
  }
  auto flags = read_pdf_catalog_flags(pdf_path);
  // Default-constructed flags fill the summary when the read failed, so the summary always has all
  // five keys.
  const PdfCatalogFlags f = flags ? *flags : PdfCatalogFlags{};
  DictBuilder summary;
  summary.set("bytes_len", py_u64(scan->bytes_len))
      .set("struct_tree_root_present", py_bool(f.struct_tree_root_present))
      .set("mark_info_present", py_bool(f.mark_info_present))
      .set("marked_true_present", py_bool(f.marked_true_present))
      .set("lang_token_present", py_bool(f.lang_token_present))
      .set("title_token_present", py_bool(f.title_token_present));
  ListBuilder warnings;
  if (!flags) warnings.append(parse_error(flags.error()));
  DictBuilder d;
  d.set("schema", py_text("vellora.pdf.structure_trace.v1"))
      .set("schema_version", py_u64(1))
      .set("seed_only", py_bool(true))
      .set("pdf_path", py_text(pdf_path))
      .set("extractor", py_text(kPdfReaderIdentifier))
      .set("generated_at_unix_ms", py_i64(generated_at))
      .set("ok", py_bool(flags.ok()))
      .set("summary", summary.finish())
      .set("token_counts", counts.finish())
      .set("warnings", warnings.finish());
  return d.finish();
}

// The path is copied into an owned string before the work starts; an unconvertible argument is
// reported through arg_error naming "pdf_path".
PyObject* handle_export_pdf_structure_trace(const Entry&, PyObject*, PyObject** slots) {
  std::string path;
  if (!to_text_copy(slots[0], path)) return arg_error("pdf_path");
  // release hands the new dict's reference to the caller; an empty result comes back with the
  // ValueError set in export_pdf_structure_trace.
  return guard_cpp([&]() -> PyObject* { return export_pdf_structure_trace(path).release(); });
}

}  // namespace vellora::python
