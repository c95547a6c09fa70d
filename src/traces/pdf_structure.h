// Structure signals of a written PDF file: how often twelve structure-related names occur in its raw bytes, and
// five facts of its catalog and information dictionary.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vellora::traces {

// The name of the PDF object reader, shown as `extractor` by every check of written PDFs.
inline constexpr char kPdfReaderIdentifier[] = "vellora_pdf_reader";

// The twelve tokens in report order, each with its leading "/".
inline constexpr std::array<std::string_view, 12> kStructureTokens = {
    "/StructTreeRoot", "/StructElem", "/MarkInfo", "/Marked", "/MCID", "/Alt",
    "/ActualText",     "/Figure",     "/Table",    "/TH",     "/TD",   "/TR"};

using StructureTokenCounts = std::array<uint64_t, kStructureTokens.size()>;

// Counts every byte position where each token starts (overlapping starts and prefixes of longer names count).
class StructureTokenCounter {
 public:
  // Feeds the next bytes of the file; matches across block boundaries are found.
  void feed(std::string_view block);
  const StructureTokenCounts& counts() const { return counts_; }
  uint64_t bytes_seen() const { return bytes_; }

 private:
  StructureTokenCounts counts_{};
  std::string tail_;  // the last bytes of the previous block, one less than the longest token
  uint64_t bytes_ = 0;
};

StructureTokenCounts count_structure_tokens(std::string_view bytes);

struct PdfTokenScan {
  uint64_t bytes_len = 0;
  StructureTokenCounts counts{};
};

// Reads the file in one streaming pass (regular files only); the error is the operating system's text, or
// "not a regular file".
base::Result<PdfTokenScan, std::string> scan_pdf_structure_tokens(const std::string& path);

struct PdfCatalogFlags {
  bool struct_tree_root_present = false;
  bool mark_info_present = false;
  bool marked_true_present = false;
  bool lang_token_present = false;
  bool title_token_present = false;
};

// Loads the document and reads the flags; the error is the reader's text (an unresolvable reference on the way
// included).
base::Result<PdfCatalogFlags, std::string> read_pdf_catalog_flags(const std::string& pdf_path);

}  // namespace vellora::traces
