// The small toolkit the render-time traces share: saturating counters, the field map of a pagination event and its
// typed look-ups, the text excerpt and the build time. None of it fails: what cannot be read is absent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vellora::traces {

// Trace counters stop at the largest value instead of wrapping.
inline void sat_add(uint64_t& counter, uint64_t n = 1) { counter = counter + n < counter ? UINT64_MAX : counter + n; }

// "k=v" pieces joined by "|": a piece without "=" is skipped, the first "=" splits, nothing is trimmed, a later
// name replaces an earlier one.
using TraceFields = std::unordered_map<std::string, std::string>;
TraceFields parse_trace_fields(std::string_view value);

// True only for the exact text "1".
bool trace_flag(const TraceFields& fields, const std::string& name);
// An optional sign and one or more ASCII digits within the signed 64-bit range; anything else is absent.
std::optional<int64_t> trace_i64(const TraceFields& fields, const std::string& name);
std::optional<int64_t> parse_trace_i64(std::string_view text);
// Unpadded base64url of UTF-8 bytes; bad symbols, padding, leftover bits or invalid UTF-8 give absent.
std::optional<std::string> trace_b64_string(const TraceFields& fields, const std::string& name);

// At most 48 characters (Unicode scalar values) of the text, control characters written as spaces, then "..."
// when the text is longer.
std::string trace_text_sample(std::string_view text);

// Milliseconds since the Unix epoch now (whole seconds times 1000 plus the sub-second part truncated); 0 before
// the epoch.
int64_t trace_unix_ms_now();

}  // namespace vellora::traces
