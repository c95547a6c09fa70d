// The HTML and CSS artifacts of what the engine renders, written to a file whose directory is made when missing.
#include <cerrno>
#include <string>
#include <string_view>

#include "base/file_io.h"
#include "lib/image_pages.h"
#include "lib/output_files.h"
#include "lib/vellora.h"

namespace vellora {

namespace {

// The result is the file write's own result, or the first failure before it. A path that names no
// file fails with an EINVAL I/O error before any directory is created.
base::Result<bool> write_artifact(const std::string& out_path, std::string_view text) {
  // Refused before a directory is made.
  if (base::names_no_file(out_path)) {
    return base::make_error(error::VelloraError::io(base::IoError::from_errno(EINVAL)));
  }
  const std::string parent = lib::parent_dir(out_path);
  // An empty parent means no directory is made and the file is written where the path points.
  if (!parent.empty()) {
    auto made = lib::create_dir_all(parent);
    if (!made) return made;
  }
  return lib::write_whole_file(out_path, text);
}

}  // namespace

// Returns the merged CSS exactly as written, so the caller gets the same text the file holds.
base::Result<std::string> Vellora::emit_css_artifact(std::string_view css, const std::string& out_path) const {
  std::string joined = merge_css(css);
  auto w = write_artifact(out_path, joined);
  if (!w) return base::make_error(std::move(w).error());
  return joined;
}

base::Result<std::string> Vellora::emit_html_artifact(std::string_view html, const std::string& out_path,
                                                      bool wrap) const {
  std::string text;
  if (!wrap) {
    text = std::string(html);
  } else {
    // Lang and title come from the PDF options and are HTML-escaped. When missing, they fall back
    // to "en" and "vellora document".
    const std::string lang = pdf_options_.lang ? escape_html_text(*pdf_options_.lang) : "en";
    const std::string title = pdf_options_.title ? escape_html_text(*pdf_options_.title) : "vellora document";
    // The fixed markup is about 171 characters, so the 200 extra covers it and the page is built
    // with a single allocation.
    text.reserve(html.size() + lang.size() + title.size() + 200);
    text += "<!doctype html><html lang=\"";
    text += lang;
    text += "\"><head><meta charset=\"utf-8\" /><meta name=\"viewport\" content=\"width=device-width, "
            "initial-scale=1\" /><title>";
    text += title;
    text += "</title></head><body>";
    text += html;
    text += "</body></html>";
  }
  auto w = write_artifact(out_path, text);
  if (!w) return base::make_error(std::move(w).error());
  return text;
}

}  // namespace vellora
