// Inspection of existing PDFs: can they be parsed, their version, pages, size and encryption, and whether
// composition can use them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"

namespace vellora::pdfinspect {

struct PdfInspectWarning {
  std::string code;
  std::string message;
  bool operator==(const PdfInspectWarning&) const = default;
};

struct PdfInspectReport {
  std::string pdf_version;
  // Always empty as produced here; kept so callers can present a warnings list.
  std::vector<PdfInspectWarning> warnings;
  size_t page_count = 0;
  uint64_t file_size_bytes = 0;
  bool encrypted = false;
};

enum class PdfIssueCode : unsigned char { ParseFailed, EncryptedUnsupported, EmptyOrNoPages, IoError };

// "PDF_PARSE_FAILED", "PDF_ENCRYPTED_UNSUPPORTED", "PDF_EMPTY_OR_NO_PAGES", "PDF_IO_ERROR".
const char* issue_code_string(PdfIssueCode code);

struct PdfInspectError {
  std::string message;
  PdfIssueCode code = PdfIssueCode::ParseFailed;
};

// Reads a regular file whole (never blocking on a FIFO or reading a device) and inspects its bytes.
base::Result<PdfInspectReport, PdfInspectError> inspect_pdf_path(const std::string& path);
base::Result<PdfInspectReport, PdfInspectError> inspect_pdf_bytes(std::string bytes);

// Encrypted first, then no pages.
std::vector<PdfIssueCode> composition_compatibility_issues(const PdfInspectReport& report);
base::Result<bool, PdfInspectError> require_pdf_composition_compatibility(const PdfInspectReport& report);

}  // namespace vellora::pdfinspect
