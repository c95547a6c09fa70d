/*
 * Maps POSIX calls onto engine io errors: create_dir_all runs mkdir on each prefix of a path in
 * turn, write_whole_file loops until every byte is written, and parent_dir only splits the string.
 * Interrupted open and write calls are retried; any other errno ends the call with that error.
 */
#include "lib/output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "error/error.h"

namespace vellora::lib {

namespace {

error::VelloraError os_error(int err) { return error::VelloraError::io(base::IoError::from_errno(err)); }

}  // namespace

base::Result<bool> create_dir_all(const std::string& path) {
  if (path.find('\0') != std::string::npos) return base::make_error(os_error(EINVAL));
  if (path.empty()) return true;  // the current directory
  std::string cur;
  size_t pos = 0;
  // Each prefix ending before a '/' and then the whole path are tried, so "a/b/c" runs mkdir on
  // "a", "a/b" and "a/b/c"; "/a" first gives an empty prefix, which is skipped like a prefix that
  // is exactly "." or "..".
  while (pos <= path.size()) {
    const size_t slash = path.find('/', pos);
    cur = path.substr(0, slash == std::string::npos ? path.size() : slash);
    pos = slash == std::string::npos ? path.size() + 1 : slash + 1;
    if (cur.empty() || cur == "." || cur == "..") continue;
    if (::mkdir(cur.c_str(), 0777) != 0 && errno != EEXIST) return base::make_error(os_error(errno));
  }
  // mkdir also reports EEXIST for an existing file, so a final stat checks that the whole path is
  // a directory.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return base::make_error(os_error(errno));
  if (!S_ISDIR(st.st_mode)) return base::make_error(os_error(ENOTDIR));
  return true;
}

base::Result<bool> write_whole_file(const std::string& path, std::string_view bytes) {
  if (path.find('\0') != std::string::npos) return base::make_error(os_error(EINVAL));
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return base::make_error(os_error(errno));
  size_t off = 0;
  while (off < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return base::make_error(os_error(err));
    }
    // A short write advances the offset and the loop writes the rest.
    off += static_cast<size_t>(n);
  }
  // An EINTR from close is not treated as a failure, since the bytes were already handed to the
  // system.
  if (::close(fd) != 0 && errno != EINTR) return base::make_error(os_error(errno));
  return true;
}

std::string parent_dir(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  // "/x" has its only slash at 0, and cutting there would give an empty string, which means no
  // directory.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace vellora::lib
