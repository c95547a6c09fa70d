// The text of the pages of a written PDF, as chunks: text shown between font changes, text objects ending in a line
// feed, forms drawn by the page continuing its chunk. A page whose content cannot be decoded or read ends with one
// error chunk after the chunks it made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"

namespace vellora::pdfobj {
class Document;
class Object;
}  // namespace vellora::pdfobj

namespace vellora::traces {

struct PdfTextChunk {
  bool ok = true;
  std::string text;  // the chunk's text, or the reader's error text
};

struct PdfPageTextChunks {
  uint64_t page_number = 0;  // from 1
  std::vector<PdfTextChunk> chunks;
};

// The chunks of one page of a loaded document.
std::vector<PdfTextChunk> extract_page_text_chunks(const pdfobj::Document& doc, const pdfobj::Object& page);

// Loads the file and extracts every page in page order; the error is the reader's text (load or page list).
base::Result<std::vector<PdfPageTextChunks>, std::string> extract_pdf_text_chunks(const std::string& pdf_path);

}  // namespace vellora::traces
