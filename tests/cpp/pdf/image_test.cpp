// Image intake: data URIs and files, conversions to RGB with soft masks, JPEG pass-through, content keys and
// reuse, and pictures that cannot be loaded.
#include "pdf/image.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>

#include "base/base64.h"
#include "base/peak_memory.h"
#include "imaging/decode.h"
#include "pdf/image_tools.h"
#include "pdf/pdf_tools.h"

namespace vellora::pdf {
namespace {

using namespace testing;

// Decompresses a zlib stream into a buffer of n + 8 bytes and trims it to the length actually
// produced. The spare bytes let an output slightly longer than expected show up as a mismatch in
// the caller's comparison; anything beyond n + 8 makes uncompress fail the Z_OK check instead.
std::string inflate(const std::string& z, size_t n) {
  std::string out(n + 8, '\0');
  uLongf len = out.size();
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(z.data()), z.size()),
            Z_OK);
  out.resize(len);
  return out;
}

// Builds a base64 data URI, the form most tests feed to load_image.
std::string data_uri(const char* mime, const std::string& bytes) {
  return std::string("data:") + mime + ";base64," + base::base64_encode(bytes);
}

// Two fully opaque RGBA pixels, shared by several tests. Every alpha is 0xFF, so intake drops the
// alpha and writes no soft mask.
const std::string kOpaque = make_rgba_png(2, 1, std::string("\x10\x20\x30\xFF\x40\x50\x60\xFF", 8));

// 2 x 1 RGB pixels give 2 * 3 = 6 colour bytes once inflated.
TEST(PdfImage, OpaquePngBecomesRgbWithoutMask) {
  auto img = load_image(data_uri("image/png", kOpaque));
  ASSERT_TRUE(img);
  EXPECT_EQ(img->filter, "/FlateDecode");
  EXPECT_EQ(img->color_space, "/DeviceRGB");
  EXPECT_FALSE(img->soft_mask);
  EXPECT_EQ(inflate(img->samples, 6), std::string("\x10\x20\x30\x40\x50\x60", 6));
  // Without a mask reference the entries end at the filter; no /SMask or /Length is written here.
  EXPECT_EQ(image_entries(*img, std::nullopt),
            "/Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
            "/Filter /FlateDecode");
}

// Each case gives a PNG, the RGB bytes expected after inflating, and the mask bytes expected, if
// there should be a mask.
TEST(PdfImage, ConversionsToEightBitRgb) {
  struct Case {
    const char* what;
    std::string png;
    std::string rgb;
    std::optional<std::string> alpha;
  };
  // Worked values: grey 0x80 is copied into all three channels. The 1-bit byte 0x40 holds bits 0
  // and 1 for the two pixels, giving black then white. 16-bit samples are scaled to 8 bits with
  // rounding: 0x12C0 becomes 0x13, 0xFFFF becomes 0xFF and 0x007F becomes 0. Palette indices 1, 0
  // pick entries {4,5,6} then {1,2,3}, and the transparency byte covers only entry 0, so the mask
  // is FF then 00.
  const Case cases[] = {
      {"grey", make_png(2, 1, PNG_COLOR_TYPE_GRAY, 8, std::string("\x00\x80", 2)),
       std::string("\x00\x00\x00\x80\x80\x80", 6), std::nullopt},
      {"grey 1-bit", make_png(2, 1, PNG_COLOR_TYPE_GRAY, 1, std::string("\x40", 1)),
       std::string("\x00\x00\x00\xFF\xFF\xFF", 6), std::nullopt},
      {"16-bit rounds", make_png(1, 1, PNG_COLOR_TYPE_RGB, 16, std::string("\x12\xC0\xFF\xFF\x00\x7F", 6)),
       std::string("\x13\xFF\x00", 3), std::nullopt},
      {"palette with transparency",
       make_png(2, 1, PNG_COLOR_TYPE_PALETTE, 8, std::string("\x01\x00", 2), {{1, 2, 3}, {4, 5, 6}},
                std::string("\x00", 1)),
       std::string("\x04\x05\x06\x01\x02\x03", 6), std::string("\xFF\x00", 2)},
      {"one alpha of 254", make_rgba_png(1, 1, std::string("\x01\x02\x03\xFE", 4)), std::string("\x01\x02\x03", 3),
       std::string("\xFE", 1)},
  };
  for (const auto& c : cases) {
    auto img = decode_image_bytes(c.png, std::nullopt);
    ASSERT_TRUE(img) << c.what;
    EXPECT_EQ(img->color_space, "/DeviceRGB") << c.what;
    EXPECT_EQ(inflate(img->samples, c.rgb.size()), c.rgb) << c.what;
    // A mask must appear exactly when the case expects one. A single alpha of 254 is enough to
    // produce one.
    ASSERT_EQ(img->soft_mask.has_value(), c.alpha.has_value()) << c.what;
    if (c.alpha) {
      EXPECT_EQ(inflate(img->soft_mask->bytes, c.alpha->size()), *c.alpha) << c.what;
    }
  }
}

// JPEG bytes are stored as they are, under /DCTDecode. The colour space follows the component
// count: 1 gives /DeviceGray and 3 gives /DeviceRGB. Both data URIs and file paths are covered.
TEST(PdfImage, JpegPassesThroughUnchanged) {
  const std::string grey = make_jpeg(3, 2, 1), colour = make_jpeg(3, 2, 3);
  auto g = load_image(data_uri("image/jpeg", grey));
  ASSERT_TRUE(g);
  EXPECT_EQ(g->samples, grey);
  EXPECT_EQ(g->filter, "/DCTDecode");
  EXPECT_EQ(g->color_space, "/DeviceGray");
  EXPECT_EQ(g->width, 3u);
  TempFile f(colour, ".jpg");
  auto c = load_image(f.path());
  ASSERT_TRUE(c);
  EXPECT_EQ(c->samples, colour);
  EXPECT_EQ(c->color_space, "/DeviceRGB");
  // A JPEG labelled PNG is re-encoded; PNG bytes labelled JPEG are re-encoded too, never passed through.
  EXPECT_EQ(load_image(data_uri("image/png", colour))->filter, "/FlateDecode");
  auto mislabelled = load_image(data_uri("image/jpeg", kOpaque));
  ASSERT_TRUE(mislabelled);
  EXPECT_EQ(mislabelled->filter, "/FlateDecode");
}

// Without ";base64" the characters after the comma are the bytes. A doubled "data:" prefix is
// accepted. A newline inside the base64, missing padding, a missing comma, an empty string and a
// device file are all refused. "AAAA" decodes to three bytes that are not an image.
TEST(PdfImage, DataUriForms) {
  EXPECT_TRUE(load_image("data:image/png," + kOpaque));  // no base64: the characters are the bytes
  EXPECT_TRUE(load_image("data:data:image/png;base64," + base::base64_encode(kOpaque)));
  std::string broken = data_uri("image/png", kOpaque);
  broken.insert(broken.size() / 2, "\n");
  EXPECT_FALSE(load_image(broken));
  // One byte is appended only when the length is a multiple of 3, so the encoding always ends in
  // '=' padding, which is then stripped.
  std::string unpadded = data_uri("image/png", kOpaque + std::string(kOpaque.size() % 3 == 0 ? 1 : 0, 'x'));
  while (unpadded.back() == '=') unpadded.pop_back();
  EXPECT_FALSE(load_image(unpadded));
  EXPECT_FALSE(load_image("data:image/png;base64"));
  EXPECT_FALSE(load_image(""));
  EXPECT_FALSE(load_image("/dev/zero"));
  EXPECT_FALSE(load_image("data:image/png;base64,AAAA"));
  const std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\xff\x00\x00!\xf9\x04\x00\x00\x00\x00\x00,"
                        "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                        43);
  // A one-pixel GIF in a plain data URI is decoded like any other picture into three RGB samples.
  auto g = load_image("data:image/gif," + gif);
  ASSERT_TRUE(g);
  EXPECT_EQ(inflate(g->samples, 3), std::string("\xFF\x00\x00", 3));
}

// The first 16 bytes of a PNG are its 8-byte signature plus the IHDR length and type, so the width
// and height sit at offsets 16 to 23. A 65535 x 65535 header is far over the pixel budget. The
// time limit checks that it is refused from the header alone.
TEST(PdfImage, OversizedHeaderIsRefusedBeforeDecoding) {
  std::string png = make_rgba_png(1, 1, std::string(4, '\xFF'));
  // Patch IHDR to 65535 x 65535 (the CRC no longer matches, which must not matter to the refusal either).
  png.replace(16, 8, std::string("\x00\x00\xFF\xFF\x00\x00\xFF\xFF", 8));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(decode_image_bytes(png, std::nullopt));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

// Keys follow the decoded content: the same PNG from a file or a data URI, and an RGB PNG against
// an opaque RGBA PNG with the same pixels, give equal keys. A "png" hint makes the JPEG be
// re-encoded rather than passed through, so its key differs from the unhinted one.
TEST(PdfImage, ContentKeys) {
  TempFile f(kOpaque, ".png");
  EXPECT_EQ(hash_image(*load_image(f.path())), hash_image(*load_image(data_uri("image/png", kOpaque))));
  const std::string same_pixels = make_png(2, 1, PNG_COLOR_TYPE_RGB, 8, std::string("\x10\x20\x30\x40\x50\x60", 6));
  EXPECT_EQ(hash_image(*decode_image_bytes(same_pixels, std::nullopt)),
            hash_image(*decode_image_bytes(kOpaque, std::nullopt)));
  EXPECT_NE(hash_image(*decode_image_bytes(make_jpeg(2, 2, 3), std::nullopt)),
            hash_image(*decode_image_bytes(make_jpeg(2, 2, 3), std::string("png"))));
}

TEST(PdfImage, WriterLoadsOnceAndReusesEqualPictures) {
  TempFile f(kOpaque, ".png");
  const std::string uri = data_uri("image/png", kOpaque);
  const std::string tall = make_rgba_png(1, 2, std::string("\x10\x20\x30\xFF\x40\x50\x60\xFF", 8));
  const std::string masked = make_rgba_png(1, 1, std::string("\x01\x02\x03\x80", 4));
  auto draw = [](const std::string& id) { return canvas::Command(canvas::DrawImage{pt(10), pt(20), pt(30), pt(40), id}); };
  MemoryWriter m(PdfOptions{}, 842);
  // Each image sits at y = 842 - 20 - 40 = 782. The file and the data URI hold the same bytes, so
  // all three draws share /Im1. The picture that fails to load writes the fill colour again, which
  // is why "0 0.5 0 rg" appears twice.
  const std::string s = m.render({draw(f.path()), draw(f.path()), draw(uri), draw(data_uri("image/png", tall)),
                                  draw(data_uri("image/png", masked)), canvas::SetFillColor{{0, 0.5f, 0}},
                                  draw("data:image/png;base64,bm90IGFuIGltYWdl")});
  EXPECT_EQ(s,
            "q\n30 0 0 40 10 782 cm\n/Im1 Do\nQ\nq\n30 0 0 40 10 782 cm\n/Im1 Do\nQ\nq\n30 0 0 40 10 782 cm\n/Im1 Do\nQ\n"
            "q\n30 0 0 40 10 782 cm\n/Im2 Do\nQ\nq\n30 0 0 40 10 782 cm\n/Im3 Do\nQ\n0 0.5 0 rg\n0 0.5 0 rg\n");
  // Same bytes as 2 x 1 and 1 x 2 are two objects; the mask precedes its image.
  ASSERT_EQ(m.w->image_resources.size(), 3u);
  // The masked picture's mask is written first as object 6, so its image becomes object 7.
  EXPECT_EQ(m.w->image_resources[2].second, 7u);
  EXPECT_NE(m.bytes.find("6 0 obj\n<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                         "/BitsPerComponent 8 /Filter /FlateDecode /Length"),
            std::string::npos);
  EXPECT_NE(m.bytes.find("/Filter /FlateDecode /SMask 6 0 R /Length"), std::string::npos);

  // With reuse off, identical bytes from the file and the URI become two resources.
  PdfOptions no_reuse;
  no_reuse.reuse_xobjects = false;
  MemoryWriter n(no_reuse);
  EXPECT_EQ(n.render({draw(f.path()), draw(uri)}),
            "q\n30 0 0 40 10 782 cm\n/Im1 Do\nQ\nq\n30 0 0 40 10 782 cm\n/Im2 Do\nQ\n");
}

// A picture that cannot be loaded writes only the current fill colour (black by default) and
// registers no resource.
TEST(PdfImage, MissingPictureDrawsTheFillColour) {
  MemoryWriter m;
  const canvas::Command missing = canvas::DrawImage{pt(0), pt(0), pt(1), pt(1), "/no/such/file.png"};
  EXPECT_EQ(m.render({missing}), "0 0 0 rg\n");
  EXPECT_TRUE(m.w->image_resources.empty());
  // After a group the colour in force before it fills the place; a restore with nothing saved keeps the colour.
  EXPECT_EQ(m.render({canvas::SetFillColor{types::Color{1, 0, 0}}, canvas::SaveState{},
                      canvas::SetFillColor{types::Color{0, 0, 1}}, canvas::RestoreState{}, missing,
                      canvas::RestoreState{}, missing}),
            "1 0 0 rg\nq\n0 0 1 rg\nQ\n1 0 0 rg\nQ\n1 0 0 rg\n");
}

// A masked PNG, a JPEG, and a string that is neither a path nor a data URI: the file must still
// pass qpdf.
TEST(PdfImage, ImagePdfPassesQpdf) {
  const std::string masked = make_rgba_png(2, 2, std::string(16, '\x80'));
  const std::vector<canvas::Command> page = {
      canvas::DrawImage{pt(10), pt(20), pt(30), pt(40), data_uri("image/png", masked)},
      canvas::DrawImage{pt(50), pt(20), pt(30), pt(40), data_uri("image/jpeg", make_jpeg(8, 8, 3))},
      canvas::DrawImage{pt(90), pt(20), pt(30), pt(40), "\x01\xFF not an image"},
  };
  expect_qpdf_accepts(write_pdf(document({page})));
}

// An RGBA PNG at the pixel budget (8192 x 8192, 256 MiB decoded) goes from file to PDF without copies of its
// pixels: decoded in place, colour made in place, the mask compressed first. Peak memory stays under twice the
// decoded size.
TEST(PdfImage, PixelBudgetPngPeaksUnderTwiceItsDecodedSize) {
  constexpr uint32_t kSide = 8192;
  // 8192 * 8192 = 67,108,864 pixels, exactly the budget. At 4 bytes each the decoded size is 256
  // MiB, so the limit below is 512 MiB.
  static_assert(uint64_t(kSide) * kSide == imaging::kMaxImagePixels);
  TempFile file(make_ramp_rgba_png(kSide, kSide), ".png");
  size_t pdf_size = 0;
  // Peak RSS is measured above a baseline taken around the whole write. When the high-water mark
  // cannot be reset the result is empty and the test skips.
  const auto peak = vellora::testing::peak_rss_above_baseline([&] {
    const std::string pdf = write_pdf(
        document({{canvas::DrawImage{pt(0), pt(0), pt(600), pt(600), file.path()}}}));
    pdf_size = pdf.size();
  });
  if (!peak) GTEST_SKIP() << "the kernel's memory high-water mark cannot be reset here";
  const uint64_t decoded = uint64_t(kSide) * kSide * 4;
  RecordProperty("peak_bytes", std::to_string(*peak));
  EXPECT_LT(*peak, 2 * decoded) << "peak " << (*peak >> 20) << " MiB";
  EXPECT_GT(pdf_size, 1000u);
  std::printf("[ memory ] 8192x8192 RGBA PNG to PDF: peak %llu MiB above baseline (decoded %llu MiB)\n",
              static_cast<unsigned long long>(*peak >> 20), static_cast<unsigned long long>(decoded >> 20));
}

TEST(PdfImage, InPlaceColourAndMaskMatchThePixels) {
  // 3 x 2 pixels, one translucent: colour samples are the RGB of each pixel in order, the mask its alpha.
  const std::string rgba("\x01\x02\x03\xFF\x04\x05\x06\x80\x07\x08\x09\xFF"
                         "\x0A\x0B\x0C\x00\x0D\x0E\x0F\xFF\x10\x11\x12\x7F",
                         24);
  auto img = decode_image_bytes(make_rgba_png(3, 2, rgba), std::nullopt);
  ASSERT_TRUE(img);
  // Colour samples are each pixel's RGB in row order, with alpha removed, and are unaffected by
  // the pixel's transparency.
  EXPECT_EQ(inflate(img->samples, 18), std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10\x11\x12", 18));
  ASSERT_TRUE(img->soft_mask);
  // The mask keeps every alpha as given, including 0 and 0x7F.
  EXPECT_EQ(inflate(img->soft_mask->bytes, 6), std::string("\xFF\x80\xFF\x00\xFF\x7F", 6));
}

}  // namespace
}  // namespace vellora::pdf
