/*
 * Exercises image loading from a path down to pixels, with each failure tagged by the step that
 * raised it (Open, Detect or Decode) and a fixed message. Header dimensions are checked against
 * size limits before decoding starts. Alongside this it tests the integer grey weights,
 * rgba_to_grey dropping alpha, and resize_grey_triangle on identity, flat and striped inputs.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "imaging/encode.h"
#include "imaging/load.h"

namespace vellora::imaging {
namespace {

// Adds the process id so that parallel test runs do not collide; an unset or empty TMPDIR falls
// back to /tmp.
std::string temp_path(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/vlr_load_test_" + std::to_string(::getpid()) + "_" + name;
}

// Builds a solid w×h PNG; if encoding fails it returns an empty string rather than aborting.
std::string png_of(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  std::string px;
  for (uint32_t i = 0; i < w * h; ++i) px += std::string{char(r), char(g), char(b), char(a)};
  auto png = encode_png_rgba(reinterpret_cast<const uint8_t*>(px.data()), w, h, size_t(w) * 4);
  return png.ok() ? *png : std::string();
}

TEST(ImageLoad, EachStepReportsItsFailure) {
  const std::string missing = temp_path("missing.png");
  auto r = load_image_file(missing);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().step, LoadStep::Open);
  EXPECT_EQ(r.error().text, "No such file or directory (os error 2)");

  const std::string dir = temp_path("dir");
  ::mkdir(dir.c_str(), 0700);
  r = load_image_file(dir);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().step, LoadStep::Open);
  EXPECT_EQ(r.error().text, "not a regular file");
  ::rmdir(dir.c_str());

  // A FIFO is refused without waiting for a writer.
  const std::string fifo = temp_path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for reading blocks until a writer appears, so a loader that opened it before
  // checking the file type would hang this test.
  r = load_image_file(fifo);
  ::unlink(fifo.c_str());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().text, "not a regular file");

  struct Case {
    std::string bytes;
    LoadStep step;
    std::string text;
  };
  // A 3×2 image of colour (1,2,3); its first 40 bytes hold the signature and IHDR but cut off the
  // image data, which gives a Decode failure rather than a Detect failure.
  const std::string good = png_of(3, 2, 1, 2, 3);
  const Case cases[] = {
      {"hello, this is text", LoadStep::Detect, "unrecognised image signature"},
      {"", LoadStep::Detect, "unrecognised image signature"},
      {good.substr(0, 40), LoadStep::Decode, "invalid or truncated PNG data"},
      {"\xFF\xD8\xFF\xE0 junk", LoadStep::Decode, "invalid or truncated JPEG data"},
      {std::string("RIFF\0\0\0\0WEBPVP8 ", 16), LoadStep::Decode, "WebP images are not supported"},
  };
  for (const Case& c : cases) {
    auto d = decode_image_reporting(c.bytes);
    ASSERT_FALSE(d.ok()) << c.text;
    EXPECT_EQ(d.error().step, c.step) << c.text;
    EXPECT_EQ(d.error().text, c.text);
  }
  auto ok = decode_image_reporting(good);
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok->width, 3u);
}

TEST(ImageLoad, OversizedHeadersAreRefusedBeforeDecoding) {
  // A PNG whose IHDR declares 65535 x 65535: the size check comes before any allocation.
  std::string png = png_of(1, 1, 0, 0, 0);
  auto put_be32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) png[at + i] = char(v >> (24 - 8 * i));
  };
  // PNG width and height sit big-endian at bytes 16 and 20, right after the 8-byte signature and
  // the IHDR chunk's length and type.
  put_be32(16, 65535);
  put_be32(20, 65535);
  auto d = decode_image_reporting(png);
  ASSERT_FALSE(d.ok());
  EXPECT_EQ(d.error().step, LoadStep::Decode);
  EXPECT_EQ(d.error().text, "image too large (65535x65535)");
  // Within each side's limit but beyond the pixel budget.
  put_be32(16, 10000);
  put_be32(20, 10000);
  d = decode_image_reporting(png);
  ASSERT_FALSE(d.ok());
  EXPECT_EQ(d.error().text, "image too large (10000x10000)");
  // A GIF's logical screen and a JPEG frame header are read the same way.
  const std::string gif = std::string("GIF89a") + "\xFF\xFF\xFF\xFF" + std::string(20, '\0');
  d = decode_image_reporting(gif);
  ASSERT_FALSE(d.ok());
  EXPECT_EQ(d.error().text, "image too large (65535x65535)");
  // A 4-byte APP0 segment comes first, then an SOF0 header whose height and width bytes are
  // 0xFFF0, which is 65520.
  const std::string jpeg = std::string("\xFF\xD8\xFF\xE0\x00\x04\x00\x00\xFF\xC0\x00\x11\x08\xFF\xF0\xFF\xF0", 17) +
                           std::string(16, '\0');
  d = decode_image_reporting(jpeg);
  ASSERT_FALSE(d.ok());
  EXPECT_EQ(d.error().text, "image too large (65520x65520)");
}

TEST(GreyImage, ConversionUsesRoundedIntegerWeightsAndIgnoresAlpha) {
  EXPECT_EQ(grey_of(255, 255, 255), 255);
  EXPECT_EQ(grey_of(0, 0, 0), 0);
  // Weights are 299, 587 and 114 per thousand; for pure red, 255×299 = 76245, plus 500 for
  // rounding, divided by 1000 gives 76.
  EXPECT_EQ(grey_of(255, 0, 0), 76);   // 76.745 -> (76245 + 500) / 1000
  EXPECT_EQ(grey_of(0, 255, 0), 150);  // 149.685
  EXPECT_EQ(grey_of(0, 0, 255), 29);   // 29.07
  EXPECT_EQ(grey_of(1, 1, 1), 1);      // 1000 + 500 -> 1
  DecodedImage img;
  img.width = 2;
  img.height = 1;
  // The first pixel is pure red with alpha 0 and still maps to 76, which shows that alpha is
  // ignored.
  img.rgba = std::string("\xFF\x00\x00\x00\x10\x20\x30\xFF", 8);
  GreyImage g = rgba_to_grey(img);
  ASSERT_EQ(g.pixels.size(), 2u);
  EXPECT_EQ(g.at(0, 0), 76);
  EXPECT_EQ(g.at(1, 0), grey_of(0x10, 0x20, 0x30));
}

TEST(GreyImage, TriangleResize) {
  // Same size: unchanged.
  GreyImage src{4, 2, std::string("\x00\x40\x80\xFF\x10\x20\x30\x40", 8)};
  GreyImage same = resize_grey_triangle(src, 4, 2);
  EXPECT_EQ(same.pixels, src.pixels);
  // A flat image stays flat at any size (weights are normalised).
  GreyImage flat{480, 640, std::string(480 * 640, char(200))};
  GreyImage small = resize_grey_triangle(flat, 240, 320);
  EXPECT_EQ(small.width, 240u);
  EXPECT_EQ(small.pixels, std::string(240 * 320, char(200)));
  GreyImage big = resize_grey_triangle(GreyImage{3, 5, std::string(15, char(9))}, 240, 320);
  EXPECT_EQ(big.pixels, std::string(240 * 320, char(9)));
  // Halving averages pairs with the widened filter: out[0] = (0*1 + 255*3 + 0*3 + 255*1)... weights for centre 1.0
  // over pixels 0..2 at distances 0.25, 0.25, 0.75 (scaled by 2): 0.75, 0.75, 0.25 -> normalised.
  GreyImage stripes{4, 1, std::string("\x00\xFF\x00\xFF", 4)};
  GreyImage half = resize_grey_triangle(stripes, 2, 1);
  // x=0: pixels 0,1,2 weights .75,.75,.25 -> 255*.75/1.75 = 109.29 -> 109
  EXPECT_EQ(half.at(0, 0), 109);
  // x=1: centre 3.0: pixels 1,2,3 weights .25,.75,.75 -> 255*(.25+.75)/1.75 = 145.7 -> 146
  EXPECT_EQ(half.at(1, 0), 146);
  // Halves round up: two pixels 0 and 1 averaged to 0.5 become 1.
  GreyImage pair{2, 1, std::string("\x00\x01", 2)};
  // Pixel values 0 and 1 under equal weights average to 0.5, which rounds up to 1.
  EXPECT_EQ(resize_grey_triangle(pair, 1, 1).at(0, 0), 1);
}

}  // namespace
}  // namespace vellora::imaging
