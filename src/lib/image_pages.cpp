// Image pages of a render: the laid-out document rasterised, with its perf and debug lines, and the directory
// writer shared with the rasteriser of existing PDFs.
#include "lib/image_pages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "base/unicode.h"
#include "lib/pipeline.h"
#include "lib/render_context.h"
#include "lib/vellora.h"
#include "raster/raster.h"

namespace vellora {

namespace {

error::VelloraError os_error(int err) { return error::VelloraError::io(base::IoError::from_errno(err)); }

// mkdir -p with mode 0777 before the umask; an existing directory is fine.
base::Result<bool> create_dir_all(const std::string& path) {
  if (path.find('\0') != std::string::npos) return base::make_error(os_error(EINVAL));
  std::string cur;
  size_t pos = 0;
  while (pos <= path.size()) {
    const size_t slash = path.find('/', pos);
    cur = path.substr(0, slash == std::string::npos ? path.size() : slash);
    pos = slash == std::string::npos ? path.size() + 1 : slash + 1;
    if (cur.empty() || cur == "." || cur == "..") continue;
    if (::mkdir(cur.c_str(), 0777) != 0 && errno != EEXIST) return base::make_error(os_error(errno));
  }
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return base::make_error(os_error(errno));
  if (!S_ISDIR(st.st_mode)) return base::make_error(os_error(ENOTDIR));
  return true;
}

base::Result<bool> write_whole_file(const std::string& path, const std::string& bytes) {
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
    off += static_cast<size_t>(n);
  }
  if (::close(fd) != 0 && errno != EINTR) return base::make_error(os_error(errno));
  return true;
}

}  // namespace

std::string png_page_stem(std::string_view stem) {
  if (base::trim_unicode_white_space(stem).empty()) return "render";
  return std::string(stem);
}

base::Result<std::vector<std::string>> write_png_pages_to_dir(const std::vector<std::string>& pages,
                                                              const std::string& out_dir, std::string_view stem) {
  auto made = create_dir_all(out_dir);
  if (!made) return base::make_error(std::move(made).error());
  const std::string s = png_page_stem(stem);
  std::vector<std::string> written;
  for (size_t i = 0; i < pages.size(); ++i) {
    std::string path = out_dir;
    if (!path.empty() && path.back() != '/') path += '/';
    path += s + "_page" + std::to_string(i + 1) + ".png";
    auto w = write_whole_file(path, pages[i]);
    if (!w) return base::make_error(std::move(w).error());
    written.push_back(std::move(path));
  }
  return written;
}

std::string escape_html_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

base::Result<std::vector<std::string>> Vellora::render_image_pages(std::string_view html, std::string_view css,
                                                                  uint32_t dpi) const {
  lib::PublicCallScope scope(*this);
  RenderContext ctx = build_render_context(css, 0);
  auto doc = render_to_document_with_resolver(html, ctx.page_templates, ctx.resolver);
  if (!doc) return base::make_error(std::move(doc).error());
  const auto start = std::chrono::steady_clock::now();
  auto pages = raster::document_to_png_pages(*doc, dpi, font_registry_.get(), pdf_options_.shape_text);
  if (!pages) return base::make_error(std::move(pages).error());
  if (perf_log_) {
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    perf_log_->log_span_ms("raster", 0, ms);
    perf_log_->log_counts("raster", 0, {std::pair<std::string, uint64_t>("pages", pages->size())});
  }
  if (debug_log_) {
    debug_log_->emit_summary("render_image_pages");
    debug_log_->flush();
  }
  if (perf_log_) perf_log_->flush();
  return std::move(pages).value();
}

base::Result<std::vector<std::string>> Vellora::render_image_pages_to_dir(std::string_view html, std::string_view css,
                                                                         const std::string& out_dir, uint32_t dpi,
                                                                         std::string_view stem) const {
  lib::PublicCallScope scope(*this);
  auto pages = render_image_pages(html, css, dpi);
  if (!pages) return base::make_error(std::move(pages).error());
  return write_png_pages_to_dir(*pages, out_dir, stem);
}

}  // namespace vellora
