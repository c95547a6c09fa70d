// JSON-line text helpers shared by every debug, perf and trace line.
#pragma once

#include <string>
#include <string_view>

namespace vellora::debug {

// Escapes backslash, double quote, LF, CR and TAB as \\ \" \n \r \t, and every other U+0000-U+001F as \u00xx
// (lower-case hex); each invalid UTF-8 sequence (maximal subpart, as base::utf8_lossy reads it) becomes U+FFFD.
// Everything else is copied unchanged, so each log line stays valid JSON.
std::string json_escape(std::string_view text);
void append_json_escaped(std::string& out, std::string_view text);

// A bare JSON number with exactly `decimals` fraction digits; a NaN or an infinity, which JSON cannot hold, is
// written as null.
void append_json_fixed(std::string& out, double v, int decimals);

}  // namespace vellora::debug
