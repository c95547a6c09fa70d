// Glyph lookup: Unicode maps first, the Windows symbol map at code and code + 0xF000, other single maps.
#include <gtest/gtest.h>

#include "font/glyph_lookup.h"
#include "font_test_support.h"

namespace {

using namespace vellora;
using namespace vellora::testfont;

// One cmap setup: the subtables to build, the expected symbolic flag and platform of the selected
// subtable, and code-to-glyph look-ups where nullopt means no glyph.
struct CmapCase {
  const char* what;
  std::vector<CmapEntry> subtables;
  // When false, the loop erases the cmap table, so the face parses without one.
  bool has_cmap = true;
  bool symbolic;
  std::optional<uint16_t> selected_platform;  // platform of the selected subtable
  std::vector<std::pair<uint32_t, std::optional<uint16_t>>> lookups;
};

TEST(GlyphLookup, SelectionAndLookupFollowTheSubtableRules) {
  // In the symbol font 0x41 reaches glyph 5 through its 0xF041 entry and 0x20 glyph 1 through
  // 0xF020, while 0x42 finds nothing because no 0xF042 entry exists.
  CmapCase setups[] = {
      {"symbol font", {{3, 0, cmap_format4({{0xF041, 5}, {0xF020, 1}})}}, true, true, 3,
       {{0x41, 5}, {0xF041, 5}, {0x20, 1}, {0x42, std::nullopt}}},
      {"Unicode beside symbol: only the Unicode map", {{3, 0, cmap_format4({{0xF042, 6}})}, {3, 1, cmap_format4({{'A', 5}})}},
       true, false, std::nullopt, {{'A', 5}, {'B', std::nullopt}, {0xF042, std::nullopt}}},
      {"platform 0 counts as Unicode", {{0, 3, cmap_format4({{'A', 5}})}, {3, 0, cmap_format4({{0xF042, 6}})}}, true,
       false, std::nullopt, {{'B', std::nullopt}}},
      {"3/10 format 10 is not Unicode", {{3, 10, cmap_format10(0x41, {7})}, {3, 0, cmap_format4({{0xF042, 6}})}}, true,
       true, 3, {{'B', 6}, {'A', std::nullopt}}},
      {"the last 3/0 subtable wins", {{3, 0, cmap_format4({{0xF041, 5}})}, {3, 0, cmap_format4({{0xF041, 9}})}}, true,
       true, 3, {{'A', 9}}},
      {"Macintosh only", {{1, 0, cmap_format0({{'A', 4}})}}, true, false, 1, {{'A', 4}, {0xF041, std::nullopt}}},
      {"surrogates and big codes skip the Unicode map", {{1, 0, cmap_groups(12, {{0xD800, 0xD800, 8}})}}, true, false, 1,
       {{0xD800, 8}, {0x110000, std::nullopt}}},
      {"empty cmap", {}, true, false, std::nullopt, {{'A', std::nullopt}}},
      {"no cmap", {}, false, false, std::nullopt, {{'A', std::nullopt}}},
  };
  for (const CmapCase& s : setups) {
    // Ten glyphs of advance 500, so every glyph id the cases name, up to 9, lies inside the font.
    auto tables = base_tables(1000, std::vector<uint16_t>(10, 500), cmap_table(s.subtables));
    if (!s.has_cmap) tables.erase("cmap");
    std::string font = build_font(tables);
    auto face = sfnt::Face::parse(font);
    ASSERT_TRUE(face) << s.what;
    // The selection is made once per face and its subtable is passed to every look-up below.
    font::SymbolSelection sel = font::select_symbol_subtable(*face);
    EXPECT_EQ(sel.symbolic, s.symbolic) << s.what;
    EXPECT_EQ(sel.subtable.has_value(), s.selected_platform.has_value()) << s.what;
    // The platform is compared only when both sides have a subtable; a mismatch in presence is
    // already reported by the has_value check.
    if (sel.subtable && s.selected_platform) {
      EXPECT_EQ(sel.subtable->platform_id, *s.selected_platform) << s.what;
    }
    for (auto [code, glyph] : s.lookups) {
      // Each failure names the case and the code looked up.
      EXPECT_EQ(font::glyph_index_for_codepoint(*face, code, sel.subtable), glyph) << s.what << " code " << code;
    }
  }
}

}  // namespace
