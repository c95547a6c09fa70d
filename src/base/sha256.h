// SHA-256 digests through OpenSSL libcrypto.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace vellora::base {

// The 32-byte SHA-256 digest of the bytes.
std::string sha256_digest(std::string_view bytes);

// A SHA-256 digest fed piece by piece, for data written as it is produced.
class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;

  void update(std::string_view bytes);
  // The 32-byte digest of everything fed so far; the stream may be fed further afterwards.
  std::string digest() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vellora::base
