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

// hash_bytes_local of the canonical text.
uint64_t document_hash(const canvas::Document& doc);

}  // namespace vellora::lib
