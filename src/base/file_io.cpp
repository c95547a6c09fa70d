// POSIX file reads and writes with errors as values.
#include "base/file_io.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace vellora::base {

bool names_no_file(std::string_view path) { return path.find('\0') != std::string_view::npos; }

// Checks type and size through fstat on the opened descriptor, not the path, reads the stat size,
// then drains bytes appended since, still under the limit.
Result<std::string, IoError> read_document_file(const std::string& path, uint64_t limit) {
  if (names_no_file(path)) return make_error(IoError::from_errno(EINVAL));
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return make_error(IoError::from_errno(errno));
  // FdCloser closes the descriptor on every return below, error returns included.
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return make_error(IoError::from_errno(errno));
  if (!S_ISREG(st.st_mode)) return make_error(IoError::custom("not a regular file"));
  uint64_t size = static_cast<uint64_t>(st.st_size);
  if (size > limit) {
    return make_error(IoError::custom("file too large: " + std::to_string(size) + " bytes (limit " +
                                      std::to_string(limit) + ")"));
  }
  std::string out;
  out.resize(size);
  size_t got = 0;
  while (got < size) {
    ssize_t n = ::read(fd, out.data() + got, size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return make_error(IoError::from_errno(errno));
    }
    if (n == 0) break;  // the file shrank while we read it
    got += static_cast<size_t>(n);
  }
  out.resize(got);
  // A file that grew is read up to the limit only.
  if (got == size && size < limit) {
    char extra[4096];
    for (;;) {
      ssize_t n = ::read(fd, extra, sizeof extra);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      if (out.size() + static_cast<size_t>(n) > limit) {
        return make_error(IoError::custom("file too large: " + std::to_string(out.size() + n) + " bytes (limit " +
                                          std::to_string(limit) + ")"));
      }
      out.append(extra, static_cast<size_t>(n));
    }
  }
  return out;
}

Result<BufferedFileWriter, IoError> BufferedFileWriter::create(const std::string& path) {
  if (names_no_file(path)) return make_error(IoError::from_errno(EINVAL));
  // O_APPEND sends every write to the current end of the file; O_TRUNC empties an existing one.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return make_error(IoError::from_errno(errno));
  return BufferedFileWriter(fd);
}

BufferedFileWriter::BufferedFileWriter(BufferedFileWriter&& o) noexcept
    : fd_(o.fd_), buffer_(std::move(o.buffer_)) {
  o.fd_ = -1;
}

BufferedFileWriter& BufferedFileWriter::operator=(BufferedFileWriter&& o) noexcept {
  if (this != &o) {
    close();
    fd_ = o.fd_;
    buffer_ = std::move(o.buffer_);
    o.fd_ = -1;
  }
  return *this;
}

BufferedFileWriter::~BufferedFileWriter() { close(); }

void BufferedFileWriter::close() {
  if (fd_ < 0) return;
  flush();
  ::close(fd_);
  fd_ = -1;
}

// Loops until all n bytes are out, retrying on EINTR and continuing after partial writes; any
// other error returns false with the rest unwritten.
bool BufferedFileWriter::write_through(const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd_, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool BufferedFileWriter::write(std::string_view bytes) {
  if (fd_ < 0) return false;
  // Data that does not fit sends the buffer out first, and data of a whole buffer or more then
  // bypasses it: 8000 buffered plus 500 new flushes, then buffers the 500.
  if (buffer_.size() + bytes.size() > kBufferSize) {
    if (!flush()) return false;
    if (bytes.size() >= kBufferSize) return write_through(bytes.data(), bytes.size());
  }
  buffer_.append(bytes);
  return true;
}

bool BufferedFileWriter::write_line(std::string_view line) {
  if (fd_ < 0) return false;
  const size_t n = line.size() + 1;
  // n counts the line feed; if this flush fails, nothing of the line has been written.
  if (buffer_.size() + n > kBufferSize && !flush()) return false;
  if (n <= kBufferSize) {
    buffer_.append(line);
    buffer_ += '\n';
    return true;
  }
  // One writev puts the line and its line feed at the end of the file together.
  iovec parts[2] = {{const_cast<char*>(line.data()), line.size()}, {const_cast<char*>("\n"), 1}};
  ssize_t w;
  do {
    w = ::writev(fd_, parts, 2);
  } while (w < 0 && errno == EINTR);
  if (w < 0) return false;
  size_t done = static_cast<size_t>(w);
  if (done >= n) return true;
  // A short write (a full disk, a signal): finish the rest.
  if (done < line.size()) return write_through(line.data() + done, line.size() - done) && write_through("\n", 1);
  return write_through("\n", 1);
}

bool BufferedFileWriter::flush() {
  if (fd_ < 0) return false;
  // The buffer is cleared even after a failed write, so those bytes are dropped, not retried.
  bool ok = write_through(buffer_.data(), buffer_.size());
  buffer_.clear();
  return ok;
}

namespace {

// Splits off trailing separators and "." components; returns the end of the last meaningful component.
std::string_view trim_trailing(std::string_view p) {
  // Strips trailing slashes but keeps a lone one, then drops one trailing "." after a slash and
  // repeats: "a/b/./" becomes "a/b/.", then "a/b/", then "a/b".
  for (;;) {
    while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
    if (p == "." || p == "/") return p;
    if (p.size() >= 2 && p.substr(p.size() - 2) == "/.") {
      p.remove_suffix(1);
      continue;
    }
    return p;
  }
}

}  // namespace

std::string path_file_name(std::string_view path) {
  std::string_view p = trim_trailing(path);
  if (p.empty() || p == "/" || p == ".") return {};
  auto slash = p.rfind('/');
  std::string_view last = slash == std::string_view::npos ? p : p.substr(slash + 1);
  if (last == "..") return {};
  return std::string(last);
}

std::string path_with_file_name(std::string_view path, std::string_view name) {
  std::string_view p = trim_trailing(path);
  // The file-name test runs on the original path; when there is one, p is cut to just after its
  // last slash or emptied, so "dir/a.txt" with "b" gives "dir/b".
  if (!path_file_name(path).empty()) {
    auto slash = p.rfind('/');
    p = slash == std::string_view::npos ? std::string_view() : p.substr(0, slash + 1);
  } else if (!p.empty() && p.back() != '/') {
    return std::string(p) + "/" + std::string(name);
  }
  return std::string(p) + std::string(name);
}

}  // namespace vellora::base
