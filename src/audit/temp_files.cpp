/*
 * Creates the verification's HTML and CSS temporary files under exclusive names, retrying with a
 * fresh timestamp when a name is taken. The holder records which files it created, so remove and
 * the destructor unlink only those. Artifact files are read back whole and accepted only as valid
 * UTF-8.
 */
#include "audit/temp_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "audit/limits.h"
#include "base/file_io.h"
#include "base/unicode.h"
#include "error/os_error.h"

namespace vellora::audit {

namespace {

uint64_t nanos_since_epoch() {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  // A clock set before the epoch gives a negative count, clamped to 0.
  return ns < 0 ? 0 : static_cast<uint64_t>(ns);
}

// 0 on success, else the errno of the failing step.
int write_new_file(const std::string& path, std::string_view bytes, bool& created) {
  // O_EXCL makes an existing name fail with EEXIST, which write uses to retry; O_NOFOLLOW refuses
  // a symbolic link as the final component.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  // Set as soon as the file exists, so a later write failure still lets remove unlink the partial
  // file.
  created = true;
  size_t done = 0;
  int err = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      // An interrupted write is retried from the same offset.
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // A close error is kept only when no write error came first.
  if (::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
  return err;
}

}  // namespace

std::string verification_temp_dir() {
  const char* dir = std::getenv("TMPDIR");
  if (dir == nullptr || *dir == '\0' || !base::is_valid_utf8(dir)) return "/tmp";
  return dir;
}

std::optional<std::string> VerificationTempFiles::write(std::string_view prefix, std::string_view html,
                                                        std::string_view css, std::string_view html_failure,
                                                        std::string_view css_failure) {
  // Unlinks files from an earlier call on this holder before their paths are overwritten.
  remove();
  std::string dir = verification_temp_dir();
  // verification_temp_dir never returns an empty string, so back() is valid.
  if (dir.back() != '/') dir.push_back('/');
  const std::string pid = std::to_string(::getpid());
  int err = 0;
  bool css_step = false;
  for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
    const std::string stem = dir + std::string(prefix) + pid + "_" + std::to_string(nanos_since_epoch());
    html_path_ = stem + ".html";
    css_path_ = stem + ".css";
    // Reset on every attempt so the message names the step that failed last.
    css_step = false;
    err = write_new_file(html_path_, html, html_created_);
    if (err == 0) {
      css_step = true;
      err = write_new_file(css_path_, css, css_created_);
    }
    if (err == 0) return std::nullopt;
    remove();
    // Only a name clash retries; if every attempt clashes, err stays EEXIST for the message.
    if (err != EEXIST) break;
  }
  return std::string(css_step ? css_failure : html_failure) + ": " + base::os_error_text(err);
}

// Paths are kept after removal; clearing the flags stops a second call or the destructor from
// unlinking again.
void VerificationTempFiles::remove() {
  if (html_created_) ::unlink(html_path_.c_str());
  if (css_created_) ::unlink(css_path_.c_str());
  html_created_ = false;
  css_created_ = false;
}

}  // namespace vellora::audit

namespace vellora::audit {

std::optional<std::string> read_artifact_text(const std::string& path, std::string& error) {
  // Regular files only, so that a FIFO cannot block and a device cannot be read without end; no size cap.
  auto bytes = base::read_document_file(path, UINT64_MAX);
  if (!bytes.ok()) {
    error = bytes.error().to_string();
    return std::nullopt;
  }
  // The read succeeds first; UTF-8 is checked over the whole content afterwards.
  if (!base::is_valid_utf8(bytes.value())) {
    error = "stream did not contain valid UTF-8";
    return std::nullopt;
  }
  return std::move(bytes.value());
}

}  // namespace vellora::audit
