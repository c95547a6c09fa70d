// Table wrap and split: header and body blocks with vertical spacing, the cache's binary search against direct
// measuring, repeated headers on continuation fragments, and the pagination records of the two halves.
#include <gtest/gtest.h>

#include "flowable/table_internal.h"
#include "table_test_util.h"

namespace {

using namespace table_test;
using vellora::flowable::BorderCollapseMode;
using vellora::flowable::BreakAfter;
using vellora::flowable::BreakInside;

constexpr int64_t kRow = 14400;  // one line of the default line height

TableFlowable table(size_t body_rows, size_t header_rows, double spacing_y, bool repeat) {
  std::vector<TableRow> header;
  for (size_t i = 0; i < header_rows; ++i) header.push_back({cell("H" + std::to_string(i)), cell("h")});
  TableFlowable t = TableFlowable::create(numbered_rows(body_rows, 2)).with_header(std::move(header));
  t.repeat_header = repeat;
  t.border_spacing_y = LengthSpec::Points(pt(spacing_y));
  return t;
}

const TableFlowable& as_table(const std::unique_ptr<vellora::flowable::Flowable>& f) {
  return dynamic_cast<const TableFlowable&>(*f);
}

TEST(TableWrap, HeaderSpacingCountsOnlyWithBodyRows) {
  EXPECT_EQ(table(3, 2, 2, true).wrap(pt(100), pt(1)).second.to_milli(), 5 * kRow + 4 * 2000);
  EXPECT_EQ(table(0, 2, 2, true).wrap(pt(100), pt(1)).second.to_milli(), 2 * kRow + 2000);
  TableFlowable no_header = table(3, 2, 2, true);
  no_header.include_header = false;
  EXPECT_EQ(no_header.wrap(pt(100), pt(1)).second.to_milli(), 3 * kRow + 2 * 2000);
  // A percentage spacing is taken of the available width, also vertically; a negative one counts 0.
  TableFlowable pct = table(2, 0, 0, false);
  pct.border_spacing_y = LengthSpec::Percent(0.05f);
  EXPECT_EQ(pct.wrap(pt(100), pt(1)).second.to_milli(), 2 * kRow + 5000);
  pct.border_spacing_y = LengthSpec::Points(pt(-3));
  EXPECT_EQ(pct.wrap(pt(100), pt(1)).second.to_milli(), 2 * kRow);
}

struct SplitCase {
  const char* name;
  BorderCollapseMode mode;
};

class TableSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(TableSplit, RepeatedHeaderCountsInTheTail) {
  TableFlowable t = table(10, 1, 2, true);
  t.border_collapse = GetParam().mode;
  const int64_t sp = t.border_collapse == BorderCollapseMode::Separate ? 2000 : 0;
  t.pagination_spec.break_inside = BreakInside::Avoid;
  t.pagination_spec.break_before = BreakAfter::Page;
  t.pagination_spec.break_after = BreakAfter::Page;
  t.pagination_spec.orphans = 3;
  // Room for the header, its spacing and three body rows with their spacings, plus a little.
  const Pt avail = Pt::from_milli(kRow + sp + 3 * kRow + 2 * sp + 500);
  auto parts = t.split(pt(100), avail);
  ASSERT_TRUE(parts.has_value());
  const TableFlowable& head = as_table(parts->first);
  const TableFlowable& tail = as_table(parts->second);
  EXPECT_EQ(head.row_start, 0u);
  EXPECT_EQ(head.row_end, 3u);
  EXPECT_TRUE(head.include_header);
  EXPECT_EQ(tail.row_start, 3u);
  EXPECT_EQ(tail.row_end, 10u);
  EXPECT_TRUE(tail.include_header);
  EXPECT_EQ(tail.id, t.id);
  EXPECT_EQ(tail.data, t.data);
  EXPECT_EQ(head.wrap(pt(100), pt(1)).second.to_milli(), 4 * kRow + 3 * sp);
  EXPECT_EQ(tail.wrap(pt(100), pt(1)).second.to_milli(), kRow + sp + 7 * kRow + 6 * sp);
  EXPECT_EQ(head.pagination().break_inside, BreakInside::Avoid);
  EXPECT_EQ(head.pagination().orphans, 3u);
  EXPECT_EQ(head.pagination().break_before, BreakAfter::Auto);
  EXPECT_EQ(head.pagination().break_after, BreakAfter::Auto);
  EXPECT_EQ(tail.pagination().break_before, BreakAfter::Auto);
  EXPECT_EQ(tail.pagination().break_after, BreakAfter::Page);
  EXPECT_EQ(tail.pagination().break_inside, BreakInside::Avoid);

  // A row that exactly fits is taken.
  auto exact = t.split(pt(100), Pt::from_milli(kRow + sp + 3 * kRow + 2 * sp));
  ASSERT_TRUE(exact.has_value());
  EXPECT_EQ(as_table(exact->first).row_end, 3u);

  // Splitting the tail again keeps the header on the next continuation.
  auto again = tail.split(pt(100), avail);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(as_table(again->first).row_end, 6u);
  EXPECT_TRUE(as_table(again->second).include_header);
}

INSTANTIATE_TEST_SUITE_P(BothModels, TableSplit,
                         ::testing::Values(SplitCase{"Separate", BorderCollapseMode::Separate},
                                           SplitCase{"Collapse", BorderCollapseMode::Collapse}),
                         [](const auto& info) { return std::string(info.param.name); });

// Fragment heights against rows measured one by one, at column widths computed afresh: the running sums of row
// heights that long fragments read give the same heights.
struct RowSumCase {
  const char* name;
  BorderCollapseMode mode;
  size_t header_rows;
  double spacing_y;
};

class TableRowSums : public ::testing::TestWithParam<RowSumCase> {};

// 120 body rows of one to four lines, some with borders of their own, and one of 40 lines that must be cut.
TableFlowable varied_table(const RowSumCase& k) {
  std::vector<TableRow> body;
  for (size_t i = 0; i < 120; ++i) {
    std::string text = "r" + std::to_string(i);
    for (size_t l = 0; l < (i == 50 ? 39 : i % 4); ++l) text += "\nline";
    TableCell a = cell(text);
    if (i % 5 == 0) set_borders(a, double(i % 3), 1, double(i % 4), 0);
    TableCell b = cell("c" + std::to_string(i));
    if (i % 7 == 0) set_borders(b, 2, 0, 1, 3);
    body.push_back({std::move(a), std::move(b)});
  }
  std::vector<TableRow> header;
  for (size_t i = 0; i < k.header_rows; ++i) header.push_back({cell("H" + std::to_string(i)), cell("h")});
  TableFlowable t = TableFlowable::create(std::move(body)).with_header(std::move(header));
  t.repeat_header = true;
  t.border_collapse = k.mode;
  t.border_spacing_y = LengthSpec::Points(pt(k.spacing_y));
  return t;
}

Pt measured_afresh(const TableFlowable& f, Pt avail_w) {
  const auto g = vellora::flowable::table_detail::table_geometry(f, avail_w);
  const std::vector<Pt> widths = f.data->compute_column_widths(g.content_width, g.columns, f.table_layout);
  const size_t header = f.include_header ? f.data->header_rows.size() : 0;
  const size_t body = f.row_end - f.row_start;
  Pt h;
  size_t d = 0;
  for (size_t i = 0; i < header; ++i) h += f.row_height_for_draw_index(d++, f.data->header_rows[i], widths);
  if (header > 1) h += g.spacing_y * static_cast<int64_t>(header - 1);
  if (header > 0 && body > 0) h += g.spacing_y;
  for (size_t j = f.row_start; j < f.row_end; ++j) h += f.row_height_for_draw_index(d++, f.body_row(j), widths);
  if (body > 1) h += g.spacing_y * static_cast<int64_t>(body - 1);
  return h;
}

TEST_P(TableRowSums, FragmentHeightsEqualRowsMeasuredOneByOne) {
  TableFlowable t = varied_table(GetParam());
  // The separate model's shared cache is filled at the first width; other widths are measured directly.
  t.wrap(pt(150), pt(1));
  const Pt w = pt(200), page = pt(60);
  std::unique_ptr<vellora::flowable::Flowable> f = std::make_unique<TableFlowable>(t);
  int pieces = 0, cut_rows = 0;
  while (f && pieces < 1000) {
    const TableFlowable& frag = as_table(f);
    EXPECT_EQ(frag.wrap(w, pt(1)).second, measured_afresh(frag, w)) << "piece " << pieces;
    auto parts = frag.split(w, page);
    if (!parts) parts = frag.forced_split(w, page);
    if (!parts) break;
    EXPECT_EQ(parts->first->wrap(w, pt(1)).second, measured_afresh(as_table(parts->first), w)) << "head " << pieces;
    if (as_table(parts->second).first_row_piece) ++cut_rows;
    f = std::move(parts->second);
    ++pieces;
  }
  EXPECT_GT(pieces, 30);
  EXPECT_GT(cut_rows, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Models, TableRowSums,
    ::testing::Values(RowSumCase{"Separate", BorderCollapseMode::Separate, 1, 2},
                      RowSumCase{"Collapse", BorderCollapseMode::Collapse, 1, 0},
                      RowSumCase{"CollapseWithoutHeader", BorderCollapseMode::Collapse, 0, 0},
                      RowSumCase{"CollapseTwoHeaderRows", BorderCollapseMode::Collapse, 2, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TableSplitEdges, WithoutRepeatTheTailHasNoHeader) {
  TableFlowable t = table(4, 1, 0, false);
  auto parts = t.split(pt(100), Pt::from_milli(3 * kRow));
  ASSERT_TRUE(parts.has_value());
  EXPECT_FALSE(as_table(parts->second).include_header);
  EXPECT_EQ(as_table(parts->second).wrap(pt(100), pt(1)).second.to_milli(), 2 * kRow);
}

TEST(TableSplitEdges, NoEmptyHeadOrTail) {
  EXPECT_FALSE(table(1, 0, 0, true).split(pt(100), Pt::from_milli(kRow - 1)).has_value());  // nothing fits
  EXPECT_FALSE(table(1, 0, 0, true).split(pt(100), pt(500)).has_value());                  // everything fits
  EXPECT_FALSE(table(5, 2, 0, true).split(pt(100), Pt::from_milli(2 * kRow)).has_value());  // header fills it
  EXPECT_FALSE(table(5, 3, 0, true).split(pt(100), pt(10)).has_value());                    // header too tall
  EXPECT_FALSE(table(0, 1, 0, true).split(pt(100), pt(5)).has_value());                     // no body rows
}

TEST(TableSplitEdges, OutOfRangeFragmentIsKeptInsideTheModel) {
  TableFlowable t = table(3, 0, 0, false);
  t.row_start = 5;
  t.row_end = 9;
  EXPECT_EQ(t.wrap(pt(100), pt(1)).second, Pt());
  EXPECT_FALSE(t.split(pt(100), pt(5)).has_value());
}

TEST(TableModel, BuildersIdsAndMetadata) {
  TableFlowable a = TableFlowable::create(numbered_rows(4, 1));
  TableFlowable b = TableFlowable::create({});
  EXPECT_EQ(b.id, a.id + 1);
  EXPECT_EQ(a.row_end, 4u);
  EXPECT_TRUE(a.include_header);
  EXPECT_FALSE(a.repeat_header);
  EXPECT_EQ(a.data->body_row_meta.size(), 4u);
  TableFlowable two = TableFlowable(a).with_body_row_meta({{{"k", "v"}}, {{"x", "y"}}});
  EXPECT_EQ(two.data->body_row_meta.size(), 4u);
  EXPECT_EQ(two.data->body_row_meta[0], (vellora::flowable::RowMeta{{"k", "v"}}));
  EXPECT_TRUE(two.data->body_row_meta[3].empty());
  TableFlowable six = TableFlowable(a).with_body_row_meta(std::vector<vellora::flowable::RowMeta>(6, {{"a", "b"}}));
  EXPECT_EQ(six.data->body_row_meta.size(), 4u);
  // The shared data was copied, not changed under the first table.
  EXPECT_NE(two.data, a.data);
  EXPECT_TRUE(a.data->body_row_meta[0].empty());
  // A builder empties a cache built before it.
  TableFlowable c = TableFlowable::create(numbered_rows(2, 1));
  c.wrap(pt(100), pt(1));
  ASSERT_NE(c.data->built_layout_cache(), nullptr);
  c = std::move(c).with_header({{cell("h")}});
  EXPECT_EQ(c.data->built_layout_cache(), nullptr);
  EXPECT_EQ(c.wrap(pt(100), pt(1)).second.to_milli(), 3 * kRow);
  // Clones share the model and its cache.
  auto clone = c.clone_box();
  EXPECT_EQ(as_table(clone).data, c.data);
  EXPECT_EQ(clone->debug_name(), "vellora::flowable::TableFlowable");
  EXPECT_EQ(clone->intrinsic_width(), pt(4));  // its one column's widest line, "r0c0"
}

}  // namespace
