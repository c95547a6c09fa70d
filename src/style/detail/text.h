// Text helpers shared by the style value readers and declaration handlers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellora::style::detail {

// Trims Unicode White_Space at both ends.
std::string_view trim(std::string_view text);

// The words of a text between runs of Unicode White_Space.
std::vector<std::string_view> split_unicode_words(std::string_view text);

// Trimmed and ASCII-lower-cased copy.
std::string trim_lower(std::string_view text);

// True when the ASCII-lower-cased text contains "var(".
bool contains_var(std::string_view text);

// The text ends with `suffix` (exact bytes).
inline bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// A plain decimal number of the whole (already trimmed) text, as a 32-bit float.
std::optional<float> number(std::string_view text);

}  // namespace vellora::style::detail
