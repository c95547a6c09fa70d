// Fallback runs, the missing-glyph report, text measuring (table, shaper, estimate) and the width cache.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "font/registry.h"
#include "font/glyph_lookup.h"
#include "font/shaping.h"
#include "font_test_support.h"

namespace {

using namespace vellora;
using namespace vellora::fonttest;
using font::FontRegistry;
using font::FontRun;
using font::FontSourceKind;
using types::Pt;

Pt pt(int64_t milli) { return Pt::from_milli(milli); }

// "Latin": a synthetic font with 'A', 'V' and U+00E9 only; "Mono": DejaVu Sans Mono.
FontRegistry two_font_registry() {
  FontRegistry reg;
  EXPECT_TRUE(reg.register_bytes_with_source_kind(named_font(u"Latin", u"", u"LatinPS"), std::nullopt,
                                                  FontSourceKind::Bytes));
  reg.register_file_with_source(mono_path(), FontSourceKind::File);
  EXPECT_EQ(reg.fonts().size(), 2u);
  return reg;
}

TEST(FallbackRuns, SplitByTheFirstFontHavingEachCharacter) {
  FontRegistry reg = two_font_registry();
  struct Case {
    const char* what;
    std::string primary;
    std::vector<std::string> fallbacks;
    std::string text;
    std::vector<FontRun> runs;
  } cases[] = {
      {"empty text", "Latin", {"Mono"}, "", {}},
      {"all in the primary", "Latin", {"DejaVu Sans Mono"}, "AVA", {{"AVA", "Latin"}}},
      {"fallback for what the primary lacks", "Latin", {"DejaVu Sans Mono"}, "AxV",
       {{"A", "Latin"}, {"x", "DejaVu Sans Mono"}, {"V", "Latin"}}},
      {"missing everywhere joins the primary's runs", "Latin", {"DejaVu Sans Mono"}, "A\xF0\x9F\x82\xA1V",
       {{"A\xF0\x9F\x82\xA1V", "Latin"}}},
      {"unregistered primary", "Nobody", {"dejavu sans mono"}, "xy", {{"xy", "dejavu sans mono"}}},
      {"no registered font", "Nobody", {"Nothing"}, "xy", {{"xy", "Nobody"}}},
      {"no fallbacks: one run", "Latin", {}, "A\xC3\xA9x\xF0\x9F\x82\xA1", {{"A\xC3\xA9x\xF0\x9F\x82\xA1", "Latin"}}},
      {"no fallbacks: invalid bytes replaced", "Nobody", {}, "a\xFF" "b\xC3",
       {{"a\xEF\xBF\xBD" "b\xEF\xBF\xBD", "Nobody"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reg.split_text_by_fallbacks(c.primary, c.fallbacks, c.text), c.runs) << c.what;
  }
}

TEST(FallbackRuns, MissingGlyphReport) {
  FontRegistry reg = two_font_registry();
  glyph_report::GlyphReport report;
  // U+1F0A1 (a playing card) is in neither font; ASCII is never reported, even when missing.
  reg.report_missing_glyphs("Nobody", {"Latin"}, "x\xF0\x9F\x82\xA1\xC3\xA9\xF0\x9F\x82\xA1", report);
  ASSERT_EQ(report.size(), 1u);
  const auto& card = report.at(0x1F0A1);
  EXPECT_EQ(card.character, U'\U0001F0A1');
  EXPECT_EQ(card.count, 2u);
  EXPECT_EQ(card.fonts_tried, (std::vector<std::string>{"Latin"}));

  reg.report_missing_glyphs("DejaVu Sans Mono", {"Latin"}, "\xF0\x9F\x82\xA1\xE2\x82\xAC", report);
  EXPECT_EQ(report.at(0x1F0A1).count, 3u);
  EXPECT_EQ(report.at(0x1F0A1).fonts_tried, (std::vector<std::string>{"Latin"}));  // kept from the first call
  EXPECT_EQ(report.count(0x20AC), 0u);  // the euro sign is in DejaVu Sans Mono

  glyph_report::GlyphReport untouched;
  reg.report_missing_glyphs("Nobody", {"Nothing"}, "\xF0\x9F\x82\xA1", untouched);
  reg.report_missing_glyphs("Latin", {}, "", untouched);
  EXPECT_TRUE(untouched.empty());
}

TEST(FallbackRuns, InvisibleFormatCharactersAreNeverMissing) {
  FontRegistry reg = two_font_registry();
  glyph_report::GlyphReport report;
  // "Latin" lacks U+200B, U+2060 and U+4E2D; they fall to the unregistered primary, a standard font, which draws
  // the first two as nothing and the last as "?".
  reg.report_missing_glyphs("Helvetica", {"Latin"}, "A\xE2\x80\x8BV\xE2\x81\xA0\xE4\xB8\xAD", report);
  ASSERT_EQ(report.size(), 1u);
  EXPECT_EQ(report.count(0x4E2D), 1u);
  // A registered primary lacking them draws them as nothing too: only the visible character is missing.
  reg.report_missing_glyphs("Latin", {}, "A\xE2\x80\x8BV\xE2\x81\xA0\xEF\xB8\x8F\xE4\xB8\xAD", report);
  ASSERT_EQ(report.size(), 1u);
  EXPECT_EQ(report.at(0x4E2D).count, 2u);
}

TEST(MeasureText, EstimateForUnregisteredFonts) {
  FontRegistry reg;
  EXPECT_EQ(reg.measure_text_width("Nobody", pt(10000), "abc"), pt(18000));
  EXPECT_EQ(reg.measure_text_width("Nobody", pt(1000), "abc"), pt(3000));  // never below 1 pt per character
  EXPECT_EQ(reg.measure_text_width("Nobody", pt(10000), "\xC3\xA9\xE2\x82\xAC"), pt(12000));  // per character
  EXPECT_EQ(reg.measure_text_width("Nobody", pt(10000), ""), pt(0));
  EXPECT_EQ(reg.width_cache_size(), 0u);  // estimates are not cached
}

TEST(MeasureText, TableWidthsAndTheCacheKey) {
  FontRegistry reg = two_font_registry();
  // DejaVu Sans Mono: every Latin-1 character is 1233/2048 em, 602 in the table.
  EXPECT_EQ(reg.measure_text_width("DejaVu Sans Mono", pt(10000), "Hello"), pt(30100));
  EXPECT_EQ(reg.measure_text_width("Latin", pt(10000), ""), pt(0));
  size_t entries = reg.width_cache_size();
  // Aliases share entries; so do sizes within one milli-point.
  EXPECT_EQ(reg.measure_text_width("dejavusansmono", pt(10000), "Hello"), pt(30100));
  EXPECT_EQ(reg.measure_text_width("DejaVu Sans Mono", Pt::from_f32(10.0004f), "Hello"), pt(30100));
  EXPECT_EQ(reg.width_cache_size(), entries);
  EXPECT_EQ(reg.measure_text_width("DejaVu Sans Mono", Pt::from_f32(10.001f), "Hello"), pt(30103));
  EXPECT_EQ(reg.width_cache_size(), entries + 1);
}

TEST(MeasureText, UnicodeMetricsChoosesBetweenTableAndShaper) {
  FontRegistry reg = two_font_registry();
  const std::string euro = "\xE2\x82\xAC";
  // Shaped: the euro sign's own advance (1233/2048 em).
  Pt shaped = reg.measure_text_width("DejaVu Sans Mono", pt(10000), "a" + euro);
  EXPECT_NEAR(double(shaped.to_milli()), 12040.0, 20.0);
  // A newline is outside 32..255, so the whole text is shaped.
  Pt newline = reg.measure_text_width("DejaVu Sans Mono", pt(10000), "a\nb");
  EXPECT_GT(newline.to_milli(), 0);

  // With unicode_metrics off the table measures everything: é by its width, the euro sign by the space's.
  FontRegistry table_only = two_font_registry();
  table_only.set_unicode_metrics(false);
  EXPECT_EQ(table_only.measure_text_width("DejaVu Sans Mono", pt(10000), "\xC3\xA9" + euro), pt(12040));
  EXPECT_EQ(table_only.measure_text_width("Latin", pt(10000), "\xC3\xA9" + euro), pt(6500));
}

TEST(MeasureText, InvisibleCharactersTakeNoGlyphAndNoRoom) {
  FontRegistry reg = two_font_registry();
  const font::RegisteredFont& mono = *reg.resolve("DejaVu Sans Mono");
  const struct {
    const char* text;
    const char* visible;
  } cases[] = {
      {"\xE2\x81\xA0", ""},                                                      // a word joiner alone
      {"\xEF\xBB\xBF\xE2\x80\x8E\xEF\xB8\x8F\xF3\xA0\x81\x81\xE2\x80\x8B", ""},  // BOM, LRM, VS16, tag, ZWSP
      {"Word\xE2\x81\xA0joiner", "Wordjoiner"},
      {"\xEF\xBB\xBFLead", "Lead"},
      {"a\xE2\x81\xA6" "bc\xE2\x81\xA9" "d", "abcd"},  // isolates the font lacks
      {"\xC2\xA9\xEF\xB8\x8F", "\xC2\xA9"},
  };
  auto ids = [](const std::vector<font::ShapedGlyph>& glyphs) {
    std::vector<std::pair<uint32_t, int32_t>> out;
    for (const auto& g : glyphs) out.emplace_back(g.glyph_id, g.x_advance);
    return out;
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ids(font::shape_text(mono, c.text, font::TextDirection::LeftToRight)),
              ids(font::shape_text(mono, c.visible, font::TextDirection::LeftToRight)))
        << c.text;
    EXPECT_EQ(reg.measure_text_width("DejaVu Sans Mono", pt(10000), c.text),
              reg.measure_text_width("DejaVu Sans Mono", pt(10000), c.visible))
        << c.text;
  }
  // Texts the shaper gives no glyph, the soft hyphen among them; the fillers it keeps take a glyph.
  for (const char* text : {"", "\xE2\x81\xA0", "\xC2\xAD\xE2\x81\xA0", "\xE1\xA0\x8F", "\xF3\xA0\x81\x81"}) {
    EXPECT_TRUE(font::shapes_to_nothing(text)) << text;
    EXPECT_EQ(reg.measure_text_width("DejaVu Sans Mono", pt(10000), text), Pt()) << text;
  }
  for (const char* text : {"\xE3\x85\xA4", "\xE2\x81\xA0" "a", "\xE1\x85\x9F\xE2\x81\xA0", " "}) {
    EXPECT_FALSE(font::shapes_to_nothing(text)) << text;
    EXPECT_FALSE(font::shape_text(mono, text, font::TextDirection::LeftToRight).empty()) << text;
  }
  // A font lacking them (and the space) measures them as nothing, not at its missing width.
  EXPECT_EQ(reg.measure_text_width("Latin", pt(10000), "\xE2\x81\xA0\xEF\xBB\xBF"), Pt());
  EXPECT_EQ(reg.measure_text_width("Latin", pt(10000), "A\xE2\x81\xA0V"),
            reg.measure_text_width("Latin", pt(10000), "AV"));
}

TEST(MeasureText, ShapingRemovesInvisibleCharactersButNotTheFillers) {
  const struct {
    char32_t c;
    bool removed;
  } cases[] = {
      {0x115F, false}, {0x1160, false}, {0x3164, false}, {0xFFA0, false}, {0x1BCA0, false}, {0x1BCA3, false},
      {0x2060, true},  {0x200B, true},  {0xFEFF, true},  {0xE0041, true}, {0x00AD, true},   {0x034F, true},
      {U'A', false},   {U' ', false},   {0x1BCA4, false}, {0xFFFFFFFF, false},
  };
  for (const auto& c : cases) EXPECT_EQ(font::shaping_removes(c.c), c.removed) << std::hex << uint32_t(c.c);
}

TEST(MeasureText, ShapedAdvancesAreInFontUnitsWhateverTheUnitsPerEm) {
  // Glyph advances: .notdef 300, 'A' 600. The euro sign is missing, so "A\u20AC" shapes to A and .notdef; each
  // advance is rounded to thousandths of the head's units per em (HarfBuzz would take 20000 as 1000).
  struct Case {
    uint16_t upem;
    int64_t milli_at_10pt;
  } cases[] = {{1000, 9000}, {2048, 4390}, {20000, 450}};
  for (const Case& c : cases) {
    FontRegistry reg;
    auto name = reg.register_bytes_with_source_kind(named_font(u"U", u"", u"UPS", c.upem), std::nullopt,
                                                    FontSourceKind::Bytes);
    ASSERT_TRUE(name);
    auto glyphs = font::shape_text(*reg.resolve(*name), "A\xE2\x82\xAC", font::TextDirection::LeftToRight);
    ASSERT_EQ(glyphs.size(), 2u) << c.upem;
    EXPECT_EQ(glyphs[0].x_advance, 600) << c.upem;
    EXPECT_EQ(glyphs[1].x_advance, 300) << c.upem;
    EXPECT_EQ(reg.measure_text_width(*name, pt(10000), "A\xE2\x82\xAC").to_milli(), c.milli_at_10pt) << c.upem;
  }
}

TEST(MeasureText, RightToLeftRangesAndShaping) {
  struct Case {
    const char* text;
    font::TextDirection dir;
  } cases[] = {
      {"abc", font::TextDirection::LeftToRight},
      {"a\xD7\x90", font::TextDirection::RightToLeft},        // U+05D0 Hebrew alef
      {"\xD8\xA7", font::TextDirection::RightToLeft},         // U+0627 Arabic alef
      {"\xEF\xAC\x9D", font::TextDirection::RightToLeft},     // U+FB1D
      {"\xEF\xAC\x9C", font::TextDirection::LeftToRight},     // U+FB1C
      {"\xEF\xBB\xBF", font::TextDirection::RightToLeft},     // U+FEFF
      {"\xF0\x9E\xB8\x80", font::TextDirection::RightToLeft}, // U+1EE00
      {"\xD6\x8F", font::TextDirection::LeftToRight},         // U+058F
  };
  for (const Case& c : cases) EXPECT_EQ(font::text_direction_for(c.text), c.dir) << c.text;

  FontRegistry reg = two_font_registry();
  const font::RegisteredFont* mono = reg.resolve("DejaVu Sans Mono");
  // Two Hebrew letters shaped right to left come out in visual order: the second letter's cluster first.
  auto glyphs = font::shape_text(*mono, "\xD7\x90\xD7\x91", font::TextDirection::RightToLeft);
  ASSERT_EQ(glyphs.size(), 2u);
  EXPECT_EQ(glyphs[0].cluster, 2u);
  EXPECT_EQ(glyphs[1].cluster, 0u);
  EXPECT_EQ(glyphs[0].glyph_id, font::glyph_id_for_char(*mono, U'\u05D1'));
  EXPECT_EQ(glyphs[0].x_advance, 1233);
}

// Each directional run of a line is shaped alone, so a mixed line measures as its runs laid side by side: a
// Latin run keeps its kerning and an Arabic run its joined forms, whichever comes first.
TEST(MeasureText, MixedDirectionsMeasureAsTheirRunsSideBySide) {
  const char* sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!std::filesystem::exists(sans)) GTEST_SKIP() << "needs DejaVu Sans";
  FontRegistry reg;
  reg.register_file_with_source(sans, FontSourceKind::File);
  const std::string marhaba = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7";
  const std::string shalom = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";
  const std::string texts[] = {"AVA " + marhaba, marhaba + " AVA", "Hello " + marhaba + " world 2024",
                               shalom + " 123 " + shalom, "Total: 150.75 \xE2\x82\xAA " + shalom};
  for (const std::string& text : texts) {
    const std::vector<font::DirectionalRun> runs = font::bidi_runs(text);
    ASSERT_GE(runs.size(), 2u) << text;
    int64_t sum = 0;
    for (const font::DirectionalRun& r : runs) {
      sum += reg.measure_text_width("DejaVu Sans", pt(10000), text.substr(r.start, r.length)).to_milli();
    }
    // Each run's width is rounded to the milli-point once.
    EXPECT_NEAR(double(reg.measure_text_width("DejaVu Sans", pt(10000), text).to_milli()), double(sum),
                double(runs.size())) << text;
  }
}

TEST(MeasureText, HostileMixedLinesMeasureEveryCharacterOnce) {
  // DejaVu Sans Mono gives Latin and digits one advance, 602 thousandths of an em, and its .notdef, drawn for the
  // Hebrew letters it lacks, the same: a line of n such characters is 6.02 n pt at 10 pt however its runs are cut.
  FontRegistry reg = two_font_registry();
  std::string line;
  for (int i = 0; i < 1250; ++i) line += "\xD7\x90\xD7\x91 12 ab ";  // 11,250 characters
  EXPECT_EQ(reg.measure_text_width("DejaVu Sans Mono", pt(10000), line), pt(10000).mul_ratio(602 * 11250, 1000));
  const std::string hostile[] = {
      "\xED\xA0\x80\xD7\x90\xED\xB0\x80",                             // unpaired surrogates as UTF-8 bytes
      "\xCC\x81\xD7\x90 \xCC\x81",                                     // combining marks with no base
      "12 - 34 \xD7\x90",                                                // digits and neutrals, then Hebrew
      "\xE2\x80\xAE" "ab\xE2\x81\xA7\xD7\x90\xE2\x80\x8F\xE2\x80\x8E",  // U+202E, U+2067, U+200F, U+200E
  };
  for (const std::string& text : hostile) {
    EXPECT_GT(reg.measure_text_width("DejaVu Sans Mono", pt(10000), text).to_milli(), 0) << text;
  }
}

TEST(MeasureText, FallbackWidthsAddRunByRun) {
  FontRegistry reg = two_font_registry();
  Pt latin = reg.measure_text_width("Latin", pt(10000), "AV");
  Pt mono = reg.measure_text_width("DejaVu Sans Mono", pt(10000), "xy");
  EXPECT_EQ(reg.measure_text_width_with_fallbacks("Latin", {"DejaVu Sans Mono"}, pt(10000), "AxyV"),
            reg.measure_text_width("Latin", pt(10000), "A") + mono + reg.measure_text_width("Latin", pt(10000), "V"));
  EXPECT_GT(latin.to_milli(), 0);
  EXPECT_EQ(reg.measure_text_width_with_fallbacks("Latin", {}, pt(10000), ""), pt(0));
}

TEST(MeasureText, FallbackWidthsEqualTheSumOverFreshRuns) {
  // One-run texts are measured without building runs; every text must measure as the sum of its runs.
  FontRegistry reg = two_font_registry();
  const std::vector<std::vector<std::string>> stacks = {
      {"Latin"}, {"Latin", "DejaVu Sans Mono"}, {"DejaVu Sans Mono", "Latin"}, {"Unknown", "Latin"}, {"Unknown"}};
  const char* texts[] = {"", "A", "AV", "AVAV\xC3\xA9", "xy", "AxyV", "A V", "\xE4\xB8\xAD", "A\xFF" "V",
                         "\xEF\xBF\xBD", "V\xE4\xB8\xAD" "A", "  "};
  for (const auto& stack : stacks) {
    const std::vector<std::string> fallbacks(stack.begin() + 1, stack.end());
    for (const char* text : texts) {
      Pt sum;
      for (const FontRun& run : reg.split_text_by_fallbacks(stack[0], fallbacks, text)) {
        sum += reg.measure_text_width(run.font, pt(10000), run.text);
      }
      EXPECT_EQ(reg.measure_text_width_with_fallbacks(stack[0], fallbacks, pt(10000), text), sum)
          << stack[0] << " \"" << text << "\"";
    }
  }
}

TEST(FallbackRuns, AsciiCoverageAgreesWithTheCmap) {
  // Coverage of ASCII characters is kept per face; it must answer as the look-up itself, symbol maps included.
  using namespace testfont;
  FontRegistry reg;
  const std::vector<std::pair<std::string, std::string>> fonts = {
      {"Plain", cmap_table({{3, 1, cmap_format4({{'A', 1}, {' ', 2}, {'~', 3}, {0, 4}})}})},
      {"Symbolic", cmap_table({{3, 0, cmap_format4({{0xF041, 1}, {0xF020, 2}, {0x7F, 3}})}})},
  };
  for (const auto& [name, cmap] : fonts) {
    auto tables = base_tables(1000, {500, 600, 700, 800, 900}, cmap);
    tables["name"] = name_table({{3, 1, 1, utf16be(std::u16string(name.begin(), name.end()))}});
    ASSERT_TRUE(reg.register_bytes_with_source_kind(build_font(tables), std::nullopt, FontSourceKind::Bytes).ok());
  }
  reg.register_file_with_source(mono_path(), FontSourceKind::File);
  auto fresh_has = [&](const char* name, char32_t c) {
    const sfnt::Face& face = font::sfnt_face(*reg.resolve(name));
    const font::SymbolSelection selection = font::select_symbol_subtable(face);
    return font::glyph_index_for_codepoint(face, static_cast<uint32_t>(c), selection.subtable).has_value();
  };
  // Each font first, then a fallback; a character neither has stays with the first.
  const std::pair<const char*, const char*> stacks[] = {
      {"Plain", "DejaVu Sans Mono"}, {"Symbolic", "DejaVu Sans Mono"}, {"DejaVu Sans Mono", "Plain"}};
  for (const auto& [name, fallback] : stacks) {
    for (char32_t c = 0; c < 0x80; ++c) {
      const std::string text(1, static_cast<char>(c));
      const std::vector<FontRun> runs = reg.split_text_by_fallbacks(name, {fallback}, text);
      ASSERT_EQ(runs.size(), 1u);
      const bool first = fresh_has(name, c) || !fresh_has(fallback, c);
      EXPECT_EQ(runs[0].font, first ? name : fallback) << name << " U+" << static_cast<uint32_t>(c);
    }
  }
}

TEST(WidthCache, FirstInFirstOut) {
  font::TextWidthCache cache;
  EXPECT_EQ(cache.capacity(), 20000u);
  cache.insert({"a", 0, 10000}, pt(5000));
  cache.insert({"a", 0, 10000}, pt(9999));  // an existing key keeps its first width and place
  EXPECT_EQ(cache.get("a", 0, 10000), pt(5000));
  EXPECT_EQ(cache.get("a", 1, 10000), std::nullopt);
  EXPECT_EQ(cache.get("a", 0, 10001), std::nullopt);
  for (int i = 1; i <= 20000; ++i) cache.insert({"k" + std::to_string(i), 0, 10000}, pt(i));
  EXPECT_EQ(cache.size(), 20000u);
  EXPECT_EQ(cache.get("a", 0, 10000), std::nullopt);  // the first key went first
  EXPECT_EQ(cache.get("k1", 0, 10000), pt(1));
  EXPECT_EQ(cache.get("k20000", 0, 10000), pt(20000));

  // A hit does not refresh: k1 is read, yet it is the next to go.
  font::TextWidthCache small(2);
  small.insert({"x", 0, 1}, pt(1));
  small.insert({"y", 0, 1}, pt(2));
  EXPECT_TRUE(small.get("x", 0, 1));
  small.insert({"z", 0, 1}, pt(3));
  EXPECT_EQ(small.get("x", 0, 1), std::nullopt);
  EXPECT_TRUE(small.get("y", 0, 1));
  EXPECT_TRUE(small.get("z", 0, 1));
}

TEST(WidthCache, ManyThreadsMeasureThroughOneRegistry) {
  FontRegistry reg = two_font_registry();
  const std::vector<std::string> words = {"alpha", "beta", "gamma \xE2\x82\xAC", "\xD7\x90\xD7\x91", "delta"};
  std::vector<Pt> expected;
  {
    FontRegistry fresh = two_font_registry();
    for (const auto& w : words) expected.push_back(fresh.measure_text_width("DejaVu Sans Mono", pt(12000), w));
  }
  std::vector<std::thread> threads;
  std::vector<int> mismatches(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round) {
        for (size_t i = 0; i < words.size(); ++i) {
          if (reg.measure_text_width("DejaVu Sans Mono", pt(12000), words[i]) != expected[i]) ++mismatches[t];
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int m : mismatches) EXPECT_EQ(m, 0);
  EXPECT_EQ(reg.width_cache_size(), words.size());
}

}  // namespace
