// Event fields, the text excerpt and the build time.
#include "traces/fields.h"

#include <time.h>

#include "base/base64.h"
#include "base/unicode.h"
#include "traces/limits.h"

namespace vellora::traces {

// Every piece between bars is examined, including the one after the last bar. For example
// "a=1|b|a=2" yields a=2, and an empty value yields no fields.
TraceFields parse_trace_fields(std::string_view value) {
  TraceFields fields;
  size_t start = 0;
  while (true) {
    size_t bar = value.find('|', start);
    std::string_view piece = value.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
    size_t eq = piece.find('=');
    if (eq != std::string_view::npos) {
      fields.insert_or_assign(std::string(piece.substr(0, eq)), std::string(piece.substr(eq + 1)));
    }
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return fields;
}

bool trace_flag(const TraceFields& fields, const std::string& name) {
  auto it = fields.find(name);
  return it != fields.end() && it->second == "1";
}

std::optional<int64_t> parse_trace_i64(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Empty text, or a sign with no digits, is absent.
  if (i == text.size()) return std::nullopt;
  // Accumulate the magnitude as unsigned so that the most negative value still fits.
  uint64_t magnitude = 0;
  const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    // This rejects overflow before it happens, because magnitude*10+digit stays within limit
    // exactly when magnitude <= (limit-digit)/10. For positive text at 922337203685477580, the
    // digit 7 still fits but 8 does not.
    if (magnitude > (limit - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  // The magnitude 2^63 cannot be negated as an int64_t, so it maps straight to INT64_MIN.
  if (negative) return magnitude == uint64_t(INT64_MAX) + 1 ? INT64_MIN : -static_cast<int64_t>(magnitude);
  return static_cast<int64_t>(magnitude);
}

std::optional<int64_t> trace_i64(const TraceFields& fields, const std::string& name) {
  auto it = fields.find(name);
  if (it == fields.end()) return std::nullopt;
  return parse_trace_i64(it->second);
}

std::optional<std::string> trace_b64_string(const TraceFields& fields, const std::string& name) {
  auto it = fields.find(name);
  if (it == fields.end()) return std::nullopt;
  auto decoded = base::base64url_decode(it->second);
  if (!decoded.ok() || !base::is_valid_utf8(decoded.value())) return std::nullopt;
  return std::move(decoded).value();
}

std::string trace_text_sample(std::string_view text) {
  std::string out;
  size_t pos = 0;
  size_t count = 0;
  while (pos < text.size()) {
    // The cap is checked before a character is read, so text of exactly 48 characters gets no
    // "...". The ellipsis is added only when more text remains.
    if (count == kTraceTextSampleChars) {
      out += "...";
      break;
    }
    size_t start = pos;
    char32_t c = base::next_code_point(text, pos);
    // Each control code point becomes one space, and every other character is copied as its
    // original bytes.
    if (base::is_unicode_control(c)) {
      out += ' ';
    } else {
      out.append(text.substr(start, pos - start));
    }
    ++count;
  }
  return out;
}

int64_t trace_unix_ms_now() {
  struct timespec ts {};
  // A failed clock read also gives 0.
  if (clock_gettime(CLOCK_REALTIME, &ts) != 0 || ts.tv_sec < 0) return 0;
  return static_cast<int64_t>(ts.tv_sec) * 1000 + static_cast<int64_t>(ts.tv_nsec) / 1000000;
}

}  // namespace vellora::traces
