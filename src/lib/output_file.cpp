/*
 * Owns one descriptor opened for writing; a moved-from object holds -1, so only the last owner
 * closes it.
 */
#include "lib/output_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vellora::lib {

base::Result<OutputFile> OutputFile::open(const std::string& path) {
  // c_str() would stop at an embedded NUL and open a shorter path, so such a path is refused
  // before any system call.
  if (path.find('\0') != std::string::npos) {
    return base::make_error(error::VelloraError::io(base::IoError::from_errno(EINVAL)));
  }
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return base::make_error(error::VelloraError::io(base::IoError::from_errno(errno)));
  return OutputFile(fd);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace vellora::lib
