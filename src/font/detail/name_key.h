// The name-index key without its ASCII lower-casing, so look-ups need not allocate.
#pragma once

#include <string_view>

namespace vellora::font::detail {

// The name trimmed of white space and stripped of surrounding double, then single, quotes.
std::string_view name_key_view(std::string_view name);

}  // namespace vellora::font::detail
