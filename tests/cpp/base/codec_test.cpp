// Base64 strictness and SipHash against the published vectors.
#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/siphash.h"

namespace {

using namespace vellora::base;

// The standard form pads to a multiple of four. The URL form uses - and _ for + and / and drops
// the padding, so \xff\xfe gives //4= and __4.
TEST(Base64, EncodeRoundTrips) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xff\xfe", "//4="}};
  for (const auto& [raw, text] : cases) {
    EXPECT_EQ(base64_encode(raw), text);
    auto back = base64_decode(text);
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(*back, raw);
  }
  EXPECT_EQ(base64url_encode("\xff\xfe"), "__4");
  EXPECT_EQ(*base64url_decode("__4"), "\xff\xfe");
}

// Errors name the byte in hex and its offset. QUJ= fails because J, value 9, has nonzero low bits
// that the single = would drop. Zg==Zg== is refused at its first =, offset 2, because data follows
// it.
TEST(Base64, StrictDecodeRefuses) {
  const std::pair<std::string, std::string> cases[] = {
      {"QUJD*", "invalid byte 0x2A at offset 4"},
      {"Zg", "invalid padding"},
      {"Zg=", "invalid padding"},
      {"Zm9v====", "invalid byte 0x3D at offset 4"},
      {"Zg==Zg==", "invalid byte 0x3D at offset 2"},
      {"QUJ=", "invalid last symbol 0x4A at offset 2"},
      {"Zm9v\n", "invalid byte 0x0A at offset 4"},
      {" Zm9v", "invalid byte 0x20 at offset 0"},
  };
  for (const auto& [text, fault] : cases) {
    auto r = base64_decode(text);
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error(), fault) << text;
  }
}

TEST(Base64Url, StrictDecodeRefuses) {
  // The URL decoder refuses padding, the + and / of the standard alphabet, and a lone symbol. It
  // also refuses Zh, whose h leaves bits that a single byte cannot hold.
  for (const char* bad : {"Zg==", "Z", "Zh", "a+b", "ab/c"}) EXPECT_FALSE(base64url_decode(bad)) << bad;
  EXPECT_EQ(*base64url_decode(""), "");
}

TEST(SipHash, Published24Vectors) {
  // The key bytes 00 to 0f are read little-endian; the messages are the first 0, 1, 8 and 15 bytes
  // of 00..0f.
  const uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;
  std::string msg;
  for (int i = 0; i < 16; ++i) msg += static_cast<char>(i);
  EXPECT_EQ(siphash(2, 4, k0, k1, msg.substr(0, 0)), 0x726fdb47dd0e0e31ULL);
  EXPECT_EQ(siphash(2, 4, k0, k1, msg.substr(0, 1)), 0x74f839c593dc67fdULL);
  EXPECT_EQ(siphash(2, 4, k0, k1, msg.substr(0, 8)), 0x93f5f5799a932462ULL);
  EXPECT_EQ(siphash(2, 4, k0, k1, msg.substr(0, 15)), 0xa129ca6149be45e5ULL);
}

TEST(SipHash, IncrementalMatchesOneShot) {
  std::string data = "svg:<svg width=\"10\"/> and a little more than one block";
  // Cuts every 5 bytes split the input both inside and across 8-byte blocks.
  for (size_t cut = 0; cut <= data.size(); cut += 5) {
    SipHasher13 h;
    h.write(std::string_view(data).substr(0, cut));
    h.write(std::string_view(data).substr(cut));
    EXPECT_EQ(h.finish(), siphash13(data));
  }
  SipHasher13 a;
  a.write_u64(0x0102030405060708ULL);
  // write_u64 hashes the integer's bytes in little-endian order.
  EXPECT_EQ(a.finish(), siphash13(std::string("\x08\x07\x06\x05\x04\x03\x02\x01", 8)));
  EXPECT_NE(siphash13("a"), siphash13("b"));
}

}  // namespace
