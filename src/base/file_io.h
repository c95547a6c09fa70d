// File input and output shared by every module: documents' files read under a type and size check, and the
// buffered writer the logs use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "error/os_error.h"

namespace vellora::base {

// Files named by documents are read only when they are regular files of at most this many bytes.
inline constexpr uint64_t kMaxDocumentFileBytes = 64ull * 1024 * 1024;

// A path holding a NUL byte names no file: the C library would open the part before the NUL instead. Writers
// refuse such a path with EINVAL ("Invalid argument (os error 22)") before they make anything.
bool names_no_file(std::string_view path);

// Reads a whole regular file of at most `limit` bytes. Never blocks on a FIFO or reads a device: refusals are
// "not a regular file" and "file too large: {size} bytes (limit {limit})"; open and read faults give the os-error
// text, and a path holding a NUL byte gives "Invalid argument (os error 22)".
Result<std::string, IoError> read_document_file(const std::string& path, uint64_t limit = kMaxDocumentFileBytes);

// A file opened for appending (created or truncated, mode 0666 before the umask) behind an 8192-byte buffer.
// Every write lands at the file's current end, so two writers on one path (one of which truncated it) never
// leave gaps of NUL bytes; with write_line the buffer holds whole lines only, so neither cuts the other's lines.
// Write faults are remembered, not thrown; the destructor flushes and closes.
class BufferedFileWriter {
 public:
  static constexpr size_t kBufferSize = 8192;

  static Result<BufferedFileWriter, IoError> create(const std::string& path);

  BufferedFileWriter() = default;
  BufferedFileWriter(BufferedFileWriter&& o) noexcept;
  BufferedFileWriter& operator=(BufferedFileWriter&& o) noexcept;
  BufferedFileWriter(const BufferedFileWriter&) = delete;
  BufferedFileWriter& operator=(const BufferedFileWriter&) = delete;
  ~BufferedFileWriter();

  // False when the bytes could not be written (the file is then left as far as it got).
  bool write(std::string_view bytes);
  // Writes the line and a line feed together: buffered when they fit, otherwise the buffer goes out first and a
  // line longer than the buffer goes out in one write call of its own.
  bool write_line(std::string_view line);
  bool flush();
  bool is_open() const { return fd_ >= 0; }

 private:
  explicit BufferedFileWriter(int fd) : fd_(fd) {}
  bool write_through(const char* p, size_t n);
  void close();

  int fd_ = -1;
  std::string buffer_;
};

// The last normal component of a path, ignoring trailing "/" and "." components; empty for the root, an empty
// path, or a path ending in "..".
std::string path_file_name(std::string_view path);

// The path with its last normal component replaced by `name` (the directory part is kept as written).
std::string path_with_file_name(std::string_view path, std::string_view name);

}  // namespace vellora::base
