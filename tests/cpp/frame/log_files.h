// Temporary log files for the engine tests: a fresh path per test and the lines written to it.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vellora::layouttest {

inline std::filesystem::path temp_path(const std::string& name) {
  return std::filesystem::temp_directory_path() /
         ("vellora_layout_test_" + std::to_string(::getpid()) + "_" + name);
}

inline std::vector<std::string> read_lines(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::vector<std::string> out;
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// The lines whose "type" is the given one.
inline std::vector<std::string> lines_of_type(const std::vector<std::string>& lines, const std::string& type) {
  std::vector<std::string> out;
  const std::string needle = "{\"type\":\"" + type + "\"";
  for (const auto& l : lines) {
    if (l.rfind(needle, 0) == 0) out.push_back(l);
  }
  return out;
}

}  // namespace vellora::layouttest
