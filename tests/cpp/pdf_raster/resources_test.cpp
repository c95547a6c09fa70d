// Resource sets, forms and images.
#include <zlib.h>

#include "base/base64.h"
#include "imaging/decode.h"
#include "pdf_raster_test_util.h"

namespace vellora::pdf_raster_test {
namespace {

using V = std::vector<std::string>;

// Interprets `content` as the content of page 3 of a document whose page resources are object 4.
Run run_with(const std::string& content, const std::string& resources, const std::vector<std::string>& more,
             float height = 800) {
  // The resources dictionary goes first, so it becomes object 4 and each entry of `more` takes the
  // next number (5, 6, ...), which is what the `N 0 R` references in the tests below count on.
  std::vector<std::string> objects = {resources};
  objects.insert(objects.end(), more.begin(), more.end());
  static std::vector<pdfobj::Document> keep;  // the documents outlive the runs' objects
  keep.push_back(doc_of(objects));
  const pdfobj::Document& doc = keep.back();
  Run r;
  // Reading the resources through `r.tables` lets the tests inspect what the read recorded along
  // with what the run recorded, such as image sources and form counters.
  auto res = resources_from_object(doc, *doc.object({4, 0}), r.tables);
  EXPECT_TRUE(res) << (res ? "" : res.error().to_string());
  auto ops = pdfobj::parse_content(content);
  EXPECT_TRUE(ops);
  // `height` is the page height used to flip y: a point at y 10 with height 800 comes out at 790.
  auto ok = parse_operations(doc, *ops, *res, r.state, height, r.stack, r.commands, r.tables);
  EXPECT_TRUE(ok) << (ok ? "" : ok.error().to_string());
  return r;
}

std::string image_payload(const canvas::Command& c, const std::string& prefix) {
  auto* d = std::get_if<canvas::DrawImage>(&c);
  EXPECT_NE(d, nullptr);
  if (!d) return {};
  // `rfind(prefix, 0)` is 0 only when the id starts with the prefix; on failure just the first 40
  // characters are printed, since the id carries a whole encoded image.
  EXPECT_EQ(d->resource_id.rfind(prefix, 0), 0u) << d->resource_id.substr(0, 40);
  // Everything after the prefix is base64, decoded back to the raw bytes that were embedded.
  auto bytes = base::base64_decode(d->resource_id.substr(prefix.size()));
  EXPECT_TRUE(bytes);
  return bytes ? *bytes : std::string();
}

TEST(Resources, ReadingAndMerging) {
  // `/Inline << >>` is not a reference and is dropped, leaving one XObject; `/A << >>` gets (1,
  // 1); `/B` with ca 1.5 comes out as 1.0 and keeps CA 0.25; `/C 7` is not a dictionary and gets
  // no entry; only `/CS0` survives among the colour spaces.
  auto doc = doc_of({"<< /XObject << /Direct 5 0 R /Inline << >> >> /ExtGState << /A << >> /B << /ca 1.5 /CA 0.25 >> "
                     "/C 7 >> /ColorSpace << /CS0 /DeviceRGB /Bad /Pattern >> /Font << /F1 6 0 R >> >>",
                     stream_object("/Subtype /Form", ""), "<< /BaseFont /Inner >>"});
  CallTables t;
  auto r = resources_from_object(doc, *doc.object({4, 0}), t);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->xobjects.size(), 1u);
  EXPECT_EQ(r->ext_g_states["A"], std::make_pair(1.0f, 1.0f));
  EXPECT_EQ(r->ext_g_states["B"], std::make_pair(1.0f, 0.25f));
  EXPECT_EQ(r->ext_g_states.count("C"), 0u);
  EXPECT_EQ(r->color_spaces.size(), 1u);
  PdfResources own;
  own.fonts["F1"] = std::make_shared<PdfFontResource>();
  own.fonts["F2"] = std::make_shared<PdfFontResource>();
  PdfResources page = *r;
  // In a merge the argument's entries win over the page's of the same name (F1 is `own`'s), new
  // names are added (two fonts), and kinds the argument lacks keep the page's (one XObject).
  auto merged = page.merged(own);
  EXPECT_EQ(merged.fonts["F1"], own.fonts["F1"]);
  EXPECT_EQ(merged.fonts.size(), 2u);
  EXPECT_EQ(merged.xobjects.size(), 1u);
}

TEST(Resources, FormsMatrixGroupAndSelfReference) {
  // Fm1 names itself in its own resources; its matrix maps 0,0 to 10,10, flipped to 10,790 with
  // height 800, and the inner `/Fm1 Do` draws nothing, so one MoveTo comes out.
  auto r = run_with("/Fm1 Do", "<< /XObject << /Fm1 5 0 R >> >>",
                    {stream_object("/Subtype /Form /Matrix [2 0 0 2 10 10] /Resources << /XObject << /Fm1 5 0 R >> >>",
                                   "0 0 m /Fm1 Do")});
  EXPECT_EQ(dumps(r.commands), (V{"MoveTo 10,790"}));  // drawn once, through its matrix
  // The in-progress set used to catch the self-reference must be empty again once the outer Do
  // returns.
  EXPECT_TRUE(r.tables.forms_in_progress.empty());
  // The page's gs gives 0.5; the same gs inside the transparency-group form compounds with it to
  // 0.25.
  auto g = run_with("/GS gs /Fm1 Do",
                    "<< /ExtGState << /GS << /ca 0.5 >> >> /XObject << /Fm1 5 0 R >> >>",
                    {stream_object("/Subtype /Form /Group << /S /Transparency >> "
                                   "/Resources << /ExtGState << /GS << /ca 0.5 >> >> >>",
                                   "/GS gs")});
  EXPECT_EQ(dumps(g.commands), (V{"SetOpacity 0.5,1", "SetOpacity 0.25,1"}));
}

TEST(Resources, FormsNestedDeepDrawNothingBeyondTheBound) {
  // 40 forms each drawing the next twice: bounded by the nesting limit and by the per-page form count.
  std::vector<std::string> forms;
  // Form i is object 5 + i and names object 6 + i as /N; the last (object 44) only moves, so
  // unbounded it would run 2^39 draws.
  for (int i = 0; i < 40; ++i) {
    const int next = 5 + i + 1;
    forms.push_back(stream_object("/Subtype /Form /Resources << /XObject << /N " + std::to_string(next) +
                                      " 0 R >> >>",
                                  i == 39 ? "0 0 m" : "/N Do /N Do"));
  }
  const auto start = std::chrono::steady_clock::now();
  auto r = run_with("/N Do", "<< /XObject << /N 5 0 R >> >>", forms);
  // The 10-second bound holds only if the limits cut the doubling tree off early.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
  EXPECT_TRUE(r.commands.empty());  // the last form sits below the nesting bound
  // The per-page form counter stops at 65536 (2^16).
  EXPECT_EQ(r.tables.page.forms, 65536u);
}

TEST(Resources, ImagesBecomeDataUris) {
  const std::string jpeg = "\xFF\xD8\xFF\xE0jpegdata";
  // The first draw maps the unit square to x 20..120, y 30..80; with height 800 its top is 720,
  // giving `DrawImage 20,720,100,50`. The second draw rotates the same image.
  auto dct = run_with("q 100 0 0 50 20 30 cm /Im Do Q q 0 100 -50 0 20 30 cm /Im Do Q",
                      "<< /XObject << /Im 5 0 R >> >>",
                      {stream_object("/Subtype /Image /Filter /DCTDecode /Width 1 /Height 1", jpeg)});
  V d = dumps(dct.commands);
  ASSERT_EQ(d.size(), 5u);
  EXPECT_EQ(d[1], "DrawImage 20,720,100,50");
  // DCT data is passed on unchanged: the decoded payload equals the stream bytes.
  EXPECT_EQ(image_payload(dct.commands[1], "data:image/jpeg;base64,"), jpeg);
  // Two draws of the one image leave a single converted source.
  EXPECT_EQ(dct.tables.image_sources.size(), 1u);

  // Twelve bytes of 0x40 are a 2x2 RGB image; its SMask is object 6, a 1x1 gray of 0x80 that is
  // stretched to 2x2, so each pixel keeps red 0x40 and gets alpha 128.
  auto rgb = run_with("/Im Do", "<< /XObject << /Im 5 0 R >> >>",
                      {stream_object("/Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB "
                                     "/SMask 6 0 R",
                                     std::string(12, '\x40')),
                       stream_object("/Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray",
                                     std::string(1, '\x80'))});
  auto png = imaging::decode_png_image(image_payload(rgb.commands[0], "data:image/png;base64,"));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 2u);
  EXPECT_EQ(png->height, 2u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(static_cast<uint8_t>(png->rgba[i * 4]), 0x40);
    EXPECT_EQ(static_cast<uint8_t>(png->rgba[i * 4 + 3]), 128);
  }
}

// Row one is 0xA0 = 1010 0000, pixels 1,0,1 (255,0,255); row two starts on the next byte, 0x40 =
// 0100 0000, pixels 0,1,0 (0,255,0).
TEST(Resources, PackedAndIndexedSamples) {
  // 1-bit gray, 3 pixels wide: the second row starts on a fresh byte.
  auto bits = run_with("/Im Do", "<< /XObject << /Im 5 0 R >> >>",
                       {stream_object("/Subtype /Image /Width 3 /Height 2 /BitsPerComponent 1",
                                      std::string("\xA0\x40", 2))});
  auto png = imaging::decode_png_image(image_payload(bits.commands[0], "data:image/png;base64,"));
  ASSERT_TRUE(png);
  const uint8_t expect[6] = {255, 0, 255, 0, 255, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(static_cast<uint8_t>(png->rgba[i * 4]), expect[i]) << i;
  // With 4 bits per sample the byte 0x01 holds indices 0 and 1, which pick palette entries 102030
  // and 405060, so the reds are 0x10 and 0x40.
  auto idx = run_with("/Im Do", "<< /XObject << /Im 5 0 R >> >>",
                      {stream_object("/Subtype /Image /Width 2 /Height 1 /BitsPerComponent 4 "
                                     "/ColorSpace [/Indexed /DeviceRGB 1 <102030 405060>]",
                                     std::string("\x01", 1))});
  auto ipng = imaging::decode_png_image(image_payload(idx.commands[0], "data:image/png;base64,"));
  ASSERT_TRUE(ipng);
  EXPECT_EQ(static_cast<uint8_t>(ipng->rgba[0]), 0x10);
  EXPECT_EQ(static_cast<uint8_t>(ipng->rgba[4]), 0x40);
}

TEST(Resources, UnsupportedImagesFailTheDo) {
  // 16 bits per component has no conversion, so the Do fails the whole run.
  auto doc = doc_of({"<< /XObject << /Im 5 0 R >> >>",
                     stream_object("/Subtype /Image /Width 2 /Height 2 /BitsPerComponent 16", std::string(16, 'x'))});
  CallTables t;
  auto res = resources_from_object(doc, *doc.object({4, 0}), t);
  ASSERT_TRUE(res);
  auto ops = pdfobj::parse_content("0 0 m /Im Do 1 1 l");
  ParseState st;
  std::vector<ParseState> stack;
  std::vector<canvas::Command> out;
  auto r = parse_operations(doc, *ops, *res, st, 800, stack, out, t);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "invalid configuration: pdf raster error: unsupported image xobject encoding");
  EXPECT_EQ(out.size(), 1u);  // the commands before the failing Do stay
}

TEST(Resources, ImageConvertedOncePerCall) {
  // Three Dos of one image convert it once; each Do still emits its own command.
  auto r = run_with("/Im Do /Im Do /Im Do", "<< /XObject << /Im 5 0 R >> >>",
                    {stream_object("/Subtype /Image /Width 1 /Height 1", std::string(1, '\x10'))});
  ASSERT_EQ(r.commands.size(), 3u);
  EXPECT_EQ(r.tables.image_sources.size(), 1u);
}

TEST(Resources, FormFontsHideThePagesOfTheSameName) {
  // The form's own F1 (object 8) hides the page's F1, while F2, absent from the form, falls
  // through to the page's.
  auto r = run_with("BT /Fm Do ET", "<< /Font << /F1 5 0 R /F2 6 0 R >> /XObject << /Fm 7 0 R >> >>",
                    {"<< /BaseFont /PageOne >>", "<< /BaseFont /PageTwo >>",
                     stream_object("/Subtype /Form /Resources << /Font << /F1 8 0 R >> >>", "/F1 9 Tf /F2 9 Tf"),
                     "<< /BaseFont /FormOne >>"});
  EXPECT_EQ(dumps(r.commands),
            (V{"SetFontName FormOne", "SetFontSize 9", "SetFontName PageTwo", "SetFontSize 9"}));
}

TEST(Resources, OneImageOnThreePagesConvertedOnce) {
  // All three pages share one content stream and inherit the image from /Pages, so one conversion
  // serves them all.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 "
                                      "/Resources << /XObject << /Im 7 0 R >> >> >>"};
  for (int i = 0; i < 3; ++i) objects.push_back("<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>");
  objects.push_back(stream_object("", "q 10 0 0 10 0 0 cm /Im Do Q"));
  objects.push_back(stream_object("/Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB", "\x10\x20\x30\x40\x50\x60"));
  auto r = testing::interpret_pdf_bytes(hand_pdf(objects));
  ASSERT_TRUE(r) << r.error().to_string();
  ASSERT_EQ(r->pages.size(), 3u);
  // The 10x10 image at the origin has its top 10 below the page height the y flip uses, hence y
  // 782.
  for (const auto& page : r->pages) EXPECT_EQ(dumps(page.commands)[1], "DrawImage 0,782,10,10");
  EXPECT_EQ(r->image_conversions, 1u);
}

TEST(Resources, AlphaResampling) {
  // Nearest-neighbour 2x2 to 4x1 samples source row 0 at columns 0,0,1,1, giving 01 01 02 02.
  EXPECT_EQ(resize_alpha_nearest("\x01\x02\x03\x04", 2, 2, 4, 1), "\x01\x01\x02\x02");
  // A zero target width gives an empty result.
  EXPECT_EQ(resize_alpha_nearest("\x01", 1, 1, 0, 5), "");
  // Empty source alpha yields fully opaque 0xFF for every target pixel.
  EXPECT_EQ(resize_alpha_nearest("", 2, 1, 2, 1), "\xFF\xFF");
  EXPECT_EQ(data_uri("image/png", "abc"), "data:image/png;base64,YWJj");
}

// Same-named programs with different bytes get a `~2` suffix; equal bytes behind another pointer
// reuse the existing name, so comparison is by content, and only two entries remain.
TEST(Resources, ProgramsSharingANameKeepApart) {
  std::map<std::string, FontProgram> programs;
  auto a = std::make_shared<const std::string>("AAAA");
  auto b = std::make_shared<const std::string>("BBBB");
  EXPECT_EQ(record_font_program(programs, "Foo", {a, FontProgramKind::TrueType}), "Foo");
  EXPECT_EQ(record_font_program(programs, "Foo", {b, FontProgramKind::TrueType}), "Foo~2");
  EXPECT_EQ(record_font_program(programs, "Foo", {std::make_shared<const std::string>("BBBB"), FontProgramKind::TrueType}),
            "Foo~2");
  EXPECT_EQ(record_font_program(programs, "Foo", {a, FontProgramKind::TrueType}), "Foo");
  EXPECT_EQ(programs.size(), 2u);
}

}  // namespace
}  // namespace vellora::pdf_raster_test
