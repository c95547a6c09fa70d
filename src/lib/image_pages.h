// PNG pages of a render written into a directory, and the HTML escaping of the artifact writer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vellora {

// The stem rule: empty or white-space-only stems become "render"; others are used unchanged.
std::string png_page_stem(std::string_view stem);

// A stem names a file inside the directory: one holding a NUL is refused as every output path is ("io error: …"),
// one holding "/" or "\" as a path ("invalid configuration: …"): it would write outside the directory or below it.
base::Result<void> check_png_page_stem(std::string_view stem);

// Creates `out_dir` with its missing parents, then writes "{stem}_page{n}.png" for each page in order; returns
// the paths written. A stem check_png_page_stem refuses fails before the directory is made; any other failure is
// "io error: …", and files written before it stay.
base::Result<std::vector<std::string>> write_png_pages_to_dir(const std::vector<std::string>& pages,
                                                              const std::string& out_dir, std::string_view stem);

// &, <, >, " and ' as entities.
std::string escape_html_text(std::string_view text);

}  // namespace vellora
