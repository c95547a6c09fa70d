// A picture's size from its header alone, and the one-read answers of a picture source.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "assets/image_source.h"
#include "assets/picture_headers.h"
#include "base/base64.h"

namespace {

using namespace vellora::assets;
using namespace vellora::testing;

// One table row: a label that also becomes the test name, the bytes given to the reader, and the
// size it must return. A nullopt size means the reader must refuse the bytes.
struct SizeCase {
  const char* what;
  std::string bytes;
  std::optional<PixelSize> size;
};

// Parameterised fixture. Each SizeCase below runs as its own test.
class RasterPixelSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(RasterPixelSize, ReadsTheHeaderOrGivesNone) {
  // raster_pixel_size sees only the bytes, so each row pins down one header layout or one way a
  // header can fail.
  EXPECT_EQ(raster_pixel_size(GetParam().bytes), GetParam().size);
}

// Shared 400 by 100 headers. Several failing rows are cut or patched copies of these, so changing
// these sizes or layouts shifts the substr offsets those rows depend on.
const std::string kPng = png_header(400, 100);
const std::string kJpeg = jpeg_header(400, 100);

INSTANTIATE_TEST_SUITE_P(
    Cases, RasterPixelSize,
    ::testing::Values(
        SizeCase{"png", kPng, PixelSize{400, 100}},
        SizeCase{"jpeg baseline after a JFIF segment and fill bytes", kJpeg, PixelSize{400, 100}},
        SizeCase{"jpeg progressive", jpeg_header(7, 3, 0xC2), PixelSize{7, 3}},
        SizeCase{"gif 89a", gif_header(400, 100), PixelSize{400, 100}},
        SizeCase{"gif 87a", gif_header(1, 2, "GIF87a"), PixelSize{1, 2}},
        SizeCase{"bmp bottom-up", bmp_header(400, 100), PixelSize{400, 100}},
        SizeCase{"bmp top-down", bmp_header(400, -100), PixelSize{400, 100}},
        SizeCase{"bmp core header", "BM" + std::string(12, '\0') + le32(12) + le16(5) + le16(6) + le32(0),
                 PixelSize{5, 6}},
        SizeCase{"the largest side the decoder takes", png_header(32767, 2048), PixelSize{32767, 2048}},
        // Headers that lie or stop short: none, so the picture keeps the size of one that cannot be read.
        SizeCase{"png of zero width", png_header(0, 100), std::nullopt},
        SizeCase{"png of 2^31 pixels", png_header(0x80000000u, 1), std::nullopt},
        SizeCase{"png past the pixel budget", png_header(65535, 65535), std::nullopt},
        SizeCase{"png side past the budget", png_header(32768, 1), std::nullopt},
        SizeCase{"png cut inside IHDR", kPng.substr(0, 20), std::nullopt},
        SizeCase{"png whose first chunk is not IHDR", kPng.substr(0, 12) + "IDAT" + kPng.substr(16), std::nullopt},
        SizeCase{"jpeg cut inside the frame", kJpeg.substr(0, kJpeg.size() - 12), std::nullopt},
        SizeCase{"jpeg cut after its start", kJpeg.substr(0, 3), std::nullopt},
        SizeCase{"jpeg whose scan comes before a frame",
                 std::string("\xFF\xD8\xFF\xDA", 4) + be16(2) + kJpeg.substr(2), std::nullopt},
        SizeCase{"jpeg segment of length 0", std::string("\xFF\xD8\xFF\xE1\0\0", 6) + kJpeg.substr(2), std::nullopt},
        SizeCase{"jpeg of height 0", jpeg_header(400, 0), std::nullopt},
        SizeCase{"gif cut short", gif_header(4, 4).substr(0, 8), std::nullopt},
        SizeCase{"bmp of negative width", bmp_header(-4, 4), std::nullopt},
        SizeCase{"bmp of height -2^31", bmp_header(4, INT32_MIN), std::nullopt},
        SizeCase{"webp, which is not decoded", "RIFF" + le32(30) + "WEBPVP8 " + std::string(30, '\0'), std::nullopt},
        SizeCase{"no picture", "plain text", std::nullopt}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores. Every other character of the
      // label, such as the spaces and the caret in "2^31", becomes an underscore.
      std::string name;
      for (char ch : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

// resolve_picture_source must answer in one call what three separate single-question functions
// answer for the same source.
TEST(PictureSource, AnswersAsTheSingleQuestionsDo) {
  namespace fs = std::filesystem;
  // The process id in the directory name keeps parallel runs in separate processes from sharing
  // files.
  const fs::path dir = fs::temp_directory_path() / ("vellora_picture_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "logo.png", std::ios::binary) << kPng;
  const std::string fifo = (dir / "pipe.png").string();
  // A named pipe that no process writes to. By POSIX, opening it for reading blocks until a writer
  // appears, so the timing check below catches a source that waits on it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='8'/>";
  // The sources are a file on disk, a base64 data URL labelled png whose bytes are a JPEG, an
  // inline SVG data URL, the pipe, a path that does not exist, and an empty string.
  const std::string sources[] = {
      (dir / "logo.png").string(),
      "data:image/png;base64," + vellora::base::base64_encode(kJpeg),
      "data:image/svg+xml," + svg,
      fifo,
      (dir / "missing.png").string(),
      "",
  };
  // Sizes match the sources by index. The data URL expects 400 by 100 from its JPEG bytes despite
  // its png label. The SVG, pipe, missing file and empty string expect no raster size.
  const std::optional<PixelSize> sizes[] = {PixelSize{400, 100}, PixelSize{400, 100}, std::nullopt,
                                            std::nullopt,        std::nullopt,        std::nullopt};
  for (size_t i = 0; i < std::size(sources); ++i) {
    const auto start = std::chrono::steady_clock::now();
    const PictureSource p = resolve_picture_source(nullptr, sources[i]);
    // The five-second ceiling fails the test if the pipe left the call waiting.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << sources[i];
    // Each field is compared with the single-question function given the same null first argument
    // and source.
    EXPECT_EQ(p.svg_text, load_svg_xml_from_image_source(nullptr, sources[i])) << sources[i];
    EXPECT_EQ(p.renderable, renderable_image_source(nullptr, sources[i])) << sources[i];
    EXPECT_EQ(p.pixel_size, sizes[i]) << sources[i];
  }
  // Pins the SVG text to the data URL's payload itself, not only to whatever the other function
  // returns.
  EXPECT_EQ(resolve_picture_source(nullptr, sources[2]).svg_text, svg);
  // Removing the directory also removes the pipe and the PNG written into it.
  fs::remove_all(dir);
}

}  // namespace
