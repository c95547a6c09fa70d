// Text showing: glyph runs, per-code texts, whole texts, and how far the text matrix moves.
#include "pdf_raster/text.h"
#include "pdf_raster_test_util.h"

namespace vellora::pdf_raster_test {
namespace {

using V = std::vector<std::string>;

// Builds a two-byte-code font whose codes 0x41 and 0x42 have widths 500 and 250, every other code
// 1000.
std::shared_ptr<const PdfFontResource> type0(PdfCodeToGlyphMap map) {
  PdfFontResource f;
  f.name = "Body";
  f.program = std::make_shared<const std::string>("program");
  f.metrics.two_byte_codes = true;
  f.metrics.default_width = 1000;
  f.metrics.widths[0x41] = 500;
  f.metrics.widths[0x42] = 250;
  f.code_to_glyph = std::move(map);
  return std::make_shared<const PdfFontResource>(std::move(f));
}

PdfResources with_font(std::shared_ptr<const PdfFontResource> f) {
  PdfResources r;
  r.fonts["F1"] = std::move(f);
  return r;
}

TEST(Text, IdentityGlyphRun) {
  // Identity maps codes 0x41, 0x42 to glyphs 65, 66; advances are 500·10/1000 = 5 and 2.5; y is
  // 792 − 200 = 592; the matrix ends at 100 + 5 + 2.5 = 107.5.
  auto r = interpret("BT /F1 10 Tf 100 200 Td <00410042> Tj ET", 792,
                     with_font(type0({PdfCodeToGlyphMap::Kind::Identity, {}})));
  ASSERT_EQ(r.commands.size(), 3u);
  auto* run = std::get_if<canvas::DrawGlyphRun>(&r.commands[2]);
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->glyph_ids, (std::vector<uint16_t>{65, 66}));
  EXPECT_EQ(run->advances[0], std::make_pair(P(5), P(0)));
  EXPECT_EQ(run->advances[1], std::make_pair(P(2.5), P(0)));
  EXPECT_EQ(run->x, P(100));
  EXPECT_EQ(run->y, P(592));
  EXPECT_FLOAT_EQ(r.state.text_matrix.e, 107.5f);
}

TEST(Text, TableGlyphMapAndInvisibleText) {
  // The table maps code 1 to its entry 7; code 9 lies past the two-entry table and passes through
  // as glyph 9.
  auto font = type0({PdfCodeToGlyphMap::Kind::Table, {5, 7}});
  auto r = interpret("BT /F1 10 Tf <00010009> Tj ET", 792, with_font(font));
  auto* run = std::get_if<canvas::DrawGlyphRun>(&r.commands.back());
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->glyph_ids, (std::vector<uint16_t>{7, 9}));
  // Render mode 3 draws no run but still moves the matrix by 5 + 2.5.
  auto hidden = interpret("BT /F1 10 Tf 3 Tr <00410042> Tj ET", 792, with_font(font));
  EXPECT_EQ(hidden.commands.size(), 2u);  // the two Tf commands only
  EXPECT_FLOAT_EQ(hidden.state.text_matrix.e, 7.5f);
}

TEST(Text, SimpleFontDrawsPerCode) {
  PdfFontResource f;
  f.name = "Serif";
  f.program = std::make_shared<const std::string>("ttf");
  f.metrics.widths['A'] = 600;
  f.metrics.widths['B'] = 700;
  f.to_unicode[3] = "";
  f.to_unicode['A'] = "A";
  f.to_unicode['B'] = "B";
  // A simple font draws each code as its own string with a size reset before it; code 3 maps to
  // empty text and draws nothing, and x moves 600·10/1000 = 6 from A to B.
  auto r = interpret("BT /F1 10 Tf 10 20 Td (AB\x03) Tj ET", 100, with_font(std::make_shared<PdfFontResource>(f)));
  EXPECT_EQ(dumps(r.commands),
            (V{"SetFontName Serif", "SetFontSize 10", "SetFontSize 10", "DrawString 10,70 A", "SetFontSize 10",
               "DrawString 16,70 B"}));
  EXPECT_FLOAT_EQ(r.state.text_matrix.e, 10 + 6 + 7 + 0.0f);  // code 3 has width 0 here (default 0)
}

TEST(Text, WithoutAFontTheWholeTextIsShown) {
  // Without a font the size falls back to 12 and each character advances half of it, 6; with Tc 2
  // and Tz 50 five characters give 5·8·0.5 = 20.
  auto r = interpret("BT 2 Tc 50 Tz (Hello) Tj ET");
  EXPECT_EQ(dumps(r.commands), (V{"SetFontSize 12", "DrawString 0,780 Hello"}));
  EXPECT_FLOAT_EQ(r.state.text_matrix.e, 5 * (6 + 2) * 0.5f);
}

TEST(Text, RotatedAndScaledMatrices) {
  // A rotating Tm yields a transformed string carrying the matrix's four linear entries.
  auto rot = interpret("BT 0 1 -1 0 100 200 Tm (R) Tj ET");
  auto* t = std::get_if<canvas::DrawStringTransformed>(&rot.commands[0]);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->m00, 0.0f);
  EXPECT_EQ(t->m01, 1.0f);
  EXPECT_EQ(t->m10, -1.0f);
  EXPECT_EQ(t->m11, 0.0f);
  EXPECT_EQ(t->y, P(200));
  // Tm scale 2 doubles size 10 to 20, an all-zero matrix leaves 10, and a size of 0 is raised to
  // 0.01.
  EXPECT_EQ(dump(interpret("BT /X 10 Tf 2 0 0 2 5 5 Tm (s) Tj ET").commands[2]), "SetFontSize 20");
  EXPECT_EQ(dump(interpret("BT /X 10 Tf 0 0 0 0 5 5 Tm (s) Tj ET").commands[2]), "SetFontSize 10");
  EXPECT_EQ(dump(interpret("BT /X 0 Tf (s) Tj ET").commands[2]), "SetFontSize 0.01");
}

TEST(Text, TjNumbersMoveTheTextMatrix) {
  PdfFontResource f;
  f.metrics.widths['A'] = 600;
  f.metrics.widths['B'] = 400;
  // TJ numbers are thousandths of the size: −500 moves +5, 7 moves back 0.07.
  auto r = interpret("BT /F1 10 Tf [(A) -500 (B) (\x01\x02) 7] TJ ET", 792,
                     with_font(std::make_shared<PdfFontResource>(f)));
  // 6, then +5, then 4; the unknown codes are drawn as their Latin-1 characters with width 0; 7 moves back.
  EXPECT_FLOAT_EQ(r.state.text_matrix.e, 6 + 5 + 4 - 0.07f);
}

TEST(Text, WordSpacingAndSingleByteTexts) {
  PdfFontResource f;
  // Code 2's text is a space and a no-break space; code 3 maps to " " through to_unicode, code
  // 0xA0 to "x".
  f.metrics.code_text[1] = "space";
  f.metrics.code_text[2] = " \xC2\xA0";
  f.to_unicode[3] = " ";
  f.to_unicode[0xA0] = "x";
  EXPECT_TRUE(code_is_space(&f, 32));
  EXPECT_TRUE(code_is_space(&f, 2));
  EXPECT_TRUE(code_is_space(&f, 3));
  EXPECT_FALSE(code_is_space(&f, 160));
  EXPECT_FALSE(code_is_space(&f, 1));  // the text "space", not a blank
  // With win_ansi, 0x93 becomes a three-byte UTF-8 character, while 0x81 stays the same two bytes
  // as in the Latin-1 reading used without it.
  EXPECT_EQ(single_byte_text(0x93, true), "\xE2\x80\x9C");
  EXPECT_EQ(single_byte_text(0x81, true), "\xC2\x81");
  EXPECT_EQ(single_byte_text(0x93, false), "\xC2\x93");
  PdfFontResource win;
  win.metrics.win_ansi = true;
  Operand s;
  s.kind = Operand::Kind::String;
  s.bytes = "\x93q\x81";
  EXPECT_EQ(decode_text_operand(&s, &win), "\xE2\x80\x9Cq\xC2\x81");
}

TEST(Text, TwoByteFontWithAOneByteString) {
  PdfFontResource f;
  f.metrics.two_byte_codes = true;
  f.to_unicode[0x1234] = "Z";
  f.program = std::make_shared<const std::string>("p");
  f.code_to_glyph.kind = PdfCodeToGlyphMap::Kind::Identity;
  // A one-byte string cannot fill a two-byte code, so the text falls back to Helvetica with
  // Latin-1 characters and half the size per character.
  auto r = interpret("BT /F1 10 Tf (a) Tj ET", 792, with_font(std::make_shared<PdfFontResource>(f)));
  EXPECT_EQ(dumps(r.commands), (V{"SetFontName Helvetica", "SetFontSize 10", "SetFontSize 10", "DrawString 0,782 a"}));
  EXPECT_FLOAT_EQ(r.state.text_matrix.e, 5.0f);  // fallback: half the size per character
}

TEST(Text, WholeStringDecodingOrder) {
  PdfFontResource f;
  f.to_unicode[0x0102] = "X";
  Operand s;
  s.kind = Operand::Kind::String;
  s.bytes = std::string("\x01\x02\xD8\x00", 4);
  // Bytes 01 02 form code 0x0102, mapped to X; the lone D800 becomes "?".
  EXPECT_EQ(decode_text_operand(&s, &f), "X?");
  s.bytes = "\xFE\xFF";
  s.bytes += std::string("\x00\x41", 2);
  // A leading FE FF marks UTF-16BE, decoded even without a font.
  EXPECT_EQ(decode_text_operand(&s, nullptr), "A");
}

}  // namespace
}  // namespace vellora::pdf_raster_test
