// SHA-256 through EVP; the OpenSSL headers stay in this file.
#include "base/sha256.h"

#include <openssl/evp.h>

namespace vellora::base {

std::string sha256_digest(std::string_view bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr) != 1) return {};
  return std::string(reinterpret_cast<const char*>(md), len);
}

}  // namespace vellora::base
