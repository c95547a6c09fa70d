// Writing output files: directories made with their missing parents and whole files created or truncated, with
// failures as "io error: …". Shared by the PNG page and artifact writers.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace vellora::lib {

// mkdir -p with mode 0777 before the umask; an existing directory is fine, a non-directory in the way is not.
base::Result<bool> create_dir_all(const std::string& path);

// Creates or truncates `path` (mode 0666 before the umask) and writes `bytes` whole.
base::Result<bool> write_whole_file(const std::string& path, std::string_view bytes);

// The directory part of a path: everything before its last '/' ("/" for a file in the root), empty when the
// path names no directory.
std::string parent_dir(const std::string& path);

}  // namespace vellora::lib
