// Building blocks shared by stamping and composition: preflight, page box and resources, resolution, saving.
#include "finalize/pdf_common.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>

#include "base/file_io.h"

namespace vellora::finalize {

using error::VelloraError;

// Shows as "invalid configuration: pdf compose error: ...".
VelloraError compose_error(const std::string& what) { return VelloraError::invalid_config("pdf compose error: " + what); }

// Inspection failures are mapped by issue code. Of the compatibility issues, only the first is
// examined: encryption gets a message naming the role in `label`, and any other issue is reported
// as having no pages.
base::Result<pdfinspect::PdfInspectReport> preflight_finalize_pdf(const std::string& path, const std::string& label) {
  auto report = pdfinspect::inspect_pdf_path(path);
  if (!report) {
    switch (report.error().code) {
      case pdfinspect::PdfIssueCode::EncryptedUnsupported:
        return base::make_error(compose_error("encrypted pdf"));
      case pdfinspect::PdfIssueCode::EmptyOrNoPages:
        return base::make_error(compose_error("pdf has no pages"));
      default:
        return base::make_error(compose_error(report.error().message));
    }
  }
  auto issues = pdfinspect::composition_compatibility_issues(*report);
  if (!issues.empty()) {
    if (issues.front() == pdfinspect::PdfIssueCode::EncryptedUnsupported)
      return base::make_error(VelloraError::invalid_config(label + " PDF is encrypted"));
    return base::make_error(compose_error(label + " PDF has no pages"));
  }
  return std::move(*report);
}

// Inherited attributes are pushed down before the pages are listed, so that page_box and
// page_resources_object, which read only a page's own keys, see values held by ancestor nodes.
base::Result<LoadedPdf> load_finalize_pdf(const std::string& path) {
  auto doc = pdfobj::Document::load_file(path);
  if (!doc) return base::make_error(compose_error(doc.error().message));
  auto pushed = doc->push_down_inherited();
  if (!pushed) return base::make_error(compose_error(pushed.error().message));
  auto pages = doc->pages();
  if (!pages) return base::make_error(compose_error(pages.error().message));
  LoadedPdf out;
  out.doc = std::move(*doc);
  out.pages = std::move(*pages);
  return out;
}

// CropBox is preferred to MediaBox, and only a direct array counts, so a referenced box is
// skipped. With neither present, a fixed four-number box is returned.
pdfobj::Object page_box(const pdfobj::Object& page) {
  for (const char* key : {"CropBox", "MediaBox"}) {
    auto v = page.get(key);
    if (!v.is_indirect() && v.is_array()) return v.shallow_copy();
  }
  auto box = pdfobj::Object::array();
  for (int v : {0, 0, 612, 792}) box.push_back(pdfobj::Object::integer(v));
  return box;
}

// A missing key, an unresolvable reference or a non-dictionary value all give an empty dictionary,
// so a page always gets some Resources.
pdfobj::Object page_resources_object(const pdfobj::Document& doc, const pdfobj::Object& page) {
  if (!page.has_key("Resources")) return pdfobj::Object::dictionary();
  auto r = page.get("Resources");
  if (r.is_indirect()) {
    auto resolved = doc.resolve(r);
    if (!resolved) return pdfobj::Object::dictionary();
    // A stream cannot be held directly: keep the reference to it.
    if (resolved->is_stream()) return r;
    return resolved->shallow_copy();
  }
  // A direct dictionary is shallow-copied; any other direct type is replaced by an empty
  // dictionary.
  if (r.is_dictionary()) return r.shallow_copy();
  return pdfobj::Object::dictionary();
}

// Unlike page_resources_object, a reference that leads to a stream or any other non-dictionary
// also yields an empty dictionary here.
pdfobj::Object dictionary_entry_copy(const pdfobj::Document& doc, const pdfobj::Object& dict, const std::string& key) {
  if (!dict.has_key(key)) return pdfobj::Object::dictionary();
  auto v = dict.get(key);
  if (v.is_indirect()) {
    auto resolved = doc.resolve(v);
    if (!resolved || !resolved->is_dictionary()) return pdfobj::Object::dictionary();
    return resolved->shallow_copy();
  }
  if (v.is_dictionary()) return v.shallow_copy();
  return pdfobj::Object::dictionary();
}

// Wraps a failed lookup as a compose error, so callers only forward the error.
base::Result<pdfobj::Object> resolve_finalize_object(const pdfobj::Document& doc, const pdfobj::Object& o) {
  auto r = doc.resolve(o);
  if (!r) return base::make_error(compose_error(r.error().message));
  return std::move(*r);
}

// Returns false when the object does not resolve or is not a name.
bool object_is_name(const pdfobj::Document& doc, const pdfobj::Object& o, const std::string& text) {
  auto r = doc.resolve(o);
  if (!r || !r->is_name()) return false;
  // The reader hands names back decoded with their leading slash: "/Link", or "//Link" for /#2FLink.
  std::string bytes = r->name_value();
  // Exactly one leading slash is stripped. A remaining slash is then tolerated by the second
  // comparison, so both "/Link" and "//Link" match "Link".
  if (!bytes.empty() && bytes.front() == '/') bytes.erase(0, 1);
  return bytes == text || bytes == "/" + text;
}

// The box and resources come from `from` and are imported into `into` before being referenced. The
// page's box becomes the form's BBox.
base::Result<pdfobj::Object> form_xobject(pdfobj::Document& into, const pdfobj::Document& from,
                                          const pdfobj::Object& page, const std::string& content) {
  auto box = into.import(page_box(page));
  if (!box) return base::make_error(compose_error(box.error().message));
  auto res = into.import(page_resources_object(from, page));
  if (!res) return base::make_error(compose_error(res.error().message));
  auto dict = pdfobj::Object::dictionary();
  dict.set("Type", pdfobj::Object::name("XObject"));
  dict.set("Subtype", pdfobj::Object::name("Form"));
  dict.set("FormType", pdfobj::Object::integer(1));
  dict.set("BBox", *box);
  dict.set("Resources", *res);
  return into.new_stream(content, dict);
}

// Translates by (dx, dy) inside a q/Q pair, so the shift does not leak into later drawing.
std::string draw_form_line(const std::string& name, float dx, float dy) {
  return "q 1 0 0 1 " + base::format_shortest(dx) + " " + base::format_shortest(dy) + " cm /" + name + " Do Q\n";
}

namespace {

// Device and inode are compared, so two different paths to one file match. A path that cannot be
// stat'ed never matches.
bool same_file(const struct stat& a, const std::string& path) {
  struct stat b {};
  if (::stat(path.c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// ::write may write fewer bytes than asked, so it loops until all are written. An interrupted call
// is retried; any other failure returns its errno.
base::Result<bool> write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return base::make_error(VelloraError::io(base::IoError::from_errno(errno)));
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// canonical follows links and requires the target to exist, so the temporary file lives in the
// real target's directory and the rename stays inside one directory. Names look like
// ".out.pdf.vellora-" plus six of the 62 characters; O_EXCL makes a taken name fail with EEXIST
// and try again.
base::Result<bool> write_via_temporary(const std::string& target, const std::string& bytes) {
  std::error_code ec;
  auto resolved = std::filesystem::canonical(target, ec);
  if (ec) return base::make_error(VelloraError::io(base::IoError::from_errno(ec.value())));
  auto dir = resolved.parent_path();
  std::string base_name = "." + resolved.filename().string() + ".vellora-";
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device rd;
  std::mt19937 gen(rd());
  std::uniform_int_distribution<int> pick(0, 61);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = base_name;
    for (int i = 0; i < 6; ++i) name.push_back(kChars[pick(gen)]);
    std::string tmp = (dir / name).string();
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return base::make_error(VelloraError::io(base::IoError::from_errno(errno)));
    }
    auto w = write_all(fd, bytes);
    // The close result is taken before the rename, because a short write can surface only at
    // close.
    int close_err = ::close(fd) != 0 ? errno : 0;
    if (w && close_err == 0 && ::rename(tmp.c_str(), resolved.c_str()) == 0) return true;
    // errno is read before unlink can change it. A write error keeps its own error, a close error
    // comes next, and otherwise the rename's errno is reported.
    int err = !w ? w.error().io_error().os_code : (close_err != 0 ? close_err : errno);
    ::unlink(tmp.c_str());
    if (!w) return base::make_error(std::move(w.error()));
    return base::make_error(VelloraError::io(base::IoError::from_errno(err)));
  }
  // All 100 names were taken.
  return base::make_error(VelloraError::io(base::IoError::from_errno(EEXIST)));
}

}  // namespace

// The path check comes first, so a rejected path creates no directories.
base::Result<bool> save_finalize_output(const std::string& out, const std::string& bytes,
                                        const std::vector<std::string>& inputs) {
  if (base::names_no_file(out)) return base::make_error(VelloraError::io(base::IoError::from_errno(EINVAL)));
  // Missing parent directories are made only now, after every check passed.
  auto parent = std::filesystem::path(out).parent_path();
  if (!parent.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec) return base::make_error(VelloraError::io(base::IoError::from_errno(ec.value())));
  }
  struct stat st {};
  // The copy-aside route is taken only when the output already exists and is one of the inputs; in
  // that case the input is replaced by rename rather than truncated in place.
  if (::stat(out.c_str(), &st) == 0) {
    for (const auto& in : inputs)
      if (same_file(st, in)) return write_via_temporary(out, bytes);
  }
  // The usual route truncates and rewrites the output directly.
  int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return base::make_error(VelloraError::io(base::IoError::from_errno(errno)));
  auto w = write_all(fd, bytes);
  // A close failure is reported only when the write succeeded; otherwise the write error is
  // returned.
  if (::close(fd) != 0 && w) return base::make_error(VelloraError::io(base::IoError::from_errno(errno)));
  if (!w) return base::make_error(std::move(w.error()));
  return true;
}

}  // namespace vellora::finalize
