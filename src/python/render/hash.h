// Deterministic hash files: the SHA-256 of a PDF as 64 lower-case hex digits, no newline.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vellora::python {

// The hex digest of a buffer; cannot fail.
std::string sha256_hex(std::string_view data);

// The two file operations release the interpreter lock while they open, read or write the file.

// The hex digest of a file, streamed through one 8192-byte buffer. On failure a ValueError is set ("failed to open
// output file for hashing: {error}" or "failed to read output file for hashing: {error}") and nothing is returned.
std::optional<std::string> sha256_file_hex(const std::string& path);

// Writes `hex` as the file's whole content (create or truncate; no directories made). False with ValueError
// "failed to write deterministic hash file: {error}" set.
bool write_hash_file(const std::string& path, std::string_view hex);

}  // namespace vellora::python
