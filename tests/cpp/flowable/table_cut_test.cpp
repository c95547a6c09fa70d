// The forced split of a table whose first body row is taller than a page: the row is cut inside its cells, every
// line and nested box is kept once and in order, the header repeats, cells with nothing left draw their box, and
// rows that fit still move whole. Header rows that leave an empty page no room for a body row are drawn once.
#include <gtest/gtest.h>

#include <algorithm>

#include "flowable/container.h"
#include "flowable/frame_slack.h"
#include "flowable/leaf.h"
#include "flowable/paragraph.h"
#include "forced_pages.h"
#include "table_test_util.h"

namespace {

using namespace table_test;
using forced_pages::paginate;
using forced_pages::strings;
using forced_pages::texts;
using vellora::canvas::DrawRect;
using vellora::flowable::BorderCollapseMode;
using vellora::flowable::BoxedFlowable;
using vellora::flowable::BreakAfter;

constexpr int64_t kRow = 14400;  // one line of the default line height

std::string numbered_lines(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += (i ? "\n" : "") + std::string("l") + std::to_string(i);
  return s;
}

std::vector<std::string> numbered(const std::string& prefix, int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(prefix + std::to_string(i));
  return out;
}

// The texts of numbered_rows(n, 1).
std::vector<std::string> numbered_cells(const std::string& prefix, int n) {
  std::vector<std::string> out = numbered(prefix, n);
  for (std::string& s : out) s += "c0";
  return out;
}

TableFlowable with_header(std::vector<TableRow> body, bool repeat = true) {
  TableFlowable t = TableFlowable::create(std::move(body)).with_header({{cell("H"), cell("h")}});
  t.repeat_header = repeat;
  return t;
}

const TableFlowable& as_table(const BoxedFlowable& f) { return dynamic_cast<const TableFlowable&>(*f); }

struct Model {
  const char* name;
  BorderCollapseMode mode;
  double border;
};

class TableRowCut : public ::testing::TestWithParam<Model> {
 protected:
  // One header row and one body row: fifty text lines beside a short cell with a background.
  TableFlowable tall_text_row() const {
    TableCell long_cell = cell(numbered_lines(50));
    TableCell short_cell = cell("b");
    short_cell.background = vellora::types::Color{0.5f, 0.5f, 0.5f};
    for (TableCell* c : {&long_cell, &short_cell}) set_borders(*c, GetParam().border, 0, GetParam().border, 0);
    TableFlowable t = with_header({{long_cell, short_cell}});
    t.border_collapse = GetParam().mode;
    return t;
  }
};

TEST_P(TableRowCut, EveryLineOnceInOrderWithTheHeaderOnEveryPage) {
  const TableFlowable t = tall_text_row();
  EXPECT_FALSE(t.split(pt(100), pt(100)).has_value());  // a single row: the ordinary split cannot help
  const auto pages = paginate(t.clone_box(), pt(100), pt(100));
  ASSERT_GE(pages.size(), 8u);
  std::vector<std::string> body;
  for (const auto& p : pages) {
    const auto s = strings(p);
    ASSERT_GE(s.size(), 2u);
    EXPECT_EQ(s[0].text, "H");
    EXPECT_EQ(s[1].text, "h");
    for (size_t i = 2; i < s.size(); ++i) body.push_back(s[i].text);
  }
  // The short cell's one line is drawn once, on the first page, after the long cell's lines there.
  EXPECT_EQ(std::count(body.begin(), body.end(), "b"), 1);
  EXPECT_EQ(strings(pages[0]).back().text, "b");
  body.erase(std::remove(body.begin(), body.end(), "b"), body.end());
  EXPECT_EQ(body, numbered("l", 50));
  // The short cell has nothing left after the first page but still paints its background there.
  const auto grey = [](const std::vector<vellora::canvas::Command>& page) {
    size_t n = 0;
    for (const auto& c : page) {
      if (const auto* f = std::get_if<vellora::canvas::SetFillColor>(&c.as_variant())) n += f->color.r == 0.5f;
    }
    return n;
  };
  for (const auto& p : pages) EXPECT_EQ(grey(p), 1u);
}

TEST_P(TableRowCut, PiecesAreMeasuredAfreshNeverFromTheWholeRow) {
  const TableFlowable t = tall_text_row();
  const Pt whole = t.wrap(pt(100), pt(100)).second;
  auto parts = t.forced_split(pt(100), pt(100));
  ASSERT_TRUE(parts.has_value());
  const Pt head = parts->first->wrap(pt(100), pt(100)).second;
  const Pt tail = parts->second->wrap(pt(100), pt(100)).second;
  EXPECT_LE(head, pt(100));
  EXPECT_GT(head, pt(100) - Pt::from_milli(kRow));  // the page is used to its last whole line
  EXPECT_LT(tail, whole);
  // The whole row measures as before, at the same width, after its pieces were measured.
  EXPECT_EQ(t.wrap(pt(100), pt(100)).second, whole);
  const TableFlowable& rest = as_table(parts->second);
  EXPECT_EQ(rest.row_start, 0u);
  EXPECT_EQ(rest.row_end, 1u);
  EXPECT_TRUE(rest.include_header);
  EXPECT_EQ(rest.id, t.id);
}

INSTANTIATE_TEST_SUITE_P(BothModels, TableRowCut,
                         ::testing::Values(Model{"Separate", BorderCollapseMode::Separate, 0},
                                           Model{"SeparateBorders", BorderCollapseMode::Separate, 2},
                                           Model{"Collapse", BorderCollapseMode::Collapse, 0},
                                           Model{"CollapseBorders", BorderCollapseMode::Collapse, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TableRowCutContent, NestedParagraphsAreCutByTheirOwnSplit) {
  std::vector<BoxedFlowable> paras;
  for (int i = 0; i < 200; ++i) {
    paras.push_back(std::make_unique<vellora::flowable::Paragraph>("p" + std::to_string(i)));
  }
  TableCell c = cell("");
  c.content = std::make_unique<vellora::flowable::ContainerFlowable>(
      vellora::flowable::ContainerFlowable::new_pt(std::move(paras), pt(12), pt(12)));
  TableFlowable t = with_header({{std::move(c)}, {cell("after")}});
  const auto pages = paginate(t.clone_box(), pt(200), pt(300));
  std::vector<std::string> want;
  for (size_t p = 0; p < pages.size(); ++p) EXPECT_EQ(strings(pages[p]).at(0).text, "H") << p;
  for (const std::string& s : texts(pages)) {
    if (s != "H" && s != "h") want.push_back(s);
  }
  std::vector<std::string> all = numbered("p", 200);
  all.push_back("after");
  EXPECT_EQ(want, all);
}

TEST(TableRowCutContent, RowHeightBeyondThePageContinuesAsAnEmptyBox) {
  TableCell c = cell("x");
  c.min_height = pt(250);
  TableFlowable t = TableFlowable::create({{c}});
  const auto pages = paginate(t.clone_box(), pt(100), pt(100));
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(texts(pages), std::vector<std::string>{"x"});
  // Each page's piece fills what the row still asks for.
  auto parts = t.forced_split(pt(100), pt(100));
  ASSERT_TRUE(parts.has_value());
  EXPECT_EQ(parts->first->wrap(pt(100), pt(100)).second, pt(100));
  EXPECT_EQ(parts->second->wrap(pt(100), pt(100)).second, pt(150));
}

TEST(TableRowCutContent, PiecesDrawTopAligned) {
  TableCell c = cell(numbered_lines(20));
  c.vertical_align = 2;  // bottom
  TableCell side = cell("s");
  side.vertical_align = 1;  // middle
  TableFlowable t = TableFlowable::create({{c, side}});
  auto parts = t.forced_split(pt(100), pt(100));
  ASSERT_TRUE(parts.has_value());
  vellora::canvas::Canvas canvas(pt(100), pt(100));
  parts->first->draw(canvas, Pt(), Pt(), pt(100), pt(100));
  const auto s = strings(canvas.commands);
  ASSERT_EQ(s.size(), 7u);
  // 1 pt text sits 6.6 pt below the top of its 14.4 pt line.
  EXPECT_EQ(s[0].y, pt(6.6));
  EXPECT_EQ(s.back().text, "s");
  EXPECT_EQ(s.back().y, pt(6.6));
}

TEST(TableRowCutContent, ContentThatCannotBeCutIsStillForced) {
  TableCell c = cell("");
  auto image = std::make_unique<vellora::flowable::ImageFlowable>();
  image->width = pt(50);
  image->height = pt(500);
  c.content = std::move(image);
  TableFlowable alone = TableFlowable::create({{c}});
  EXPECT_FALSE(alone.forced_split(pt(100), pt(100)).has_value());
  // Beside a long text the text is cut and the picture waits for the rest of the row.
  TableFlowable beside = TableFlowable::create({{c, cell(numbered_lines(20))}});
  auto parts = beside.forced_split(pt(100), pt(100));
  ASSERT_TRUE(parts.has_value());
  vellora::canvas::Canvas canvas(pt(100), pt(100));
  parts->first->draw(canvas, Pt(), Pt(), pt(100), pt(100));
  EXPECT_TRUE(commands_of<vellora::canvas::DrawImage>(canvas).empty());
  EXPECT_EQ(strings(canvas.commands).size(), 6u);
}

TEST(TableRowCutContent, RowsThatFitMoveWhole) {
  // Rows of one line each: the forced split cuts between rows exactly like the ordinary split.
  TableFlowable t = TableFlowable::create(numbered_rows(10, 2));
  auto plain = t.split(pt(100), Pt::from_milli(3 * kRow + 500));
  auto forced = t.forced_split(pt(100), Pt::from_milli(3 * kRow + 500));
  ASSERT_TRUE(plain.has_value() && forced.has_value());
  EXPECT_EQ(as_table(forced->first).row_end, as_table(plain->first).row_end);
  EXPECT_EQ(as_table(forced->first).first_row_piece, nullptr);
  EXPECT_EQ(as_table(forced->second).first_row_piece, nullptr);
  // A tall row after short ones is not cut where it stands: the short rows end the fragment.
  TableFlowable mixed = TableFlowable::create({{cell("a")}, {cell(numbered_lines(30))}});
  auto cut = mixed.forced_split(pt(100), pt(100));
  ASSERT_TRUE(cut.has_value());
  EXPECT_EQ(as_table(cut->first).row_end, 1u);
  EXPECT_EQ(as_table(cut->second).first_row_piece, nullptr);
  // Everything fits: nothing to cut.
  EXPECT_FALSE(t.forced_split(pt(100), pt(500)).has_value());
}

struct HeaderCase {
  const char* name;
  std::vector<TableRow> header;
  std::vector<std::string> header_texts;
};

// Header rows that leave a 100 pt page no room for a body row, over ten one-line rows.
class HeaderWithoutRoom : public ::testing::TestWithParam<HeaderCase> {
 protected:
  TableFlowable table() const {
    TableFlowable t = TableFlowable::create(numbered_rows(10, 1)).with_header(GetParam().header);
    t.repeat_header = true;
    return t;
  }
};

TableCell tall_cell(std::string text, double height) {
  TableCell c = cell(std::move(text));
  c.min_height = pt(height);
  return c;
}

TEST_P(HeaderWithoutRoom, IsDrawnOnceAndEveryRowFollowsInOrder) {
  const auto pages = paginate(table().clone_box(), pt(100), pt(100), true);
  std::vector<std::string> expected = GetParam().header_texts;
  for (const std::string& r : numbered_cells("r", 10)) expected.push_back(r);
  EXPECT_EQ(texts(pages), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, HeaderWithoutRoom,
    ::testing::Values(HeaderCase{"fills_the_page", {{tall_cell("H", 95)}}, {"H"}},
                      HeaderCase{"taller_than_the_page", {{tall_cell("H", 250)}}, {"H"}},
                      HeaderCase{"lines_taller_than_the_page", {{cell(numbered_lines(20))}}, numbered("l", 20)},
                      HeaderCase{"rows_taller_than_the_page",
                                 {{cell("h0")}, {tall_cell("h1", 60)}, {tall_cell("h2", 60)}, {cell("h3")}},
                                 numbered("h", 4)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HeaderWithoutRoom, IsJudgedOnAnEmptyPage) {
  // On an empty page the header goes alone; the body rows follow from the next page without it.
  TableFlowable t = TableFlowable::create(numbered_rows(10, 1)).with_header({{tall_cell("H", 95)}});
  t.repeat_header = true;
  auto parts = t.forced_split(pt(100), pt(100));
  ASSERT_TRUE(parts.has_value());
  vellora::canvas::Canvas c(pt(100), pt(100));
  parts->first->draw(c, Pt(), Pt(), pt(100), pt(100));
  EXPECT_EQ(texts({c.commands}), std::vector<std::string>{"H"});
  EXPECT_FALSE(as_table(parts->second).include_header);
  EXPECT_EQ(texts(paginate(std::move(parts->second), pt(100), pt(100))), numbered_cells("r", 10));
  // A header that leaves an empty page room for a row is not left alone lower on a page that has none.
  TableFlowable lower = TableFlowable::create(numbered_rows(10, 1)).with_header({{tall_cell("H", 60)}});
  lower.repeat_header = true;
  vellora::flowable::FrameSlackScope slack({pt(30), pt(30)});
  auto low = lower.forced_split(pt(100), pt(70));
  ASSERT_TRUE(low.has_value());
  EXPECT_GT(as_table(low->first).row_end, as_table(low->first).row_start);
}

TEST(HeaderWithRoom, RepeatsOverThePiecesOfARowTallerThanThePage) {
  TableFlowable t = TableFlowable::create({{cell(numbered_lines(30))}, {cell("next")}}).with_header(
      {{tall_cell("H", 60)}});
  t.repeat_header = true;
  const auto pages = paginate(t.clone_box(), pt(100), pt(100));
  ASSERT_GE(pages.size(), 10u);
  for (const auto& p : pages) EXPECT_EQ(strings(p).front().text, "H");
  std::vector<std::string> body = texts(pages);
  body.erase(std::remove(body.begin(), body.end(), "H"), body.end());
  std::vector<std::string> expected = numbered("l", 30);
  expected.push_back("next");
  EXPECT_EQ(body, expected);
}

TEST(TableRowCutContent, TheRestOfACutRowSplitsLikeAnyFragment) {
  TableFlowable t = with_header({{cell(numbered_lines(12))}, {cell("next")}, {cell("last")}});
  t.pagination_spec.break_after = BreakAfter::Page;
  auto parts = t.forced_split(pt(100), pt(100));
  ASSERT_TRUE(parts.has_value());
  EXPECT_EQ(parts->first->pagination().break_after, BreakAfter::Auto);
  EXPECT_EQ(parts->second->pagination().break_after, BreakAfter::Page);
  // The rest (the row's remaining lines, then two whole rows) is cut between rows by the ordinary split.
  auto again = parts->second->split(pt(100), Pt::from_milli(2 * kRow + 7 * kRow + 500));
  ASSERT_TRUE(again.has_value());
  const TableFlowable& head = as_table(again->first);
  EXPECT_NE(head.first_row_piece, nullptr);
  EXPECT_EQ(head.row_end, 2u);
  EXPECT_EQ(as_table(again->second).first_row_piece, nullptr);
  EXPECT_EQ(texts(paginate(parts->second->clone_box(), pt(100), pt(100))).back(), "last");
}

}  // namespace
