// Table column widths: the distribution cases in exact milli-points, spreading over spans, the fixed layout,
// the minimums of text that may break anywhere, the widths a nested table answers,
// the exact-sum repair of a negative remainder, and the parallel fold's independence from the thread count.
#include <gtest/gtest.h>

#include <functional>

#include "base/pool.h"
#include "flowable/leaf.h"
#include "flowable/paragraph.h"
#include "flowable/table_distribute.h"
#include "table_test_util.h"

namespace {

using namespace table_test;
using vellora::flowable::TableFlowableData;
using vellora::flowable::TableLayoutMode;
using vellora::flowable::WordBreakMode;
namespace td = vellora::flowable::table_detail;

struct DistributeCase {
  const char* name;
  std::vector<int64_t> min, max;
  int64_t avail;
  std::vector<int64_t> expected;
};

class DistributeAuto : public ::testing::TestWithParam<DistributeCase> {};

TEST_P(DistributeAuto, SharesExactly) {
  const DistributeCase& c = GetParam();
  const std::vector<int64_t> out = td::distribute_auto(c.min, c.max, c.avail);
  EXPECT_EQ(out, c.expected) << c.name;
  int64_t sum = 0;
  for (int64_t v : out) sum += v;
  EXPECT_EQ(sum, c.avail) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DistributeAuto,
    ::testing::Values(
        DistributeCase{"nothing measured", {0, 0, 0}, {0, 0, 0}, 100000, {33334, 33333, 33333}},
        DistributeCase{"above total max", {0, 0}, {30000, 10000}, 60000, {45000, 15000}},
        DistributeCase{"between min and max", {20000, 20000}, {60000, 20000}, 50000, {30000, 20000}},
        DistributeCase{"below total min", {20000, 20000}, {60000, 20000}, 30000, {15000, 15000}},
        // Below the minimums only the widest columns give way: the narrow one keeps its width.
        DistributeCase{"below total min narrow column kept", {10000, 50000}, {10000, 50000}, 40000, {10000, 30000}},
        // Capped at 6000; the milli-point the cap leaves goes to the first capped column.
        DistributeCase{"below total min capped remainder", {5000, 9000, 9000, 3000}, {9000, 9000, 9000, 9000}, 20001,
                       {5000, 6001, 6000, 3000}},
        DistributeCase{"exactly the minimums", {7000, 3000, 9000}, {9000, 9000, 9000}, 19000, {7000, 3000, 9000}},
        DistributeCase{"remainder to the first columns", {0, 0, 0}, {1, 1, 1}, 5, {2, 2, 1}},
        // The between case with a column whose max is below its min: the truncated negative term would make
        // the sum one too many; the extra milli-point is taken back from column 0.
        DistributeCase{"negative remainder taken back", {0, 2, 1}, {9, 0, 0}, 5, {2, 2, 1}},
        DistributeCase{"negative remainder skips empty columns", {0, 0, 2, 1}, {0, 9, 0, 0}, 5, {0, 2, 2, 1}}),
    [](const auto& info) {
      std::string s = info.param.name;
      for (char& ch : s) {
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return s;
    });

TEST(TableSpread, SpanGetsShortfallEvenlyFirstColumnsTakingRest) {
  std::vector<int64_t> a = {30000, 10000};
  td::spread_over_span(a, 0, 2, 100000);
  EXPECT_EQ(a, (std::vector<int64_t>{60000, 40000}));
  std::vector<int64_t> b = {0, 0, 0, 7};
  td::spread_over_span(b, 0, 3, 10);
  EXPECT_EQ(b, (std::vector<int64_t>{4, 3, 3, 7}));
  td::spread_over_span(b, 0, 3, 9);  // already covered: unchanged
  EXPECT_EQ(b, (std::vector<int64_t>{4, 3, 3, 7}));
  td::spread_over_span(b, 3, 1, 5);  // a single column keeps the larger value
  EXPECT_EQ(b[3], 7);
}

TEST(TableSpread, FixedScalesHintedColumnsDownAndStarvesOthers) {
  const std::vector<int64_t> out = td::distribute_fixed({300000, 0, 300000}, {true, false, true}, 400000);
  EXPECT_EQ(out, (std::vector<int64_t>{200000, 0, 200000}));
  const std::vector<int64_t> odd = td::distribute_fixed({2, 1}, {true, true}, 2);
  EXPECT_EQ(odd, (std::vector<int64_t>{2, 0}));  // 4/3 -> 1, 2/3 -> 0, remainder 1 to the first hinted column
}

// Widths of a whole table through its cells (no registry, 1 pt font: every character 1 pt wide).
std::vector<int64_t> widths_of(std::vector<TableRow> body, double avail, TableLayoutMode mode,
                               std::vector<TableRow> header = {}, size_t columns = 0) {
  TableFlowable t = TableFlowable::create(std::move(body)).with_header(std::move(header));
  size_t cols = 1;
  for (const auto* group : {&t.data->header_rows, &t.data->body_rows}) {
    for (const TableRow& r : *group) {
      size_t s = 0;
      for (const TableCell& c : r) s += c.colspan;
      cols = std::max(cols, s);
    }
  }
  return to_milli(t.data->compute_column_widths(pt(avail), columns ? columns : cols, mode));
}

TEST(TableColumnWidths, AutoCasesThroughCells) {
  // Empty cells measure nothing.
  EXPECT_EQ(widths_of({{cell(""), cell(""), cell("")}}, 100, TableLayoutMode::Auto),
            (std::vector<int64_t>{33334, 33333, 33333}));
  // Maximum widths 30 and 10 pt in 60 pt.
  EXPECT_EQ(widths_of({{cell(chars(30)), cell(chars(10))}}, 60, TableLayoutMode::Auto),
            (std::vector<int64_t>{45000, 15000}));
  // Minimum 20/20 (widest words), maximum 60/20 (whole lines).
  const std::string three_words = chars(20) + " " + chars(20) + " " + chars(18);
  EXPECT_EQ(widths_of({{cell(three_words), cell(chars(20))}}, 50, TableLayoutMode::Auto),
            (std::vector<int64_t>{30000, 20000}));
  EXPECT_EQ(widths_of({{cell(three_words), cell(chars(20))}}, 30, TableLayoutMode::Auto),
            (std::vector<int64_t>{15000, 15000}));
  // A two-column span of 100 pt after rows giving 30 and 10 pt.
  EXPECT_EQ(widths_of({{cell(chars(30)), cell(chars(10))}, {cell(chars(100), 1.0, 2)}}, 100, TableLayoutMode::Auto),
            (std::vector<int64_t>{60000, 40000}));
  // One column at 0 pt still gets one milli-point.
  EXPECT_EQ(widths_of({{cell("abc")}}, 0, TableLayoutMode::Auto), (std::vector<int64_t>{1}));
}

TEST(TableColumnWidths, CssWidthRaisesMinAndMax) {
  TableCell wide = cell("a");
  wide.width = LengthSpec::Percent(0.5f);
  EXPECT_EQ(widths_of({{wide, cell("b")}}, 100, TableLayoutMode::Auto), (std::vector<int64_t>{98040, 1960}));
}

TEST(TableColumnWidths, FixedTakesFirstRowWidthsOnly) {
  TableCell first = cell("x");
  first.width = LengthSpec::Points(pt(100));
  TableCell later = cell("y");
  later.width = LengthSpec::Points(pt(300));
  std::vector<TableRow> body = {{first, cell(""), cell(""), cell("")}, {cell(""), later, cell(""), cell("")}};
  EXPECT_EQ(widths_of(body, 400, TableLayoutMode::Fixed), (std::vector<int64_t>{100000, 100000, 100000, 100000}));
  // The header row is the reference row when there is one.
  TableCell head = cell("h");
  head.width = LengthSpec::Points(pt(40));
  EXPECT_EQ(widths_of(body, 400, TableLayoutMode::Fixed, {{cell(""), head, cell(""), cell("")}}),
            (std::vector<int64_t>{120000, 40000, 120000, 120000}));
  // No rows at all: equal shares.
  EXPECT_EQ(widths_of({}, 10, TableLayoutMode::Fixed), (std::vector<int64_t>{10000}));
}

TEST(TableColumnWidths, CellsPastTheColumnsAreIgnoredAndSpansCut) {
  // Computed for three columns, row 2's span of 5 from column 1 is cut to two columns, and a fourth cell of
  // row 1 starts past the last column and is ignored.
  EXPECT_EQ(widths_of({{cell(chars(10)), cell(chars(10)), cell(chars(10)), cell(chars(90))},
                       {cell(chars(1)), cell(chars(40), 1, 5)}},
                      60, TableLayoutMode::Auto, {}, 3),
            (std::vector<int64_t>{12000, 24000, 24000}));
  // Column count is capped; a huge colspan is clamped to the cap when the cell is made.
  TableCell huge = cell("x", 1.0, 4000000000u);
  EXPECT_EQ(huge.colspan, 1000u);
  EXPECT_EQ(cell("x", 1.0, 0).colspan, 1u);
}

// A cell whose nested content is a paragraph of 1 pt characters.
TableCell content_cell(std::string text) {
  vellora::flowable::TextStyle st;
  st.font_name = std::make_shared<const std::string>("Estimated Sans");
  st.font_size = pt(1);
  TableCell c = cell("");
  c.content =
      std::make_unique<vellora::flowable::Paragraph>(vellora::flowable::Paragraph(std::move(text)).with_style(st));
  return c;
}

TableCell picture_cell(double width, bool natural) {
  auto img = std::make_unique<vellora::flowable::ImageFlowable>();
  img->width = pt(width);
  img->height = pt(1);
  img->fit.shrink_to_width = natural;
  TableCell c = cell("");
  c.content = std::move(img);
  return c;
}

struct MinimumCase {
  const char* name;
  std::function<TableRow()> row;
  double avail;
  std::vector<int64_t> expected;
};

class ColumnMinimum : public ::testing::TestWithParam<MinimumCase> {};

TEST_P(ColumnMinimum, EachColumnHoldsItsWidestWord) {
  EXPECT_EQ(widths_of({GetParam().row()}, GetParam().avail, TableLayoutMode::Auto), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, ColumnMinimum,
    ::testing::Values(
        // Minimums 10 and 6 (widest words), maximums 18 and 13: 20 pt lies between, so neither word is cut. The
        // paragraph's whole line (18) as its minimum would squeeze the second column to 5.
        MinimumCase{"NestedParagraphWidestWord",
                    [] { return TableRow{content_cell("aaaa " + chars(10) + " cc"), cell("dddddd eeeeee")}; }, 20,
                    {12134, 7866}},
        // "1 234,00 EUR" is one 12 pt word; the other cell's words are 4 pt: the minimums fill the table exactly.
        MinimumCase{"NoBreakSpacesJoinCellText",
                    [] { return TableRow{cell("Pay 1\u00a0234,00\u202fEUR"), cell("aaaa aaaa aaaa aaaa")}; }, 16,
                    {12000, 4000}},
        MinimumCase{"SetWidthPictureKeepsItsWidth", [] { return TableRow{picture_cell(20, false), cell("aaaa aaaa")}; },
                    30, {20690, 9310}},
        // A picture at its natural size gives way instead of squeezing the words beside it below 4 pt.
        MinimumCase{"NaturalSizePictureGivesWay", [] { return TableRow{picture_cell(100, true), cell("aaaa aaaa")}; },
                    30, {24762, 5238}}),
    [](const auto& info) { return std::string(info.param.name); });

// A text cell "xxxxxxxxxx" whose text may break as the mode says, beside "yyyyy", in 8 pt.
class WordBreakMinimum : public ::testing::TestWithParam<std::pair<WordBreakMode, std::vector<int64_t>>> {};

TEST_P(WordBreakMinimum, OnlyTextThatMayBreakAnywhereAsksForOneCharacter) {
  TableCell url = cell(chars(10, 'x'));
  url.style.word_break = GetParam().first;
  EXPECT_EQ(widths_of({{url, cell("yyyyy")}}, 8, TableLayoutMode::Auto), GetParam().second);
}

// Minimum 1 pt (one character) under break-all and anywhere: 8 pt lies between the minimums and maximums. The
// widest word (10 pt) otherwise: both capped at 4 pt.
INSTANTIATE_TEST_SUITE_P(Modes, WordBreakMinimum,
                         ::testing::Values(std::pair{WordBreakMode::BreakAll, std::vector<int64_t>{3000, 5000}},
                                           std::pair{WordBreakMode::Anywhere, std::vector<int64_t>{3000, 5000}},
                                           std::pair{WordBreakMode::BreakWord, std::vector<int64_t>{4000, 4000}},
                                           std::pair{WordBreakMode::Normal, std::vector<int64_t>{4000, 4000}}));

TEST(NestedTable, AnswersItsColumnSumsAndItsCellSizesFromThem) {
  // Columns of minimum 8 and 2, maximum 13 and 2, 3 pt apart.
  TableFlowable inner = TableFlowable::create({{cell("aaaa bbbbbbbb"), cell("cc")}});
  inner.border_spacing_x = LengthSpec::Points(pt(3));
  EXPECT_EQ(inner.min_content_width(), pt(13));
  EXPECT_EQ(inner.intrinsic_width(), pt(18));
  // Collapsed borders have no spacing.
  TableFlowable collapsed = inner;
  collapsed.border_collapse = vellora::flowable::BorderCollapseMode::Collapse;
  EXPECT_EQ(collapsed.min_content_width(), pt(10));

  // In an outer cell: minimum 13, maximum 18 beside a 30 pt word. At 60 pt the nested column keeps its maximum
  // share (18 + 18 x 12 / 48), not half the table; at 35 pt the 30 pt word gives way first.
  TableCell nested = cell("");
  nested.content = inner.clone_box();
  const std::vector<TableRow> rows = {{nested, cell(chars(30))}};
  EXPECT_EQ(widths_of(rows, 60, TableLayoutMode::Auto), (std::vector<int64_t>{22500, 37500}));
  EXPECT_EQ(widths_of(rows, 35, TableLayoutMode::Auto), (std::vector<int64_t>{13000, 22000}));
}

// A box 5 pt wide that counts how often it is asked for its minimum.
struct CountingBox final : vellora::flowable::CloneAsCopy<CountingBox> {
  std::shared_ptr<int> asked = std::make_shared<int>(0);
  vellora::flowable::WrapSize wrap(Pt, Pt) const override { return {pt(5), pt(1)}; }
  std::optional<vellora::flowable::SplitPair> split(Pt, Pt) const override { return std::nullopt; }
  void draw(vellora::canvas::Canvas&, Pt, Pt, Pt, Pt) const override {}
  std::optional<Pt> intrinsic_width() const override { return pt(5); }
  std::optional<Pt> min_content_width() const override {
    ++*asked;
    return pt(5);
  }
  vellora::flowable::PaginationSpec pagination() const override { return {}; }
  std::string_view debug_name() const override { return "CountingBox"; }
};

TEST(NestedTable, MeasuresItsColumnsOnceWhoeverAsks) {
  auto box = std::make_unique<CountingBox>();
  const std::shared_ptr<int> asked = box->asked;
  TableCell c = cell("");
  c.content = std::move(box);
  TableFlowable inner = TableFlowable::create({{c}});
  // Two copies of the table, as fragments and cells share it, asked for both widths twice.
  const auto copy = inner.clone_box();
  const std::vector<const vellora::flowable::Flowable*> tables = {&inner, copy.get()};
  for (const vellora::flowable::Flowable* t : tables) {
    EXPECT_EQ(t->min_content_width(), pt(5));
    EXPECT_EQ(t->intrinsic_width(), pt(5));
  }
  EXPECT_EQ(*asked, 1);
}

// A table of rows whose spans change from row to row, so the fold's split matters for the widths.
std::vector<TableRow> spanning_rows(size_t n) {
  std::vector<TableRow> rows;
  for (size_t i = 0; i < n; ++i) {
    TableRow r;
    if (i % 3 == 0) {
      r.push_back(cell(chars(5 + i % 17), 1.0, 2));
      r.push_back(cell(chars(3 + i % 5)));
    } else if (i % 3 == 1) {
      r.push_back(cell(chars(2 + i % 7)));
      r.push_back(cell(chars(9 + i % 11), 1.0, 2));
    } else {
      r.push_back(cell(chars(1 + i % 13)));
      r.push_back(cell(chars(4 + i % 3)));
      r.push_back(cell(chars(6 + i % 19)));
    }
    rows.push_back(std::move(r));
  }
  return rows;
}

TEST(TableColumnWidths, ParallelFoldIsTheSameForAnyThreadCount) {
  const auto rows = spanning_rows(200);
  std::vector<int64_t> one, eight;
  vellora::base::with_pool_concurrency(1, [&] { one = widths_of(rows, 70, TableLayoutMode::Auto); });
  vellora::base::with_pool_concurrency(8, [&] { eight = widths_of(rows, 70, TableLayoutMode::Auto); });
  EXPECT_EQ(one, eight);
  int64_t sum = 0;
  for (int64_t v : one) sum += v;
  EXPECT_EQ(sum, 70000);
}

}  // namespace
