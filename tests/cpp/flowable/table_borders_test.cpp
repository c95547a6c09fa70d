// Collapsed cell borders: the strictly wider border of two meeting cells wins, drawn once by the cell left of or
// above the edge; the fragment's first drawn row keeps its top border.
#include <gtest/gtest.h>

#include "table_test_util.h"

namespace {

using namespace table_test;
using vellora::flowable::BorderCollapseMode;
using vellora::flowable::CollapsedBorder;
using vellora::types::Color;

const Color kRed{1, 0, 0};
const Color kBlue{0, 0, 1};
const Color kGreen{0, 1, 0};

TableCell bordered(double t, double r, double b, double l, Color c, uint32_t span = 1) {
  TableCell x = cell("x", 1.0, span);
  set_borders(x, t, r, b, l);
  x.border_color = c;
  return x;
}

TableFlowable collapsed(std::vector<TableRow> body, std::vector<TableRow> header = {}) {
  TableFlowable t = TableFlowable::create(std::move(body)).with_header(std::move(header));
  t.border_collapse = BorderCollapseMode::Collapse;
  return t;
}

TEST(TableCollapsedBorders, WiderNeighbourWinsStrictly) {
  const std::vector<Pt> widths = {pt(50), pt(50)};
  TableFlowable t = collapsed({{bordered(0, 1, 0, 0, kRed), bordered(0, 0, 0, 3, kBlue)}});
  const auto& row = t.data->body_rows[0];
  const CollapsedBorder left = t.collapsed_border_for_cell(0, 0, 1, widths, row[0]);
  EXPECT_EQ(left.widths[1].to_milli(), 3000);
  EXPECT_EQ(left.colors[1], kBlue);
  EXPECT_EQ(left.colors[0], kRed);
  const CollapsedBorder right = t.collapsed_border_for_cell(0, 1, 1, widths, row[1]);
  EXPECT_EQ(right.widths[3], Pt());

  TableFlowable tie = collapsed({{bordered(0, 2, 0, 0, kRed), bordered(0, 0, 0, 2, kBlue)}});
  const CollapsedBorder kept = tie.collapsed_border_for_cell(0, 0, 1, widths, tie.data->body_rows[0][0]);
  EXPECT_EQ(kept.widths[1].to_milli(), 2000);
  EXPECT_EQ(kept.colors[1], kRed);
}

TEST(TableCollapsedBorders, TopOnlyOnTheFirstDrawnRowBottomFromTheRowBelow) {
  std::vector<TableRow> body = {{bordered(2, 1, 1, 1, kRed)}, {bordered(2, 1, 5, 1, kBlue)},
                                {bordered(2, 1, 1, 1, kGreen)}};
  TableFlowable t = collapsed(body);
  const std::vector<Pt> widths = {pt(40)};
  const CollapsedBorder first = t.collapsed_border_for_cell(0, 0, 1, widths, t.data->body_rows[0][0]);
  EXPECT_EQ(first.widths[0].to_milli(), 2000);  // top kept
  EXPECT_EQ(first.widths[2].to_milli(), 2000);  // the row below's top is wider
  EXPECT_EQ(first.colors[2], kBlue);
  EXPECT_EQ(first.widths[1].to_milli(), 1000);  // last column keeps its own right border
  const CollapsedBorder second = t.collapsed_border_for_cell(1, 0, 1, widths, t.data->body_rows[1][0]);
  EXPECT_EQ(second.widths[0], Pt());
  EXPECT_EQ(second.widths[2].to_milli(), 5000);  // own is wider than the next row's top
  EXPECT_EQ(second.colors[2], kBlue);

  // A tail fragment without the header: its first body row is draw index 0 and keeps its top; the last row of
  // the fragment keeps its own bottom although the model has a row after it.
  TableFlowable tail = t;
  tail.row_start = 1;
  tail.row_end = 2;
  tail.include_header = false;
  const CollapsedBorder top = tail.collapsed_border_for_cell(0, 0, 1, widths, t.data->body_rows[1][0]);
  EXPECT_EQ(top.widths[0].to_milli(), 2000);
  EXPECT_EQ(top.widths[2].to_milli(), 5000);
  TableFlowable last = t;
  last.row_start = 0;
  last.row_end = 1;
  const CollapsedBorder own = last.collapsed_border_for_cell(0, 0, 1, widths, t.data->body_rows[0][0]);
  EXPECT_EQ(own.widths[2].to_milli(), 1000);
  EXPECT_EQ(own.colors[2], kRed);
}

TEST(TableCollapsedBorders, SpanningCellTakesTheWidestTopBelow) {
  TableFlowable t = collapsed({{bordered(0, 0, 1, 0, kRed), bordered(0, 0, 1, 0, kRed, 2)},
                               {bordered(0, 0, 0, 0, kRed), bordered(2, 0, 0, 0, kBlue), bordered(4, 0, 0, 0, kGreen)}});
  const std::vector<Pt> widths = {pt(10), pt(20), pt(30)};
  const CollapsedBorder b = t.collapsed_border_for_cell(0, 1, 2, widths, t.data->body_rows[0][1]);
  EXPECT_EQ(b.widths[2].to_milli(), 4000);
  EXPECT_EQ(b.colors[2], kGreen);
  EXPECT_EQ(b.widths[3], Pt());  // not the first column
}

TEST(TableCollapsedBorders, PercentBordersResolveAgainstEachCellsOwnColumns) {
  TableCell left = bordered(0, 0, 0, 0, kRed);
  TableCell right = cell("y");
  right.border_widths.edit()[3] = LengthSpec::Percent(0.1f);  // 10% of its own 60 pt column
  right.border_color = kBlue;
  TableFlowable t = collapsed({{left, right}});
  const CollapsedBorder b = t.collapsed_border_for_cell(0, 0, 1, {pt(20), pt(60)}, t.data->body_rows[0][0]);
  EXPECT_EQ(b.widths[1].to_milli(), 6000);
}

TEST(TableCollapsedBorders, RowHeightsUseCollapsedWidths) {
  // Every cell has a 5 pt top and bottom border: collapsed, the first row keeps its top and takes the next row's
  // top as its bottom; later rows lose the top.
  std::vector<TableRow> body(3, TableRow{bordered(5, 0, 5, 0, kRed)});
  TableFlowable t = collapsed(body);
  const std::vector<Pt> widths = {pt(40)};
  EXPECT_EQ(t.row_height_for_draw_index(0, t.data->body_rows[0], widths).to_milli(), 14400 + 10000);
  EXPECT_EQ(t.row_height_for_draw_index(1, t.data->body_rows[1], widths).to_milli(), 14400 + 5000);
  EXPECT_EQ(t.row_height_for_draw_index(2, t.data->body_rows[2], widths).to_milli(), 14400 + 5000);
  TableFlowable separate = TableFlowable::create(body);
  EXPECT_EQ(separate.row_height_for_draw_index(1, body[1], widths).to_milli(), 14400 + 10000);
}

}  // namespace

namespace {

// The remembered row heights of the collapsed model equal measuring every row afresh: the fragments' first rows
// keep their top border, each fragment's last row its own bottom border.
TEST(TableCollapsedBorders, RememberedHeightsEqualFreshMeasuring) {
  std::vector<TableRow> body;
  for (size_t i = 0; i < 30; ++i) {
    body.push_back({bordered(1 + i % 3, 1, 2 + i % 4, 1, kRed), bordered(3, 2, 1, 4 - i % 2, kBlue)});
  }
  TableFlowable t = collapsed(body, {{bordered(6, 1, 6, 1, kGreen), bordered(2, 2, 2, 2, kGreen)}});
  t.repeat_header = true;
  std::unique_ptr<vellora::flowable::Flowable> rest = t.clone_box();
  size_t fragments = 0;
  for (;;) {
    const auto& f = dynamic_cast<const TableFlowable&>(*rest);
    const std::vector<Pt> widths = f.data->compute_column_widths(pt(100), 2, vellora::flowable::TableLayoutMode::Auto);
    Pt fresh;
    for (size_t d = 0; const TableRow* row = f.row_at_draw_index(d); ++d) fresh += f.row_height_for_draw_index(d, *row, widths);
    EXPECT_EQ(f.wrap(pt(100), pt(1)).second, fresh) << fragments;
    EXPECT_EQ(f.wrap(pt(100), pt(1)).second, fresh) << fragments;  // now from the memo
    ++fragments;
    auto parts = rest->split(pt(100), pt(120));
    if (!parts) break;
    rest = std::move(parts->second);
  }
  EXPECT_GT(fragments, 3u);
}

}  // namespace
