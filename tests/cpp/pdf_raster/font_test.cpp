// Font resources: names, ToUnicode CMaps, widths, encodings, glyph names, glyph maps and programs.
#include "pdf_raster/font.h"
#include "pdf_raster_test_util.h"

namespace vellora::pdf_raster_test {
namespace {

// Resolves the font written as object 4 (further objects from 5 on).
PdfFontResource font_of(const std::vector<std::string>& objects) {
  // Dereferences object 4 without a check, so each caller must pass at least one object. A failed
  // resolve records a failure and yields a default record.
  auto doc = doc_of(objects);
  auto r = resolve_font_resource(doc, *doc.object({4, 0}));
  EXPECT_TRUE(r);
  return r ? *r : PdfFontResource{};
}

// Collects what parse_to_unicode_cmap writes into a fresh map, so each case sees only its own
// mappings.
std::unordered_map<uint16_t, std::string> cmap(const std::string& text) {
  std::unordered_map<uint16_t, std::string> out;
  parse_to_unicode_cmap(text, out);
  return out;
}

TEST(Font, IntegerObjectGivesTheFallbackRecord) {
  // A non-dictionary object still resolves, to Helvetica with zero default width, no glyph map and
  // no program. A reference to an absent object makes resolution fail instead.
  auto f = font_of({"42"});
  EXPECT_EQ(f.name, "Helvetica");
  EXPECT_EQ(f.metrics.default_width, 0.0f);
  EXPECT_EQ(f.code_to_glyph.kind, PdfCodeToGlyphMap::Kind::Unmapped);
  EXPECT_FALSE(f.program);
  auto missing = doc_of({"[9 0 R]"});
  EXPECT_FALSE(resolve_font_resource(missing, missing.object({4, 0})->at(0)));
}

TEST(Font, SubsetPrefixRule) {
  // Only a six-letter prefix, in either case, before '+' is stripped. Five letters or a digit
  // leave the name whole. Surrounding blanks, slashes and quotes are trimmed, and a missing
  // BaseFont gives Helvetica.
  EXPECT_EQ(font_name_from_base_font("ABCDEF+Body-Bold"), "Body-Bold");
  EXPECT_EQ(font_name_from_base_font("abcdef+X"), "X");
  EXPECT_EQ(font_name_from_base_font("ABCDE+Body"), "ABCDE+Body");
  EXPECT_EQ(font_name_from_base_font("AB1DEF+Body"), "AB1DEF+Body");
  EXPECT_EQ(font_name_from_base_font(" //\"'Quoted'\" "), "Quoted");
  EXPECT_EQ(font_of({"<< /Type /Font /Subtype /TrueType >>"}).name, "Helvetica");
  EXPECT_EQ(font_of({"<< /Type /Font /BaseFont /ABCDEF+Body-Bold >>"}).name, "Body-Bold");
}

TEST(Font, ToUnicodeLines) {
  EXPECT_EQ(cmap("1 beginbfchar\n<01> <0041>\nendbfchar")[1], "A");
  // Without a begin keyword, pairs are not read.
  EXPECT_TRUE(cmap("<01> <0041>").empty());
  // CRLF line ends work. A range with one destination counts upward, so 0000..0002 from 0041 gives
  // A, B, C.
  auto r = cmap("beginbfrange\r\n<0000> <0002> <0041>\r\nendbfrange");
  EXPECT_EQ(r[0], "A");
  EXPECT_EQ(r[2], "C");
  // An array destination maps codes in order and stops when it runs out: three codes and two
  // entries give two mappings.
  auto arr = cmap("beginbfrange\n<0000> <0002> [<0041> <0042>]\nendbfrange");
  EXPECT_EQ(arr.size(), 2u);
  // A range whose destination spans more than one UTF-16 unit produces nothing.
  EXPECT_TRUE(cmap("beginbfrange\n<0000> <0001> <D835DC00>\nendbfrange").empty());
  auto sur = cmap("beginbfrange\n<0000> <0003> <D7FE>\nendbfrange");
  EXPECT_EQ(sur.size(), 2u);  // D7FE, D7FF kept; D800, D801 skipped
  // A three-byte source code is dropped. An empty destination still records its code, with empty
  // text.
  EXPECT_TRUE(cmap("beginbfchar\n<010203> <0041>\nendbfchar").empty());
  EXPECT_EQ(cmap("beginbfchar\n<0003> <>\nendbfchar")[3], "");
  // A keyword at the end of a line turns the mode on and carries no mapping itself.
  EXPECT_TRUE(cmap("<01> <0041> beginbfchar").empty());
  // Hex tokens: blanks inside, odd digits, dictionary openers.
  auto tokens = extract_hex_tokens("<< /A 1 >> <4 1> <4> <zz> <>");
  ASSERT_EQ(tokens.size(), 3u);
  EXPECT_EQ(tokens[0], "A");
  EXPECT_EQ(tokens[1], "@");
  EXPECT_EQ(tokens[2], "");
  // Input is UTF-16 big-endian. The pair D83D DE00 joins into one code point written as four UTF-8
  // bytes. A lone high surrogate becomes the three-byte replacement character.
  EXPECT_EQ(hex_bytes_to_unicode(std::string("\xD8\x3D\xDE\x00", 4)), "\xF0\x9F\x98\x80");
  EXPECT_EQ(hex_bytes_to_unicode(std::string("\xD8\x3D", 2)), "\xEF\xBF\xBD");
}

TEST(Font, RangesAssignABoundedNumberOfCodes) {
  std::string text = "beginbfrange\n";
  for (int i = 0; i < 100000; ++i) text += "<0000> <FFFF> <0000>\n";
  auto r = cmap(text);
  // Keys are 16-bit and each code maps to itself, so repeated lines only overwrite. The 2048 codes
  // D800..DFFF would be lone surrogates and are skipped, as in the D7FE case.
  EXPECT_EQ(r.size(), 65536u - 2048u);  // every code but the surrogate block, within the budget
}

TEST(Font, Type0Widths) {
  // In W, 1 [500 600] gives codes 1 and 2 their own widths, and 10 20 300 gives every code from 10
  // to 20 width 300. 30 30 -5 leaves code 30 at 0, and 21 falls outside both. Identity-V marks
  // two-byte codes, and without DW the default is 1000.
  auto f = font_of({"<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-V /DescendantFonts [5 0 R] >>",
                    "<< /Type /Font /Subtype /CIDFontType2 /W [1 [500 600] 10 20 300 30 30 -5] >>"});
  EXPECT_TRUE(f.metrics.two_byte_codes);
  EXPECT_EQ(f.metrics.default_width, 1000.0f);
  EXPECT_EQ(f.metrics.widths[1], 500.0f);
  EXPECT_EQ(f.metrics.widths[2], 600.0f);
  EXPECT_EQ(f.metrics.widths[10], 300.0f);
  EXPECT_EQ(f.metrics.widths[20], 300.0f);
  EXPECT_EQ(f.metrics.widths[30], 0.0f);
  EXPECT_EQ(f.metrics.widths.count(21), 0u);
  // A list starting at 65535 keeps only its first width, since the next code would not fit in 16
  // bits. DW replaces the 1000 default.
  auto top = font_of({"<< /Subtype /Type0 /DescendantFonts [5 0 R] >>", "<< /W [65535 [500 600]] /DW 7 >>"});
  EXPECT_EQ(top.metrics.widths.size(), 1u);
  EXPECT_EQ(top.metrics.widths[65535], 500.0f);
  EXPECT_EQ(top.metrics.default_width, 7.0f);
  auto jis = font_of({"<< /Subtype /Type0 /Encoding /UniJIS-UCS2-H /DescendantFonts [5 0 R] >>", "<< >>"});
  EXPECT_FALSE(jis.metrics.two_byte_codes);
}

TEST(Font, SimpleFontMetricsAndEncoding) {
  // Widths start at FirstChar, so 250 is code 32 and 333 is code 33. A descriptor without
  // MissingWidth gives 500. Differences count on from each integer, so 65 /A /B sets 65 and 66.
  auto f = font_of({"<< /Subtype /TrueType /FirstChar 32 /Widths [250 333] /FontDescriptor 5 0 R "
                    "/Encoding << /BaseEncoding /WinAnsiEncoding /Differences [65 /A /B 200 /quotedbl] >> >>",
                    "<< /Type /FontDescriptor >>"});
  EXPECT_EQ(f.metrics.default_width, 500.0f);
  EXPECT_EQ(f.metrics.widths[32], 250.0f);
  EXPECT_EQ(f.metrics.widths[33], 333.0f);
  EXPECT_TRUE(f.metrics.win_ansi);
  EXPECT_EQ(f.metrics.code_text[65], "A");
  EXPECT_EQ(f.metrics.code_text[66], "B");
  EXPECT_EQ(f.metrics.code_text[200], "\xE2\x80\x9D");
  // Differences numbering past 255 is dropped: /a and /b take 254 and 255, and /c gets no code.
  auto tail = font_of({"<< /Subtype /Type1 /Encoding << /Differences [254 /a /b /c] >> >>"});
  EXPECT_EQ(tail.metrics.code_text.size(), 2u);
  EXPECT_EQ(tail.metrics.code_text[255], "b");
  // MissingWidth in an inline descriptor becomes the default. A base encoding alone fills no
  // code_text entries.
  auto mw = font_of({"<< /Subtype /Type1 /FontDescriptor << /MissingWidth 250 >> /Encoding /WinAnsiEncoding >>"});
  EXPECT_EQ(mw.metrics.default_width, 250.0f);
  EXPECT_TRUE(mw.metrics.win_ansi);
  EXPECT_TRUE(mw.metrics.code_text.empty());
}

// The width a code is drawn with: its entry, else the default.
float width_of(const PdfFontResource& f, uint16_t code) {
  auto it = f.metrics.widths.find(code);
  return it != f.metrics.widths.end() ? it->second : f.metrics.default_width;
}

struct WidthsCase {
  const char* label;
  std::string font;                               // object 4
  std::vector<std::pair<uint16_t, float>> widths;  // code, expected width
};
// Lets gtest print the label rather than raw bytes when a case fails.
void PrintTo(const WidthsCase& c, std::ostream* os) { *os << c.label; }

class StandardFontWidths : public ::testing::TestWithParam<WidthsCase> {};

// A standard text font without Widths takes the standard metrics for the codes whose glyph its encoding makes
// plain; any other font, and a font with Widths, keeps MissingWidth (else 500) for codes it does not list.
// Helvetica: W 944, i 222, quotesingle 191, grave 333, endash 556, eacute 556, controls 0.
const WidthsCase kWidthsCases[] = {
    {"winansi", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
     {{'W', 944}, {'i', 222}, {39, 191}, {96, 333}, {150, 556}, {233, 556}, {10, 0}}},
    {"subset_prefix", "<< /Subtype /Type1 /BaseFont /ABCDEF+Times-Bold /Encoding /WinAnsiEncoding >>",
     {{'W', 1000}, {'T', 667}}},
    {"any_simple_subtype", "<< /Subtype /TrueType /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>",
     {{'A', 722}}},
    // StandardEncoding names other glyphs at 39 and 96 and above 126: those keep the default.
    {"no_encoding", "<< /Subtype /Type1 /BaseFont /Courier >>", {{'A', 600}, {39, 500}, {96, 500}, {200, 500}, {10, 500}}},
    {"standard_encoding", "<< /Subtype /Type1 /BaseFont /Helvetica /Encoding /StandardEncoding >>",
     {{'W', 944}, {39, 500}, {160, 500}}},
    {"differences_keep_the_default",
     "<< /Subtype /Type1 /BaseFont /Times-Roman /Encoding << /BaseEncoding /WinAnsiEncoding "
     "/Differences [65 /B] >> >>",
     {{'A', 500}, {'B', 667}, {'W', 944}}},
    {"differences_over_the_font_encoding",
     "<< /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [97 /b] >> >>",
     {{'a', 500}, {'W', 944}, {233, 500}}},
    {"missing_width_for_the_rest",
     "<< /Subtype /Type1 /BaseFont /Helvetica /FontDescriptor << /MissingWidth 250 >> >>",
     {{'W', 944}, {39, 250}}},
    // A Widths array of any length is the font's own metrics.
    {"widths_array_kept", "<< /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /FirstChar 65 "
                          "/Widths [100] >>",
     {{'A', 100}, {'W', 500}}},
    {"empty_widths_array", "<< /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /Widths [] >>",
     {{'W', 500}}},
    {"symbol", "<< /Subtype /Type1 /BaseFont /Symbol >>", {{'W', 500}}},
    {"other_name", "<< /Subtype /TrueType /BaseFont /Arial /Encoding /WinAnsiEncoding >>", {{'W', 500}}},
    {"other_base_encoding", "<< /Subtype /Type1 /BaseFont /Helvetica /Encoding /MacRomanEncoding >>", {{'W', 500}}},
    {"no_base_font", "<< /Subtype /Type1 /Encoding /WinAnsiEncoding >>", {{'W', 500}}},
};

// Each case's font is the only object. A listed code with no entry checks the default path through
// width_of.
TEST_P(StandardFontWidths, CodesTakeTheirWidths) {
  const WidthsCase& c = GetParam();
  const PdfFontResource f = font_of({c.font});
  for (const auto& [code, width] : c.widths) EXPECT_EQ(width_of(f, code), width) << "code " << code;
}

// The label becomes the test name suffix, so labels must stay unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, StandardFontWidths, ::testing::ValuesIn(kWidthsCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Font, GlyphNames) {
  // uni takes groups of four hex digits, one character per group, and rejects a surrogate value. u
  // takes a longer hex value.
  EXPECT_EQ(glyph_name_to_unicode("uni0041"), "A");
  EXPECT_EQ(glyph_name_to_unicode("uni00410042"), "AB");
  EXPECT_FALSE(glyph_name_to_unicode("uniD835"));
  EXPECT_EQ(glyph_name_to_unicode("u1F600"), "\xF0\x9F\x98\x80");
  // A dot suffix is dropped before lookup, and a.sc gives its letter in upper case.
  EXPECT_EQ(glyph_name_to_unicode("a.sc"), "A");
  EXPECT_EQ(glyph_name_to_unicode("one.oldstyle"), "1");
  // Underscore-joined names give nothing, a one-character name maps to itself, and ffi expands to
  // three letters.
  EXPECT_FALSE(glyph_name_to_unicode("f_f"));
  EXPECT_EQ(glyph_name_to_unicode("x"), "x");
  EXPECT_EQ(glyph_name_to_unicode("quotesingle"), "\xE2\x80\x99");
  EXPECT_EQ(glyph_name_to_unicode("nbspace"), " ");
  EXPECT_EQ(glyph_name_to_unicode("ffi"), "ffi");
  EXPECT_FALSE(glyph_name_to_unicode(""));
}

TEST(Font, GlyphMapsAndPrograms) {
  // The CIDToGIDMap stream holds big-endian 16-bit glyph ids. Five bytes give 0005 and 0007, and
  // the odd last byte is ignored.
  auto table = font_of({"<< /Subtype /Type0 /DescendantFonts [5 0 R] >>",
                        "<< /CIDToGIDMap 6 0 R >>", stream_object("", std::string("\x00\x05\x00\x07\x09", 5))});
  ASSERT_EQ(table.code_to_glyph.kind, PdfCodeToGlyphMap::Kind::Table);
  EXPECT_EQ(table.code_to_glyph.table, (std::vector<uint16_t>{5, 7}));
  // The name Identity gives the Identity kind. A descendant with no map gives Unmapped.
  auto identity = font_of({"<< /Subtype /Type0 /DescendantFonts [<< /CIDToGIDMap /Identity >>] >>"});
  EXPECT_EQ(identity.code_to_glyph.kind, PdfCodeToGlyphMap::Kind::Identity);
  EXPECT_EQ(font_of({"<< /Subtype /Type0 /DescendantFonts [<< >>] >>"}).code_to_glyph.kind,
            PdfCodeToGlyphMap::Kind::Unmapped);
  // The empty FontFile2 stream is passed over and the FontFile3 data is taken, with its Subtype
  // /Type1C setting the kind.
  auto prog = font_of({"<< /Subtype /Type1 /FontDescriptor << /FontFile2 5 0 R /FontFile3 6 0 R >> >>",
                       stream_object("", ""), stream_object("/Subtype /Type1C", "CFFDATA")});
  ASSERT_TRUE(prog.program);
  EXPECT_EQ(*prog.program, "CFFDATA");
  EXPECT_EQ(prog.program_kind, FontProgramKind::Type1C);
  // A Type0 font reads its descendant's descriptor only.
  auto type0 = font_of({"<< /Subtype /Type0 /FontDescriptor << /FontFile 5 0 R >> >>", stream_object("", "T1")});
  EXPECT_FALSE(type0.program);
}

}  // namespace
}  // namespace vellora::pdf_raster_test
