// SipHash-c-d with a 128-bit key; the engine's content hashes use SipHash-1-3 with the zero key.
#pragma once

#include <cstdint>
#include <string_view>

namespace vellora::base {

uint64_t siphash(int c_rounds, int d_rounds, uint64_t k0, uint64_t k1, std::string_view data);

// SipHash-1-3, zero key, 64-bit result.
inline uint64_t siphash13(std::string_view data) { return siphash(1, 3, 0, 0, data); }

// Incremental SipHash-1-3 (zero key) for keys built piece by piece; equals siphash13 of the concatenation.
class SipHasher13 {
 public:
  SipHasher13();
  void write(std::string_view bytes);
  void write_u64(uint64_t v);  // little-endian bytes
  uint64_t finish() const;

 private:
  void compress(uint64_t m);
  uint64_t v0_, v1_, v2_, v3_;
  uint64_t tail_ = 0;
  unsigned ntail_ = 0;
  uint64_t length_ = 0;
};

}  // namespace vellora::base
