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

namespace vellora::base {

struct Sha256Stream::Impl {
  EVP_MD_CTX* ctx = nullptr;
  bool ok = false;
};

Sha256Stream::Sha256Stream() : impl_(std::make_unique<Impl>()) {
  impl_->ctx = EVP_MD_CTX_new();
  impl_->ok = impl_->ctx != nullptr && EVP_DigestInit_ex(impl_->ctx, EVP_sha256(), nullptr) == 1;
}

Sha256Stream::~Sha256Stream() { EVP_MD_CTX_free(impl_->ctx); }

void Sha256Stream::update(std::string_view bytes) {
  if (impl_->ok) impl_->ok = EVP_DigestUpdate(impl_->ctx, bytes.data(), bytes.size()) == 1;
}

std::string Sha256Stream::digest() const {
  if (!impl_->ok) return {};
  // Finishing consumes a context, so a copy is finished and the running one kept.
  EVP_MD_CTX* copy = EVP_MD_CTX_new();
  if (copy == nullptr) return {};
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  const bool done = EVP_MD_CTX_copy_ex(copy, impl_->ctx) == 1 && EVP_DigestFinal_ex(copy, md, &len) == 1;
  EVP_MD_CTX_free(copy);
  return done ? std::string(reinterpret_cast<const char*>(md), len) : std::string();
}

}  // namespace vellora::base
