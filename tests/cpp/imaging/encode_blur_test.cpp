/*
 * Checks that PNG encoding honours a row stride and decodes back to tightly packed RGBA. Also
 * checks that Gaussian blur leaves a uniform image untouched for a zero, small or very large
 * sigma.
 */
#include <gtest/gtest.h>

#include "imaging/blur.h"
#include "imaging/decode.h"
#include "imaging/encode.h"

namespace vellora::imaging {
namespace {

TEST(PngEncode, RoundTripsRgbaWithStride) {
  // Two rows of 3 pixels with 4 bytes of padding per row.
  std::string buf;
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) buf += std::string{char(x * 80), char(y * 200), char(7), char(255 - x)};
    buf += std::string(4, '\x55');
  }
  // Stride 16 is 3 pixels × 4 bytes plus the 4 padding bytes, so the encoder must skip the padding
  // at the end of each row.
  auto png = encode_png_rgba(reinterpret_cast<const uint8_t*>(buf.data()), 3, 2, 16);
  ASSERT_TRUE(png.ok());
  auto d = decode_png_image(*png);
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->width, 3u);
  EXPECT_EQ(d->height, 2u);
  EXPECT_EQ(d->rgba.substr(0, 12), buf.substr(0, 12));
  // Decoded rows are packed, so row 1 starts at byte 12 of the output but at byte 16 of the input.
  EXPECT_EQ(d->rgba.substr(12, 12), buf.substr(16, 12));
  // Decoding as the other format refuses.
  EXPECT_FALSE(decode_jpeg_image(*png).has_value());
  EXPECT_FALSE(encode_png_rgba(reinterpret_cast<const uint8_t*>(buf.data()), 0, 2, 16).ok());
}

TEST(GaussianBlur, FlatImageStaysFlatAndNoSigmaIsNoChange) {
  std::vector<uint8_t> img(40 * 30 * 4, 77);
  std::vector<uint8_t> before = img;
  gaussian_blur_rgba(img, 40, 30, 0.0f);
  EXPECT_EQ(img, before);
  for (float sigma : {0.7f, 5.0f, 5000.0f}) {
    gaussian_blur_rgba(img, 40, 30, sigma);
    EXPECT_EQ(img, before) << sigma;
  }
}

}  // namespace
}  // namespace vellora::imaging
