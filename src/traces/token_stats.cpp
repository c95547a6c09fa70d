// Token statistics through the ICU properties (never the C library's classification).
#include "traces/token_stats.h"

#include "base/unicode.h"
#include "traces/fields.h"
#include "traces/limits.h"

namespace vellora::traces {

// A token is a maximal run of code points that are not white space. Control characters are left
// out of every character count but still extend a token unless they are white space. Example: "a
// bc" gives 2 tokens, 1 of one character, longest 2.
TraceTextTokenStats trace_text_token_stats(std::string_view text) {
  TraceTextTokenStats s;
  uint64_t token_chars = 0;
  auto end_token = [&] {
    if (token_chars == 0) return;
    sat_add(s.token_count);
    if (token_chars == 1) sat_add(s.single_char_token_count);
    if (token_chars > s.max_token_chars) s.max_token_chars = token_chars;
    token_chars = 0;
  };
  size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = base::next_code_point(text, pos);
    const bool white = base::is_unicode_white_space(c);
    if (!base::is_unicode_control(c)) {
      sat_add(s.char_count);
      if (white) sat_add(s.whitespace_char_count);
      bool alpha = false;
      bool upper = false;
      // Below 0xAA the ICU lookup is skipped and only A-Z and a-z count as letters.
      if (c < 0xAA) {
        upper = c >= 'A' && c <= 'Z';
        alpha = upper || (c >= 'a' && c <= 'z');
      } else if (base::is_unicode_alphabetic(c)) {
        alpha = true;
        upper = base::is_unicode_uppercase(c);
      }
      if (alpha) sat_add(s.alpha_char_count);
      if (upper) sat_add(s.uppercase_char_count);
    }
    if (white) {
      end_token();
    } else {
      sat_add(token_chars);
    }
  }
  end_token();
  return s;
}

bool trace_fragmentation_risk(const TraceTextTokenStats& stats) {
  uint64_t doubled = stats.single_char_token_count;
  // The doubled count saturates instead of wrapping. Example: 4 tokens with 2 single ones gives 4
  // >= 4, so there is a risk.
  sat_add(doubled, stats.single_char_token_count);
  return stats.token_count >= kFragmentationMinTokens && doubled >= stats.token_count;
}

}  // namespace vellora::traces
