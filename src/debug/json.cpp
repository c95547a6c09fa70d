// JSON string escaping and bare numbers.
#include "debug/json.h"

#include <cmath>

#include "base/number_text.h"
#include "base/unicode.h"

namespace vellora::debug {

void append_json_escaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      // Valid sequences are copied as they are; an invalid one is replaced, so the line stays UTF-8.
      const size_t start = i;
      // next_code_point moves i past the sequence it reads; the piece is the bytes it consumed.
      const char32_t cp = base::next_code_point(text, i);
      const std::string_view piece = text.substr(start, i - start);
      // A real U+FFFD in the input also decodes to 0xFFFD, so its bytes are compared to tell it
      // from a replaced invalid sequence.
      out += cp == 0xFFFD && piece != "\xEF\xBF\xBD" ? std::string_view("\xEF\xBF\xBD") : piece;
      continue;
    }
    ++i;
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
}

std::string json_escape(std::string_view text) {
  std::string out;
  // Eight spare bytes leave room for a few escapes before the string must grow.
  out.reserve(text.size() + 8);
  append_json_escaped(out, text);
  return out;
}

void append_json_fixed(std::string& out, double v, int decimals) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  base::append_fixed(out, v, decimals);
}

}  // namespace vellora::debug
