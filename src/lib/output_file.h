// The output file of a render or batch to a file: created or truncated first (0666 before the umask), closed on
// every return.
#pragma once

#include <string>

#include "base/result.h"

namespace vellora::lib {

class OutputFile {
 public:
  // "io error: {}" with the operating system's text when the file cannot be opened (a NUL in the path is EINVAL).
  static base::Result<OutputFile> open(const std::string& path);

  OutputFile(OutputFile&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  OutputFile& operator=(OutputFile&&) = delete;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  int fd() const { return fd_; }

 private:
  explicit OutputFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace vellora::lib
