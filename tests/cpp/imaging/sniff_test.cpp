// The image signature table.
#include <gtest/gtest.h>

#include "imaging/sniff.h"

namespace {

using vellora::imaging::ImageFormat;
using vellora::imaging::sniff_image_format;
using namespace std::string_view_literals;

// Each case pairs a byte prefix with the expected format, or with nullopt where a near-miss must
// be rejected: a truncated PNG signature, GIF88a, a RIFF file that is not WEBP, an ftyp brand
// other than avif, P8, a lone P, SVG text and empty input.
TEST(ImageSniff, RecognisesEachSignature) {
  // Using string_view keeps embedded NUL bytes, which the RIFF, TIFF, ICO and AVIF signatures
  // need.
  struct Case {
    std::string_view bytes;
    std::optional<ImageFormat> format;
  } cases[] = {
      {"\x89PNG\r\n\x1A\n...."sv, ImageFormat::Png},
      {"\x89PNG\r\n"sv, std::nullopt},
      {"\xFF\xD8\xFF\xE0"sv, ImageFormat::Jpeg},
      {"GIF87a"sv, ImageFormat::Gif},
      {"GIF89a.."sv, ImageFormat::Gif},
      {"GIF88a"sv, std::nullopt},
      {"RIFF\0\0\0\0WEBPVP8 "sv, ImageFormat::WebP},
      {"RIFF\0\0\0\0WAVE"sv, std::nullopt},
      {"II*\0"sv, ImageFormat::Tiff},
      {"MM\0*"sv, ImageFormat::Tiff},
      {"BM...."sv, ImageFormat::Bmp},
      {"\0\0\x01\0"sv, ImageFormat::Ico},
      {"DDS |"sv, ImageFormat::Dds},
      {"#?RADIANCE\n"sv, ImageFormat::Hdr},
      {"#?RGBE\n"sv, ImageFormat::Hdr},
      {"\x76\x2F\x31\x01"sv, ImageFormat::OpenExr},
      {"\0\0\0\x1C" "ftypavif"sv, ImageFormat::Avif},
      {"\0\0\0\x1C" "ftypheic"sv, std::nullopt},
      {"qoif...."sv, ImageFormat::Qoi},
      {"P1\n"sv, ImageFormat::Pnm},
      {"P7\n"sv, ImageFormat::Pnm},
      {"P8\n"sv, std::nullopt},
      {"P"sv, std::nullopt},
      {"farbfeld"sv, ImageFormat::Farbfeld},
      {"<svg/>"sv, std::nullopt},
      {""sv, std::nullopt},
  };
  // Printing c.bytes on failure shows which prefix was misclassified.
  for (const Case& c : cases) EXPECT_EQ(sniff_image_format(c.bytes), c.format) << c.bytes;
}

}  // namespace
