// Font metrics: scaling to 1000 units, the 224-code tables, kerning from the kern table, descriptor values and
// the table width measure.
#include <gtest/gtest.h>

#include "font/metrics.h"
#include "font_test_support.h"

namespace {

using namespace vellora;
using namespace vellora::testfont;
using types::Pt;

// Glyphs: 1 'A' 1200, 2 'V' 1100, 3 U+00E9 1000, 4 ' ' 512 at 2048 units per em.
std::map<std::string, std::string> latin_tables(uint16_t upem = 2048) {
  // Glyph 0 has advance 0, so any code the single format 4 cmap (platform 3, encoding 1) leaves
  // unmapped measures 0; the space's 512 later becomes the missing width.
  return base_tables(upem, {0, 1200, 1100, 1000, 512},
                     cmap_table({{3, 1, cmap_format4({{'A', 1}, {'V', 2}, {0xE9, 3}, {' ', 4}})}}));
}

// Returns the metrics by value, so the parse is checked with EXPECT_TRUE, because gtest's ASSERT
// macros can only be used in functions returning void.
font::FontMetrics metrics_of(const std::map<std::string, std::string>& tables, bool* is_cff = nullptr) {
  std::string font = build_font(tables);
  auto face = sfnt::Face::parse(font);
  EXPECT_TRUE(face);
  auto [m, cff] = font::FontMetrics::from_face(*face);
  // The CFF flag is copied out only when the caller gives somewhere to put it.
  if (is_cff) *is_cff = cff;
  return m;
}

TEST(FontMetrics, ScalesWidthsAndGlyphsOfCodes32To255) {
  font::FontMetrics m = metrics_of(latin_tables());
  // Both tables cover the 224 codes 32 to 255 and are indexed by code minus 32, so 'A' (65) sits
  // at slot 33; widths are scaled to 1000 units and rounded to nearest.
  EXPECT_EQ(m.widths['A' - 32], 586);   // 1200 * 1000 / 2048 = 585.9
  EXPECT_EQ(m.widths['V' - 32], 537);   // 537.1
  EXPECT_EQ(m.widths[0xE9 - 32], 488);  // 488.28
  EXPECT_EQ(m.widths['B' - 32], 0);     // no glyph, no width
  EXPECT_EQ(m.glyph_ids['B' - 32], 0);
  EXPECT_EQ(m.glyph_ids['A' - 32], 1);
  // 512 * 1000 / 2048 is exactly 250.
  EXPECT_EQ(m.missing_width, 250);      // the space
  EXPECT_EQ(m.first_char, 32);
  EXPECT_EQ(m.last_char, 255);
  EXPECT_EQ(m.stem_v, 80);
  EXPECT_EQ(m.ascent, 391);             // hhea 800 at 2048
  EXPECT_EQ(m.descent, -98);
  EXPECT_EQ(m.cap_height, m.ascent);    // no OS/2
  EXPECT_FALSE(m.underline);
  EXPECT_FALSE(m.strikeout);
  EXPECT_EQ(m.italic_angle, 0);
  EXPECT_FALSE(m.fixed_pitch);
  EXPECT_FALSE(m.symbolic);
  EXPECT_EQ(m.bbox, (std::array<int16_t, 4>{-49, -98, 439, 391}));

  // With the divisor taken as 1, 'A' scales to 1200 * 1000 = 1,200,000 and clamps to the uint16
  // maximum; the hhea ascent of 800 gives 800,000 and clamps to the int16 maximum, and the descent
  // clamps to the int16 minimum.
  font::FontMetrics zero = metrics_of(latin_tables(0));  // 0 units per em counts as 1
  EXPECT_EQ(zero.widths['A' - 32], 65535);
  EXPECT_EQ(zero.ascent, 32767);
  EXPECT_EQ(zero.descent, -32768);
}

TEST(FontMetrics, DescriptorValuesFromPostAndOs2) {
  auto tables = latin_tables(1000);
  // The post italic angle is 16.16 fixed point: -12 * 65536 - 32768 is -12.5, which rounds to -13;
  // -100 and 50 become the underline pair, and the last argument sets fixed pitch.
  tables["post"] = post_table(-12 * 65536 - 32768, -100, 50, true);  // -12.5 degrees
  Os2Values os2;
  os2.cap_height = 712;
  tables["OS/2"] = os2_table(os2);
  // Only the presence of a table tagged "CFF " is tested, so a one-byte body is enough to raise
  // the flag.
  tables["CFF "] = "x";
  bool cff = false;
  font::FontMetrics m = metrics_of(tables, &cff);
  EXPECT_TRUE(cff);
  EXPECT_EQ(m.italic_angle, -13);  // half away from zero
  EXPECT_EQ(m.underline, (std::pair<int16_t, int16_t>{-100, 50}));
  EXPECT_EQ(m.strikeout, (std::pair<int16_t, int16_t>{300, 50}));
  EXPECT_EQ(m.cap_height, 712);
  EXPECT_TRUE(m.fixed_pitch);

  // The strikeout values lie past byte 20 of OS/2, so a 20-byte table leaves them at zero while
  // the rest of the metrics are still produced.
  tables["OS/2"] = os2_table(os2).substr(0, 20);  // too short for the strikeout values
  tables.erase("CFF ");
  // A CFF2 table alone does not set the CFF flag.
  tables["CFF2"] = "x";
  m = metrics_of(tables, &cff);
  EXPECT_FALSE(cff);
  EXPECT_EQ(m.strikeout, (std::pair<int16_t, int16_t>{0, 0}));
}

TEST(FontMetrics, KerningSumsHorizontalSubtablesOfFormats023) {
  struct Case {
    const char* what;
    std::string kern;
    int16_t av;  // stored kerning of (A, V) at 1000 units per em; 0 = none
  } cases[] = {
      {"format 0", kern_table({{0x0001, kern_format0({{1, 2, -80}})}}), -80},
      {"format 2", kern_table({{0x0201, kern_format2(1, 2, -40)}}), -40},
      {"format 3", kern_table({{0x0301, kern_format3(5, 1, 2, -30)}}), -30},
      {"two subtables add up", kern_table({{0x0001, kern_format0({{1, 2, -80}})}, {0x0201, kern_format2(1, 2, -40)}}),
       -120},
      {"vertical subtable", kern_table({{0x0000, kern_format0({{1, 2, -80}})}}), 0},
      {"cross-stream subtable", kern_table({{0x0005, kern_format0({{1, 2, -80}})}}), 0},
      {"Apple header", kern_table_apple(0x0000, kern_format0({{1, 2, -70}})), -70},
      {"pair summing to zero", kern_table({{0x0001, kern_format0({{1, 2, -8}})}, {0x0001, kern_format0({{1, 2, 8}})}}), 0},
  };
  // Coverage words: the low bit marks horizontal and the high byte is the subtable format; 0x0000
  // is vertical and 0x0005 adds the cross-stream bit, so both are skipped. Under the Apple header
  // a coverage of 0x0000 is read as horizontal and counts.
  for (const Case& c : cases) {
    auto tables = latin_tables(1000);
    tables["kern"] = c.kern;
    font::FontMetrics m = metrics_of(tables);
    auto it = m.kerning.find(font::kern_key(1, 2));
    // A missing key and a stored 0 both compare as 0, so the pair summing to zero passes whether
    // the sum is kept or dropped.
    EXPECT_EQ(it == m.kerning.end() ? 0 : it->second, c.av) << c.what;
    // Keys are ordered pairs: (A, V) must not also answer for (V, A).
    EXPECT_EQ(m.kerning.count(font::kern_key(2, 1)), 0u) << c.what;
  }
}

TEST(FontMetrics, TableWidthMeasure) {
  auto tables = latin_tables(1000);
  // (V, A) is kerned by -3000, more than both advances together, to test the clamp at zero.
  tables["kern"] = kern_table({{0x0001, kern_format0({{1, 2, -80}, {2, 1, -3000}})}});
  font::FontMetrics m = metrics_of(tables);
  // Widths at 1000 upem: A 1200, V 1100, é 1000, space 512.
  struct Case {
    const char* text;
    int64_t milli_at_10pt;
  } cases[] = {
      {"", 0},
      {"A", 12000},
      {"AV", 23000 - 800},
      {"\xC3\xA9", 10000},
      {"\xE2\x82\xAC", 5120},   // above 255: the space's width
      {"B", 0},                 // unmapped: width 0
      {"VA", 0},                // heavy negative kerning: 0, never negative
  };
  for (const Case& c : cases) {
    // At 1000 units per em, a width in font units times the size in points gives milli-points:
    // "AV" is (1200 + 1100 - 80) * 10 = 22200, and "VA" is (1100 + 1200 - 3000) * 10 = -7000, held
    // at 0.
    EXPECT_EQ(m.measure_text_width(Pt::from_milli(10000), c.text).to_milli(), c.milli_at_10pt) << c.text;
  }
}

}  // namespace
