// Fonts from the registry: composite fonts with widths and ToUnicode, shaped TJ arrays and their cache, the
// glyph-id form, simple fonts under PDF/X-4, and text extraction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <random>
#include <regex>

#include "base/pool.h"
#include "base/unicode.h"
#include "font/registry.h"
#include "font/shaping.h"
#include "pdf/fonts.h"
#include "pdf/pdf_tools.h"
#include "pdf/text.h"
#include "sfnt/test_font_builder.h"

namespace vellora::pdf {
namespace {

using namespace testing;
using canvas::Command;

const char* kMono = VELLORA_FIXTURES_DIR "/fonts/DejaVuSansMono.ttf";

std::shared_ptr<const font::FontRegistry> mono_registry() {
  auto r = std::make_shared<font::FontRegistry>();
  r->register_file_with_source(kMono, font::FontSourceKind::File);
  return r;
}

// A hand-built OpenType font with CFF outlines: "OTTO" version, a 'CFF ' table (a header and four empty INDEXes)
// and metrics for "A", "V" and the space. No CFF font need be installed for the writer's simple-font path.
std::string tiny_cff_font() {
  using namespace testfont;
  auto tables = base_tables(1000, {500, 600, 700, 250},
                            cmap_table({{3, 1, cmap_format4({{'A', 1}, {'V', 2}, {' ', 3}})}}));
  tables["name"] = name_table({{3, 1, 1, utf16be(u"Tiny Cff")}, {3, 1, 4, utf16be(u"Tiny Cff")},
                               {3, 1, 6, utf16be(u"TinyCff")}});
  tables["OS/2"] = os2_table(Os2Values{});
  tables["post"] = post_table(0, -100, 50, false);
  tables["CFF "] = std::string("\x01\x00\x04\x01", 4) + std::string(8, '\0');
  return build_font(tables, 0x4F54544F);  // "OTTO"
}

std::string write_with(const canvas::Document& doc, std::shared_ptr<const font::FontRegistry> reg,
                       const PdfOptions& o = {}) {
  auto r = document_to_pdf_with_metrics_and_registry_with_logs(doc, std::move(reg), o, std::nullopt, std::nullopt);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
  return r.ok() ? *r : std::string();
}

struct RegistryWriter {
  std::string bytes;
  std::optional<PdfStreamWriter> w;
  explicit RegistryWriter(std::shared_ptr<const font::FontRegistry> reg, PdfOptions o = {}) {
    auto r = PdfStreamWriter::create(Sink::memory(bytes), pt(612), pt(842), std::move(reg), o, std::nullopt,
                                     std::nullopt);
    if (r.ok()) w.emplace(std::move(*r));
  }
  std::string render(const std::vector<Command>& cmds) {
    auto r = w->render_commands(cmds, w->page_height, true, 0);
    EXPECT_TRUE(r.ok());
    return r.ok() ? *r : std::string();
  }
};

TEST(PdfFonts, CompositeFontObjects) {
  auto reg = mono_registry();
  ASSERT_EQ(reg->fonts().size(), 1u);
  const std::vector<Command> page = {canvas::SetFontName{"dejavu sans mono"},
                                     canvas::DrawString{pt(72), pt(72), "Hi \xD0\x96 fi"}};
  const std::string pdf = write_with(document({page}), reg);
  // The font reserved 5..9 after the page's content 5 and page 6: file 7, descriptor 8, CID font 9, ToUnicode 10,
  // Type0 11.
  // The embedded program is a subset, named with its "ABCDEF+" tag.
  const std::string type0 = object_body(pdf, 11);
  const std::string tag = type0.substr(type0.find("/BaseFont /") + 11, 7);
  EXPECT_EQ(type0, "<< /Type /Font /Subtype /Type0 /BaseFont /" + tag +
                       "DejaVuSansMono /Encoding /Identity-H /DescendantFonts [9 0 R] /ToUnicode 10 0 R >>");
  const std::string cid = object_body(pdf, 9);
  EXPECT_NE(cid.find("/Subtype /CIDFontType2 /BaseFont /" + tag +
                     "DejaVuSansMono /CIDSystemInfo << /Registry (Adobe) "
                     "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 8 0 R /W ["),
            std::string::npos)
      << cid;
  EXPECT_NE(cid.find(" [602]"), std::string::npos) << cid;  // 1233 of 2048 units
  EXPECT_NE(object_body(pdf, 8).find("/Type /FontDescriptor /FontName /" + tag + "DejaVuSansMono /Flags 33 "),
            std::string::npos)
      << object_body(pdf, 8);
  EXPECT_NE(object_body(pdf, 8).find("/FontFile2 7 0 R >>"), std::string::npos);
  const std::string file = object_body(pdf, 7);
  EXPECT_EQ(file.substr(0, 12), "<< /Length1 ");
  EXPECT_NE(object_body(pdf, 10).find("beginbfchar"), std::string::npos);
  EXPECT_NE(object_body(pdf, 10).find("<0020>"), std::string::npos);
  expect_qpdf_accepts(pdf);
  auto text = pdftotext(pdf);
  if (!text) GTEST_SKIP() << "pdftotext not installed";
  EXPECT_NE(text->find("Hi \xD0\x96 fi"), std::string::npos) << *text;
}

TEST(PdfFonts, UnusedCompositeFontListsOnlyTheSpace) {
  auto reg = mono_registry();
  const std::string pdf = write_with(document({{canvas::SetFontName{"DejaVuSansMono"}}}), reg);
  const uint16_t space = reg->map_glyph_id_for_char("DejaVuSansMono", U' ');
  ASSERT_NE(space, 0);
  EXPECT_NE(object_body(pdf, 9).find("/W [" + std::to_string(space) + " [602]] /CIDToGIDMap /Identity >>"),
            std::string::npos)
      << object_body(pdf, 9);
  EXPECT_NE(object_body(pdf, 10).find("1 beginbfchar\n"), std::string::npos);
  expect_qpdf_accepts(pdf);
}

TEST(PdfFonts, GlyphIdStringsWithoutShaping) {
  auto reg = mono_registry();
  PdfOptions o;
  o.shape_text = false;
  RegistryWriter m(reg, o);
  const uint16_t a = reg->map_glyph_id_for_char("DejaVu Sans Mono", U'A');
  const uint16_t b = reg->map_glyph_id_for_char("DejaVu Sans Mono", U'B');
  // The unmapped character draws nothing and moves the pen by glyph 0's advance (1233 of 2048 units).
  char expected[64];
  std::snprintf(expected, sizeof expected, "[<%04X%04X> -602] TJ\n", a, b);
  const std::string s = m.render({canvas::SetFontName{"DejaVu Sans Mono"}, canvas::DrawString{pt(0), pt(0), "AB\xEE\x80\x80"}});
  EXPECT_NE(s.find(expected), std::string::npos) << s;
  const auto& f = m.w->fonts.at("dejavusansmono");
  EXPECT_EQ(f.kind, StreamFontKind::Type0);
  EXPECT_EQ(f.used_glyphs.size(), 2u);  // the unmapped character is not recorded
  EXPECT_EQ(f.used_glyphs.at(a), "A");
  EXPECT_EQ(m.render({canvas::SetFontName{"DejaVu Sans Mono"}, canvas::DrawString{pt(0), pt(0), ""}}),
            "BT\n/F1 12 Tf\n0 830 Td\n<> Tj\nET\n");
}

TEST(PdfFonts, InvisibleCharactersDrawNothingShapedOrNot) {
  // Each text writes the file of the same text without its invisible characters: no glyph, no advance, and
  // no trace in the ToUnicode map. The last two texts hold nothing else; DejaVu Sans Mono lacks the isolates,
  // the byte-order mark and the tag character, and has zero-advance glyphs for the others.
  const struct {
    const char* text;
    const char* visible;
  } cases[] = {
      {"Word\xE2\x81\xA0joiner", "Wordjoiner"},
      {"\xEF\xBB\xBFLead ab\xE2\x80\x8C" "cd ij\xE2\x80\x8Fkl", "Lead abcd ijkl"},
      {"a\xE2\x81\xA6" "bc\xE2\x81\xA9" "d tag\xF3\xA0\x81\x81s", "abcd tags"},
      {"Brand\xC2\xA9\xEF\xB8\x8F and Brand\xC2\xA9", "Brand\xC2\xA9 and Brand\xC2\xA9"},
      {"\xE2\x81\xA0", ""},
      {"\xEF\xBB\xBF\xE2\x80\x8D\xF3\xA0\x81\x81", ""},
  };
  auto reg = mono_registry();
  for (const bool shape : {true, false}) {
    PdfOptions o;
    o.shape_text = shape;
    for (const auto& c : cases) {
      auto pdf = [&](const char* text) {
        return write_with(document({{canvas::SetFontName{"DejaVu Sans Mono"}, canvas::DrawString{pt(9), pt(9), text}}}),
                          reg, o);
      };
      EXPECT_EQ(pdf(c.text), pdf(c.visible)) << c.text << (shape ? " shaped" : " unshaped");
    }
  }
  PdfOptions unshaped;
  unshaped.shape_text = false;
  RegistryWriter m(reg, unshaped);
  EXPECT_EQ(m.render({canvas::SetFontName{"DejaVu Sans Mono"}, canvas::DrawString{pt(0), pt(0), "\xE2\x81\xA6"}}),
            "BT\n/F1 12 Tf\n0 830 Td\n<> Tj\nET\n");
  EXPECT_TRUE(m.w->fonts.at("dejavusansmono").used_glyphs.empty());
}

TEST(PdfFonts, UnshapedSoftHyphenKeepsItsGlyph) {
  // Header and watermark text reach the writer with their soft hyphens, measured by the width table with the
  // hyphen's width, so the glyph-id string draws it.
  auto reg = mono_registry();
  PdfOptions unshaped;
  unshaped.shape_text = false;
  RegistryWriter m(reg, unshaped);
  const uint16_t hyphen = reg->map_glyph_id_for_char("DejaVu Sans Mono", 0xAD);
  ASSERT_NE(hyphen, 0);
  char expected[64];
  std::snprintf(expected, sizeof expected, "<%04X%04X%04X> Tj\n", reg->map_glyph_id_for_char("DejaVu Sans Mono", U'A'),
                hyphen, reg->map_glyph_id_for_char("DejaVu Sans Mono", U'B'));
  const std::string s =
      m.render({canvas::SetFontName{"DejaVu Sans Mono"}, canvas::DrawString{pt(0), pt(0), "A\xC2\xAD" "B"}});
  EXPECT_NE(s.find(expected), std::string::npos) << s;
}

TEST(PdfFonts, ShapedRunsAreCachedPerDocumentSizeAndText) {
  auto reg = mono_registry();
  RegistryWriter m(reg);
  const Command font = canvas::SetFontName{"DejaVuSansMono"};
  const std::string first = m.render({font, canvas::DrawString{pt(0), pt(0), "AVA"}});
  EXPECT_NE(first.find("] TJ\n"), std::string::npos) << first;
  EXPECT_EQ(m.w->tj_cache.size(), 1u);
  m.render({font, canvas::DrawString{pt(0), pt(0), "AVA"}});
  EXPECT_EQ(m.w->tj_cache.size(), 1u);
  m.render({font, canvas::SetFontSize{pt(20)}, canvas::DrawString{pt(0), pt(0), "AVA"}});
  EXPECT_EQ(m.w->tj_cache.size(), 2u);
  // A monospaced run without offsets: glyphs only, no adjustments.
  const uint16_t a = reg->map_glyph_id_for_char("DejaVuSansMono", U'A');
  const uint16_t v = reg->map_glyph_id_for_char("DejaVuSansMono", U'V');
  char tj[64];
  std::snprintf(tj, sizeof tj, "[<%04X> <%04X> <%04X>] TJ\n", a, v, a);
  EXPECT_NE(first.find(tj), std::string::npos) << first;
  // Text whose glyphs are all missing moves the pen by glyph 0's advance, and is cached like any other.
  const std::string missing = m.render({font, canvas::DrawString{pt(0), pt(0), "\xEE\x80\x80"}});
  EXPECT_NE(missing.find("[-602] TJ\n"), std::string::npos) << missing;
  EXPECT_EQ(m.w->tj_cache.size(), 3u);
}

// The glyph ids of a TJ line, in order.
std::vector<uint16_t> tj_glyphs(const std::string& content) {
  std::vector<uint16_t> out;
  const size_t from = content.find('['), to = content.find("] TJ");
  if (from == std::string::npos || to == std::string::npos) return out;
  const std::string body = content.substr(from, to - from);
  static const std::regex glyph("<([0-9A-F]{4})>");
  for (std::sregex_iterator it(body.begin(), body.end(), glyph), end; it != end; ++it) {
    out.push_back(static_cast<uint16_t>(std::stoul((*it)[1].str(), nullptr, 16)));
  }
  return out;
}

TEST(PdfFonts, MixedLinesAreWrittenInBidiOrder) {
  // Each text and its characters as a browser shows them, left to right (one glyph each in DejaVu Sans).
  const std::string alef = "\xD7\x90", bet = "\xD7\x91", gimel = "\xD7\x92", dalet = "\xD7\x93";
  const std::pair<std::string, std::string> cases[] = {
      {"ab " + alef + bet + " 12", "ab 12 " + bet + alef},
      {alef + bet + " 123 " + gimel + dalet, dalet + gimel + " 123 " + bet + alef},
      {"Invoice 12 " + alef + bet + " " + gimel, "Invoice 12 " + gimel + " " + bet + alef},
      {"Total: 1.5 \xE2\x82\xAA " + alef + bet, "Total: 1.5 \xE2\x82\xAA " + bet + alef},
  };
  const char* sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!std::filesystem::exists(sans)) GTEST_SKIP() << "needs DejaVu Sans";
  auto reg = std::make_shared<font::FontRegistry>();
  reg->register_file_with_source(sans, font::FontSourceKind::File);
  RegistryWriter m(reg);
  for (const auto& [text, shown] : cases) {
    std::vector<uint16_t> expected;
    for (char32_t c : base::utf8_to_u32(shown)) {
      expected.push_back(reg->map_glyph_id_for_char("DejaVu Sans", c));
      ASSERT_NE(expected.back(), 0) << static_cast<uint32_t>(c);
    }
    const std::string s = m.render({canvas::SetFontName{"DejaVu Sans"}, canvas::DrawString{pt(0), pt(0), text}});
    EXPECT_EQ(tj_glyphs(s), expected) << text << "\n" << s;
  }
  // Glyphs stand for their own characters, whichever run drew them.
  const auto& used = m.w->fonts.at("dejavusans").used_glyphs;
  EXPECT_EQ(used.at(reg->map_glyph_id_for_char("DejaVu Sans", U'\u05D0')), alef);
  EXPECT_EQ(used.at(reg->map_glyph_id_for_char("DejaVu Sans", U'2')), "2");
}

// What a run's operand must be, worked out afresh for every run: the whole text shaped, or the glyph-id string
// when the shaped line would hold nothing (a TJ array with glyph 0's advance in place of each glyph 0); and the
// glyph texts, the first recorded for each glyph kept.
std::string fresh_operand(const font::RegisteredFont& face, const std::string& text,
                          std::map<uint16_t, std::string>& glyphs) {
  if (auto shaped = shape_text_with_plans(face, text, /*notdef_advances=*/true)) {
    for (const GlyphText& t : shaped->glyph_text) glyphs.try_emplace(t.glyph, text.substr(t.start, t.length));
    return shaped->tj;
  }
  const int64_t upem = font::units_per_em(face);
  const int64_t notdef = (int64_t{font::glyph_advance(face, 0).value_or(0)} * 1000 + upem / 2) / upem;
  std::vector<std::string> items;
  bool holds_notdef = false;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t start = pos;
    const char32_t c = base::next_code_point(text, pos);
    const uint16_t g = font::glyph_id_for_char(face, c);
    if (g == 0) {
      holds_notdef = true;
      if (notdef != 0) items.push_back(std::to_string(-notdef));
      continue;
    }
    char hex[5];
    std::snprintf(hex, sizeof hex, "%04X", g);
    if (items.empty() || items.back()[0] != '<') items.push_back("<");
    items.back() += hex;
    glyphs.try_emplace(g, text.substr(start, pos - start));
  }
  if (!holds_notdef) return (items.empty() ? "<" : items.front()) + "> Tj\n";
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ' ';
    out += items[i];
    if (items[i][0] == '<') out += '>';
  }
  return out + "] TJ\n";
}

// Texts for the cache: words with kerning pairs, ligatures, marks and punctuation, Greek, Cyrillic, Hebrew (shaped
// whole, or run by run beside Latin), a character no test font has, empty and blank texts; many of them drawn more than once.
std::vector<std::string> cache_texts() {
  const char* words[] = {"AVA", "Wave", "office", "ffi", "T.", "(x)", "1/2", "caf\xC3\xA9", "e\xCC\x81t",
                         "\xCE\xB1\xCE\xB2", "\xD0\xBC\xD0\xB8\xD1\x80", "...", "To", "\t", "B", "A", "V"};
  std::mt19937 rng(11);
  std::vector<std::string> out = {"", " ", "A V", "B A", "A \xCC\x81", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D A",
                                  "\xE4\xB8\xAD", "x \xE4\xB8\xAD y",
                                  // Mixed directions, shaped run by run: runs shared between texts, a mark
                                  // opening a run, bidi controls.
                                  "AVA \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 12 To", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 34 To",
                                  "\xD7\x90\xCC\x81 office \xD7\x91", "\xE2\x80\xAE" "Wave\xE2\x80\xAC \xD7\x90"};
  for (int n = 0; n < 200; ++n) {
    std::string t;
    const int count = 1 + static_cast<int>(rng() % 10);
    for (int k = 0; k < count; ++k) {
      if (k > 0) t += rng() % 5 == 0 ? "  " : " ";
      t += words[rng() % (sizeof words / sizeof *words)];
    }
    out.push_back(t);
  }
  for (int n = 0; n < 100; ++n) out.push_back(out[rng() % out.size()]);
  return out;
}

TEST(PdfFonts, CachedRunsMatchAFreshShapingOfTheWholeText) {
  // Word by word in the DejaVu fonts and a kerned synthetic font; whole in a font whose ligature joins the space
  // to the next letter. Every run, from the cache or not, must equal a fresh shaping of its whole text.
  using namespace testfont;
  auto reg = std::make_shared<font::FontRegistry>();
  reg->register_file_with_source(kMono, font::FontSourceKind::File);
  std::vector<std::string> names = {"DejaVu Sans Mono"};
  if (std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")) {
    reg->register_file_with_source("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", font::FontSourceKind::File);
    names.push_back("DejaVu Sans");
  }
  for (const auto& [name, gsub] :
       {std::pair{u"Kerned", layout_table("liga", {{4, 0, {ligature_subst(kLetterA, {kLetterV}, kLetterLigature)}}})},
        std::pair{u"Joined",
                  layout_table("liga", {{4, 0, {ligature_subst(kLetterSpace, {kLetterA}, kLetterLigature)}}})}}) {
    const std::map<std::string, std::string> extra = {
        {"GSUB", gsub}, {"GPOS", layout_table("kern", {{2, 0, {pair_pos(kLetterV, kLetterA, -120)}}})}};
    auto added = reg->register_bytes_with_source_kind(letters_font(name, extra), std::nullopt,
                                                      font::FontSourceKind::Bytes);
    ASSERT_TRUE(added.ok());
    names.push_back(*added);
  }
  const std::vector<std::string> texts = cache_texts();
  for (const std::string& name : names) {
    const font::RegisteredFont* face = reg->resolve(name);
    ASSERT_NE(face, nullptr);
    RegistryWriter m(reg);
    std::map<uint16_t, std::string> expected_glyphs;
    for (int document = 0; document < 2; ++document) {
      for (size_t i = 0; i < texts.size(); ++i) {
        const types::Pt size = pt(i % 3 == 0 ? 9 : 12);
        const std::string s = m.render({canvas::SetFontName{name}, canvas::SetFontSize{size},
                                        canvas::DrawString{pt(0), pt(0), texts[i]}});
        const size_t from = s.find(" Td\n");
        ASSERT_NE(from, std::string::npos) << s;
        EXPECT_EQ(s.substr(from + 4, s.size() - from - 4 - 3), fresh_operand(*face, texts[i], expected_glyphs))
            << name << ": \"" << texts[i] << "\"";
      }
      EXPECT_GT(m.w->tj_cache.size(), 0u);
      m.w->tj_cache.clear();  // as every new document does
      EXPECT_EQ(m.w->tj_cache.size(), 0u);
    }
    EXPECT_EQ(m.w->fonts.begin()->second.used_glyphs, expected_glyphs) << name;
  }
}

TEST(PdfFonts, KindsByOptionsAndProfile) {
  auto reg = mono_registry();
  PdfOptions off;
  off.unicode_support = false;
  const std::vector<Command> page = {canvas::SetFontName{"DejaVu Sans Mono"}, canvas::DrawString{pt(9), pt(9), "ok"}};
  const std::string plain = write_with(document({page}), reg, off);
  EXPECT_NE(plain.find("<< /Type /Font /Subtype /Type1 /BaseFont /DejaVuSansMono /Encoding /WinAnsiEncoding >>"),
            std::string::npos);
  PdfOptions x4 = off;
  x4.pdf_profile = PdfProfile::Pdfx4;
  x4.output_intent = OutputIntent{"icc", "FOGRA39", std::nullopt, 4};
  const std::string simple = write_with(document({page}), reg, x4);
  const std::string dict = object_body(simple, 9);
  EXPECT_TRUE(std::regex_search(dict, std::regex("^<< /Type /Font /Subtype /TrueType /BaseFont /[A-Z]{6}\\+"
                                                 "DejaVuSansMono /FirstChar 32 /LastChar 255 /Widths \\[602 602")))
      << dict;
  EXPECT_NE(dict.find("/FontDescriptor 8 0 R /Encoding /WinAnsiEncoding >>"), std::string::npos);
  expect_qpdf_accepts(simple);
  auto text = pdftotext(simple);
  if (text) {
    EXPECT_NE(text->find("ok"), std::string::npos);
  }

  auto r = document_to_pdf_with_metrics_and_registry_with_logs(
      document({{canvas::DrawString{pt(1), pt(1), "x"}}}), reg, x4, std::nullopt, std::nullopt);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message,
            "pdfx4 requires embedded fonts; unresolved font 'Helvetica'. register an embeddable font asset.");
}

TEST(PdfFonts, ShapedAdjustmentsKeepThePenOnTheShapedAdvance) {
  // The numbers of a TJ array move the pen by (advance width - shaped advance) per glyph, offsets cancelling,
  // so the whole run advances by the sum of the shaped advances.
  auto reg = mono_registry();
  const font::RegisteredFont* f = reg->resolve("DejaVuSansMono");
  ASSERT_NE(f, nullptr);
  const std::string text = "q\xCC\x81" "b\xD0\x96";
  auto shaped = shape_text_with_plans(*f, text, /*notdef_advances=*/true);
  ASSERT_TRUE(shaped);
  ASSERT_EQ(shaped->tj.substr(0, 1), "[");
  ASSERT_EQ(shaped->tj.substr(shaped->tj.size() - 5), "] TJ\n");
  int64_t widths = 0, numbers = 0;
  std::string body = shaped->tj.substr(1, shaped->tj.size() - 6);
  size_t pos = 0;
  while (pos < body.size()) {
    size_t end = body.find(' ', pos);
    if (end == std::string::npos) end = body.size();
    const std::string item = body.substr(pos, end - pos);
    if (item[0] == '<') {
      const auto g = static_cast<uint16_t>(std::stoul(item.substr(1, 4), nullptr, 16));
      widths += std::lround(font::glyph_advance(*f, g).value_or(0) * 1000.0f / font::units_per_em(*f));
    } else {
      numbers += std::stoll(item);
    }
    pos = end + 1;
  }
  int64_t shaped_advance = 0;
  for (const auto& g : font::shape_text(*f, text, font::TextDirection::LeftToRight)) {
    if (g.glyph_id != 0) shaped_advance += std::lround(g.x_advance * 1000.0f / font::units_per_em(*f));
  }
  EXPECT_EQ(widths - numbers, shaped_advance) << shaped->tj;
  // The mark shares its base's cluster, so both glyphs stand for the combined text.
  const uint16_t q = reg->map_glyph_id_for_char("DejaVuSansMono", U'q');
  auto entry = std::find_if(shaped->glyph_text.begin(), shaped->glyph_text.end(),
                            [&](const GlyphText& t) { return t.glyph == q; });
  ASSERT_NE(entry, shaped->glyph_text.end());
  EXPECT_EQ(text.substr(entry->start, entry->length), "q\xCC\x81");
  EXPECT_FALSE(shape_text_with_plans(*f, "", /*notdef_advances=*/true));
}

TEST(PdfFonts, CffOutlinesMakeASimpleType1FontWithFontFile3) {
  auto reg = std::make_shared<font::FontRegistry>();
  auto name = reg->register_bytes_with_source_kind(tiny_cff_font(), "cff.otf", font::FontSourceKind::Bytes);
  ASSERT_TRUE(name.ok());
  const font::RegisteredFont* f = reg->resolve(*name);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->is_cff);
  const std::vector<Command> page = {canvas::SetFontName{*name}, canvas::DrawString{pt(72), pt(72), "AVA VA"}};
  // Unicode fonts on: still a simple WinAnsi font, shown with one-byte codes, never shaped.
  RegistryWriter m(reg);
  EXPECT_NE(m.render(page).find("(AVA VA) Tj\n"), std::string::npos);
  EXPECT_EQ(m.w->fonts.begin()->second.kind, StreamFontKind::Simple);
  EXPECT_FALSE(m.w->fonts.begin()->second.two_byte);

  PdfOptions x4;
  x4.pdf_profile = PdfProfile::Pdfx4;
  x4.output_intent = OutputIntent{"icc", "FOGRA39", std::nullopt, 4};
  for (const PdfOptions& o : {PdfOptions{}, x4}) {
    const std::string pdf = write_with(document({page}), reg, o);
    // Content 5, page 6, then the font's block: file 7, descriptor 8, font 9. The program is a compressed
    // subset, named with its "ABCDEF+" tag.
    const std::string file = object_body(pdf, 7);
    EXPECT_TRUE(std::regex_match(file.substr(0, file.find(" >>\nstream\n")),
                                 std::regex("<< /Length1 \\d+ /Subtype /OpenType /Filter /FlateDecode /Length \\d+")))
        << file.substr(0, 80);
    const std::string dict = object_body(pdf, 9);
    const std::string tag = dict.substr(dict.find("/BaseFont /") + 11, 7);
    const std::string base = tag + sanitize_font_name(*name);
    EXPECT_NE(object_body(pdf, 8).find("/Type /FontDescriptor /FontName /" + base + " "), std::string::npos);
    EXPECT_NE(object_body(pdf, 8).find(" /FontFile3 7 0 R >>"), std::string::npos) << object_body(pdf, 8);
    EXPECT_EQ(dict, truetype_font_object(*f, 8, tag));
    EXPECT_EQ(object_body(pdf, 9).rfind("<< /Type /Font /Subtype /Type1 /BaseFont /" + base +
                                            " /FirstChar 32 /LastChar 255 /Widths [250 ",
                                        0),
              0u)
        << object_body(pdf, 9);
    EXPECT_NE(object_body(pdf, 3).find("/Font << /F1 9 0 R >>"), std::string::npos);
    expect_qpdf_accepts(pdf);
    if (auto text = pdftotext(pdf)) {
      EXPECT_NE(text->find("AVA VA"), std::string::npos) << *text;
    }
  }
}

TEST(PdfFonts, ZeroAdvanceTakesTheMissingWidthAndNoGlyphsLeaveNoWidthArray) {
  // A TrueType font where 'A' has no advance and 'B' 600 of 1000 units; with a space glyph of 250 (which is also
  // the missing width), or without a space at all.
  auto registry_with = [](bool space) {
    using namespace testfont;
    std::map<uint32_t, uint16_t> cmap = {{'A', 1}, {'B', 2}};
    if (space) cmap[' '] = 3;
    auto tables = base_tables(1000, {500, 0, 600, 250}, cmap_table({{3, 1, cmap_format4(cmap)}}));
    tables["name"] = name_table({{3, 1, 1, utf16be(u"Zero Adv")}, {3, 1, 4, utf16be(u"Zero Adv")}});
    tables["OS/2"] = os2_table(Os2Values{});
    tables["post"] = post_table(0, -100, 50, false);
    auto reg = std::make_shared<font::FontRegistry>();
    EXPECT_TRUE(reg->register_bytes_with_source_kind(build_font(tables), std::nullopt, font::FontSourceKind::Bytes)
                    .ok());
    return reg;
  };
  PdfOptions o;
  o.shape_text = false;
  auto spaced = registry_with(true);
  ASSERT_EQ(spaced->fonts().at(0).metrics.missing_width, 250);
  const std::string used = write_with(
      document({{canvas::SetFontName{"Zero Adv"}, canvas::DrawString{pt(1), pt(1), "AB"}}}), spaced, o);
  EXPECT_NE(object_body(used, 9).find("/FontDescriptor 8 0 R /W [1 [250] 2 [600] 3 [250]] /CIDToGIDMap /Identity >>"),
            std::string::npos)
      << object_body(used, 9);
  expect_qpdf_accepts(used);
  const std::string unused = write_with(document({{canvas::SetFontName{"Zero Adv"}}}), registry_with(false), o);
  EXPECT_NE(object_body(unused, 9).find("/FontDescriptor 8 0 R  /CIDToGIDMap /Identity >>"), std::string::npos)
      << object_body(unused, 9);
  EXPECT_EQ(object_body(unused, 10).find("beginbfchar"), std::string::npos);
  expect_qpdf_accepts(unused);
}

// Several pages resolved in order and their content emitted at once on the pool give the bytes and debug lines of
// one page after another: composite-font runs met again on later pages (shaped and unshaped), fonts changed inside
// saved groups, lossy simple-font text, a form drawn before its definition on the same page, blend modes, optional
// content and tags. 100 pages make two runs.
TEST(PdfFonts, PagesEmittedOnSeveralThreadsGiveTheBytesAndDebugLinesOfOneThread) {
  const std::vector<std::string> shared = {"Total due", "\xC3\x89t\xC3\xA9 \xE2\x89\xA4 hiver", "AB\xEE\x80\x80"};
  std::vector<std::vector<Command>> pages;
  for (int i = 0; i < 100; ++i) {
    std::vector<Command> page;
    page.push_back(canvas::BeginTag{"P", static_cast<uint32_t>(i), {}, {}, {}, {}, false});
    page.push_back(canvas::DrawString{pt(72), pt(60), "default font " + std::to_string(i)});
    page.push_back(canvas::SaveState{});
    page.push_back(canvas::SetFontName{"DejaVu Sans Mono"});
    page.push_back(canvas::SetFontSize{pt(9 + i % 3)});
    page.push_back(canvas::DrawString{pt(72), pt(72), shared[i % shared.size()]});
    page.push_back(canvas::SaveState{});
    page.push_back(canvas::SetFontName{i % 2 ? "Times-Roman" : "Courier"});
    page.push_back(canvas::DrawString{pt(72), pt(84), i % 4 ? "x \xE2\x89\xA4 y" : "\xE4\xB8\xAD page"});
    page.push_back(canvas::RestoreState{});
    page.push_back(canvas::DrawString{pt(72), pt(96), "line " + std::to_string(i) + " " + shared[0]});
    page.push_back(canvas::RestoreState{});
    page.push_back(canvas::DrawString{pt(72), pt(108), "after the group"});
    if (i % 9 == 4) {
      const std::string id = "form" + std::to_string(i);
      page.push_back(canvas::DrawForm{pt(5), pt(5), pt(20), pt(10), id});  // not defined yet: draws nothing
      page.push_back(canvas::DefineForm{id, pt(10), pt(5), {canvas::DrawRect{pt(0), pt(0), pt(2), pt(2)}}});
      page.push_back(canvas::DrawForm{pt(5), pt(5), pt(20), pt(10), id});
    }
    page.push_back(canvas::SetBlendMode{static_cast<types::MixBlendMode>(i % 3)});
    page.push_back(canvas::BeginOptionalContent{"layer" + std::to_string(i % 3)});
    for (int k = 0; k < 8; ++k) page.push_back(canvas::DrawRect{pt(k), pt(i), pt(3), pt(4)});
    page.push_back(canvas::EndMarkedContent{});
    page.push_back(canvas::EndTag{});
    pages.push_back(std::move(page));
  }
  const canvas::Document doc = document(pages);
  char dir[] = "/tmp/vellora_pdf_threads_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const auto write = [&](int threads, const PdfOptions& o, std::string& log) {
    const std::string path = std::string(dir) + "/debug" + std::to_string(threads) + ".log";
    std::string pdf;
    {
      auto dbg = debug::DebugLogger::create(path);
      EXPECT_TRUE(dbg.ok());
      base::with_pool_concurrency(threads, [&] {
        auto r = document_to_pdf_with_metrics_and_registry_with_logs(doc, mono_registry(), o, *dbg, std::nullopt);
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
        if (r.ok()) pdf = *r;
      });
    }
    std::ifstream in(path);
    std::stringstream lines;
    lines << in.rdbuf();
    // Timings aside, the lines must match.
    log = std::regex_replace(lines.str(), std::regex("\"ms\":[0-9.]+"), "\"ms\":0");
    std::filesystem::remove(path);
    return pdf;
  };
  PdfOptions tagged;
  tagged.pdf_profile = PdfProfile::Tagged;
  PdfOptions unshaped;
  unshaped.shape_text = false;
  for (const PdfOptions& o : {PdfOptions{}, tagged, unshaped}) {
    std::string one_log, many_log;
    const std::string one = write(1, o, one_log);
    const std::string many = write(4, o, many_log);
    ASSERT_FALSE(one.empty());
    EXPECT_EQ(many, one);
    EXPECT_EQ(many_log, one_log);
    EXPECT_NE(one_log.find("pdf.winansi.lossy"), std::string::npos);
    expect_qpdf_accepts(many);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vellora::pdf
