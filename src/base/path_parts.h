// The stem and extension of a path's file name (split at the file name's last dot, a leading dot not counting).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vellora::base {

// The file name without its last extension; none when the path has no file name.
std::optional<std::string> path_file_stem(std::string_view path);

// The text after the file name's last dot; none without a file name or a dot (".bashrc" has none).
std::optional<std::string> path_extension(std::string_view path);

}  // namespace vellora::base
