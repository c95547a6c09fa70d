// A complete, deterministic text form of a document and its hash, for telling whether two layout passes
// produced the same document.
#pragma once

#include <cstdint>
#include <string>

#include "canvas/command.h"

namespace vellora::lib {

// The page size and, page by page, every command with every field, in order. Floats are written by their bits and
// lengths by their raw values, so only equal documents give equal texts.
std::string canonical_document_text(const canvas::Document& doc);

// SipHash-1-3 (zero key) of the canonical text, fed piece by piece: equal documents, and only they (as far as
// the hash tells), give equal values within one process and across processes.
uint64_t document_hash(const canvas::Document& doc);

}  // namespace vellora::lib
