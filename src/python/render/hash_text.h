// The hash-file operations without Python: digests as 64 lower-case hex digits and the hash file's writing, with
// their error texts. The binding's wrappers (hash.h) raise these texts as ValueError.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace vellora::python {

// Read block of the file digest; the file is never held whole.
inline constexpr size_t kHashReadBlock = 8192;

std::string sha256_hex_text(std::string_view data);
// "failed to open output file for hashing: {error}" or "failed to read output file for hashing: {error}".
base::Result<std::string, std::string> sha256_file_hex_text(const std::string& path);
// "failed to write deterministic hash file: {error}".
base::Result<void, std::string> write_hash_file_text(const std::string& path, std::string_view hex);

}  // namespace vellora::python
