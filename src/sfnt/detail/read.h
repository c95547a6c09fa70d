// Bounds-checked big-endian reads over font bytes; an out-of-range read gives none.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vellora::sfnt::detail {

// Checks off first so that size - off cannot wrap, and never forms off + len, which could
// overflow.
inline bool in_bounds(std::string_view d, uint64_t off, uint64_t len) { return off <= d.size() && len <= d.size() - off; }

inline std::optional<uint8_t> u8(std::string_view d, uint64_t off) {
  if (!in_bounds(d, off, 1)) return std::nullopt;
  return uint8_t(d[off]);
}

// Big-endian: the first byte is the high one. Each char goes through uint8_t so that a signed char
// cannot sign-extend into the high bits.
inline std::optional<uint16_t> u16(std::string_view d, uint64_t off) {
  if (!in_bounds(d, off, 2)) return std::nullopt;
  return uint16_t((uint16_t(uint8_t(d[off])) << 8) | uint8_t(d[off + 1]));
}

// Reinterprets the 16 bits as two's complement, so 0xFFFF reads as -1.
inline std::optional<int16_t> i16(std::string_view d, uint64_t off) {
  auto v = u16(d, off);
  if (!v) return std::nullopt;
  return int16_t(*v);
}

inline std::optional<uint32_t> u32(std::string_view d, uint64_t off) {
  if (!in_bounds(d, off, 4)) return std::nullopt;
  return (uint32_t(uint8_t(d[off])) << 24) | (uint32_t(uint8_t(d[off + 1])) << 16) |
         (uint32_t(uint8_t(d[off + 2])) << 8) | uint32_t(uint8_t(d[off + 3]));
}

// Reads where the caller has already checked the bounds.
inline uint16_t u16_at(std::string_view d, uint64_t off) {
  // There is no check here: the caller must already have proved that off + 2 lies within d.
  return uint16_t((uint16_t(uint8_t(d[off])) << 8) | uint8_t(d[off + 1]));
}
inline int16_t i16_at(std::string_view d, uint64_t off) { return int16_t(u16_at(d, off)); }

}  // namespace vellora::sfnt::detail
