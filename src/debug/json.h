// JSON-line text helpers shared by every debug, perf and trace line.
#pragma once

#include <string>
#include <string_view>

namespace vellora::debug {

// Escapes backslash, double quote, LF, CR and TAB as \\ \" \n \r \t, and every other U+0000-U+001F as \u00xx
// (lower-case hex), so each log line stays valid JSON. Everything else is copied unchanged.
std::string json_escape(std::string_view text);
void append_json_escaped(std::string& out, std::string_view text);

}  // namespace vellora::debug
