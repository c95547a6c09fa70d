// The sfnt reader: which bytes are a face, cmap formats, names, metric selection and kern formats.
#include <gtest/gtest.h>

#include "sfnt/cmap.h"
#include "sfnt/face.h"
#include "sfnt/kern.h"
#include "sfnt/name.h"
#include "sfnt/tables.h"
#include "sfnt/test_font_builder.h"

namespace {

using namespace vellora;
using namespace vellora::testfont;

// Three glyphs, with a platform 3 encoding 1 format 4 cmap mapping 'A' to 1 and 'B' to 2; the
// first test cuts and wraps these bytes into broken and TTC variants.
std::string simple_font() {
  return build_font(base_tables(1000, {500, 600, 700}, cmap_table({{3, 1, cmap_format4({{'A', 1}, {'B', 2}})}})));
}

TEST(SfntFace, AcceptsOnlyFontsWithHeadHheaAndMaxp) {
  std::string ok = simple_font();
  EXPECT_TRUE(sfnt::Face::parse(ok));
  EXPECT_TRUE(sfnt::Face::parse(build_font(base_tables(1000, {500}, cmap_table({})), 0x4F54544F)));  // OTTO

  auto without = [](const char* tag) {
    auto tables = base_tables(1000, {500}, cmap_table({}));
    tables.erase(tag);
    return build_font(tables);
  };
  // head_table writes 54 bytes; cutting it to 40 ends inside the bounding box, and such a face
  // must be refused.
  auto truncated_head = base_tables(1000, {500}, cmap_table({}));
  truncated_head["head"].resize(40);
  // The TTC's face 0 directory starts at 16, so its table offsets must be shifted by 16.
  std::string ttc_font = [&] {
    std::string shifted = ok;
    // numTables sits at bytes 4-5; table record i starts at 12 + 16*i and keeps its offset at +8,
    // so for i = 1 the offset field is at 36.
    uint16_t n = uint16_t((uint8_t(ok[4]) << 8) | uint8_t(ok[5]));
    for (uint16_t i = 0; i < n; ++i) {
      size_t rec = 12 + 16 * i + 8;
      uint32_t off = (uint32_t(uint8_t(ok[rec])) << 24) | (uint32_t(uint8_t(ok[rec + 1])) << 16) |
                     (uint32_t(uint8_t(ok[rec + 2])) << 8) | uint8_t(ok[rec + 3]);
      shifted.replace(rec, 4, be32(off + 16));
    }
    // The 16-byte TTC header holds the tag, version 1.0, a face count of 1 and the one face
    // offset, 16, so the copied directory starts right after it.
    return "ttcf" + be32(0x00010000) + be32(1) + be32(16) + shifted;
  }();

  // A 20-byte prefix ends inside the first 16-byte table record, and a face count of zero leaves a
  // TTC with nothing to parse.
  struct Case {
    const char* what;
    std::string bytes;
    bool ok;
  } cases[] = {
      {"empty", "", false},
      {"text", "not a font at all, just some words", false},
      {"no head", without("head"), false},
      {"no hhea", without("hhea"), false},
      {"no maxp", without("maxp"), false},
      {"short head", build_font(truncated_head), false},
      {"directory past the end", ok.substr(0, 20), false},
      {"table past the end", ok.substr(0, ok.size() - 20), false},
      {"ttc face 0", ttc_font, true},
      {"ttc with no faces", "ttcf" + be32(0x00010000) + be32(0) + be32(16), false},
  };
  for (const Case& c : cases) EXPECT_EQ(sfnt::Face::parse(c.bytes).has_value(), c.ok) << c.what;
}

TEST(SfntCmap, LooksCodesUpInEveryFormat) {
  // Twenty advances give twenty glyphs, so every expected id up to 16 is in range; subs is indexed
  // in the order the records are written.
  std::string font = build_font(base_tables(
      1000, std::vector<uint16_t>(20, 500),
      cmap_table({
          {1, 0, cmap_format0({{'a', 3}})},
          {1, 0, cmap_format2_sample()},
          {3, 1, cmap_format4({{'A', 4}, {0x20AC, 9}})},
          {1, 0, cmap_format6(0x30, {0, 6, 7})},
          {3, 10, cmap_format10(0x10000, {11, 12})},
          {3, 10, cmap_groups(12, {{0x1F600, 0x1F602, 13}})},
          {3, 10, cmap_groups(13, {{0x2000, 0x2FFF, 16}})},
      })));
  auto face = sfnt::Face::parse(font);
  ASSERT_TRUE(face);
  const auto& subs = face->cmap_subtables();
  ASSERT_EQ(subs.size(), 7u);
  // Format 2 maps the single byte 'A' through sub-header 0, needs a second byte after lead 0x81
  // and misses 0x4141, whose first byte is no lead byte; format 6 covers only 0x30..0x32; format
  // 12 counts up from 13, while format 13 gives 16 to its whole range.
  struct Case {
    size_t sub;
    uint32_t code;
    std::optional<uint16_t> glyph;
  } cases[] = {
      {0, 'a', 3},      {0, 'b', std::nullopt}, {0, 0x100, std::nullopt},
      {1, 'A', 5},      {1, 0x8140, 7},         {1, 0x8141, 8},   {1, 0x81, std::nullopt}, {1, 0x4141, std::nullopt},
      {2, 'A', 4},      {2, 0x20AC, 9},         {2, 'B', std::nullopt}, {2, 0x1F600, std::nullopt},
      {3, 0x30, std::nullopt} /* glyph 0 is a miss */, {3, 0x31, 6}, {3, 0x33, std::nullopt},
      {4, 0x10001, 12}, {4, 0x10002, std::nullopt},
      {5, 0x1F601, 14}, {5, 0x1F603, std::nullopt},
      {6, 0x2000, 16},  {6, 0x2ABC, 16},        {6, 0x3000, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sfnt::cmap_lookup(*face, subs[c.sub], c.code), c.glyph) << "subtable " << c.sub << " code " << c.code;
  }
  // Unicode subtables: 3/1 always, 3/10 only in formats 12 and 13 (the format 10 one is not).
  EXPECT_FALSE(sfnt::is_unicode_subtable(subs[4]));
  EXPECT_TRUE(sfnt::is_unicode_subtable(subs[5]));
  EXPECT_TRUE(sfnt::is_unicode_subtable(subs[6]));
  EXPECT_EQ(sfnt::unicode_glyph(*face, 0x20AC), 9);     // 3/1 comes first in table order
  EXPECT_EQ(sfnt::unicode_glyph(*face, 0x2001), 16);    // format 13
  // 0x10001 exists only in the format 10 subtable, which is not Unicode, so the Unicode lookup
  // misses it.
  EXPECT_EQ(sfnt::unicode_glyph(*face, 0x10001), std::nullopt);
}

TEST(SfntName, DecodesUnicodeAndWindowsRecordsOnly) {
  // Platform 3 encoding 1 records decode from UTF-16BE to UTF-8: 'é' becomes two bytes and a
  // surrogate pair one four-byte sequence.
  sfnt::NameRecord r{3, 1, 0x409, 4, {}};
  std::string raw = utf16be(u"Caf\u00E9");
  r.raw = raw;
  EXPECT_EQ(sfnt::decode_name(r), "Caf\xC3\xA9");
  std::string pair = be16(0xD83D) + be16(0xDE00);
  r.raw = pair;
  EXPECT_EQ(sfnt::decode_name(r), "\xF0\x9F\x98\x80");
  // A high surrogate with no low one after it fails the whole name rather than dropping that unit.
  std::string lone = be16('A') + be16(0xD83D);
  r.raw = lone;
  EXPECT_EQ(sfnt::decode_name(r), std::nullopt);
  std::string mac = "Mac";
  sfnt::NameRecord m{1, 0, 0, 4, mac};
  EXPECT_EQ(sfnt::decode_name(m), std::nullopt);
  // Encoding 4 is refused although its bytes are valid UTF-16BE, so the outcome rests on the
  // record ids, not on the content.
  sfnt::NameRecord big5{3, 4, 0, 4, raw};
  EXPECT_EQ(sfnt::decode_name(big5), std::nullopt);
}

TEST(SfntTables, VerticalMetricsFollowTheSelectionRules) {
  // OS/2 version 4 with fsSelection bit 7 picks typo values; otherwise hhea wins unless its
  // ascender and descender are both zero, then nonzero typo values, then winAscent and negated
  // winDescent with gap 0; with no OS/2 all three are 0, the hhea gap of 90 included.
  struct Case {
    const char* what;
    int16_t hhea_asc, hhea_desc, hhea_gap;
    std::optional<Os2Values> os2;
    sfnt::VerticalMetrics expected;
  } cases[] = {
      {"hhea only", 800, -200, 90, std::nullopt, {800, -200, 90}},
      {"USE_TYPO_METRICS on version 4", 800, -200, 90, Os2Values{4, 1 << 7, 750, -250, 10, 900, 300}, {750, -250, 10}},
      {"USE_TYPO_METRICS ignored below version 4", 800, -200, 90, Os2Values{3, 1 << 7, 750, -250, 10, 900, 300},
       {800, -200, 90}},
      {"zero hhea falls back to typo values", 0, 0, 90, Os2Values{4, 0, 750, -250, 10, 900, 300}, {750, -250, 10}},
      {"then to the Windows values", 0, 0, 90, Os2Values{4, 0, 0, 0, 10, 900, 300}, {900, -300, 0}},
      {"zero hhea without OS/2", 0, 0, 90, std::nullopt, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    auto tables = base_tables(1000, {500}, cmap_table({}));
    tables["hhea"] = hhea_table(c.hhea_asc, c.hhea_desc, c.hhea_gap, 1);
    if (c.os2) tables["OS/2"] = os2_table(*c.os2);
    std::string font = build_font(tables);
    auto face = sfnt::Face::parse(font);
    ASSERT_TRUE(face) << c.what;
    auto m = sfnt::vertical_metrics(*face);
    EXPECT_EQ(m.ascender, c.expected.ascender) << c.what;
    EXPECT_EQ(m.descender, c.expected.descender) << c.what;
    EXPECT_EQ(m.line_gap, c.expected.line_gap) << c.what;
  }
}

TEST(SfntTables, AdvancesPastTheMetricsTakeTheLastOne) {
  auto tables = base_tables(1000, {500, 600}, cmap_table({}));
  // maxp claims 4 glyphs while hhea keeps 2 metrics, so glyphs 2 and 3 take the last advance, 600,
  // and glyph 4 is past the count.
  tables["maxp"] = maxp_table(4);
  std::string font = build_font(tables);
  auto face = sfnt::Face::parse(font);
  ASSERT_TRUE(face);
  EXPECT_EQ(sfnt::glyph_advance(*face, 0), 500);
  EXPECT_EQ(sfnt::glyph_advance(*face, 3), 600);
  EXPECT_EQ(sfnt::glyph_advance(*face, 4), std::nullopt);
}

TEST(SfntKern, ReadsFormats023AndCoverageFlags) {
  auto tables = base_tables(1000, std::vector<uint16_t>(10, 500), cmap_table({}));
  // Coverage 0x0001 is horizontal format 0, 0x0201 and 0x0301 are formats 2 and 3, 0x0000 clears
  // the horizontal bit and 0x0005 adds the cross-stream bit 4.
  tables["kern"] = kern_table({
      {0x0001, kern_format0({{1, 2, -80}, {3, 4, 25}})},
      {0x0201, kern_format2(5, 6, -40)},
      {0x0301, kern_format3(10, 7, 8, -30)},
      {0x0000, kern_format0({{1, 2, -5}})},  // vertical
      {0x0005, kern_format0({{1, 2, -6}})},  // cross-stream
  });
  std::string font = build_font(tables);
  auto face = sfnt::Face::parse(font);
  ASSERT_TRUE(face);
  auto subs = sfnt::kern_subtables(*face);
  ASSERT_EQ(subs.size(), 5u);
  EXPECT_EQ(sfnt::kern_pair(*face, subs[0], 1, 2), -80);
  EXPECT_EQ(sfnt::kern_pair(*face, subs[0], 3, 4), 25);
  EXPECT_EQ(sfnt::kern_pair(*face, subs[0], 2, 1), std::nullopt);
  EXPECT_EQ(sfnt::kern_pair(*face, subs[1], 5, 6), -40);
  EXPECT_EQ(sfnt::kern_pair(*face, subs[1], 4, 6), std::nullopt);
  EXPECT_EQ(sfnt::kern_pair(*face, subs[2], 7, 8), -30);
  // Glyph 7 is in left class 1 but right class 0, so index[1*2+0] picks kern value 0, a hit; glyph
  // 11 is past the glyph count of 10 and misses.
  EXPECT_EQ(sfnt::kern_pair(*face, subs[2], 7, 7), 0);
  EXPECT_EQ(sfnt::kern_pair(*face, subs[2], 11, 8), std::nullopt);
  EXPECT_TRUE(subs[0].horizontal && !subs[0].cross_stream);
  EXPECT_FALSE(subs[3].horizontal);
  EXPECT_TRUE(subs[4].cross_stream);

  // In the Apple header the same coverage 0x0000 reads as a horizontal format 0 subtable, unlike
  // the OpenType subs[3].
  tables["kern"] = kern_table_apple(0x0000, kern_format0({{1, 2, -70}}));
  font = build_font(tables);
  face = sfnt::Face::parse(font);
  subs = sfnt::kern_subtables(*face);
  ASSERT_EQ(subs.size(), 1u);
  EXPECT_EQ(sfnt::kern_pair(*face, subs[0], 1, 2), -70);
  // A state-machine subtable with an empty body is still listed, and reads as not horizontal.
  tables["kern"] = kern_table_apple(0x8001, "");
  font = build_font(tables);
  face = sfnt::Face::parse(font);
  subs = sfnt::kern_subtables(*face);
  ASSERT_EQ(subs.size(), 1u);
  EXPECT_FALSE(subs[0].horizontal);
  EXPECT_TRUE(subs[0].has_state_machine());
}

}  // namespace
