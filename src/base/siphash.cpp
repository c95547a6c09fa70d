// SipHash (Aumasson and Bernstein), generic in its round counts; checked against the published 2-4 vectors.
#include "base/siphash.h"

namespace vellora::base {

namespace {

inline uint64_t rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct State {
  uint64_t v0, v1, v2, v3;
  // One SipRound of add, rotate and xor steps across the four lanes; the hash runs it c times per
  // 8-byte word and d times at the end.
  void round() {
    v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
    v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
  }
};

State init(uint64_t k0, uint64_t k1) {
  return State{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
               k1 ^ 0x7465646279746573ULL};
}

uint64_t finalize(State s, uint64_t last, int c, int d) {
  s.v3 ^= last;
  for (int i = 0; i < c; ++i) s.round();
  s.v0 ^= last;
  s.v2 ^= 0xff;
  for (int i = 0; i < d; ++i) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace

// Reads the data as little-endian 64-bit words: each full word is xored into v3, mixed by c
// rounds, then xored into v0. The 0 to 7 leftover bytes fill the low end of a last word, and the
// length modulo 256 goes in its top byte; e.g. 11 bytes leave 3 bytes in the low 24 bits and 11 at
// bit 56.
uint64_t siphash(int c, int d, uint64_t k0, uint64_t k1, std::string_view data) {
  State s = init(k0, k1);
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  size_t n = data.size(), i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t m = 0;
    for (int k = 0; k < 8; ++k) m |= uint64_t(p[i + k]) << (8 * k);
    s.v3 ^= m;
    for (int r = 0; r < c; ++r) s.round();
    s.v0 ^= m;
  }
  uint64_t last = uint64_t(n & 0xff) << 56;
  for (size_t k = 0; i + k < n; ++k) last |= uint64_t(p[i + k]) << (8 * k);
  return finalize(s, last, c, d);
}

SipHasher13::SipHasher13() {
  State s = init(0, 0);
  v0_ = s.v0, v1_ = s.v1, v2_ = s.v2, v3_ = s.v3;
}

void SipHasher13::compress(uint64_t m) {
  State s{v0_, v1_, v2_, v3_};
  s.v3 ^= m;
  s.round();
  s.v0 ^= m;
  v0_ = s.v0, v1_ = s.v1, v2_ = s.v2, v3_ = s.v3;
}

// Bytes collect little-endian in tail_, and every eighth byte completes a word that is compressed
// at once. Between calls tail_ holds at most 7 bytes, so any split of the input over calls reaches
// the same state.
void SipHasher13::write(std::string_view bytes) {
  for (unsigned char c : bytes) {
    tail_ |= uint64_t(c) << (8 * ntail_);
    if (++ntail_ == 8) {
      compress(tail_);
      tail_ = 0;
      ntail_ = 0;
    }
  }
  length_ += bytes.size();
}

void SipHasher13::write_u64(uint64_t v) {
  char b[8];
  for (int k = 0; k < 8; ++k) b[k] = static_cast<char>(v >> (8 * k));
  write(std::string_view(b, 8));
}

// Builds the same last word as siphash from the running length and the pending tail. It then
// finalizes a copy of the lanes with 1 and 3 rounds, so writing may go on afterwards.
uint64_t SipHasher13::finish() const {
  uint64_t last = (length_ & 0xff) << 56 | tail_;
  return finalize(State{v0_, v1_, v2_, v3_}, last, 1, 3);
}

}  // namespace vellora::base
