// Raw token lists printed back to text, and the bracket-aware splitters the value readers cut text with.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "css/items.h"

namespace vellora::style {

// The text of a raw token list: each item printed on its own, concatenated (no separators added).
std::string tokens_debug_string(const css::RawList& tokens);

// Pieces between "," outside round brackets, trimmed; empty pieces dropped.
std::vector<std::string> split_args(std::string_view text);
// Pieces between "," outside round brackets, trimmed; empty pieces kept except an empty last one.
std::vector<std::string> split_top_level_delimited(std::string_view text);
// Pieces between ASCII white space (space, tab, LF, FF, CR) outside round brackets; empty pieces dropped.
std::vector<std::string> split_top_level_whitespace(std::string_view text);
// Pieces between Unicode white space outside round brackets; empty pieces dropped.
std::vector<std::string> split_ws_preserve_parens(std::string_view text);
// Pieces between Unicode white space outside round and square brackets; empty pieces dropped.
std::vector<std::string> split_top_level_whitespace_tokens(std::string_view text);

// The trimmed text between the first case-insensitive occurrence of `function_name` (lower case, ending in "(")
// and its matching ")"; none when the name does not occur or the call never closes.
std::optional<std::string> extract_function_args(std::string_view text, std::string_view function_name);

}  // namespace vellora::style
