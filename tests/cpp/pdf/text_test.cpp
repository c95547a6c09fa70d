// Text output with standard fonts: WinAnsi strings, the text object, font naming, ToUnicode maps, the PDF/X-4
// font rules, and what pdftotext reads back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "font/font_test_support.h"
#include "font/registry.h"
#include "pdf/fonts.h"
#include "pdf/pdf_tools.h"
#include "pdf/text.h"

namespace vellora::pdf {
namespace {

using namespace testing;
using canvas::Command;

// Each case gives the escaped WinAnsi bytes, how many characters became '?' and how many took an
// ASCII fallback: é becomes octal \351, tab \011, € \200 and em dash \227, while ≤ and ≥ become
// "<=" and ">=" as two fallbacks. A CJK character and U+0085 are each replaced, and each of the
// two invalid UTF-8 bytes gives its own '?'.
TEST(PdfText, WinAnsiEncoding) {
  struct Case {
    const char* text;
    const char* bytes;
    uint64_t replaced, fallbacks;
  };
  const Case cases[] = {
      {"a(b)c", "a\\(b\\)c", 0, 0},
      {"caf\xC3\xA9", "caf\\351", 0, 0},
      {"a\tb\nc\rd\\", "a\\011b\\nc\\rd\\\\", 0, 0},
      {"x \xE2\x89\xA4 y \xE2\x89\xA5", "x <= y >=", 0, 2},
      {"\xE2\x82\xAC\xE2\x80\x94", "\\200\\227", 0, 0},
      {"\xE4\xB8\xAD\xC2\x85", "??", 2, 0},
      {"\xFF\xFE", "??", 2, 0},  // invalid UTF-8
      {"\x7F", "\\177", 0, 0},
      {"", "", 0, 0},
  };
  for (const auto& c : cases) {
    const WinAnsiText t = encode_winansi_pdf_string(c.text);
    EXPECT_EQ(t.bytes, c.bytes) << c.text;
    EXPECT_EQ(t.replaced, c.replaced) << c.text;
    EXPECT_EQ(t.fallbacks, c.fallbacks) << c.text;
  }
}

// The zero-width space, joiners, direction marks, bidi controls, word joiner and U+FEFF, and other default-ignorable
// characters of two, three and four bytes (U+034F, U+061C, U+115F, U+206F, U+3164, U+FE0F, U+FFA0, U+FFF8,
// U+1BCA0, U+1D17A, U+E0001, U+E0FFF), in UTF-8.
const char* const kInvisible[] = {"\xE2\x80\x8B", "\xE2\x80\x8C", "\xE2\x80\x8D", "\xE2\x80\x8E",
                                  "\xE2\x80\x8F", "\xE2\x80\xAA", "\xE2\x80\xAB", "\xE2\x80\xAC",
                                  "\xE2\x80\xAD", "\xE2\x80\xAE", "\xE2\x81\xA0", "\xE2\x81\xA6",
                                  "\xE2\x81\xA7", "\xE2\x81\xA8", "\xE2\x81\xA9", "\xEF\xBB\xBF",
                                  "\xCD\x8F",     "\xD8\x9C",     "\xE1\x85\x9F", "\xE2\x81\xAF",
                                  "\xE3\x85\xA4", "\xEF\xB8\x8F", "\xEF\xBE\xA0", "\xEF\xBF\xB8",
                                  "\xF0\x9B\xB2\xA0", "\xF0\x9D\x85\xBA", "\xF3\xA0\x80\x81", "\xF3\xA0\xBF\xBF"};

// With the second argument true, as for standard fonts, the invisible character is dropped without
// being counted; without it, the same character becomes one counted '?'.
TEST(PdfText, InvisibleFormatCharactersLeftOutOfStandardFonts) {
  for (const char* c : kInvisible) {
    const std::string text = std::string("zero") + c + "width";
    const WinAnsiText standard = encode_winansi_pdf_string(text, true);
    EXPECT_EQ(standard.bytes, "zerowidth") << text;
    EXPECT_EQ(standard.replaced, 0u) << text;
    const WinAnsiText simple = encode_winansi_pdf_string(text);
    EXPECT_EQ(simple.bytes, "zero?width") << text;
    EXPECT_EQ(simple.replaced, 1u) << text;
  }
  // A character WinAnsi lacks is still replaced beside them.
  const WinAnsiText mixed = encode_winansi_pdf_string("\xEF\xBB\xBF\xE4\xB8\xAD\xE2\x80\x8B", true);
  EXPECT_EQ(mixed.bytes, "?");
  EXPECT_EQ(mixed.replaced, 1u);
  // A variation selector after a symbol, as phones write "©️".
  const WinAnsiText brand = encode_winansi_pdf_string("Brand\xC2\xA9\xEF\xB8\x8F", true);
  EXPECT_EQ(brand.bytes, "Brand\\251");
  EXPECT_EQ(brand.replaced, 0u);

  // The writer's page is 842 high, and the Td y is page height minus y minus font size: 842 - 100
  // - 12 = 730.
  MemoryWriter m;
  EXPECT_EQ(m.render({canvas::DrawString{pt(72), pt(100), "zero\xE2\x80\x8Bwidth"}}),
            "BT\n/F1 12 Tf\n72 730 Td\n(zerowidth) Tj\nET\n");
}

// Both options write this font with one-byte codes, so the invisible character is still replaced
// by '?' rather than dropped.
TEST(PdfText, InvisibleFormatCharactersInARegisteredFontStayReplaced) {
  // A registered font written in WinAnsi (not embedded without Unicode support, or a simple embedded font) keeps
  // its text as it was: it was measured with its own metrics.
  auto reg = std::make_shared<font::FontRegistry>();
  reg->register_file_with_source(VELLORA_FIXTURES_DIR "/fonts/DejaVuSansMono.ttf", font::FontSourceKind::File);
  PdfOptions unembedded;
  unembedded.unicode_support = false;
  PdfOptions simple = unembedded;
  simple.pdf_profile = PdfProfile::Pdfa2b;
  for (const PdfOptions& o : {unembedded, simple}) {
    std::string bytes;
    auto made = PdfStreamWriter::create(Sink::memory(bytes), pt(612), pt(842), reg, o, std::nullopt, std::nullopt);
    ASSERT_TRUE(made.ok());
    auto r = made->render_commands({canvas::SetFontName{"DejaVu Sans Mono"},
                                    canvas::DrawString{pt(72), pt(100), "zero\xE2\x80\x8Bwidth"}},
                                   made->page_height, true, 0);
    ASSERT_TRUE(r.ok());
    // The writer's font table entry for this font is a one-byte (simple) font.
    EXPECT_FALSE(made->fonts.at("dejavusansmono").two_byte);
    EXPECT_NE(r->find("(zero?width) Tj"), std::string::npos) << *r;
  }
}

// truncate_preview counts characters, not bytes: eighty two-byte é characters pass whole, and an
// eighty-first character cuts the text back to eighty plus "...". tj_cache_key joins the font key,
// the size in thousandths (-1.5 becomes -1500) and the text with NUL separators, 15 bytes in all.
TEST(PdfText, PreviewAndCacheKey) {
  EXPECT_EQ(truncate_preview("short"), "short");
  std::string eighty;
  for (int i = 0; i < 80; ++i) eighty += "\xC3\xA9";
  EXPECT_EQ(truncate_preview(eighty), eighty);
  EXPECT_EQ(truncate_preview(eighty + "x"), eighty + "...");
  EXPECT_EQ(tj_cache_key("dejavu", pt(-1.5), "hi"), std::string("dejavu\0-1500\0hi", 15));
}

// Font names are trimmed of spaces and quotes and matched case-insensitively, so both spellings of
// Times-Roman share F2. The Td y follows 842 - y - size, e.g. 842 - 0 - 9.5 = 832.5.
TEST(PdfText, TextObjectWithStandardFont) {
  MemoryWriter m;
  EXPECT_EQ(m.render({canvas::DrawString{pt(72), pt(100), "a(b)c"}}), "BT\n/F1 12 Tf\n72 730 Td\n(a\\(b\\)c) Tj\nET\n");
  EXPECT_EQ(m.render({canvas::SetFontName{"  'Times-Roman' "}, canvas::SetFontSize{pt(9.5)},
                      canvas::DrawString{pt(0), pt(0), ""}, canvas::SetFontName{"TIMES-roman"},
                      canvas::DrawString{pt(1), pt(2), "x"}}),
            "BT\n/F2 9.5 Tf\n0 832.5 Td\n() Tj\nET\nBT\n/F2 9.5 Tf\n1 830.5 Td\n(x) Tj\nET\n");
  // Every page starts again from Helvetica 12.
  EXPECT_EQ(m.render({canvas::DrawString{pt(0), pt(0), "y"}}), "BT\n/F1 12 Tf\n0 830 Td\n(y) Tj\nET\n");
  // The writer's font table outlives each render, so the two fonts seen across the three renders
  // stay registered.
  ASSERT_EQ(m.w->fonts.size(), 2u);
  EXPECT_EQ(m.w->fonts.at("times-roman").canonical_name, "Times-Roman");
}

// The "Tf" lines of a content stream, in order.
std::vector<std::string> tf_lines(const std::string& content) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    const std::string_view l(content.data() + start, end - start);
    if (l.size() > 3 && l.substr(l.size() - 3) == " Tf") out.emplace_back(l);
    start = end + 1;
  }
  return out;
}

// SaveState and RestoreState save and bring back the font name and size, and each DrawString
// writes its own Tf. F numbers follow the order in which fonts first appear in a fresh writer, so
// in the rotated case Courier is F1 and Helvetica F2. The form's own text adds no Tf line to the
// page content.
TEST(PdfText, FontFollowsSaveAndRestore) {
  using canvas::RestoreState;
  using canvas::SaveState;
  using canvas::SetFontName;
  using canvas::SetFontSize;
  const Command text = canvas::DrawString{pt(0), pt(0), "t"};
  struct Case {
    const char* what;
    std::vector<Command> commands;
    std::vector<std::string> tf;
  };
  const Case cases[] = {
      {"background watermark before the body",
       {SaveState{}, canvas::Translate{pt(300), pt(400)}, SetFontSize{pt(48)}, text, RestoreState{}, text, text},
       {"/F1 48 Tf", "/F1 12 Tf", "/F1 12 Tf"}},
      {"transformed heading, then a paragraph",
       {SetFontSize{pt(10)}, SaveState{}, canvas::Scale{1, 1}, SetFontSize{pt(24)}, text, RestoreState{}, text},
       {"/F1 24 Tf", "/F1 10 Tf"}},
      {"Courier in a rotated box, then a paragraph",
       {SaveState{}, canvas::Rotate{0.5f}, SetFontName{"Courier"}, text, RestoreState{}, text},
       {"/F1 12 Tf", "/F2 12 Tf"}},
      {"nested groups unwind one level each",
       {SetFontName{"Courier"}, SaveState{}, SetFontName{"Times-Roman"}, SaveState{}, SetFontSize{pt(30)}, text,
        RestoreState{}, text, RestoreState{}, text},
       {"/F2 30 Tf", "/F2 12 Tf", "/F1 12 Tf"}},
      {"a restore with nothing saved changes nothing",
       {SetFontName{"Courier"}, SetFontSize{pt(20)}, RestoreState{}, text, SaveState{}, RestoreState{},
        RestoreState{}, text},
       {"/F1 20 Tf", "/F1 20 Tf"}},
      // The form body's unmatched restore must not pop the page's saved state.
      {"a form body has its own stack",
       {SaveState{}, SetFontSize{pt(30)}, canvas::DefineForm{"f", pt(10), pt(10), {RestoreState{}, text}},
        RestoreState{}, text},
       {"/F1 12 Tf"}},
  };
  for (const auto& c : cases) {
    MemoryWriter m;
    EXPECT_EQ(tf_lines(m.render(c.commands)), c.tf) << c.what;
  }
}

// is_base14_font and normalize_font_key trim spaces, tabs and both kinds of quote; the key
// lower-cases ASCII letters only. sanitize_font_name joins words with '-' so "Serif One, Bold"
// gives "Serif-One-Bold", and gives "Helvetica" when no usable character remains. font_resources
// keeps the order it is given.
TEST(PdfText, FontNaming) {
  EXPECT_TRUE(is_base14_font(" \"ZapfDingbats\" "));
  EXPECT_FALSE(is_base14_font("Arial"));
  EXPECT_EQ(normalize_font_key(" \"'Open Sans'\"\t"), "open sans");
  EXPECT_EQ(normalize_font_key("\xC3\x89" "cole"), "\xC3\x89" "cole");  // ASCII letters only
  EXPECT_EQ(PdfStreamWriter::canonical_font_name(nullptr, "\t\"'Serif'\"\n"), "Serif");
  EXPECT_EQ(sanitize_font_name("Open Sans"), "Open-Sans");
  EXPECT_EQ(sanitize_font_name("Serif One, Bold"), "Serif-One-Bold");
  EXPECT_EQ(sanitize_font_name("\xC3\xA9\xC3\xA8"), "Helvetica");
  EXPECT_EQ(font_resources({}), "<<  >>");
  EXPECT_EQ(font_resources({{"F2", 9}, {"F1", 12}}), "<< /F2 9 0 R /F1 12 0 R >>");
}

// Standard names are matched without regard to case or surrounding quotes and come back in PDF
// spelling; other names come back trimmed but otherwise unchanged. A registry font answering to
// "courier" gives the registry's name instead, while is_base14_font does not consult a registry.
TEST(PdfText, StandardFontsTakeTheirPdfSpelling) {
  // A registered font answering to a standard name still wins over it.
  auto reg = std::make_shared<font::FontRegistry>();
  ASSERT_TRUE(reg->register_bytes_with_source_kind(fonttest::named_font(u"Courier", u"", u"MyCourier"),
                                                   std::nullopt, font::FontSourceKind::Bytes));
  const struct {
    const font::FontRegistry* registry;
    const char* name;
    const char* canonical;
    bool standard;
  } cases[] = {
      {nullptr, "courier", "Courier", true},
      {nullptr, "COURIER-BOLDOBLIQUE", "Courier-BoldOblique", true},
      {nullptr, " \"helvetica-oblique\"\t", "Helvetica-Oblique", true},
      {nullptr, "times-roman", "Times-Roman", true},
      {nullptr, "Times-BoldItalic", "Times-BoldItalic", true},
      {nullptr, "symbol", "Symbol", true},
      {nullptr, "ZAPFDINGBATS", "ZapfDingbats", true},
      {nullptr, "Helvetica", "Helvetica", true},
      // Other names come back trimmed, as written.
      {nullptr, " helvetica neue ", "helvetica neue", false},
      {nullptr, "times", "times", false},
      {nullptr, "helvetica-", "helvetica-", false},
      {nullptr, "H\xC3\x89LVETICA", "H\xC3\x89LVETICA", false},
      {reg.get(), "courier", "MyCourier", true},
      {reg.get(), "helvetica", "Helvetica", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PdfStreamWriter::canonical_font_name(c.registry, c.name), c.canonical) << c.name;
    EXPECT_EQ(is_base14_font(c.name), c.standard) << c.name;
  }
}

// Entries are sorted by glyph id, with values as UTF-16BE hex: the emoji becomes the surrogate
// pair D83D DE00 and "fi" becomes 0066 0069. Blocks hold at most 100 entries, so 250 glyphs give
// blocks of 100, 100 and 50 starting at glyphs 1, 0x65 (101) and 0xC9 (201); an empty map writes
// no block.
TEST(PdfText, ToUnicodeMap) {
  std::map<uint16_t, std::string> glyphs = {{3, " "}, {0x4E2D, "fi"}, {7, "\xF0\x9F\x98\x80"}};
  const std::string cmap = to_unicode_cmap(glyphs);
  EXPECT_NE(cmap.find("3 beginbfchar\n<0003> <0020>\n<0007> <D83DDE00>\n<4E2D> <00660069>\nendbfchar\n"),
            std::string::npos);
  EXPECT_EQ(cmap.substr(0, 37), "/CIDInit /ProcSet findresource begin\n");
  const std::string tail = "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  EXPECT_EQ(cmap.substr(cmap.size() - tail.size()), tail);
  std::map<uint16_t, std::string> many;
  for (uint16_t g = 1; g <= 250; ++g) many[g] = "a";
  const std::string big = to_unicode_cmap(many);
  EXPECT_NE(big.find("100 beginbfchar\n<0001>"), std::string::npos);
  EXPECT_NE(big.find("100 beginbfchar\n<0065>"), std::string::npos);
  EXPECT_NE(big.find("50 beginbfchar\n<00C9>"), std::string::npos);
  EXPECT_EQ(to_unicode_cmap({}).find("beginbfchar"), std::string::npos);
}

// Invisible characters are stripped from each glyph's text; glyphs 8 and 9, left with nothing, are
// skipped, leaving five entries, while the soft hyphen U+00AD is kept.
TEST(PdfText, ToUnicodeMapLeavesOutInvisibleCharacters) {
  // Texts the shaper merged an invisible character into: a word joiner, a variation selector, a leading
  // byte-order mark, a tag character; a glyph whose text is only such characters gets no entry.
  const std::map<uint16_t, std::string> glyphs = {
      {4, "d\xE2\x81\xA0"},           {5, "\xC2\xA9\xEF\xB8\x8F"}, {6, "\xEF\xBB\xBFL"},
      {7, "g\xF3\xA0\x81\x81s"},     {8, "\xE2\x80\x8C\xE2\x80\x8D"}, {9, "\xE1\x85\x9F"},
      {10, "\xC2\xAD"}};
  const std::string cmap = to_unicode_cmap(glyphs);
  EXPECT_NE(cmap.find("5 beginbfchar\n<0004> <0064>\n<0005> <00A9>\n<0006> <004C>\n<0007> <00670073>\n"
                      "<000A> <00AD>\nendbfchar\n"),
            std::string::npos)
      << cmap;
  EXPECT_EQ(to_unicode_cmap({{8, "\xEF\xBB\xBF"}}).find("beginbfchar"), std::string::npos);
}

// Under PDF/X-4, text anywhere, even inside a form body, requires a registry.
TEST(PdfText, Pdfx4NeedsRegisteredFonts) {
  PdfOptions o;
  o.pdf_profile = PdfProfile::Pdfx4;
  o.output_intent = OutputIntent{"icc", "id", std::nullopt, 3};
  auto doc_with_text = document({{canvas::DefineForm{"f", pt(1), pt(1), {canvas::DrawString{pt(0), pt(0), "x"}}}}});
  auto r = document_to_pdf_with_metrics_and_registry_with_logs(doc_with_text, nullptr, o, std::nullopt, std::nullopt);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "pdfx4 requires a font registry for embedded font resolution");
  std::set<std::string> names;
  // Text before any SetFontName counts as Helvetica, names are kept as written (" B" keeps its
  // space), and form bodies and transformed strings count too.
  collect_used_font_names_in_commands(
      {canvas::SetFontName{"A"}, canvas::DrawString{}, canvas::DefineForm{"f", {}, {}, {canvas::DrawString{}}},
       canvas::SetFontName{" B"}, canvas::DrawStringTransformed{}, canvas::DrawString{}},
      names);
  EXPECT_EQ(names, (std::set<std::string>{" B", "A", "Helvetica"}));
  // The name after a group is the one in force before it; a restore with nothing saved keeps the current one.
  names.clear();
  collect_used_font_names_in_commands({canvas::SaveState{}, canvas::SetFontName{"Mark"}, canvas::DrawString{},
                                       canvas::RestoreState{}, canvas::DrawString{}, canvas::SetFontName{"C"},
                                       canvas::RestoreState{}, canvas::DrawString{}},
                                      names);
  EXPECT_EQ(names, (std::set<std::string>{"C", "Helvetica", "Mark"}));
  // Without text there is nothing to embed, even without a registry.
  const std::vector<Command> no_text = {canvas::SetFontName{"X"}};
  // A font name that no text uses needs nothing embedded, so no registry is required.
  EXPECT_TRUE(validate_pdfx4_font_embedding({&no_text}, nullptr, PdfProfile::Pdfx4).ok());
  EXPECT_TRUE(document_to_pdf_with_metrics_and_registry_with_logs(document({{canvas::DrawRect{}}}), nullptr, o,
                                                                  std::nullopt, std::nullopt)
                  .ok());
}

// Helvetica-Bold is set first and becomes F1, and Courier becomes F2.
TEST(PdfText, ExtractedTextAndStandardFontObjects) {
  const std::vector<Command> page = {
      canvas::SetFontName{"Helvetica-Bold"}, canvas::DrawString{pt(72), pt(72), "Hello (world) caf\xC3\xA9"},
      canvas::SetFontName{"courier"},        canvas::DrawString{pt(72), pt(120), "x \xE2\x89\xA4 y \xE2\x82\xAC 5"},
  };
  const std::string pdf = write_pdf(document({page, {canvas::DrawString{pt(72), pt(72), "Second page"}}}));
  // The style's lower-case name is written as PDF spells the standard font.
  EXPECT_NE(pdf.find("<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>"),
            std::string::npos);
  // Fonts go out in key order, and so do the resource entries.
  EXPECT_NE(object_body(pdf, 3).find("/Font << /F2 "), std::string::npos);
  expect_qpdf_accepts(pdf);
  auto text = pdftotext(pdf);
  if (!text) GTEST_SKIP() << "pdftotext not installed";
  EXPECT_NE(text->find("Hello (world) caf\xC3\xA9"), std::string::npos) << *text;
  // Reading back shows ≤ as the written fallback "<=", while € survives through WinAnsi.
  EXPECT_NE(text->find("x <= y \xE2\x82\xAC 5"), std::string::npos) << *text;
  EXPECT_NE(text->find("Second page"), std::string::npos) << *text;
}

// Every byte value goes into the title, language, font name, tag, optional content and artifact
// names, with extreme coordinates and a 1e12 by -5 page, and qpdf must still accept the file.
TEST(PdfText, HostileStringsStillMakeValidFiles) {
  std::string all_bytes;
  for (int b = 0; b < 256; ++b) all_bytes += static_cast<char>(b);
  PdfOptions o;
  o.pdf_profile = PdfProfile::Tagged;
  o.title = all_bytes;
  o.lang = all_bytes;
  const std::vector<Command> page = {
      canvas::SetFontName{all_bytes},
      canvas::DrawString{types::Pt::from_raw(INT64_MIN), types::Pt::from_raw(INT64_MAX), all_bytes},
      canvas::BeginTag{all_bytes, 0u, all_bytes, all_bytes, {}, {}, false},
      canvas::BeginOptionalContent{all_bytes},
      canvas::BeginArtifact{all_bytes},
      canvas::EndMarkedContent{},
      canvas::EndMarkedContent{},
      canvas::EndTag{},
  };
  expect_qpdf_accepts(write_pdf(document({page}, 1e12, -5), o));
}

}  // namespace
}  // namespace vellora::pdf
