// Text helpers of the style layer: Unicode trimming and word splitting, case folding, number reading.
#include "style/detail/text.h"

#include "base/ascii.h"
#include "base/number_text.h"
#include "base/unicode.h"

namespace vellora::style::detail {

std::string_view trim(std::string_view text) { return base::trim_unicode_white_space(text); }

// Walks the text one code point at a time; `start` holds the byte offset of the current word's
// first code point, or npos between words. A word is cut at the byte where white space begins, so
// multi-byte characters stay whole. Empty or all-white-space text gives no words.
std::vector<std::string_view> split_unicode_words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t pos = 0;
  size_t start = std::string_view::npos;
  while (pos < text.size()) {
    size_t at = pos;
    char32_t c = base::next_code_point(text, pos);
    if (base::is_unicode_white_space(c)) {
      if (start != std::string_view::npos) words.push_back(text.substr(start, at - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = at;
    }
  }
  // A word not followed by white space runs to the end of the text.
  if (start != std::string_view::npos) words.push_back(text.substr(start));
  return words;
}

std::string trim_lower(std::string_view text) { return base::ascii_lower(trim(text)); }

// Lower-cases a full copy, so "VAR(" and "Var(" match as well.
bool contains_var(std::string_view text) { return base::ascii_lower(text).find("var(") != std::string::npos; }

std::optional<float> number(std::string_view text) { return base::parse_f32(text); }

}  // namespace vellora::style::detail
