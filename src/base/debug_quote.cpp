// The debug quote of message values.
#include "base/debug_quote.h"

#include <cstdint>

#include "base/unicode.h"

namespace vellora::base {

namespace {

void append_hex_escape(std::string& out, char32_t c) {
  static const char kDigits[] = "0123456789abcdef";
  out += "\\u{";
  int shift = 20;
  while (shift > 0 && ((static_cast<uint32_t>(c) >> shift) & 15) == 0) shift -= 4;
  for (; shift >= 0; shift -= 4) out += kDigits[(static_cast<uint32_t>(c) >> shift) & 15];
  out += '}';
}

// Each item is quoted with debug_quote and joined by ", "; an empty vector gives only the two
// brackets.
std::string join(const std::vector<std::string>& items, char open, char close) {
  std::string out(1, open);
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += debug_quote(items[i]);
  }
  out += close;
  return out;
}

}  // namespace

std::string debug_quote(std::string_view utf8) {
  std::string out = "\"";
  size_t pos = 0;
  while (pos < utf8.size()) {
    char32_t c = next_code_point(utf8, pos);
    switch (c) {
      // continue resumes the while loop and skips the escape-or-copy step below; break in default
      // only leaves the switch.
      case U'"': out += "\\\""; continue;
      case U'\\': out += "\\\\"; continue;
      case U'\t': out += "\\t"; continue;
      case U'\r': out += "\\r"; continue;
      case U'\n': out += "\\n"; continue;
      case U'\0': out += "\\0"; continue;
      default: break;
    }
    // Every other character is copied back as UTF-8 unless it is Grapheme_Extend or unprintable.
    if (is_grapheme_extend(c) || is_debug_unprintable(c)) {
      append_hex_escape(out, c);
    } else {
      append_utf8(out, c);
    }
  }
  out += '"';
  return out;
}

std::string debug_quote_list(const std::vector<std::string>& items) { return join(items, '[', ']'); }
std::string debug_quote_set(const std::vector<std::string>& items) { return join(items, '{', '}'); }

std::string debug_quote_option(const std::optional<std::string>& item) {
  return item ? "Some(" + debug_quote(*item) + ")" : "None";
}

}  // namespace vellora::base
