// The page driver: page sizes, fonts chosen, bad input and bounded work.
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "font/registry.h"
#include "imaging/decode.h"
#include "pdf_raster_test_util.h"

namespace vellora::pdf_raster_test {
namespace {

using pdftest::TempDir;
using pdftest::write_file;

// One-page file: object 1 is the catalog, 2 the page tree (with pages_entries), 3 the page (with
// page_entries), 4 the content stream, and more from 5 on.
std::string one_page(const std::string& page_entries, const std::string& content, const std::string& pages_entries = "",
                     const std::vector<std::string>& more = {}) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [3 0 R] /Count 1 " + pages_entries + " >>",
                                      "<< /Type /Page /Parent 2 0 R /Contents 4 0 R " + page_entries + " >>",
                                      stream_object("", content)};
  objects.insert(objects.end(), more.begin(), more.end());
  return hand_pdf(objects);
}

// On failure, the interpreter's error is reported and the returned size is 0×0, which matches no
// expected pair.
std::pair<float, float> size_of(const std::string& pdf) {
  auto r = testing::interpret_pdf_bytes(pdf);
  EXPECT_TRUE(r) << (r ? "" : r.error().to_string());
  if (!r) return {0, 0};
  return {r->pages[0].width.to_f32(), r->pages[0].height.to_f32()};
}

imaging::DecodedImage png_of(const std::string& bytes) {
  auto d = imaging::decode_png_image(bytes);
  EXPECT_TRUE(d);
  return d ? *d : imaging::DecodedImage{};
}

// Pixels are RGBA, row-major from the top, so the red byte of (x, y) is at 4 × (y × width + x).
uint8_t red_at(const imaging::DecodedImage& img, uint32_t x, uint32_t y) {
  return static_cast<uint8_t>(img.rgba[(static_cast<size_t>(y) * img.width + x) * 4]);
}

TEST(Driver, PageSizes) {
  // With no MediaBox the page is 612×792, and a MediaBox on the page tree is inherited.
  EXPECT_EQ(size_of(one_page("", "")), std::make_pair(612.0f, 792.0f));
  EXPECT_EQ(size_of(one_page("", "", "/MediaBox [0 0 300 400]")), std::make_pair(300.0f, 400.0f));
  // The page's own MediaBox as an indirect reference to [0 0 10 10] does not override the
  // inherited 300×400 box.
  EXPECT_EQ(size_of(one_page("/MediaBox 5 0 R", "", "/MediaBox [0 0 300 400]", {"[0 0 10 10]"})),
            std::make_pair(300.0f, 400.0f));
  // A zero-sized box becomes 1×1, while a box with five numbers or a non-number falls back to the
  // default size.
  EXPECT_EQ(size_of(one_page("/MediaBox [0 0 0 0]", "")), std::make_pair(1.0f, 1.0f));
  EXPECT_EQ(size_of(one_page("/MediaBox [100 100 712 892 5]", "")), std::make_pair(612.0f, 792.0f));
  EXPECT_EQ(size_of(one_page("/MediaBox [0 0 /a 5]", "")), std::make_pair(612.0f, 792.0f));
  // Resources only on the page tree are pushed down to the page.
  auto inherited = testing::interpret_pdf_bytes(one_page("", "/Im Do", "/Resources << /XObject << /Im 5 0 R >> >>",
                                                         {stream_object("/Subtype /Image /Width 1 /Height 1", "x")}));
  ASSERT_TRUE(inherited);
  EXPECT_EQ(inherited->pages[0].commands.size(), 1u);
}

TEST(Driver, ParentLoopEndsTheWalk) {
  // Page tree node 2 names node 5 as its parent, whose parent is node 2 again. The walk up must
  // stop on that loop and still give the default size.
  auto pdf = hand_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 /Parent 5 0 R >>",
                       "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>", stream_object("", ""),
                       "<< /Type /Pages /Parent 2 0 R >>"});
  EXPECT_EQ(size_of(pdf), std::make_pair(612.0f, 792.0f));
}

TEST(Driver, BoxCornerIsNotTheOrigin) {
  TempDir dir;
  const std::string path = dir / "box.pdf";
  // A black square at the box's lower-left corner, and one in the box's top 100 pt.
  write_file(path, one_page("/MediaBox [100 100 712 892]", "0 g 100 100 10 10 re f 300 850 10 10 re f"));
  auto pages = pdf_path_to_png_pages(path, 72, nullptr, true);
  ASSERT_TRUE(pages) << pages.error().to_string();
  auto img = png_of((*pages)[0]);
  ASSERT_EQ(img.width, 612u);
  ASSERT_EQ(img.height, 792u);
  EXPECT_EQ(red_at(img, 105, 792 - 105), 0);  // 100 pt right of and above the image's lower-left corner
  for (uint32_t y = 0; y < img.height; ++y) EXPECT_EQ(red_at(img, 305, y), 255) << y;
}

TEST(Driver, ProgramsGoIntoTheirOwnRegistry) {
  const std::string dejavu = pdftest::read_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_FALSE(dejavu.empty());
  std::map<std::string, FontProgram> programs;
  programs["Body"] = {std::make_shared<const std::string>(dejavu), FontProgramKind::TrueType};
  // A trailing byte after the program still registers. "Bad" and "garbage" do not and get no
  // index, so Body is 0 and Body~2 is 1.
  programs["Body~2"] = {std::make_shared<const std::string>(dejavu + "x"), FontProgramKind::TrueType};
  programs["Bad"] = {std::make_shared<const std::string>("not a font"), FontProgramKind::TrueType};
  programs["DejaVuSans"] = {std::make_shared<const std::string>("garbage"), FontProgramKind::Unstated};
  CallTables tables;
  auto reg = registry_of_programs(programs, tables);
  ASSERT_EQ(reg->fonts().size(), 2u);
  EXPECT_EQ(reg->resolve_index("Body"), 0u);
  EXPECT_EQ(reg->resolve_index("Body~2"), 1u);
  // Labels with dots and slashes answer to exactly their program.
  std::map<std::string, FontProgram> dotted;
  dotted["A.b/c"] = {std::make_shared<const std::string>(dejavu), FontProgramKind::TrueType};
  EXPECT_NE(registry_of_programs(dotted, tables)->resolve("A.b/c"), nullptr);
  std::map<std::string, FontProgram> none;
  // A Type1 program that fails to parse leaves the registry empty instead of failing the call.
  none["Bad"] = {std::make_shared<const std::string>("not a font"), FontProgramKind::Type1};
  EXPECT_TRUE(registry_of_programs(none, tables)->fonts().empty());
}

TEST(Driver, RegistryChoice) {
  TempDir dir;
  font::FontRegistry engine;
  ASSERT_TRUE(engine.register_bytes_with_source_kind(
      pdftest::read_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), "EngineOnly", font::FontSourceKind::Bytes));
  const std::string text = "BT /F1 40 Tf 20 700 Td (Engine fonts) Tj ET";
  const std::string plain_font = "<< /Type /Font /Subtype /TrueType /BaseFont /EngineOnly >>";
  // The plain page uses a font with no embedded program, so drawing it depends on whatever
  // registry the caller passes.
  write_file(dir / "plain.pdf", one_page("/Resources << /Font << /F1 5 0 R >> >>", text, "", {plain_font}));
  // The same page with a second font whose embedded program fails to register.
  write_file(dir / "junk.pdf",
             one_page("/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >>", text, "",
                      {plain_font, "<< /Type /Font /Subtype /TrueType /BaseFont /Junk /FontDescriptor "
                                   "<< /FontFile2 7 0 R >> >>",
                       stream_object("", "not a font")}));
  // The same page with a second font whose embedded program registers: the PDF's fonts only.
  write_file(dir / "embedded.pdf",
             one_page("/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >>", text, "",
                      {plain_font, "<< /Type /Font /Subtype /TrueType /BaseFont /Own /FontDescriptor "
                                   "<< /FontFile2 7 0 R >> >>",
                       stream_object("", pdftest::read_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))}));
  auto embedded = pdf_path_to_png_pages(dir / "embedded.pdf", 72, &engine, true);
  ASSERT_TRUE(embedded);
  auto with_engine = pdf_path_to_png_pages(dir / "plain.pdf", 72, &engine, true);
  auto host_only = pdf_path_to_png_pages(dir / "plain.pdf", 72, nullptr, true);
  auto junk = pdf_path_to_png_pages(dir / "junk.pdf", 72, &engine, true);
  ASSERT_TRUE(with_engine && host_only && junk);
  // The three comparisons separate the cases. Without embedded programs, the engine's fonts draw
  // the page. When embedded programs exist but none registers, a new empty registry is used. When
  // one registers, only the PDF's own fonts are used.
  EXPECT_NE(*with_engine, *host_only);  // no embedded programs: the engine's registry draws
  EXPECT_EQ(*junk, *host_only);         // embedded programs, none usable: the new empty registry
  EXPECT_EQ(*embedded, *host_only);     // the engine's fonts are not consulted beside the PDF's own
}

struct BadCase {
  const char* label;
  // The fields give an error's label, its source and the expected start of its text.
  std::string pdf;   // written to a file unless empty
  std::string path;  // used instead when set
  std::string expected_prefix;
};

TEST(Driver, BadInputGivesItsText) {
  TempDir dir;
  const std::string fifo = dir / "fifo";
  // A FIFO, /dev/zero and a directory all exist but must be refused as "not a regular file" before
  // any read, so the FIFO cannot block the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string truncated = one_page("", "0 0 m");
  // The first 20 bytes of a valid file: a header with no objects.
  truncated = truncated.substr(0, 20);
  // A 100000-pt box at 150 DPI needs 100000 × 150 / 72 ≈ 208333 pixels a side, which the size
  // check refuses.
  std::string huge_box = one_page("/MediaBox [0 0 100000 100000]", "");
  std::string bomb = one_page("", "", "", {});
  {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                        "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>",
                                        stream_object("/Filter /FlateDecode", pdftest::deflated_zeros(268435457ull))};
    bomb = hand_pdf(objects);
  }
  const std::vector<BadCase> cases = {
      {"missing", "", dir / "missing.pdf", "io error: No such file or directory (os error 2)"},
      {"fifo", "", fifo, "io error: not a regular file"},
      {"device", "", "/dev/zero", "io error: not a regular file"},
      {"directory", "", dir.path(), "io error: not a regular file"},
      {"text", "hello, not a pdf", "", "invalid configuration: pdf raster error: "},
      {"empty", "", "", "invalid configuration: pdf raster error: "},
      {"truncated", truncated, "", "invalid configuration: pdf raster error: "},
      {"no pages", hand_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"}), "",
       "invalid configuration: pdf raster error: no pages"},
      {"unparsable", one_page("", "0 0 m ) l"), "", "invalid configuration: pdf raster error: content stream"},
      {"huge box", huge_box, "", "invalid configuration: invalid raster size 208333x208333 at 150 DPI"},
      {"flate bomb", bomb, "", "invalid configuration: pdf raster error: decoded stream exceeds 268435456 bytes"},
  };
  for (const BadCase& c : cases) {
    std::string path = c.path;
    if (path.empty()) {
      path = dir / (std::string(c.label) + ".pdf");
      write_file(path, c.pdf);
    }
    // Each bad input must fail within 20 s, so a FIFO, a device or a decompression bomb cannot
    // stall the driver.
    const auto start = std::chrono::steady_clock::now();
    auto r = pdf_path_to_png_pages(path, 150, nullptr, true);
    ASSERT_FALSE(r) << c.label;
    // rfind with position 0 tests only whether the error text starts with the expected prefix.
    EXPECT_EQ(r.error().to_string().rfind(c.expected_prefix, 0), 0u) << c.label << ": " << r.error().to_string();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 20.0) << c.label;
  }
}

// The x of every DrawString a page's text gives, in order.
std::vector<float> string_xs(const std::string& font, const std::string& shown) {
  // Text starts at x 100 in a 10-pt font, so each code's width in thousandths moves the next
  // string by width / 100. For example, Helvetica M at 833 moves it 8.33.
  auto r = testing::interpret_pdf_bytes(one_page("/Resources << /Font << /F1 5 0 R >> >>",
                                                 "BT /F1 10 Tf 100 700 Td " + shown + " ET", "", {font}));
  EXPECT_TRUE(r) << (r ? "" : r.error().to_string());
  std::vector<float> xs;
  if (!r) return xs;
  for (const auto& c : r->pages[0].commands) {
    if (const auto* d = std::get_if<canvas::DrawString>(&c)) xs.push_back(d->x.to_f32());
  }
  return xs;
}

struct ShownCase {
  const char* label;
  std::string font;
  std::string shown;
  std::vector<float> xs;
};
// Names the case by its label in gtest's failure output.
void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.label; }

class StandardFontText : public ::testing::TestWithParam<ShownCase> {};

// Each code of a standard font without Widths steps by its standard width at 10 pt (Helvetica M 833, i and l
// 222; Courier 600; Times-Bold T 667), the default 500 where the encoding leaves the glyph open; the final (X)
// shows where the string ended.
const ShownCase kShownCases[] = {
    {"subset_prefix_without_encoding", "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Helvetica >>",
     "(Mill) Tj (X) Tj", {100, 108.33f, 110.55f, 112.77f, 114.99f}},
    {"winansi", "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>",
     "(W\\226a) Tj (X) Tj", {100, 106, 112, 118}},
    {"standard_encoding_quote", "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Bold /Encoding /StandardEncoding >>",
     "(T') Tj (X) Tj", {100, 106.67f, 111.67f}},
    {"widths_of_the_wrong_length",
     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /FirstChar 77 "
     "/Widths [1000 /x] >>",
     "(Mi) Tj (X) Tj", {100, 110, 115}},
    {"symbol", "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>", "(ab) Tj (X) Tj", {100, 105, 110}},
};

TEST_P(StandardFontText, CodesStepByTheirWidths) {
  const ShownCase& c = GetParam();
  const std::vector<float> xs = string_xs(c.font, c.shown);
  ASSERT_EQ(xs.size(), c.xs.size());
  for (size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], c.xs[i], 0.002) << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, StandardFontText, ::testing::ValuesIn(kShownCases),
                         [](const auto& info) { return std::string(info.param.label); });

// Every byte shown in each of the twelve standard text fonts, without Widths: pictures in time linear in the text.
TEST(Driver, EveryCodeOfEveryStandardFontInLinearTime) {
  const char* faces[] = {"Courier",     "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique",
                         "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
                         "Times-Roman", "Times-Bold",   "Times-Italic",    "Times-BoldItalic"};
  // One hex string holding every byte value 0..255 in order.
  std::string every = "<";
  for (int code = 0; code < 256; ++code) {
    static const char* hex = "0123456789ABCDEF";
    every += hex[code >> 4];
    every += hex[code & 15];
  }
  every += ">";
  TempDir dir;
  auto seconds = [&](int repeats) {
    std::string fonts, content = "BT ";
    for (size_t f = 0; f < std::size(faces); ++f) {
      fonts += "/F" + std::to_string(f) + " << /Type /Font /Subtype /Type1 /BaseFont /" + faces[f] + " >> ";
      // Each face is set at 1 pt on its own baseline, 10 pt above the previous one, within the
      // 200-pt page.
      content += "/F" + std::to_string(f) + " 1 Tf 1 0 0 1 0 " + std::to_string(10 + 10 * f) + " Tm ";
      for (int i = 0; i < repeats; ++i) content += every + " Tj ";
    }
    content += "ET";
    const std::string path = dir / ("every" + std::to_string(repeats) + ".pdf");
    write_file(path, one_page("/MediaBox [0 0 200 200] /Resources << /Font << " + fonts + ">> >>", content));
    const auto start = std::chrono::steady_clock::now();
    auto pages = pdf_path_to_png_pages(path, 72, nullptr, true);
    EXPECT_TRUE(pages) << (pages ? "" : pages.error().to_string());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  // Tenfold text must render in less than 30 times the time of the small run plus 2 s, which fails
  // if the cost grows with the square of the text length.
  const double once = seconds(2);
  const double ten = seconds(20);
  EXPECT_LT(ten, 30 * once + 2.0);
}

TEST(Driver, EncryptedAndEmptyFromTheTools) {
  if (!pdftest::tool_available("qpdf")) GTEST_SKIP() << "qpdf missing";
  TempDir dir;
  // qpdf writes a document with no pages, which must give the same "no pages" error as a hand-made
  // one.
  pdftest::must_run("qpdf --empty '" + (dir / "empty.pdf") + "'");
  auto empty = pdf_path_to_png_pages(dir / "empty.pdf", 72, nullptr, true);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().to_string(), "invalid configuration: pdf raster error: no pages");
  write_file(dir / "plain.pdf", one_page("", "0 0 m"));
  // A file encrypted with 256-bit keys and a user password cannot be read without the password and
  // must fail with a raster error, not crash.
  pdftest::must_run("qpdf --encrypt user owner 256 -- '" + (dir / "plain.pdf") + "' '" + (dir / "locked.pdf") + "'");
  auto locked = pdf_path_to_png_pages(dir / "locked.pdf", 72, nullptr, true);
  ASSERT_FALSE(locked);
  EXPECT_EQ(locked.error().to_string().rfind("invalid configuration: pdf raster error: ", 0), 0u);
}

}  // namespace
}  // namespace vellora::pdf_raster_test
