// Private to the svg module: the text rules every SVG reader shares (Unicode trims and splits, ASCII case).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "base/ascii.h"
#include "base/unicode.h"

namespace vellora::svg::detail {

inline std::string_view trim(std::string_view s) { return base::trim_unicode_white_space(s); }

// Pieces of `s` cut at every Unicode white-space character (and at commas when asked), empty pieces dropped.
std::vector<std::string_view> split_pieces(std::string_view s, bool at_commas);

// Whether `s` begins with `prefix`, comparing the letters A-Z as a-z.
inline bool starts_with_ascii_ci(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && base::ascii_iequals(s.substr(0, prefix.size()), prefix);
}

// `s` with every `c` stripped from both ends.
inline std::string_view strip_char(std::string_view s, char c) {
  while (!s.empty() && s.front() == c) s.remove_prefix(1);
  while (!s.empty() && s.back() == c) s.remove_suffix(1);
  return s;
}

// The fragment of a local reference: trimmed, quotes stripped (double, then single), "#" and at least one more
// character; none otherwise.
std::optional<std::string_view> local_fragment(std::string_view reference);

}  // namespace vellora::svg::detail
