// Base64 codecs, strict on input: one canonical text per byte string.
#include "base/base64.h"

#include <array>

namespace vellora::base {

namespace {

constexpr char kStd[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrl[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Every byte outside the 64-symbol alphabet maps to -1, which both decoders treat as invalid. The
// constexpr build puts both tables in static data.
constexpr std::array<int8_t, 256> make_table(const char* alphabet) {
  std::array<int8_t, 256> t{};
  for (auto& v : t) v = -1;
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
  return t;
}
constexpr auto kStdTable = make_table(kStd);
constexpr auto kUrlTable = make_table(kUrl);

std::string encode(std::string_view in, const char* alphabet, bool pad) {
  std::string out;
  // Four symbols per started group of three bytes, e.g. 4 bytes reserve 8 characters. The unpadded
  // url form uses fewer.
  out.reserve((in.size() + 2) / 3 * 4);
  size_t i = 0;
  auto b = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(in[k])); };
  for (; i + 3 <= in.size(); i += 3) {
    uint32_t n = b(i) << 16 | b(i + 1) << 8 | b(i + 2);
    out += alphabet[n >> 18 & 63];
    out += alphabet[n >> 12 & 63];
    out += alphabet[n >> 6 & 63];
    out += alphabet[n & 63];
  }
  size_t rest = in.size() - i;
  // One trailing byte gives two symbols and two trailing bytes give three, with "==" or "=" added
  // only when padding is on.
  if (rest == 1) {
    uint32_t n = b(i) << 16;
    out += alphabet[n >> 18 & 63];
    out += alphabet[n >> 12 & 63];
    if (pad) out += "==";
  } else if (rest == 2) {
    uint32_t n = b(i) << 16 | b(i + 1) << 8;
    out += alphabet[n >> 18 & 63];
    out += alphabet[n >> 12 & 63];
    out += alphabet[n >> 6 & 63];
    if (pad) out += '=';
  }
  return out;
}

std::string hex_byte(unsigned char c) {
  constexpr char hex[] = "0123456789ABCDEF";
  // Upper-case hexadecimal with a "0x" prefix, e.g. 42 gives "0x2A".
  return std::string("0x") + hex[c >> 4] + hex[c & 15];
}

Result<std::string, std::string> fault(std::string text) { return make_error(std::move(text)); }

// Decodes `sym` symbols (no padding inside); the final group may hold 2 or 3 symbols.
Result<std::string, std::string> decode_symbols(std::string_view text, size_t sym,
                                               const std::array<int8_t, 256>& table) {
  // A final group of a single symbol carries only 6 bits, too few for one byte, so a length of 1
  // modulo 4 cannot be decoded.
  if (sym % 4 == 1) return fault("invalid length");
  std::string out;
  out.reserve(sym / 4 * 3 + 2);
  uint32_t acc = 0;
  int bits = 0;
  for (size_t i = 0; i < sym; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    int v = table[c];
    if (v < 0) return fault("invalid byte " + hex_byte(c) + " at offset " + std::to_string(i));
    acc = acc << 6 | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>(acc >> bits & 0xFF);
      // Keeps only the bits not yet emitted. Anything left after the last symbol must be zero,
      // which gives each byte string a single accepted text.
      acc &= (1u << bits) - 1;
    }
  }
  if (acc != 0) {
    return fault("invalid last symbol " + hex_byte(static_cast<unsigned char>(text[sym - 1])) + " at offset " +
                 std::to_string(sym - 1));
  }
  return out;
}

}  // namespace

std::string base64_encode(std::string_view bytes) { return encode(bytes, kStd, true); }
std::string base64url_encode(std::string_view bytes) { return encode(bytes, kUrl, false); }

Result<std::string, std::string> base64_decode(std::string_view text) {
  size_t sym = text.size();
  while (sym > 0 && text[sym - 1] == '=' && text.size() - sym < 2) --sym;
  size_t pads = text.size() - sym;
  // Any other "=" is an invalid byte at its offset.
  for (size_t i = 0; i < sym; ++i) {
    if (kStdTable[static_cast<unsigned char>(text[i])] < 0) {
      return fault("invalid byte " + hex_byte(static_cast<unsigned char>(text[i])) + " at offset " +
                   std::to_string(i));
    }
  }
  // Symbol bytes are checked before length and padding, so a bad character is reported at its
  // offset even when the length is also wrong. The padding must then complete the last group
  // exactly, e.g. "QQ==" with 2 symbols and 2 pads passes, while "QQ=" fails on length.
  if (text.size() % 4 != 0) return fault("invalid padding");
  if ((sym % 4 == 0 && pads != 0) || (sym % 4 != 0 && pads != 4 - sym % 4)) return fault("invalid padding");
  return decode_symbols(text, sym, kStdTable);
}

Result<std::string, std::string> base64url_decode(std::string_view text) {
  // No padding is stripped here, so any "=" fails as an invalid byte inside decode_symbols.
  return decode_symbols(text, text.size(), kUrlTable);
}

}  // namespace vellora::base
