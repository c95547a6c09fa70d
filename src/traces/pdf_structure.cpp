// Token counting over raw file bytes, and the catalog flags read through the PDF object reader.
#include "traces/pdf_structure.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "error/os_error.h"
#include "pdfobj/pdfobj.h"
#include "traces/limits.h"

namespace vellora::traces {

namespace {

constexpr size_t longest_token() {
  size_t n = 0;
  for (std::string_view t : kStructureTokens) n = t.size() > n ? t.size() : n;
  return n;
}
// Carrying the last 14 bytes (one less than the 15-byte "/StructTreeRoot") is enough: any token
// that ends in a new block starts at most 14 bytes before it.
constexpr size_t kTailBytes = longest_token() - 1;

// Counts the tokens starting in `buf` whose last byte lies at or after `new_from`.
void count_in(std::string_view buf, size_t new_from, StructureTokenCounts& counts) {
  const char* base = buf.data();
  size_t p = 0;
  while (p < buf.size()) {
    // Every token begins with '/', so the search jumps from slash to slash; advancing p by one
    // after each slash lets overlapping starts be tried.
    const void* hit = std::memchr(base + p, '/', buf.size() - p);
    if (hit == nullptr) break;
    p = static_cast<size_t>(static_cast<const char*>(hit) - base);
    const std::string_view rest = buf.substr(p);
    for (size_t i = 0; i < kStructureTokens.size(); ++i) {
      const std::string_view t = kStructureTokens[i];
      // The test means the token's last byte, at p + size - 1, is at or after new_from. Example:
      // with a 14-byte tail, new_from is 14; "/TD" at p = 10 ends at 12 and was counted by the
      // previous feed, while "/TD" at p = 12 ends at 14 and counts now.
      if (rest.size() >= t.size() && p + t.size() > new_from && rest.compare(0, t.size(), t) == 0) ++counts[i];
    }
    ++p;
  }
}

}  // namespace

void StructureTokenCounter::feed(std::string_view block) {
  if (block.empty()) return;
  bytes_ += block.size();
  // The carried tail goes in front of the new block, so a token split across the boundary is seen
  // whole.
  std::string buf = tail_;
  const size_t new_from = buf.size();
  buf.append(block.data(), block.size());
  count_in(buf, new_from, counts_);
  // Keeps the last kTailBytes of the joined buffer, or all of it when shorter; a 5-byte first
  // block is kept whole.
  tail_.assign(buf, buf.size() > kTailBytes ? buf.size() - kTailBytes : 0, std::string::npos);
}

StructureTokenCounts count_structure_tokens(std::string_view bytes) {
  StructureTokenCounts counts{};
  // With new_from at 0, every match in the buffer counts, in one pass.
  count_in(bytes, 0, counts);
  return counts;
}

base::Result<PdfTokenScan, std::string> scan_pdf_structure_tokens(const std::string& path) {
  // An embedded NUL would cut the path short in c_str(), so such a path gets the EINVAL text
  // instead.
  if (path.find('\0') != std::string::npos) return base::make_error(base::os_error_text(EINVAL));
  // O_NONBLOCK keeps the open of a FIFO from waiting before the regular-file check can reject it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return base::make_error(base::os_error_text(errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return base::make_error(base::os_error_text(errno));
  if (!S_ISREG(st.st_mode)) return base::make_error(std::string("not a regular file"));
  StructureTokenCounter counter;
  std::vector<char> block(kTokenScanBlockBytes);
  for (;;) {
    const ssize_t n = ::read(fd, block.data(), block.size());
    if (n < 0) {
      // A read interrupted by a signal is retried.
      if (errno == EINTR) continue;
      return base::make_error(base::os_error_text(errno));
    }
    if (n == 0) break;
    counter.feed(std::string_view(block.data(), static_cast<size_t>(n)));
  }
  return PdfTokenScan{counter.bytes_seen(), counter.counts()};
}

base::Result<PdfCatalogFlags, std::string> read_pdf_catalog_flags(const std::string& pdf_path) {
  auto doc = pdfobj::Document::load_file(pdf_path);
  if (!doc) return base::make_error(doc.error().message);
  PdfCatalogFlags flags;
  const pdfobj::Object trailer = doc->trailer();
  // A missing Root, or a Root that is not a dictionary, leaves the catalog flags false without an
  // error.
  if (trailer.has_entry("Root")) {
    auto root = doc->resolve(trailer.entry("Root"));
    if (!root) return base::make_error(root.error().message);
    if (root->is_dictionary()) {
      flags.struct_tree_root_present = root->has_entry("StructTreeRoot");
      flags.lang_token_present = root->has_entry("Lang");
      flags.mark_info_present = root->has_entry("MarkInfo");
      if (flags.mark_info_present) {
        auto mark_info = doc->resolve(root->entry("MarkInfo"));
        if (!mark_info) return base::make_error(mark_info.error().message);
        if (mark_info->is_dictionary() && mark_info->has_entry("Marked")) {
          // Only a boolean written directly counts; a reference to one does not.
          const pdfobj::Object marked = mark_info->entry("Marked");
          flags.marked_true_present = !marked.is_indirect() && marked.is_bool() && marked.bool_value();
        }
      }
    }
  }
  // A missing Info entry leaves the title flag false.
  if (trailer.has_entry("Info")) {
    auto info = doc->resolve(trailer.entry("Info"));
    if (!info) return base::make_error(info.error().message);
    flags.title_token_present = info->is_dictionary() && info->has_entry("Title");
  }
  return flags;
}

}  // namespace vellora::traces
