// The checks of written PDFs as module functions: structure trace, reading-order trace, page texts and the PDF/UA
// seed verdict. They read the files named by the caller and hold the interpreter lock throughout.
#include "python/checks/pdf_check_functions.h"

#include <string>

#include "audit_contract/contract.h"
#include "base/unicode.h"
#include "python/bind/build.h"
#include "python/bind/convert.h"
#include "python/bind/errors.h"
#include "traces/fields.h"
#include "traces/pdf_structure.h"
#include "traces/pdf_text.h"

namespace vellora::python {

namespace {

// Builds the code and message warning for a file that could not be parsed. A failed conversion
// gives a null PyRef, which then fails the warnings list it is appended to.
PyRef parse_error(const std::string& message) {
  DictBuilder d;
  d.set("code", py_text("PDF_PARSE_ERROR")).set("message", py_text(message));
  return d.finish();
}

// Page numbers are read as 1-based, so page 3 gives index 2. Page number 0 maps to index 0 instead
// of wrapping around the unsigned range.
uint64_t page_index_of(uint64_t page_number) { return page_number == 0 ? 0 : page_number - 1; }

// Trimming uses Unicode white space, so a chunk that trims to nothing is skipped by both text
// readers.
std::string_view trimmed(const std::string& text) { return base::trim_unicode_white_space(text); }

}  // namespace

// The time is read before the file is scanned, so it marks the start of the work.
PyRef export_pdf_structure_trace(const std::string& pdf_path) {
  const int64_t generated_at = traces::trace_unix_ms_now();
  auto scan = traces::scan_pdf_structure_tokens(pdf_path);
  // A failed token scan raises ValueError and returns nothing. A failed catalog read below only
  // adds a warning and sets ok to false.
  if (!scan) {
    raise_value_error("failed to read pdf: " + scan.error());
    return PyRef();
  }
  DictBuilder counts;
  for (size_t i = 0; i < traces::kStructureTokens.size(); ++i) {
    // Each key is the token without its first character, so a token written "/X" gives key "X".
    // The temporary string lives until the set call has copied the key.
    counts.set(std::string(traces::kStructureTokens[i].substr(1)).c_str(), py_u64(scan->counts[i]));
  }
  auto flags = traces::read_pdf_catalog_flags(pdf_path);
  // A failed catalog read falls back to default-constructed flags, so the summary still has all
  // five flag fields.
  const traces::PdfCatalogFlags f = flags ? *flags : traces::PdfCatalogFlags{};
  DictBuilder summary;
  summary.set("bytes_len", py_u64(scan->bytes_len))
      .set("struct_tree_root_present", py_bool(f.struct_tree_root_present))
      .set("mark_info_present", py_bool(f.mark_info_present))
      .set("marked_true_present", py_bool(f.marked_true_present))
      .set("lang_token_present", py_bool(f.lang_token_present))
      .set("title_token_present", py_bool(f.title_token_present));
  ListBuilder warnings;
  // The catalog read is the only source of a warning in this trace, and ok reports the same
  // result.
  if (!flags) warnings.append(parse_error(flags.error()));
  DictBuilder d;
  d.set("schema", py_text("vellora.pdf.structure_trace.v1"))
      .set("schema_version", py_u64(1))
      .set("seed_only", py_bool(true))
      .set("pdf_path", py_text(pdf_path))
      .set("extractor", py_text(traces::kPdfReaderIdentifier))
      .set("generated_at_unix_ms", py_i64(generated_at))
      .set("ok", py_bool(flags.ok()))
      .set("summary", summary.finish())
      .set("token_counts", counts.finish())
      .set("warnings", warnings.finish());
  // A null nested result, from a builder whose finish failed, makes d fail. The function then
  // returns a null PyRef with the first failure's exception set.
  return d.finish();
}

PyRef export_pdf_reading_order_trace(const std::string& pdf_path) {
  const int64_t generated_at = traces::trace_unix_ms_now();
  // A read failure does not raise here. The trace still returns, with ok false, zero counts, an
  // empty page list and one PDF_PARSE_ERROR warning.
  auto pages = traces::extract_pdf_text_chunks(pdf_path);
  ListBuilder page_list;
  ListBuilder warnings;
  uint64_t total_blocks = 0, non_empty_pages = 0, page_count = 0;
  if (!pages) {
    warnings.append(parse_error(pages.error()));
  } else {
    page_count = pages->size();
    for (const traces::PdfPageTextChunks& page : *pages) {
      ListBuilder blocks;
      uint64_t block_count = 0;
      // The index counts every chunk, failed and empty ones included, so block indices can have
      // gaps. Chunks [ok "A", failed, ok "  ", ok "B"] give blocks at 0 and 3 and one warning.
      for (size_t i = 0; i < page.chunks.size(); ++i) {
        const traces::PdfTextChunk& chunk = page.chunks[i];
        if (!chunk.ok) {
          DictBuilder w;
          w.set("code", py_text("READING_TRACE_CHUNK_ERROR"))
              .set("message", py_text("page " + std::to_string(page.page_number) + ": " + chunk.text));
          warnings.append(w.finish());
          continue;
        }
        const std::string_view text = trimmed(chunk.text);
        if (text.empty()) continue;
        DictBuilder block;
        block.set("index", py_u64(i)).set("text", py_text(text));
        blocks.append(block.finish());
        ++block_count;
      }
      // Width and height are always None in this trace.
      DictBuilder p;
      p.set("page_index", py_u64(page_index_of(page.page_number)))
          .set("page", py_u64(page.page_number))
          .set("width", py_none())
          .set("height", py_none())
          .set("block_count", py_u64(block_count))
          .set("blocks", blocks.finish());
      page_list.append(p.finish());
      total_blocks += block_count;
      // A page without surviving blocks is still listed but is not counted in non_empty_pages.
      if (block_count != 0) ++non_empty_pages;
    }
  }
  DictBuilder summary;
  summary.set("page_count", py_u64(page_count))
      .set("total_blocks", py_u64(total_blocks))
      .set("non_empty_pages", py_u64(non_empty_pages));
  DictBuilder d;
  d.set("schema", py_text("vellora.pdf.reading_order_trace.v1"))
      .set("schema_version", py_u64(1))
      .set("seed_only", py_bool(true))
      .set("pdf_path", py_text(pdf_path))
      .set("generated_at_unix_ms", py_i64(generated_at))
      .set("extractor", py_text(traces::kPdfReaderIdentifier))
      .set("ok", py_bool(pages.ok()))
      .set("pages", page_list.finish())
      .set("summary", summary.finish())
      .set("warnings", warnings.finish());
  return d.finish();
}

// The path is converted outside guard_cpp, so a conversion error names "pdf_path". Inside the
// guard, C++ exceptions become Python exceptions, and release hands the dict to the interpreter,
// or null with the exception set.
PyObject* handle_export_pdf_structure_trace(const Entry&, PyObject*, PyObject** slots) {
  std::string path;
  if (!to_text_copy(slots[0], path)) return arg_error("pdf_path");
  return guard_cpp([&]() -> PyObject* { return export_pdf_structure_trace(path).release(); });
}

PyObject* handle_export_pdf_reading_order_trace(const Entry&, PyObject*, PyObject** slots) {
  std::string path;
  if (!to_text_copy(slots[0], path)) return arg_error("pdf_path");
  return guard_cpp([&]() -> PyObject* { return export_pdf_reading_order_trace(path).release(); });
}

// Same frame as the two trace handlers, but here the whole result is built inside the guard.
PyObject* handle_extract_pdf_page_texts(const Entry&, PyObject*, PyObject** slots) {
  std::string path;
  if (!to_text_copy(slots[0], path)) return arg_error("pdf_path");
  return guard_cpp([&]() -> PyObject* {
    const int64_t generated_at = traces::trace_unix_ms_now();
    auto pages = traces::extract_pdf_text_chunks(path);
    ListBuilder page_list;
    ListBuilder warnings;
    uint64_t page_count = 0, non_empty_pages = 0, total_chars = 0;
    if (!pages) {
      warnings.append(parse_error(pages.error()));
    } else {
      page_count = pages->size();
      for (const traces::PdfPageTextChunks& page : *pages) {
        std::string text;
        uint64_t non_empty_chunks = 0;
        for (const traces::PdfTextChunk& chunk : page.chunks) {
          if (!chunk.ok) {
            DictBuilder w;
            w.set("code", py_text("PAGE_TEXT_CHUNK_ERROR"))
                .set("page", py_u64(page.page_number))
                .set("message", py_text(chunk.text));
            warnings.append(w.finish());
            continue;
          }
          const std::string_view t = trimmed(chunk.text);
          if (t.empty()) continue;
          // Non-empty trimmed chunks are joined with one newline, so " a ", "", "b" give "a\nb".
          if (!text.empty()) text += '\n';
          text.append(t.data(), t.size());
          ++non_empty_chunks;
        }
        if (!text.empty()) {
          ++non_empty_pages;
          // The count is UTF-8 bytes of the joined text, not code points: "é" counts 2, and "a\nb"
          // counts 3 including the newline.
          total_chars += text.size();
        }
        // chunk_count counts every chunk, failed and empty ones included, while
        // non_empty_chunk_count counts only those joined into the text.
        DictBuilder p;
        p.set("page_index", py_u64(page_index_of(page.page_number)))
            .set("page", py_u64(page.page_number))
            .set("text", py_text(text))
            .set("char_count", py_u64(text.size()))
            .set("chunk_count", py_u64(page.chunks.size()))
            .set("non_empty_chunk_count", py_u64(non_empty_chunks));
        page_list.append(p.finish());
      }
    }
    DictBuilder summary;
    summary.set("page_count", py_u64(page_count))
        .set("non_empty_pages", py_u64(non_empty_pages))
        .set("total_chars", py_u64(total_chars));
    DictBuilder d;
    // Unlike the two traces, this result has no seed_only field.
    d.set("schema", py_text("vellora.pdf.page_text_extract.v1"))
        .set("schema_version", py_u64(1))
        .set("pdf_path", py_text(path))
        .set("extractor", py_text(traces::kPdfReaderIdentifier))
        .set("generated_at_unix_ms", py_i64(generated_at))
        .set("ok", py_bool(pages.ok()))
        .set("pages", page_list.finish())
        .set("summary", summary.finish())
        .set("warnings", warnings.finish());
    // A null dict from a builder failure comes back as null, with the first failure's exception
    // set.
    return d.finish().release();
  });
}

}  // namespace vellora::python
