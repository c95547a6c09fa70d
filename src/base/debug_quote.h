// Texts shown inside messages as string literals: double quotes, backslash escapes, unprintable characters as
// \u{hex}; and the list, set and option forms built from them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellora::base {

// "a\"b": escapes \" \\ \t \r \n \0; Grapheme_Extend and unprintable characters (Cc, Cf, Cs, Co, Cn, Zl, Zp,
// Zs but U+0020) as \u{hex}, lower case without leading zeros; ' stays as it is. Invalid UTF-8 reads as U+FFFD.
std::string debug_quote(std::string_view utf8);
// ["a", "b"]
std::string debug_quote_list(const std::vector<std::string>& items);
// {"a", "b"}, in the order given
std::string debug_quote_set(const std::vector<std::string>& items);
// Some("a") or None
std::string debug_quote_option(const std::optional<std::string>& item);

}  // namespace vellora::base
