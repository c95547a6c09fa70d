// Table row heights and the once-built layout cache: exact line-height products, spanning cells laid out at
// the sum of their columns, cells past the last column, the cache key, and parallel row groups.
#include <gtest/gtest.h>

#include "base/pool.h"
#include "table_test_util.h"

namespace {

using namespace table_test;
using vellora::flowable::BorderCollapseMode;
using vellora::flowable::TableLayoutCache;
using vellora::flowable::TableLayoutMode;

// Three lines of 14.4 pt give 43.2 pt. The result holds one line list per cell.
TEST(TableRowHeights, ThreeLinesOfLineHeightAreExact) {
  const auto [h, lines] = TableLayoutCache::row_height_and_lines({cell("a\nb\nc")}, {pt(100)});
  EXPECT_EQ(h.to_milli(), 43200);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->size(), 3u);
}

// The 40 pt minimum height wins over the 14.4 pt line, and the row takes the largest cell height.
// A row with no cells is zero tall.
TEST(TableRowHeights, MinHeightRaisesTheRowAndEmptyRowsAreZero) {
  TableCell tall = cell("x");
  tall.min_height = pt(40);
  const auto [h, lines] = TableLayoutCache::row_height_and_lines({cell("a"), tall}, {pt(50), pt(50)});
  EXPECT_EQ(h.to_milli(), 40000);
  EXPECT_EQ(lines[0]->size(), 1u);  // the other cell's lines are unchanged
  EXPECT_EQ(TableLayoutCache::row_height_and_lines({}, {pt(50)}).first, Pt());
}

TEST(TableRowHeights, CellsPastTheLastColumnAreLaidOutAtWidthZero) {
  // "ab" at width 0 (1 pt effective) is cut into two one-character lines, and that height counts.
  const auto [h, lines] = TableLayoutCache::row_height_and_lines({cell("a"), cell("ab")}, {pt(50)});
  // Two lines of 14.4 pt each.
  EXPECT_EQ(h.to_milli(), 28800);
  EXPECT_EQ(lines[1]->size(), 2u);
}

// The fixed column widths of 50 and 30 pt give the spanning cell 80 pt, less 5 pt padding on each
// side, which leaves 70 pt. The 70 one-point characters therefore fit on one line at either
// spacing.
TEST(TableRowHeights, SpanningCellLaysOutAtItsColumnsWhateverTheSpacing) {
  // 35 + 1 + 34 one-point characters: one line at 70 pt, two below it.
  const std::string text = chars(35) + " " + chars(34);
  for (double spacing : {0.0, 10.0}) {
    TableCell a = cell("");
    a.width = LengthSpec::Points(pt(50));
    TableCell b = cell("");
    b.width = LengthSpec::Points(pt(30));
    TableCell span = cell(text, 1.0, 2);
    set_padding(span, 5);
    TableFlowable t = TableFlowable::create({{a, b}, {span}});
    t.table_layout = TableLayoutMode::Fixed;
    t.border_spacing_x = LengthSpec::Points(pt(spacing));
    const auto size = t.wrap(pt(80 + spacing), pt(1000));
    const auto* cache = t.data->built_layout_cache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(to_milli(cache->col_widths), (std::vector<int64_t>{50000, 30000})) << spacing;
    ASSERT_EQ(cache->body_lines[1][0]->size(), 1u) << spacing;
    EXPECT_EQ((*cache->body_lines[1][0])[0].width.to_milli(), 70000) << spacing;
    // One 14.4 pt line plus 5 pt padding above and below.
    EXPECT_EQ(cache->body_heights[1].to_milli(), 24400) << spacing;
    EXPECT_EQ(size.second.to_milli(), 14400 + 24400) << spacing;  // no vertical spacing
  }
}

// The cache is built at the first wrap width, 500 pt. A change in the width, in the second
// argument, or in the layout mode makes matches false.
TEST(TableLayoutCacheKey, BuiltAtTheFirstWidthAndKeptForOthers) {
  // One 300-character word and one of 150: one line at 500 pt, two at 400 pt.
  TableFlowable t = TableFlowable::create({{cell(chars(300) + " " + chars(150))}});
  EXPECT_EQ(t.wrap(pt(500), pt(1000)).second.to_milli(), 14400);
  const auto* cache = t.data->built_layout_cache();
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->width_milli, 500000);
  EXPECT_FALSE(cache->matches(pt(400), 1, TableLayoutMode::Auto));
  EXPECT_TRUE(cache->matches(pt(500), 1, TableLayoutMode::Auto));
  EXPECT_FALSE(cache->matches(pt(500), 1, TableLayoutMode::Fixed));
  EXPECT_FALSE(cache->matches(pt(500), 2, TableLayoutMode::Auto));
  // At 400 pt the row is measured directly as two lines, 28.8 pt. The cache built at 500 pt stays
  // in place, with its one-line height of 14.4 pt.
  EXPECT_EQ(t.wrap(pt(400), pt(1000)).second.to_milli(), 28800);
  EXPECT_EQ(t.data->built_layout_cache(), cache);
  EXPECT_EQ(cache->body_heights[0].to_milli(), 14400);
  EXPECT_EQ(cache->width_milli, 500000);
}

// The collapsed model ignores the 7 pt vertical spacing, giving 3 x 14.4 pt, and wrap leaves no
// cache behind.
TEST(TableLayoutCacheKey, CollapsedModelNeverFillsTheCache) {
  TableFlowable t = TableFlowable::create(numbered_rows(3, 2));
  t.border_collapse = BorderCollapseMode::Collapse;
  t.border_spacing_y = LengthSpec::Points(pt(7));
  EXPECT_EQ(t.wrap(pt(100), pt(1000)).second.to_milli(), 3 * 14400);  // spacing ignored
  EXPECT_EQ(t.data->built_layout_cache(), nullptr);
}

// An empty table still gets one column and a single zero body offset. It has no header heights,
// and split yields nothing.
TEST(TableLayoutCacheKey, EmptyTableHasOneColumnAndNoHeight) {
  TableFlowable t = TableFlowable::create({});
  EXPECT_EQ(t.wrap(pt(100), pt(100)).second, Pt());
  const auto* cache = t.data->built_layout_cache();
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->col_widths.size(), 1u);
  EXPECT_EQ(cache->body_offsets, (std::vector<Pt>{Pt()}));
  EXPECT_TRUE(cache->header_heights.empty());
  EXPECT_FALSE(t.split(pt(100), pt(100)).has_value());
}

// There are 40 two-column body rows and 32 header rows. Layouts built with one thread and with
// eight threads must agree, and each body height must equal its row measured alone. body_offsets[i
// + 1] is the running sum of the first i + 1 heights.
TEST(TableLayoutCacheKey, ParallelGroupsEqualRowByRowLayout) {
  std::vector<TableRow> rows;
  for (size_t i = 0; i < 40; ++i) rows.push_back({cell(chars(1 + i % 9) + " " + chars(i % 23)), cell("x\ny")});
  TableFlowable t = TableFlowable::create(rows).with_header(std::vector<TableRow>(32, TableRow{cell("h"), cell("")}));
  TableLayoutCache one, eight;
  vellora::base::with_pool_concurrency(1, [&] { one = TableLayoutCache::create(*t.data, pt(12), 2, TableLayoutMode::Auto); });
  vellora::base::with_pool_concurrency(8, [&] { eight = TableLayoutCache::create(*t.data, pt(12), 2, TableLayoutMode::Auto); });
  EXPECT_EQ(one.body_heights, eight.body_heights);
  EXPECT_EQ(one.header_heights, eight.header_heights);
  Pt sum;
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(one.body_heights[i], TableLayoutCache::row_height_and_lines(rows[i], one.col_widths).first) << i;
    sum += one.body_heights[i];
    EXPECT_EQ(one.body_offsets[i + 1], sum);
  }
  // The header height is the 32 header rows' heights summed, with no spacing added.
  EXPECT_EQ(one.header_height.to_milli(), 32 * 14400);
}

}  // namespace
