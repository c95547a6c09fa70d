// Files that say what they are: text strings outside ASCII as UTF-16BE, WinAnsi widths of codes 128..159,
// PDF/A-2B with embedded fonts, an sRGB output intent and a file identifier, and /ID and metadata types of the
// other profiles; every file passes qpdf.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

#include "base/unicode.h"
#include "font/registry.h"
#include "font/shaping.h"
#include "pdf/fonts.h"
#include "pdf/metadata.h"
#include "pdf/pdf_tools.h"

namespace vellora::pdf {
namespace {

using namespace testing;
using canvas::Command;

// Monospace TrueType fixture that every font-dependent test registers; the directory macro and the
// relative path are joined by string-literal concatenation at compile time.
const char* kMono = VELLORA_FIXTURES_DIR "/fonts/DejaVuSansMono.ttf";

// Builds a new registry on each call with this fixture registered as a file source, handed out as
// const; tests that pass nullptr instead of it exercise the writer's no-registry branches.
std::shared_ptr<const font::FontRegistry> mono_registry() {
  auto r = std::make_shared<font::FontRegistry>();
  r->register_file_with_source(kMono, font::FontSourceKind::File);
  return r;
}

// Runs the in-memory writer with nullopt for both trailing optional arguments and returns its
// result unchanged, so refusal tests can read the error message.
base::Result<std::string, base::IoError> write_with(const canvas::Document& doc,
                                                    std::shared_ptr<const font::FontRegistry> reg,
                                                    const PdfOptions& o) {
  return document_to_pdf_with_metrics_and_registry_with_logs(doc, std::move(reg), o, std::nullopt, std::nullopt);
}

// On failure the writer's message goes into a non-fatal test failure and an empty string is
// returned, so the caller's later find() checks fail instead of reading a missing value.
std::string must_write(const canvas::Document& doc, std::shared_ptr<const font::FontRegistry> reg,
                       const PdfOptions& o) {
  auto r = write_with(doc, std::move(reg), o);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
  return r.ok() ? *r : std::string();
}

// Takes the text from the last trailer keyword to the end, so a file with several trailers yields
// its final one.
std::string trailer(const std::string& pdf) { return pdf.substr(pdf.rfind("trailer\n")); }

// The object whose body holds `marker`, as its text.
std::string object_with(const std::string& pdf, const std::string& marker) {
  // Searches for the first occurrence of the marker, then backwards for the nearest ' 0 obj'
  // header. The result begins at that header's space, without the object number, and stops before
  // the newline of endobj. It is empty when the marker is absent.
  const size_t at = pdf.find(marker);
  if (at == std::string::npos) return {};
  const size_t start = pdf.rfind(" 0 obj\n", at);
  const size_t end = pdf.find("\nendobj\n", at);
  return pdf.substr(start, end - start);
}

// ---- text strings ------------------------------------------------------------------------------------------

TEST(PdfTextString, AsciiKeepsItsBytesOtherTextIsUtf16WithBom) {
  struct Case {
    std::string in, out;
  };
  // Byte order mark that starts every UTF-16BE text string in the expected outputs.
  const std::string bom = "\xFE\xFF";
  // ASCII-only input stays a literal string with parentheses, backslash, LF and CR escaped and tab
  // kept raw. One non-ASCII character turns the whole string into the BOM plus two bytes per code
  // unit, its ASCII and control characters included, and each of those bytes is escaped by the
  // same rules. A four-byte sequence becomes a surrogate pair.
  const Case cases[] = {
      {"Report", "Report"},
      {"a(b)\\c\n\r\t", "a\\(b\\)\\\\c\\n\\r\t"},
      {"", ""},
      {"\xC3\xA9", bom + std::string("\x00\xE9", 2)},
      // U+0A28 and U+5C29 hold the bytes of LF, "(", "\" and ")": each byte is escaped.
      {"\xE0\xA8\xA8", bom + "\\n\\("},
      {"\xE5\xB0\xA9", bom + "\\\\\\)"},
      {"\xE0\xB4\x8D", bom + "\\r\\r"},
      // An encoded surrogate is invalid UTF-8: three U+FFFD.
      {"\xED\xA0\x80", bom + "\xFF\xFD\xFF\xFD\xFF\xFD"},
      {"\xF0\x9F\x98\x80", bom + std::string("\xD8\x3D\xDE\x00", 4)},
      {"x\x01\xC3\xA9", bom + std::string("\x00x\x00\x01\x00\xE9", 6)},
  };
  for (const auto& c : cases) EXPECT_EQ(escape_pdf_text_string(c.in), c.out) << c.in;
}

TEST(PdfTextString, TitleLanguageAltAndIntentTextsReadBackExactly) {
  const std::string title = "Caf\xC3\xA9 \xE2\x80\x94 R\xC3\xA9sum\xC3\xA9";
  PdfOptions o;
  o.title = title;
  o.lang = "fr-\xC3\xA9";
  // A 128-byte dummy profile with 3 components; only the identifier and information texts are
  // checked below.
  o.output_intent = OutputIntent{std::string(128, 'p'), "Ident \xC3\xA9", std::string("Info \xE2\x82\xAC"), 3};
  const std::vector<Command> page = {
      canvas::BeginTag{"Figure", 0u, std::string("Chart \xE2\x80\x94 2024"), std::nullopt, {}, {}, false},
      canvas::EndTag{}};
  PdfOptions tagged = o;
  tagged.pdf_profile = PdfProfile::Tagged;
  // The same options run once with the default profile and once as Tagged; only the Tagged run
  // must write the /Alt entry.
  for (const PdfOptions& opts : {o, tagged}) {
    // No text is drawn, so no registry is needed.
    const std::string pdf = must_write(document({page}), nullptr, opts);
    const std::string u16 = escape_pdf_text_string(title);
    EXPECT_NE(pdf.find("/Title (" + u16 + ")"), std::string::npos);
    EXPECT_NE(pdf.find("/Lang (" + escape_pdf_text_string(*opts.lang) + ")"), std::string::npos);
    // The identifier is a byte string: raw bytes; the condition and the information are text.
    EXPECT_NE(pdf.find("/OutputConditionIdentifier (Ident \xC3\xA9) /OutputCondition (" +
                       escape_pdf_text_string("Ident \xC3\xA9") + ") /RegistryName (http://www.color.org) /Info (" +
                       escape_pdf_text_string("Info \xE2\x82\xAC") + ") >>"),
              std::string::npos);
    if (opts.pdf_profile == PdfProfile::Tagged) {
      EXPECT_NE(pdf.find("/Alt (" + escape_pdf_text_string("Chart \xE2\x80\x94 2024") + ")"), std::string::npos);
    }
    expect_qpdf_accepts(pdf);
    // Optional reader check: pdfinfo decodes /Title, and its output must hold the original UTF-8
    // bytes, which proves the UTF-16 round trip.
    if (tool_available("pdfinfo")) {
      TempFile f(pdf);
      auto [rc, out] = run("pdfinfo '" + f.path() + "' 2>&1");
      EXPECT_EQ(rc, 0) << out;
      EXPECT_NE(out.find("Title:           " + title + "\n"), std::string::npos) << out;
    }
  }
}

TEST(PdfTextString, OptionalContentGroupNamesAreTextStrings) {
  // The group name is written twice, as a text string in the /OCG dictionary and as a name among
  // the resources.
  const std::string pdf = must_write(
      document({{canvas::BeginOptionalContent{"Filigrane \xC3\xA9t\xC3\xA9"}, canvas::EndMarkedContent{}}}),
      nullptr, {});
  EXPECT_NE(pdf.find("<< /Type /OCG /Name (" + escape_pdf_text_string("Filigrane \xC3\xA9t\xC3\xA9") + ")"),
            std::string::npos);
  // The resource key is a name: its bytes are escaped as a name, unchanged.
  EXPECT_NE(pdf.find("/Filigrane#20#C3#A9t#C3#A9 "), std::string::npos);
  expect_qpdf_accepts(pdf);
}

// ---- WinAnsi widths ----------------------------------------------------------------------------------------

// The /Widths numbers of a simple font dictionary, indexed from code 32.
std::vector<int> widths_of(const std::string& dict) {
  // Reads integers from just after '/Widths [' (9 characters) up to the next ']'. Extraction stops
  // at the first token that is not an integer, and the result is empty when the dictionary has no
  // /Widths.
  std::vector<int> out;
  const size_t open = dict.find("/Widths [");
  if (open == std::string::npos) return out;
  std::istringstream in(dict.substr(open + 9, dict.find(']', open) - open - 9));
  int w;
  while (in >> w) out.push_back(w);
  return out;
}

TEST(PdfSimpleFont, WidthsOfCodes128To159AreTheirWindows1252Characters) {
  // The table from simple_font_widths is indexed from code 32 like metrics.widths, but codes
  // 128..159 are looked up through Windows-1252 instead of as code points.
  auto reg = mono_registry();
  const font::RegisteredFont* f = reg->resolve("DejaVuSansMono");
  ASSERT_NE(f, nullptr);
  const auto widths = simple_font_widths(*f);
  // Converts font units to the 1000-per-em width space; for a 2048-unit font the factor is
  // 1000/2048 = 0.48828125.
  const float scale = 1000.0f / static_cast<float>(font::units_per_em(*f));
  for (uint32_t code = 32; code <= 255; ++code) {
    const size_t i = code - 32;
    // Codes 32..127 and 160..255 keep the metrics' own entry for that code point.
    if (code < 128 || code > 159) {
      EXPECT_EQ(widths[i], f->metrics.widths[i]) << code;  // unchanged
    } else if (code == 129 || code == 141 || code == 143 || code == 144 || code == 157) {
      // These five codes are unassigned in Windows-1252 and get zero width.
      EXPECT_EQ(widths[i], 0) << code;
    } else {
      // Each remaining code maps to Unicode, then to a glyph, whose advance is scaled and rounded.
      // A zero glyph means the fixture lacks the character, and the assertion stops the loop.
      const char32_t cp = base::windows1252_to_unicode(static_cast<uint8_t>(code));
      const uint16_t g = font::glyph_id_for_char(*f, cp);
      ASSERT_NE(g, 0) << code;
      const auto expected = static_cast<uint16_t>(std::round(font::glyph_advance(*f, g).value_or(0) * scale));
      EXPECT_EQ(widths[i], expected) << code;
      EXPECT_GT(widths[i], 0) << code;
    }
  }
  // The metrics themselves, by code point, still hold the C1 controls' zero widths.
  EXPECT_EQ(f->metrics.widths[147 - 32], 0);
  EXPECT_EQ(widths[147 - 32], 602);  // U+201C in a 2048-unit monospace font: 1233 units

  // Writes text from that range with Unicode support off under PDF/A-2B, so the fixture goes out
  // as a simple TrueType font whose /Widths must equal the table above.
  PdfOptions simple;
  simple.unicode_support = false;
  simple.pdf_profile = PdfProfile::Pdfa2b;
  const std::string pdf = must_write(document({{canvas::SetFontName{"DejaVu Sans Mono"},
                                                 canvas::DrawString{pt(9), pt(9), "\xE2\x80\x9Cok\xE2\x80\x9D"}}}),
                                     reg, simple);
  const std::string dict = object_with(pdf, "/Subtype /TrueType");
  const std::vector<int> written = widths_of(dict);
  // Codes 32 through 255 give 224 entries.
  ASSERT_EQ(written.size(), 224u) << dict;
  // Failures report the code, i + 32, not the index.
  for (size_t i = 0; i < written.size(); ++i) EXPECT_EQ(written[i], widths[i]) << i + 32;
  expect_qpdf_accepts(pdf);
}

// The span of columns holding dark pixels in a PGM that pdftoppm wrote.
std::pair<int, int> ink_columns(const std::string& pgm) {
  // Reads the P5 header (magic, width, height, maxval), skips the single white-space byte that
  // ends it, and treats the rest as one byte per pixel, row by row. A pixel below 128 counts as
  // ink. A blank image returns {w, -1}, which fails the caller's hi >= lo check.
  std::istringstream in(pgm);
  std::string magic;
  int w = 0, h = 0, maxval = 0;
  in >> magic >> w >> h >> maxval;
  in.get();
  const std::string pixels = pgm.substr(static_cast<size_t>(in.tellg()));
  int lo = w, hi = -1;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (static_cast<unsigned char>(pixels[size_t(y) * w + x]) < 128) {
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
    }
  }
  return {lo, hi};
}

TEST(PdfSimpleFont, QuotesDashesAndEuroRenderWithoutOverlap) {
  if (!tool_available("pdftoppm")) GTEST_SKIP() << "pdftoppm not installed";
  auto reg = mono_registry();
  PdfOptions simple;
  simple.unicode_support = false;
  simple.pdf_profile = PdfProfile::Pdfa2b;
  // Ten characters of codes 128..159 at 20 pt in a 0.602 em monospace font span about 120 pt; with zero widths
  // they would all stand on one spot.
  const std::string text = "\xE2\x80\x94\xE2\x80\x94\xE2\x80\x93\xE2\x80\x9C\xE2\x80\x9D\xE2\x80\x98\xE2\x80\x99"
                           "\xE2\x82\xAC\xE2\x80\xA2\xE2\x84\xA2";
  // A 200 by 40 pt page, wide enough for the ten glyphs at 20 pt starting at x 10.
  const std::string pdf = must_write(
      document({{canvas::SetFontName{"DejaVu Sans Mono"}, canvas::SetFontSize{pt(20)},
                 canvas::DrawString{pt(10), pt(10), text}}},
               200, 40),
      reg, simple);
  ASSERT_FALSE(pdf.empty());
  TempFile f(pdf);
  const std::string out = f.path() + ".page";
  // At 72 dpi one pixel is one point, so the ink span is measured in points. -singlefile drops the
  // page number from the output name, hence the fixed .pgm suffix.
  auto [rc, msg] = run("pdftoppm -r 72 -gray -singlefile '" + f.path() + "' '" + out + "' 2>&1");
  ASSERT_EQ(rc, 0) << msg;
  std::ifstream in(out + ".pgm", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  // The image is deleted before the assertions, so a failing check leaves no file behind.
  std::remove((out + ".pgm").c_str());
  const auto [lo, hi] = ink_columns(ss.str());
  ASSERT_GE(hi, lo);
  // From the first dash to the trademark sign: nine advances of 12 pt and most of the last glyph.
  EXPECT_GE(hi - lo, 100) << lo << ".." << hi;
}

// ---- PDF/A-2B and file identifiers -------------------------------------------------------------------------

std::vector<Command> text_page() {
  // One line of text in the fixture's family, used wherever a profile needs an embedded font.
  return {canvas::SetFontName{"DejaVu Sans Mono"}, canvas::DrawString{pt(72), pt(72), "Archive text"}};
}

// The two strings of the trailer's /ID, or empty texts when there is none.
std::pair<std::string, std::string> file_id(const std::string& pdf) {
  // Only the trailer is searched. '/ID [<' is 6 characters and '> <' is 3, so '/ID [<AB> <AB>]'
  // yields {AB, AB}.
  const std::string t = trailer(pdf);
  const size_t at = t.find("/ID [<");
  if (at == std::string::npos) return {};
  const size_t mid = t.find("> <", at);
  const size_t end = t.find(">]", mid);
  return {t.substr(at + 6, mid - at - 6), t.substr(mid + 3, end - mid - 3)};
}

// With default PDF/A-2B options and the fixture registry, this checks the identifier, XMP, font
// embedding, the built-in sRGB output intent and the title in both places, then runs the external
// tools.
TEST(PdfA2b, DefaultOptionsGiveAConformingFile) {
  auto reg = mono_registry();
  PdfOptions o;
  o.pdf_profile = PdfProfile::Pdfa2b;
  o.title = "Caf\xC3\xA9 \xE2\x80\x94 R\xC3\xA9sum\xC3\xA9";
  const std::string pdf = must_write(document({text_page()}), reg, o);
  ASSERT_FALSE(pdf.empty());
  // A file identifier of two equal strings, the same on every run.
  const auto [first, second] = file_id(pdf);
  // 32 hex digits make a 16-byte identifier. The next line requires identical bytes from a second
  // write, so the identifier depends only on the input.
  EXPECT_EQ(first.size(), 32u);
  EXPECT_EQ(first, second);
  EXPECT_EQ(must_write(document({text_page()}), reg, o), pdf);
  // A changed document gets another identifier.
  auto other = text_page();
  other.push_back(canvas::DrawString{pt(72), pt(90), "more"});
  EXPECT_NE(file_id(must_write(document({other}), reg, o)).first, first);
  // Metadata stream typed as XMP.
  EXPECT_NE(pdf.find("<< /Type /Metadata /Subtype /XML /Length "), std::string::npos);
  EXPECT_NE(pdf.find("pdfaid:part=\"2\" pdfaid:conformance=\"B\""), std::string::npos);
  // Every font embedded: the registered font as a composite font, no standard font.
  EXPECT_NE(pdf.find("/FontFile2 "), std::string::npos);
  EXPECT_NE(pdf.find("/Subtype /Type0 "), std::string::npos);
  EXPECT_EQ(pdf.find("/Subtype /Type1"), std::string::npos);
  // The built-in sRGB intent: GTS_PDFA1, a 3-component ICC profile stream that LittleCMS made.
  const std::string intent = object_with(pdf, "/Type /OutputIntent");
  EXPECT_NE(intent.find("/S /GTS_PDFA1 "), std::string::npos) << intent;
  EXPECT_NE(intent.find("/OutputConditionIdentifier (sRGB IEC61966-2.1)"), std::string::npos) << intent;
  // The ICC header keeps the 'acsp' signature at bytes 36..39 and the data colour space at bytes
  // 16..19.
  const std::string& icc = builtin_srgb_icc_profile();
  ASSERT_GT(icc.size(), 128u);
  EXPECT_EQ(icc.substr(36, 4), "acsp");
  EXPECT_EQ(icc.substr(16, 4), "RGB ");
  EXPECT_EQ(&icc, &builtin_srgb_icc_profile());  // made once per process
  // The profile is embedded byte for byte, uncompressed, right after a dictionary declaring three
  // components and its exact length.
  EXPECT_NE(pdf.find("<< /N 3 /Length " + std::to_string(icc.size()) + " >>\nstream\n" + icc), std::string::npos);
  // The information title says what dc:title says.
  const size_t li = pdf.find("<rdf:li xml:lang=\"x-default\">");
  ASSERT_NE(li, std::string::npos);
  const size_t li_end = pdf.find("</rdf:li>", li);
  const std::string dc_title = pdf.substr(li + 29, li_end - li - 29);
  EXPECT_EQ(dc_title, *o.title);
  EXPECT_NE(pdf.find("/Title (" + escape_pdf_text_string(dc_title) + ")"), std::string::npos);
  expect_qpdf_accepts(pdf);
  if (tool_available("pdfinfo")) {
    TempFile f(pdf);
    auto [rc, out] = run("pdfinfo '" + f.path() + "' 2>&1");
    EXPECT_NE(out.find("Title:           " + dc_title + "\n"), std::string::npos) << out;
  }
  if (tool_available("qpdf")) {
    // qpdf reads the identifier from the trailer.
    TempFile f(pdf);
    auto [rc, out] = run("qpdf --show-object=trailer '" + f.path() + "' 2>&1");
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("/ID [ <" + first + "> <" + first + "> ]"), std::string::npos) << out;
  }
}

// A control byte and an invalid UTF-8 byte in the title are replaced identically in the XMP and in
// the information dictionary. The /Title is escaped from the replaced text, not from the raw
// title.
TEST(PdfA2b, InformationTitleEqualsXmpEvenForControlCharacters) {
  auto reg = mono_registry();
  PdfOptions o;
  o.pdf_profile = PdfProfile::Pdfa2b;
  o.title = std::string("a\x01" "b\xFF");
  const std::string pdf = must_write(document({text_page()}), reg, o);
  EXPECT_NE(pdf.find("a\xEF\xBF\xBD" "b\xEF\xBF\xBD</rdf:li>"), std::string::npos);
  EXPECT_NE(pdf.find("/Title (" + escape_pdf_text_string("a\xEF\xBF\xBD" "b\xEF\xBF\xBD") + ")"), std::string::npos);
  expect_qpdf_accepts(pdf);
}

TEST(PdfA2b, CallersOutputIntentIsUsedInstead) {
  auto reg = mono_registry();
  PdfOptions o;
  o.pdf_profile = PdfProfile::Pdfa2b;
  // A 200-byte dummy profile with four components, matching the CMYK output.
  o.output_intent = OutputIntent{std::string(200, 'c'), "Coated FOGRA39", std::nullopt, 4};
  o.color_space = ColorSpace::Cmyk;
  const std::string pdf = must_write(document({text_page()}), reg, o);
  EXPECT_NE(pdf.find("<< /N 4 /Length 200 >>"), std::string::npos);
  EXPECT_NE(pdf.find("/S /GTS_PDFA1 "), std::string::npos);
  EXPECT_NE(pdf.find("/OutputConditionIdentifier (Coated FOGRA39)"), std::string::npos);
  EXPECT_EQ(pdf.find("sRGB IEC61966-2.1"), std::string::npos);
  EXPECT_EQ(pdf.find("/OutputIntents [", pdf.find("/OutputIntents [") + 1), std::string::npos);  // one intent
  expect_qpdf_accepts(pdf);
}

TEST(PdfA2b, RefusalsNamePdfa2b) {
  auto reg = mono_registry();
  PdfOptions o;
  o.pdf_profile = PdfProfile::Pdfa2b;
  // Each configuration must be refused with exactly its message.
  struct Case {
    std::vector<Command> page;
    std::shared_ptr<const font::FontRegistry> registry;
    PdfOptions options;
    std::string message;
  };
  PdfOptions cmyk = o;
  cmyk.color_space = ColorSpace::Cmyk;
  PdfOptions bad_intent = o;
  bad_intent.output_intent = OutputIntent{"", "X", std::nullopt, 3};
  PdfOptions bad_components = o;
  bad_components.output_intent = OutputIntent{"icc", "X", std::nullopt, 2};
  PdfOptions blank_id = o;
  blank_id.output_intent = OutputIntent{"icc", "  ", std::nullopt, 3};
  PdfOptions v2 = o;
  v2.pdf_version = PdfVersion::V2_0;
  // A DrawString with no font set is refused as 'Helvetica'. An intent needs a non-empty profile,
  // 1, 3 or 4 components and an identifier that is more than spaces, and PDF 2.0 is refused.
  const Case cases[] = {
      {{canvas::DrawString{pt(1), pt(1), "x"}},
       reg,
       o,
       "pdfa2b requires embedded fonts; unresolved font 'Helvetica'. register an embeddable font asset."},
      {{canvas::SetFontName{"Nowhere Sans"}, canvas::DrawString{pt(1), pt(1), "x"}},
       reg,
       o,
       "pdfa2b requires embedded fonts; unresolved font 'Nowhere Sans'. register an embeddable font asset."},
      {text_page(), nullptr, o, "pdfa2b requires a font registry for embedded font resolution"},
      {text_page(), reg, cmyk, "pdfa2b with cmyk output requires an output intent"},
      {text_page(), reg, bad_intent, "pdfa2b output intent ICC profile cannot be empty"},
      {text_page(), reg, bad_components, "pdfa2b output intent n_components must be one of 1, 3, or 4 (got 2)"},
      {text_page(), reg, blank_id, "pdfa2b output intent identifier cannot be empty"},
      {text_page(), reg, v2, "pdfa2b requires pdf_version 1.7"},
  };
  for (const auto& c : cases) {
    auto r = write_with(document({c.page}), c.registry, c.options);
    // The assertion stops a case that was wrongly accepted before error() is read.
    ASSERT_FALSE(r.ok()) << c.message;
    EXPECT_EQ(r.error().message, c.message);
  }
  // No text needs no registry.
  EXPECT_TRUE(write_with(document({{canvas::DrawRect{pt(1), pt(1), pt(2), pt(2)}}}), nullptr, o).ok());
}

// PDF/A-2B forbids /AS in optional-content configurations and wants them named; other profiles keep theirs.
TEST(PdfA2b, OptionalContentConfigurationIsNamedWithoutAutoState) {
  auto reg = mono_registry();
  auto page = text_page();
  page.insert(page.begin(), canvas::BeginOptionalContent{"Watermark"});
  page.push_back(canvas::EndMarkedContent{});
  PdfOptions a;
  a.pdf_profile = PdfProfile::Pdfa2b;
  const std::string pdf = must_write(document({page}), reg, a);
  // The catalog is object 1; searching backwards takes the last header with that text.
  const std::string catalog = pdf.substr(pdf.rfind("1 0 obj\n"));
  const size_t oc = catalog.find("/OCProperties << /OCGs [");
  ASSERT_NE(oc, std::string::npos) << catalog;
  EXPECT_NE(catalog.find("] /D << /Name (Default) /Order [", oc), std::string::npos) << catalog;
  EXPECT_EQ(catalog.find("/AS"), std::string::npos) << catalog;
  expect_qpdf_accepts(pdf);
  // For Tagged, the dictionary equals the one built with the default profile argument. An empty
  // group list gives no dictionary at all under PDF/A-2B.
  EXPECT_EQ(ocproperties_dict({4}, PdfProfile::Tagged), ocproperties_dict({4}));
  EXPECT_EQ(ocproperties_dict({}, PdfProfile::Pdfa2b), "");
  // Under PDF/A-2B every group is listed in /OCGs, /Order and /ON, and the configuration is named
  // Default.
  EXPECT_EQ(ocproperties_dict({4, 5}, PdfProfile::Pdfa2b),
            "<< /OCGs [4 0 R 5 0 R] /D << /Name (Default) /Order [4 0 R 5 0 R] /ON [4 0 R 5 0 R] >> >>");
}

TEST(PdfFileId, ProfilesAndVersionsThatCarryIdAndTypedMetadata) {
  auto reg = mono_registry();
  struct Case {
    PdfProfile profile;
    PdfVersion version;
    bool id, metadata;
  };
  // At 1.7 only Pdfx4 and Pdfa2b carry /ID; at 2.0 every profile does. Metadata follows the
  // profile alone: present for all but None at either version. Pdfa2b at 2.0 has no row because it
  // is refused.
  const Case cases[] = {
      {PdfProfile::None, PdfVersion::V1_7, false, false},   {PdfProfile::Tagged, PdfVersion::V1_7, false, true},
      {PdfProfile::Pdfx4, PdfVersion::V1_7, true, true},    {PdfProfile::Pdfa2b, PdfVersion::V1_7, true, true},
      {PdfProfile::None, PdfVersion::V2_0, true, false},    {PdfProfile::Tagged, PdfVersion::V2_0, true, true},
      {PdfProfile::Pdfx4, PdfVersion::V2_0, true, true},
  };
  for (const auto& c : cases) {
    PdfOptions o;
    o.pdf_profile = c.profile;
    o.pdf_version = c.version;
    // Pdfx4 rows get a four-component intent; the other rows are written without one.
    if (c.profile == PdfProfile::Pdfx4) o.output_intent = OutputIntent{"icc", "FOGRA39", std::nullopt, 4};
    const std::string pdf = must_write(document({text_page()}), reg, o);
    const auto [a, b] = file_id(pdf);
    EXPECT_EQ(!a.empty(), c.id) << to_word(c.profile) << " " << to_word(c.version);
    // This also holds when both strings are empty.
    EXPECT_EQ(a, b);
    EXPECT_EQ(pdf.find("/Type /Metadata /Subtype /XML /Length ") != std::string::npos, c.metadata);
    // Without metadata the file must not mention /Metadata at all, so the catalog carries no
    // reference either.
    EXPECT_EQ(pdf.find("/Metadata ") != std::string::npos, c.metadata);
    if (c.id) {
      // A file with an identifier must be byte-identical on a second write.
      EXPECT_EQ(must_write(document({text_page()}), reg, o), pdf) << to_word(c.profile);
    }
    expect_qpdf_accepts(pdf);
  }
}

TEST(PdfFileId, IdentifierIsTheSameWhenWrittenToAFile) {
  auto reg = mono_registry();
  PdfOptions o;
  o.pdf_profile = PdfProfile::Pdfa2b;
  const std::string in_memory = must_write(document({text_page()}), reg, o);
  // mkstemp replaces the six X's with a unique suffix and opens the file; the writer then streams
  // into that descriptor.
  char path[] = "/tmp/vellora_pdf_id_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  auto n = document_to_pdf_with_metrics_and_registry_to_writer_with_logs(document({text_page()}), reg, o, fd,
                                                                         std::nullopt, std::nullopt);
  ::close(fd);
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  // The file is removed before the assertion, so a failed write leaves nothing behind.
  std::remove(path);
  ASSERT_TRUE(n.ok());
  // The streamed file must match the in-memory bytes, identifier included.
  EXPECT_EQ(ss.str(), in_memory);
}

// Profile None at PDF 1.7 with ASCII texts and only a standard font: neither /ID nor metadata, and the same
// bytes as before text strings, widths and identifiers were added.
TEST(PdfFileId, PlainAsciiFileKeepsItsBytes) {
  // The rectangle at y 10 with height 20 on this 100-pt page lands at 100 - 10 - 20 = 70.
  canvas::Document d = document({{canvas::SetFillColor{types::Color{1, 0, 0}},
                                  canvas::DrawRect{pt(10), pt(10), pt(50), pt(20)},
                                  canvas::SetFontName{"Times-Roman"}, canvas::SetFontSize{pt(12)},
                                  canvas::DrawString{pt(10), pt(40), "ASCII (text) \xE2\x80\x94 dash"}}},
                                200, 100);
  PdfOptions o;
  o.title = "Quarterly (Q3) report";
  o.lang = "en-GB";
  // Object 5 starts at byte 15: nine bytes of the version line and six of the binary comment line.
  // /Length 81 counts the content up to the newline after ET, not the extra newline before
  // endstream. Object 6 then starts at 146. The xref lists offsets by object number, although the
  // objects are written in the order 5, 6, 7, 3, 4, 2, 8, 1.
  const std::string expected =
      "%PDF-1.7\n"
      "%\xe2" "\xe3" "\xcf" "\xd3" "\n"
      "5 0 obj\n"
      "<< /Length 81 >>\n"
      "stream\n"
      "1 0 0 rg\n"
      "10 70 50 20 re\n"
      "f\n"
      "BT\n"
      "/F1 12 Tf\n"
      "10 48 Td\n"
      "(ASCII \\(text\\) \\227 dash) Tj\n"
      "ET\n"
      "\n"
      "endstream\n"
      "endobj\n"
      "6 0 obj\n"
      "<< /Type /Page /Parent 4 0 R /MediaBox [0 0 200 100] /Resources 3 0 R /Contents 5 0 R >>\n"
      "endobj\n"
      "7 0 obj\n"
      "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>\n"
      "endobj\n"
      "3 0 obj\n"
      "<< /Font << /F1 7 0 R >> >>\n"
      "endobj\n"
      "4 0 obj\n"
      "<< /Type /Pages /Parent 2 0 R /Count 1 /Kids [6 0 R] >>\n"
      "endobj\n"
      "2 0 obj\n"
      "<< /Type /Pages /Count 1 /Kids [4 0 R] >>\n"
      "endobj\n"
      "8 0 obj\n"
      "<< /Title (Quarterly \\(Q3\\) report) >>\n"
      "endobj\n"
      "1 0 obj\n"
      "<< /Type /Catalog /Pages 2 0 R /Lang (en-GB) /ViewerPreferences << /DisplayDocTitle true >> >>\n"
      "endobj\n"
      "xref\n"
      "0 9\n"
      "0000000000 65535 f \n"
      "0000000574 00000 n \n"
      "0000000463 00000 n \n"
      "0000000349 00000 n \n"
      "0000000392 00000 n \n"
      "0000000015 00000 n \n"
      "0000000146 00000 n \n"
      "0000000250 00000 n \n"
      "0000000520 00000 n \n"
      "trailer\n"
      "<< /Size 9 /Root 1 0 R /Info 8 0 R >>\n"
      "startxref\n"
      "684\n"
      "%%EOF";
  // Times-Roman is written as a standard Type1 font, so no registry is passed.
  EXPECT_EQ(must_write(d, nullptr, o), expected);
}

}  // namespace
}  // namespace vellora::pdf
