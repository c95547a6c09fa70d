// File-name stem and extension on top of the shared file-name rule.
#include "base/path_parts.h"

#include "base/file_io.h"

namespace vellora::base {

namespace {

// The file name's split at its last dot: the dot's position, or npos when there is no extension.
size_t extension_dot(const std::string& name) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::string::npos;
  return dot;
}

}  // namespace

std::optional<std::string> path_file_stem(std::string_view path) {
  std::string name = path_file_name(path);
  if (name.empty()) return std::nullopt;
  size_t dot = extension_dot(name);
  if (dot == std::string::npos) return name;
  return name.substr(0, dot);
}

std::optional<std::string> path_extension(std::string_view path) {
  std::string name = path_file_name(path);
  size_t dot = extension_dot(name);
  if (name.empty() || dot == std::string::npos) return std::nullopt;
  return name.substr(dot + 1);
}

}  // namespace vellora::base
