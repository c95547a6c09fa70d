/*
 * Implements the spill store on POSIX calls. create makes the base directory with its parents,
 * then a mkdtemp directory that the destructor removes along with everything in it. spill takes a
 * fresh number from an atomic counter, creates its file exclusively and streams the document
 * through a FileEncoder, counting the file only once the write succeeded. load opens the path
 * without following a final link, sizes a FileDecoder from fstat so decoding can check counts
 * against the file length, and unlinks the file only after a successful decode. Both hold their
 * descriptor in an Fd guard.
 */
#include "spill/spill_store.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "base/unicode.h"
#include "spill/format.h"
#include "spill/limits.h"

namespace vellora::spill {

namespace {

// Closes the descriptor on every return.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// mkdir -p with 0777 before the umask; an existing directory is fine.
base::Result<void, base::IoError> create_dir_all(const std::string& path) {
  // An empty path reports ENOENT and one with an embedded NUL reports EINVAL, since c_str() would
  // cut it short before the system call sees it.
  if (path.empty() || path.find('\0') != std::string::npos) {
    return base::make_error(base::IoError::from_errno(path.empty() ? ENOENT : EINVAL));
  }
  std::string prefix;
  size_t i = 0;
  // Tries each '/'-ended prefix and then the whole path: "a/b" gives "a" then "a/b"; "/x/" gives
  // "" (skipped), "/x", then "/x/". The loop ends once i passes path.size().
  while (i <= path.size()) {
    const size_t slash = path.find('/', i);
    const size_t end = slash == std::string::npos ? path.size() : slash;
    prefix = path.substr(0, end);
    i = end + 1;
    if (prefix.empty()) continue;  // the root
    if (::mkdir(prefix.c_str(), 0777) != 0) {
      const int err = errno;
      struct stat st;
      // EEXIST alone is not accepted: the existing entry must be a directory, otherwise the error
      // is reported as ENOTDIR.
      if (err == EEXIST && ::stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
      return base::make_error(base::IoError::from_errno(err == EEXIST ? ENOTDIR : err));
    }
  }
  return {};
}

}  // namespace

std::string default_spill_base_dir() {
  std::string tmp = "/tmp";
  if (const char* v = std::getenv("TMPDIR"); v && *v && base::is_valid_utf8(v)) tmp = v;
  return tmp;
}

base::Result<std::shared_ptr<SpillStore>, base::IoError> SpillStore::create(const std::string& base_dir) {
  if (auto made = create_dir_all(base_dir); !made) return base::make_error(std::move(made).error());
  std::string templ = base_dir;
  // create_dir_all has already refused an empty base_dir, so back() is defined here.
  if (templ.back() != '/') templ += '/';
  templ += kPrivateDirTemplate;
  // mkdtemp rewrites the trailing XXXXXX in place, so the template goes into a writable
  // NUL-terminated buffer whose rewritten name becomes the store's directory.
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (::mkdtemp(buf.data()) == nullptr) return base::make_error(base::IoError::from_errno(errno));
  return std::shared_ptr<SpillStore>(new SpillStore(std::string(buf.data())));
}

SpillStore::~SpillStore() {
  // The directory is ours alone (0700, made by mkdtemp); remove_all does not follow links inside it.
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

base::Result<std::string, base::IoError> SpillStore::spill(const canvas::Document& document) {
  const uint64_t n = next_id_.fetch_add(1);
  std::string path = dir_ + "/" + std::string(kFilePrefix) + std::to_string(n) + std::string(kFileSuffix);
  Fd file;
  do {
    // O_EXCL makes open fail if any entry, link or not, already has this name, instead of writing
    // into it.
    file.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  } while (file.fd < 0 && errno == EINTR);
  if (file.fd < 0) return base::make_error(base::IoError::from_errno(errno));
  FileEncoder w(file.fd);
  if (auto r = write_document(w, document); !r) return base::make_error(std::move(r).error());
  struct stat st;
  // The size comes from fstat after writing; if fstat fails, the file still counts, with 0 bytes.
  const uint64_t size = ::fstat(file.fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  files_written_.fetch_add(1);
  bytes_written_.fetch_add(size);
  return path;
}

base::Result<canvas::Document, base::IoError> SpillStore::load(const std::string& path) {
  if (path.find('\0') != std::string::npos) return base::make_error(base::IoError::from_errno(EINVAL));
  Fd file;
  do {
    file.fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  } while (file.fd < 0 && errno == EINTR);
  if (file.fd < 0) return base::make_error(base::IoError::from_errno(errno));
  struct stat st;
  if (::fstat(file.fd, &st) != 0) return base::make_error(base::IoError::from_errno(errno));
  FileDecoder r(file.fd, static_cast<uint64_t>(st.st_size));
  auto doc = read_document(r);
  if (!doc) return base::make_error(std::move(doc).error());
  // The file is removed only after a successful decode; if unlink fails, the decoded document is
  // dropped and the error is returned.
  if (::unlink(path.c_str()) != 0) return base::make_error(base::IoError::from_errno(errno));
  return std::move(doc).value();
}

}  // namespace vellora::spill
