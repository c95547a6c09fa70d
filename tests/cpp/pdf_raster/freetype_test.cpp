// Embedded programs only FreeType reads: a Type1 font written by the test draws its own glyph.
#include "imaging/decode.h"
#include "pdf_raster/text.h"
#include "pdf_raster_test_util.h"

namespace vellora::pdf_raster_test {
namespace {

// Type1 charstring numbers and encryption.
void cs_number(std::string& out, int v) {
  // Values in -107..107 take one byte, v + 139. In 108..1131, 500 becomes 247 + 392 / 256 = 248,
  // then 392 % 256 = 136. Negatives mirror this from 251. Callers must stay within ±1131, and
  // every number in this file does.
  if (v >= -107 && v <= 107) {
    out.push_back(static_cast<char>(v + 139));
  } else if (v >= 108 && v <= 1131) {
    out.push_back(static_cast<char>((v - 108) / 256 + 247));
    out.push_back(static_cast<char>((v - 108) % 256));
  } else {
    out.push_back(static_cast<char>((-v - 108) / 256 + 251));
    out.push_back(static_cast<char>((-v - 108) % 256));
  }
}

// Each byte is XORed with the key's high byte, and the key then advances from the cipher byte.
// Decryption must start from the same key value.
std::string encrypt(const std::string& plain, uint16_t r) {
  std::string out;
  for (char ch : plain) {
    const uint8_t c = static_cast<uint8_t>(static_cast<uint8_t>(ch) ^ (r >> 8));
    r = static_cast<uint16_t>((c + r) * 52845u + 22719u);
    out.push_back(static_cast<char>(c));
  }
  return out;
}

std::string charstring(const std::vector<std::pair<std::vector<int>, int>>& ops) {
  // These four leading bytes match lenIV 4 in the Private dictionary, which tells the reader how
  // many to discard after decryption.
  std::string plain(4, '\0');  // lenIV bytes
  for (const auto& [args, op] : ops) {
    for (int a : args) cs_number(plain, a);
    plain.push_back(static_cast<char>(op));
  }
  return encrypt(plain, 4330);
}

// A Type1 font "Boxy" whose glyph "A" is a square from (100, 100) to (900, 900) in a 1000-unit em.
std::string boxy_type1() {
  // Operator codes: 13 sets sidebearing and width, 21 moves, 5 draws a relative line, 9 closes the
  // path and 14 ends the glyph.
  const std::string notdef = charstring({{{0, 500}, 13}, {{}, 14}});
  const std::string a = charstring({{{0, 1000}, 13},
                                    {{100, 100}, 21},
                                    {{800, 0}, 5},
                                    {{0, 800}, 5},
                                    {{-800, 0}, 5},
                                    {{}, 9},
                                    {{}, 14}});
  // RD reads exactly the byte count written before it, so each length is taken from the encrypted
  // charstring.
  std::string priv = std::string(4, '\0') +
                     "dup /Private 8 dict dup begin\n/RD {string currentfile exch readstring pop} executeonly def\n"
                     "/ND {noaccess def} executeonly def\n/NP {noaccess put} executeonly def\n"
                     "/MinFeature {16 16} def\n/password 5839 def\n/lenIV 4 def\n"
                     "2 index /CharStrings 2 dict dup begin\n/.notdef " +
                     std::to_string(notdef.size()) + " RD " + notdef + " ND\n/A " + std::to_string(a.size()) +
                     " RD " + a + " ND\nend\nend\nreadonly put\nnoaccess put\ndup /FontName get exch definefont pop\n"
                     "mark currentfile closefile\n";
  const std::string enc = encrypt(priv, 55665);
  std::string hex;
  static const char* digits = "0123456789abcdef";
  // The encrypted section is written as hex, 64 digits per line.
  for (size_t i = 0; i < enc.size(); ++i) {
    hex.push_back(digits[static_cast<uint8_t>(enc[i]) >> 4]);
    hex.push_back(digits[static_cast<uint8_t>(enc[i]) & 15]);
    if (i % 32 == 31) hex.push_back('\n');
  }
  // Code 65 maps to /A, and the 0.001 FontMatrix makes the 1000-unit em.
  std::string clear =
      "%!PS-AdobeFont-1.0: Boxy 001\n12 dict begin\n/FontName /Boxy def\n/PaintType 0 def\n/FontType 1 def\n"
      "/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n/FontBBox {0 0 1000 1000} readonly def\n"
      "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\ndup 65 /A put\nreadonly def\n"
      "currentdict end\ncurrentfile eexec\n";
  std::string zeros;
  // Eight lines of 64 zeros come before cleartomark, after the encrypted part.
  for (int i = 0; i < 8; ++i) zeros += std::string(64, '0') + "\n";
  return clear + hex + "\n" + zeros + "cleartomark\n";
}

TEST(FreeTypePrograms, EmbeddedType1DrawsItsGlyph) {
  const std::string font = boxy_type1();
  // The glyph is drawn at size 100 from (100, 100). Its 100..900 units scale by 100/1000 to
  // 10..90, which puts the square at 110..190 on the 300 by 300 page.
  auto pdf = hand_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R "
                       "/Resources << /Font << /F1 5 0 R >> >> >>",
                       stream_object("", "BT /F1 100 Tf 100 100 Td (A) Tj ET"),
                       "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Boxy /FirstChar 65 /Widths [1000] "
                       "/FontDescriptor 6 0 R >>",
                       "<< /Type /FontDescriptor /FontName /Boxy /Flags 32 /FontFile 7 0 R >>",
                       stream_object("", font)});
  pdftest::TempDir dir;
  pdftest::write_file(dir / "t1.pdf", pdf);
  auto interp = testing::interpret_pdf_bytes(pdf);
  ASSERT_TRUE(interp);
  // The program is registered under Boxy, without the subset prefix.
  ASSERT_EQ(interp->font_programs.count("Boxy"), 1u);
  EXPECT_EQ(interp->font_programs["Boxy"].kind, FontProgramKind::Type1);
  // At 72 dpi one pixel is one user unit, so page coordinates index the image directly.
  auto pages = pdf_path_to_png_pages(dir / "t1.pdf", 72, nullptr, true);
  ASSERT_TRUE(pages) << pages.error().to_string();
  auto img = imaging::decode_png_image((*pages)[0]);
  ASSERT_TRUE(img);
  // Reads the red byte of RGBA. Rows count down from the top while PDF y counts up, hence 300 - y.
  auto red = [&](int x, int y) { return static_cast<uint8_t>(img->rgba[(size_t(300 - y) * img->width + x) * 4]); };
  // The square covers user space (110, 110) to (190, 190); outside it the page stays white.
  EXPECT_EQ(red(150, 150), 0);
  EXPECT_EQ(red(185, 185), 0);
  EXPECT_EQ(red(115, 185), 0);
  EXPECT_EQ(red(105, 150), 255);
  EXPECT_EQ(red(150, 195), 255);
  // The fallback estimate reads the program through FreeType too: an unknown-width string advances by its glyph.
  PdfFontResource f;
  f.program = std::make_shared<const std::string>(font);
  f.program_kind = FontProgramKind::Type1;
  ParseState st;
  st.font_size = P(10);
  CallTables tables;
  // At size 10 each glyph advances its full 1000-unit width, 10, so two As advance 20.
  EXPECT_FLOAT_EQ(estimate_text_advance_fallback("AA", st, &f, &tables), 20.0f);
  EXPECT_FLOAT_EQ(estimate_text_advance_fallback("B", st, &f, &tables), 5.0f);  // no glyph: half the size
}

}  // namespace
}  // namespace vellora::pdf_raster_test
