// Token and character statistics of a drawn text, shared by the typography and region-alignment traces.
#pragma once

#include <cstdint>
#include <string_view>

namespace vellora::traces {

struct TraceTextTokenStats {
  uint64_t token_count = 0;              // maximal runs without Unicode white space
  uint64_t single_char_token_count = 0;  // tokens of one character
  uint64_t max_token_chars = 0;
  uint64_t char_count = 0;               // characters that are not control characters
  uint64_t alpha_char_count = 0;         // Alphabetic
  uint64_t whitespace_char_count = 0;    // White_Space but not control
  uint64_t uppercase_char_count = 0;     // Alphabetic and Uppercase

  bool operator==(const TraceTextTokenStats&) const = default;
};

TraceTextTokenStats trace_text_token_stats(std::string_view text);

// At least 4 tokens, at least half of them one character long.
bool trace_fragmentation_risk(const TraceTextTokenStats& stats);

}  // namespace vellora::traces
