/*
 * Loads a PDF from a file or from memory and reports its version, page count, byte size and
 * encryption flag. Any load or page-tree failure is a parse failure. A report is then turned into
 * composition issues: encryption first, then an empty page list. The require_ function turns the
 * first issue into an error.
 */
#include "pdfinspect/pdfinspect.h"

#include <limits>
#include <utility>

#include "base/file_io.h"
#include "pdfobj/pdfobj.h"

namespace vellora::pdfinspect {

const char* issue_code_string(PdfIssueCode code) {
  switch (code) {
    case PdfIssueCode::ParseFailed:
      return "PDF_PARSE_FAILED";
    case PdfIssueCode::EncryptedUnsupported:
      return "PDF_ENCRYPTED_UNSUPPORTED";
    case PdfIssueCode::EmptyOrNoPages:
      return "PDF_EMPTY_OR_NO_PAGES";
    case PdfIssueCode::IoError:
      return "PDF_IO_ERROR";
  }
  // Reached only for a value outside the enumerators.
  return "PDF_PARSE_FAILED";
}

base::Result<PdfInspectReport, PdfInspectError> inspect_pdf_path(const std::string& path) {
  // No size limit is placed on the read.
  auto bytes = base::read_document_file(path, std::numeric_limits<uint64_t>::max());
  if (!bytes) return base::make_error(PdfInspectError{bytes.error().to_string(), PdfIssueCode::IoError});
  return inspect_pdf_bytes(std::move(*bytes));
}

base::Result<PdfInspectReport, PdfInspectError> inspect_pdf_bytes(std::string bytes) {
  // The size is taken before the bytes are moved into the loader.
  uint64_t size = bytes.size();
  auto doc = pdfobj::Document::load_memory(std::move(bytes), "pdf");
  if (!doc) return base::make_error(PdfInspectError{doc.error().message, PdfIssueCode::ParseFailed});
  // A page tree the reader cannot walk is a parse failure too.
  auto pages = doc->pages();
  if (!pages) return base::make_error(PdfInspectError{pages.error().message, PdfIssueCode::ParseFailed});
  PdfInspectReport r;
  r.pdf_version = doc->version();
  r.page_count = pages->size();
  r.file_size_bytes = size;
  // An encrypted document still yields a report; the composition checks judge encryption later.
  r.encrypted = doc->encrypted();
  return r;
}

std::vector<PdfIssueCode> composition_compatibility_issues(const PdfInspectReport& report) {
  std::vector<PdfIssueCode> out;
  if (report.encrypted) out.push_back(PdfIssueCode::EncryptedUnsupported);
  if (report.page_count == 0) out.push_back(PdfIssueCode::EmptyOrNoPages);
  return out;
}

base::Result<bool, PdfInspectError> require_pdf_composition_compatibility(const PdfInspectReport& report) {
  auto issues = composition_compatibility_issues(report);
  if (issues.empty()) return true;
  // Only the first issue is reported, so an encrypted document with no pages gets the encryption
  // message.
  if (issues.front() == PdfIssueCode::EncryptedUnsupported)
    return base::make_error(PdfInspectError{"encrypted pdf assets are not supported", issues.front()});
  return base::make_error(PdfInspectError{"pdf has no pages", issues.front()});
}

}  // namespace vellora::pdfinspect
