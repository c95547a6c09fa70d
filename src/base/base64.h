// Strict Base64 (RFC 4648 section 4, padded) and base64url (section 5, unpadded).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vellora::base {

std::string base64_encode(std::string_view bytes);
// Requires the padding the length needs, zero unused bits and no other characters (white space fails).
// Faults read like "invalid byte 0x2A at offset 4".
Result<std::string, std::string> base64_decode(std::string_view text);

std::string base64url_encode(std::string_view bytes);
// No "=", no length of 1 modulo 4, zero leftover bits.
Result<std::string, std::string> base64url_decode(std::string_view text);

}  // namespace vellora::base
