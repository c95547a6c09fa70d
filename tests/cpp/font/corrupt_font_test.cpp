// Damaged font bytes never crash registration, measuring or glyph look-ups: truncations and byte flips of a real
// font and of a synthetic one with every table kind.
#include <gtest/gtest.h>

#include <cstdint>

#include "font/registry.h"
#include "font/shaping.h"
#include "font_test_support.h"
#include "sfnt/kern.h"
#include "sfnt/limits.h"

namespace {

using namespace vellora;
using namespace vellora::testfont;
using namespace vellora::fonttest;
using types::Pt;

std::string synthetic_everything() {
  auto tables = base_tables(1000, {0, 500, 600, 700, 800},
                            cmap_table({{1, 0, cmap_format2_sample()},
                                        {3, 0, cmap_format4({{0xF041, 1}})},
                                        {3, 10, cmap_groups(12, {{0x1F600, 0x1F6FF, 2}})},
                                        {0, 3, cmap_format6(0x40, {1, 2, 3})}}));
  tables["kern"] = kern_table({{0x0001, kern_format0({{1, 2, -80}})},
                               {0x0201, kern_format2(1, 2, -40)},
                               {0x0301, kern_format3(5, 1, 2, -30)}});
  tables["name"] = name_table({{3, 1, 1, utf16be(u"Fam")}, {3, 1, 6, utf16be(u"PS")}});
  tables["OS/2"] = os2_table({});
  tables["post"] = post_table(0, -100, 50, false);
  return build_font(tables);
}

// Registers, measures and looks up whatever the bytes turn out to be.
void exercise(const std::string& bytes) {
  font::FontRegistry reg;
  auto name = reg.register_bytes_with_source_kind(bytes, std::string("damaged.ttf"), font::FontSourceKind::Bytes);
  if (!name) {
    EXPECT_EQ(name.error().to_string(), "asset error: invalid font data for damaged.ttf");
    return;
  }
  const std::string texts[] = {"AV W", "\xE2\x82\xAC\xD7\x90 x", "\xF0\x9F\x98\x80"};
  for (const std::string& t : texts) {
    (void)reg.measure_text_width(*name, Pt::from_milli(10000), t);
    (void)reg.split_text_by_fallbacks(*name, {"damaged"}, t);
  }
  for (char32_t c : {U'A', U'\u05D0', U'\U0001F600', char32_t(0xF041), char32_t(0x8140)}) {
    (void)reg.map_glyph_id_for_char(*name, c);
  }
}

TEST(CorruptFonts, TruncationsAndByteFlipsAreHandled) {
  std::vector<std::string> sources = {synthetic_everything(), read_file(mono_path())};
  ASSERT_FALSE(sources[1].empty());
  uint64_t seed = 0x9E3779B97F4A7C15ull;
  auto next = [&seed] {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  for (const std::string& src : sources) {
    for (size_t cut : {size_t(0), size_t(11), size_t(12), size_t(100), src.size() / 3, src.size() / 2, src.size() - 1}) {
      exercise(src.substr(0, cut));
    }
    // Flips concentrated in the table directory and the first tables, where offsets and counts live.
    size_t window = std::min<size_t>(src.size(), 4096);
    for (int round = 0; round < 60; ++round) {
      std::string damaged = src;
      for (int k = 0; k < 8; ++k) damaged[next() % window] = static_cast<char>(next());
      exercise(damaged);
    }
  }
  // The synthetic font is small enough to damage anywhere.
  std::string small = sources[0];
  for (int round = 0; round < 300; ++round) {
    std::string damaged = small;
    for (int k = 0; k < 4; ++k) damaged[next() % damaged.size()] = static_cast<char>(next());
    exercise(damaged);
  }
}

// A font whose cmap lists one Unicode subtable 65535 times and whose kern table holds 65535 overlapping
// horizontal subtables (each reading the next header as a long pair list). Walking them all would test every
// pair of the 224 glyphs against each kern subtable and every missing character against each cmap subtable.
std::string flooded_font() {
  std::map<uint32_t, uint16_t> latin;
  std::vector<uint16_t> advances{0};
  for (uint32_t c = 32; c <= 255; ++c) {
    latin[c] = uint16_t(c - 31);
    advances.push_back(500);
  }
  std::string body = cmap_format4(latin);
  const uint32_t records = 0xFFFF;
  std::string cmap = be16(0) + be16(records);
  for (uint32_t i = 0; i < records; ++i) cmap += be16(3) + be16(1) + be32(4 + 8 * records);
  auto tables = base_tables(1000, advances, cmap + body);
  // Version word 0xFFFF: read as the previous subtable's pair count.
  std::string kern = be16(0) + be16(0xFFFF);
  for (uint32_t i = 0; i < 0xFFFF; ++i) kern += be16(0xFFFF) + be16(6) + be16(0x0001);
  tables["kern"] = kern + std::string(6 * 0xFFFF, '\x01');
  tables["name"] = name_table({{3, 1, 6, utf16be(u"Flooded")}});
  return build_font(tables);
}

TEST(CorruptFonts, SubtableFloodsStayCheap) {
  font::FontRegistry reg;
  auto name = reg.register_bytes_with_source_kind(flooded_font(), std::nullopt, font::FontSourceKind::Bytes);
  ASSERT_TRUE(name);
  const font::RegisteredFont* f = reg.resolve("Flooded");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->metrics.glyph_ids['A' - 32], 'A' - 31);
  EXPECT_EQ(f->metrics.widths['A' - 32], 500);
  EXPECT_EQ(font::sfnt_face(*f).cmap_subtables().size(), sfnt::kMaxCmapSubtables);
  EXPECT_EQ(sfnt::kern_subtables(font::sfnt_face(*f)).size(), sfnt::kMaxKernSubtables);
  // Characters the font lacks each walk the Unicode subtables.
  std::string cjk;
  for (int i = 0; i < 20000; ++i) cjk += "\xE4\xB8\x80";  // U+4E00
  auto runs = reg.split_text_by_fallbacks("Flooded", {}, "A" + cjk);
  ASSERT_EQ(runs.size(), 1u);
  glyph_report::GlyphReport report;
  reg.report_missing_glyphs("Flooded", {}, cjk, report);
  EXPECT_EQ(report.at(0x4E00).count, 20000u);
}

}  // namespace
