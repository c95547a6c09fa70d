// PNG pages of a render written into a directory, and the HTML escaping of the artifact writer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vellora {

// The stem rule: empty or white-space-only stems become "render"; others are used unchanged.
std::string png_page_stem(std::string_view stem);

// Creates `out_dir` with its missing parents, then writes "{stem}_page{n}.png" for each page in order; returns
// the paths written. A failure is "io error: …"; files written before it stay.
base::Result<std::vector<std::string>> write_png_pages_to_dir(const std::vector<std::string>& pages,
                                                              const std::string& out_dir, std::string_view stem);

// &, <, >, " and ' as entities.
std::string escape_html_text(std::string_view text);

}  // namespace vellora
