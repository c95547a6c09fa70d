// Picture files cut down to the header a size is read from: PNG, JPEG, GIF and BMP of any stated size.
#pragma once

#include <cstdint>
#include <string>

namespace vellora::testing {

inline std::string be16(uint32_t v) { return {char(v >> 8), char(v)}; }
inline std::string be32(uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); }
inline std::string le16(uint32_t v) { return {char(v), char(v >> 8)}; }
inline std::string le32(uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }

// Signature and IHDR chunk (the CRC is not checked by the size reader).
inline std::string png_header(uint32_t w, uint32_t h) {
  return std::string("\x89PNG\r\n\x1A\n", 8) + be32(13) + "IHDR" + be32(w) + be32(h) +
         std::string("\x08\x02\0\0\0", 5) + be32(0);
}

// Start of image, a JFIF segment, fill bytes and a start-of-frame segment of the given kind (0xC0 baseline,
// 0xC2 progressive).
inline std::string jpeg_header(uint32_t w, uint32_t h, uint8_t frame = 0xC0) {
  const std::string app0 = std::string("\xFF\xE0", 2) + be16(16) + std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14);
  return std::string("\xFF\xD8", 2) + app0 + "\xFF\xFF" + std::string{char(0xFF), char(frame)} + be16(17) + "\x08" +
         be16(h) + be16(w) + "\x03" + std::string(9, '\x01');
}

inline std::string gif_header(uint32_t w, uint32_t h, const char* version = "GIF89a") {
  return std::string(version) + le16(w) + le16(h) + std::string("\x80\0\0", 3);
}

// File header and a 40-byte info header; a negative height states rows from the top.
inline std::string bmp_header(int32_t w, int32_t h) {
  return "BM" + le32(0) + le32(0) + le32(54) + le32(40) + le32(uint32_t(w)) + le32(uint32_t(h)) + le16(1) + le16(24) +
         std::string(24, '\0');
}

}  // namespace vellora::testing
