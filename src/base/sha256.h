// SHA-256 digests through OpenSSL libcrypto.
#pragma once

#include <string>
#include <string_view>

namespace vellora::base {

// The 32-byte SHA-256 digest of the bytes.
std::string sha256_digest(std::string_view bytes);

}  // namespace vellora::base
