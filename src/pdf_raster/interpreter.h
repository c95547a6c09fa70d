// The content-stream interpreter: one pass over a page's or form's operations into drawing commands, with the
// geometry resolved here (no transformation commands are emitted).
#pragma once

#include <vector>

#include "canvas/command.h"
#include "pdf_raster/resources.h"
#include "pdf_raster/state.h"

namespace vellora::pdf_raster {

// Operations one at a time: from a parsed list, or read from content known to parse.
class OperationSource {
 public:
  virtual ~OperationSource() = default;
  // The next operation, or null at the end.
  virtual const pdfobj::ContentOperation* next() = 0;
};

class VectorOperations : public OperationSource {
 public:
  explicit VectorOperations(const std::vector<pdfobj::ContentOperation>& ops) : ops_(ops) {}
  const pdfobj::ContentOperation* next() override { return i_ < ops_.size() ? &ops_[i_++] : nullptr; }

 private:
  const std::vector<pdfobj::ContentOperation>& ops_;
  size_t i_ = 0;
};

class ReaderOperations : public OperationSource {
 public:
  explicit ReaderOperations(const DecodedContent& content) : reader_(content.bytes) {}
  const pdfobj::ContentOperation* next() override {
    auto r = reader_.next(op_);
    return r && *r ? &op_ : nullptr;
  }

 private:
  pdfobj::ContentReader reader_;
  pdfobj::ContentOperation op_;
};

// Interprets the operations, appending to `commands`. Only a failing `Do` fails; the per-page bounds of
// `tables.page` end the interpretation quietly.
base::Result<bool> parse_operations(const Doc& doc, OperationSource& operations, const PdfResources& resources,
                                    ParseState& state, float page_height, std::vector<ParseState>& stack,
                                    std::vector<canvas::Command>& commands, CallTables& tables);

// The same over a parsed list (tests and callers holding one).
base::Result<bool> parse_operations(const Doc& doc, const std::vector<pdfobj::ContentOperation>& operations,
                                    const PdfResources& resources, ParseState& state, float page_height,
                                    std::vector<ParseState>& stack, std::vector<canvas::Command>& commands,
                                    CallTables& tables);

}  // namespace vellora::pdf_raster
