// Digests and hash files through plain system calls; every error text carries the system's description.
#include "python/render/hash_text.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "base/sha256.h"
#include "error/os_error.h"

namespace vellora::python {

namespace {

// Each byte becomes two lower-case digits, high nibble first: byte 0x3f gives "3f", so a SHA-256
// digest of 32 bytes gives 64 characters.
std::string to_hex(std::string_view digest) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(digest.size() * 2);
  for (unsigned char b : digest) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// A path with a NUL byte cannot name a file: it fails as the system would ("Invalid argument").
bool has_nul(const std::string& path) { return path.find('\0') != std::string::npos; }

// Owns one descriptor and closes it on every return path; copying is deleted so it is never closed
// twice, and a negative descriptor from a failed open is not closed.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string sha256_hex_text(std::string_view data) { return to_hex(base::sha256_digest(data)); }

base::Result<std::string, std::string> sha256_file_hex_text(const std::string& path) {
  static const char kOpen[] = "failed to open output file for hashing: ";
  // Checked before open because c_str would end the path at the NUL and open a shorter, different
  // path.
  if (has_nul(path)) return base::make_error(kOpen + base::os_error_text(EINVAL));
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return base::make_error(kOpen + base::os_error_text(errno));
  base::Sha256Stream digest;
  char buf[kHashReadBlock];
  while (true) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      // An interrupted read is reported, not retried.
      return base::make_error("failed to read output file for hashing: " + base::os_error_text(errno));
    }
    // read returns 0 at end of file; an empty file ends here at once and yields the digest of no
    // data.
    if (n == 0) break;
    digest.update(std::string_view(buf, static_cast<size_t>(n)));
  }
  return to_hex(digest.digest());
}

base::Result<void, std::string> write_hash_file_text(const std::string& path, std::string_view hex) {
  static const char kWrite[] = "failed to write deterministic hash file: ";
  // Same NUL check as for hashing, for the same reason.
  if (has_nul(path)) return base::make_error(kWrite + base::os_error_text(EINVAL));
  // The 0666 mode is still reduced by the process umask when the file is created.
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) return base::make_error(kWrite + base::os_error_text(errno));
  size_t done = 0;
  // write may accept fewer bytes than asked, so the loop resumes at done until all of hex is out;
  // unlike the read loop, EINTR is retried here.
  while (done < hex.size()) {
    ssize_t n = ::write(fd.get(), hex.data() + done, hex.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return base::make_error(kWrite + base::os_error_text(errno));
    }
    done += static_cast<size_t>(n);
  }
  // With an empty hex the loop is skipped and the file is left truncated to nothing.
  return {};
}

}  // namespace vellora::python
