// The conservative GSUB/GPOS reading: which lookups may match, look around or skip over a glyph.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "sfnt/face.h"
#include "sfnt/layout.h"
#include "sfnt/test_font_builder.h"

namespace {

using namespace vellora;
using namespace vellora::testfont;

// Glyph ids follow the advances in font_with: 0 is the unmapped first glyph, then A, B and the
// space get codes through the cmap, while the ligature glyph 4 has no code at all.
constexpr uint16_t kA = 1, kB = 2, kSpace = 3, kLigature = 4;

// One question put to lookups_may_touch_glyph: the lookups go into GSUB when gsub is set and into
// GPOS otherwise, applied holds the lookup indexes the plan uses, and touches is the answer
// expected for the space.
struct LayoutCase {
  const char* name;
  bool gsub;
  std::vector<LayoutLookup> lookups;
  std::vector<uint16_t> applied;
  std::string gdef;  // empty: no GDEF table
  bool touches;
};

std::string font_with(const LayoutCase& c) {
  auto tables = base_tables(1000, {500, 600, 700, 250, 900},
                            cmap_table({{3, 1, cmap_format4({{'A', kA}, {'B', kB}, {' ', kSpace}})}}));
  // layout_table's feature lists every lookup, so which lookups count is decided only by
  // c.applied; the case that leaves lookup 1 out relies on that.
  tables[c.gsub ? "GSUB" : "GPOS"] = layout_table(c.gsub ? "liga" : "kern", c.lookups);
  if (!c.gdef.empty()) tables["GDEF"] = c.gdef;
  return build_font(tables);
}

class SpaceInLookups : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(SpaceInLookups, AnswersAsTheShaperCouldUseTheGlyph) {
  const LayoutCase& c = GetParam();
  const std::string bytes = font_with(c);
  auto face = sfnt::Face::parse(bytes);
  ASSERT_TRUE(face);
  EXPECT_EQ(sfnt::lookups_may_touch_glyph(*face, sfnt::tag(c.gsub ? "GSUB" : "GPOS"), c.applied, kSpace), c.touches)
      << c.name;
}

// GDEF glyph class 3 makes the space a mark; the second table gives only A and B class 1, which
// leaves the space with no class.
const std::string kSpaceIsMark = gdef_table(class_def_format2({{kSpace, kSpace, 3}}));
const std::string kSpaceUnclassified = gdef_table(class_def_format2({{kA, kB, 1}}));

// Each case changes one thing against the plain ligature A+B: where the space sits in a rule,
// which lookups are applied, the lookup flag and GDEF classes, or whether the table can be read;
// an index past the lookup list, an unknown type and a subtable cut to nine bytes all answer yes.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpaceInLookups,
    ::testing::Values(
        LayoutCase{"ligature without the space", true, {{4, 0, {ligature_subst(kA, {kB}, kLigature)}}}, {0}, "",
                   false},
        LayoutCase{"space as a later component", true, {{4, 0, {ligature_subst(kA, {kSpace}, kLigature)}}}, {0},
                   "", true},
        LayoutCase{"space as the first component", true, {{4, 0, {ligature_subst(kSpace, {kA}, kLigature)}}},
                   {0}, "", true},
        LayoutCase{"a lookup the plan leaves out", true,
                   {{4, 0, {ligature_subst(kA, {kB}, kLigature)}}, {4, 0, {ligature_subst(kA, {kSpace}, kLigature)}}},
                   {0}, "", false},
        LayoutCase{"no lookups applied", true, {{4, 0, {ligature_subst(kA, {kSpace}, kLigature)}}}, {}, "", false},
        LayoutCase{"lookup index past the list", true, {{1, 0, {single_subst(kA, kB)}}}, {5}, "", true},
        LayoutCase{"pair ending at the space", false, {{2, 0, {pair_pos(kA, kSpace, -50)}}}, {0}, "", false},
        LayoutCase{"pair starting at the space", false, {{2, 0, {pair_pos(kSpace, kA, -50)}}}, {0}, "", true},
        // Backtrack class 0 is every glyph the class definition leaves out: the space among them.
        LayoutCase{"context looking back at class 0", true,
                   {{6, 0, {chain_context_classes(kA, kB, 0, 1)}}, {1, 0, {single_subst(kA, kB)}}}, {0}, "", true},
        LayoutCase{"context looking back at class 1", true,
                   {{6, 0, {chain_context_classes(kA, kB, 1, 1)}}, {1, 0, {single_subst(kA, kB)}}}, {0}, "",
                   false},
        LayoutCase{"context calling a lookup that takes the space", true,
                   {{6, 0, {chain_context_classes(kA, kB, 1, 1)}}, {1, 0, {single_subst(kSpace, kB)}}}, {0}, "",
                   true},
        // Flags: a base space is skipped by lookups ignoring base glyphs; an unclassified one never is.
        LayoutCase{"ignoring base glyphs, space synthesised as base", true,
                   {{4, 2, {ligature_subst(kA, {kB}, kLigature)}}}, {0}, "", true},
        LayoutCase{"ignoring base glyphs, space unclassified", true, {{4, 2, {ligature_subst(kA, {kB}, kLigature)}}},
                   {0}, kSpaceUnclassified, false},
        LayoutCase{"space classed as a mark", true, {{4, 0, {ligature_subst(kA, {kB}, kLigature)}}}, {0},
                   kSpaceIsMark, true},
        LayoutCase{"unknown lookup type", true, {{9, 0, {single_subst(kA, kB)}}}, {0}, "", true},
        LayoutCase{"truncated subtable", true, {{4, 0, {ligature_subst(kA, {kB}, kLigature).substr(0, 9)}}}, {0},
                   "", true}));

// A GSUB of five bytes, shorter than the ten-byte header layout_table writes, answers yes, and so
// do tables the font lacks.
TEST(SpaceInLookups, UnreadableTablesAnswerYes) {
  auto tables = base_tables(1000, {500, 600, 700, 250}, cmap_table({{3, 1, cmap_format4({{' ', kSpace}})}}));
  tables["GSUB"] = std::string("\x00\x01\x00\x00\x00", 5);
  const std::string bytes = build_font(tables);
  auto face = sfnt::Face::parse(bytes);
  ASSERT_TRUE(face);
  EXPECT_TRUE(sfnt::lookups_may_touch_glyph(*face, sfnt::tag("GSUB"), {0}, kSpace));
  EXPECT_TRUE(sfnt::lookups_may_touch_glyph(*face, sfnt::tag("GPOS"), {0}, kSpace));  // no GPOS table at all
  // The font has no kern table either, and the answer is still yes.
  EXPECT_TRUE(sfnt::lookups_may_touch_glyph(*face, sfnt::tag("kern"), {0}, kSpace));
}

}  // namespace
