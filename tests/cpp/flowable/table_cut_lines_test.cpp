// A text cell cut across pages keeps the lines it was broken into: each piece, carried page by page through a
// chain of cuts, must measure, draw and cut exactly as a cell made afresh from the piece's text, and the cell's
// text is broken into lines once, not once per page.
#include <gtest/gtest.h>

#include "flowable/flowable_test_support.h"
#include "flowable/line_slice.h"
#include "forced_pages.h"
#include "table_test_util.h"

namespace {

using flowtest::words;

using namespace table_test;
using vellora::flowable::BorderCollapseMode;
using vellora::flowable::BoxedFlowable;

// One long cell: its text, the two white-space flags that decide how it breaks, and the border model.
struct CutCase {
  const char* name;
  std::string text;
  bool preserve_spaces = false;
  bool no_wrap = false;
  BorderCollapseMode mode = BorderCollapseMode::Separate;
};

std::string ragged_lines() {
  std::string t;
  for (int i = 0; i < 40; ++i) t += std::string(static_cast<size_t>(i * 7 % 23), i % 3 ? 'x' : ' ') + "y z\n";
  return t;
}

const Pt kWidth = pt(300);  // both columns; the long cell gets most of it
const Pt kOther = pt(190);  // a page of another width: pieces break their text afresh

TableFlowable table_of(const CutCase& c, TableCell long_cell) {
  long_cell.style.font_size = pt(5);
  long_cell.line_height = pt(6);
  long_cell.preserve_spaces = c.preserve_spaces;
  long_cell.no_wrap = c.no_wrap;
  TableCell side = cell("side", 5), after = cell("after", 5), row = cell("row", 5);
  for (TableCell* k : {&long_cell, &side, &after, &row}) {
    set_padding(*k, 2);
    set_borders(*k, 1, 1.5, 1, 0.5);
  }
  TableFlowable t = TableFlowable::create({{long_cell, side}, {after, row}});
  t.border_collapse = c.mode;
  return t;
}

const TableFlowable& as_table(const BoxedFlowable& f) { return dynamic_cast<const TableFlowable&>(*f); }

// The fragment with each cut cell of its first row made afresh from the piece's text, caches empty.
TableFlowable with_fresh_pieces(const TableFlowable& t) {
  TableFlowable fresh = t;
  if (!t.first_row_piece) return fresh;
  TableRow row = *t.first_row_piece;
  for (TableCell& k : row) {
    if (!k.slice) continue;
    k.text = k.slice->text();
    k.slice = nullptr;
    k.lines_cache = vellora::flowable::new_layout_cache();
    k.width_cache = vellora::flowable::new_width_cache();
  }
  fresh.first_row_piece = std::make_shared<const TableRow>(std::move(row));
  return fresh;
}

std::vector<vellora::canvas::Command> drawn(const vellora::flowable::Flowable& f, Pt w) {
  vellora::canvas::Canvas c(w, pt(2000));
  f.draw(c, pt(10), pt(20), w, pt(2000));
  return c.commands;
}

// The strings of the first column: those drawn where its content starts.
const Pt kFirstColumnX = pt(12.5);  // drawn at 10, then the left border and padding
std::vector<std::string> texts_of(const std::vector<vellora::canvas::Command>& page) {
  std::vector<std::string> out;
  for (const auto& s : forced_pages::strings(page)) {
    if (s.x == kFirstColumnX) out.push_back(s.text);
  }
  return out;
}

void expect_same_as_fresh(const TableFlowable& piece, const std::string& where) {
  SCOPED_TRACE(where);
  const TableFlowable fresh = with_fresh_pieces(piece);
  for (Pt w : {kWidth, kOther}) {
    EXPECT_EQ(piece.wrap(w, pt(2000)), fresh.wrap(w, pt(2000)));
    EXPECT_EQ(drawn(piece, w), drawn(fresh, w));
  }
}

class CellCuts : public ::testing::TestWithParam<CutCase> {};

TEST_P(CellCuts, PiecesMeasureDrawAndCutLikeAFreshCellOfTheirText) {
  const CutCase& c = GetParam();
  // Pages of a few lines, taking turns so each cut lands elsewhere.
  const Pt rooms[] = {pt(61), pt(27), pt(45), pt(100)};
  const TableFlowable whole = table_of(c, cell(c.text));
  BoxedFlowable rest = whole.clone_box();
  std::shared_ptr<const vellora::flowable::LineStore> store;
  std::vector<std::string> shown;
  size_t pages = 0;
  for (; pages < 500; ++pages) {
    const TableFlowable& t = as_table(rest);
    if (pages > 0) expect_same_as_fresh(t, "rest " + std::to_string(pages));
    const Pt room = rooms[pages % 4];
    auto parts = t.forced_split(kWidth, room);
    if (!parts) break;
    // The cut itself matches the cut of the fresh fragment.
    auto want = with_fresh_pieces(t).forced_split(kWidth, room);
    ASSERT_TRUE(want);
    const auto page = drawn(*parts->first, kWidth);
    EXPECT_EQ(page, drawn(*want->first, kWidth));
    for (std::string& s : texts_of(page)) shown.push_back(std::move(s));
    expect_same_as_fresh(as_table(parts->first), "head " + std::to_string(pages));
    // Every piece keeps a run of the one layout the whole cell was broken into.
    const auto& piece = as_table(parts->second).first_row_piece;
    if (piece && piece->at(0).slice) {
      if (!store) store = piece->at(0).slice->store;
      EXPECT_EQ(piece->at(0).slice->store, store);
    }
    rest = std::move(parts->second);
  }
  EXPECT_GE(pages, 5u);  // the case is long enough to be cut several times
  EXPECT_NE(store, nullptr);
  // Every line once and in order: the pages show in the first column what the whole table shows on one tall page.
  for (std::string& s : texts_of(drawn(*rest, kWidth))) shown.push_back(std::move(s));
  EXPECT_GT(shown.size(), 2 * pages);
  EXPECT_EQ(shown, texts_of(drawn(whole, kWidth)));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CellCuts,
    ::testing::Values(
        CutCase{"word_wrap", words(700, 1)},
        CutCase{"word_wrap_collapsed", words(700, 2), false, false, BorderCollapseMode::Collapse},
        CutCase{"long_words_cut", words(250, 3) + " " + std::string(700, 'm') + " " + words(250, 4)},
        CutCase{"hard_lines_and_spaces", words(300, 5) + "\n\n" + words(9, 6) + "\t\u00a0 " + words(400, 7) +
                                             "\n   \n" + words(120, 8) + "\n"},
        CutCase{"char_wrap", ragged_lines() + words(200, 9), true},
        CutCase{"no_wrap", ragged_lines() + words(12, 10) + "\n" + words(150, 11), false, true},
        CutCase{"no_wrap_collapsed", ragged_lines() + ragged_lines(), true, true, BorderCollapseMode::Collapse}),
    [](const ::testing::TestParamInfo<CutCase>& i) { return std::string(i.param.name); });

TEST(CellCuts, TheRestAtItsCutWidthMeasuresNothing) {
  const TableFlowable t = table_of(CutCase{}, cell(words(900, 21)));
  auto parts = t.forced_split(kWidth, pt(100));
  ASSERT_TRUE(parts);
  flowtest::PerfCapture cap;
  const Pt h = parts->second->wrap(kWidth, pt(100)).second;
  auto again = parts->second->forced_split(kWidth, pt(100));
  ASSERT_TRUE(again);
  EXPECT_LT(again->second->wrap(kWidth, pt(100)).second, h);
  // No text measured and no line broken: the rest only counts the lines it keeps.
  EXPECT_TRUE(cap.counts("layout.tablecell.width").empty());
  for (const std::string& counts : cap.counts("layout.tablecell.counts")) {
    EXPECT_NE(counts.find("\"cache_hit\":1"), std::string::npos) << counts;
  }
  // On a page of another width the rest breaks its text afresh.
  parts->second->wrap(kOther, pt(100));
  EXPECT_FALSE(cap.counts("layout.tablecell.width").empty());
}

TEST(CellCuts, CopiesOfAPieceShareItsJoinedText) {
  auto parts = table_of(CutCase{}, cell(words(400, 22))).forced_split(kWidth, pt(60));
  ASSERT_TRUE(parts);
  const TableCell& piece = as_table(parts->second).first_row_piece->at(0);
  ASSERT_NE(piece.slice, nullptr);
  EXPECT_TRUE(piece.text.empty());
  const TableCell copy = piece;
  EXPECT_EQ(&copy.slice->text(), &piece.slice->text());
  EXPECT_EQ(piece.slice->text().find("  "), std::string::npos);  // lines joined by line feeds, spaces collapsed
}

}  // namespace
