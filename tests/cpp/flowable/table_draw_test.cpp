// Table drawing: structure tags, row metadata markers, header rows on every fragment, cell geometry, borders and
// text placement, and identical commands whatever the pool's thread count.
#include <gtest/gtest.h>

#include "base/pool.h"
#include "box_test_flowables.h"
#include "flowable/container.h"
#include "flowable/positioned.h"
#include "table_test_util.h"

namespace {

using namespace table_test;
using vellora::canvas::BeginTag;
using vellora::canvas::Canvas;
using vellora::canvas::DrawRect;
using vellora::canvas::DrawString;
using vellora::canvas::EndTag;
using vellora::canvas::Meta;
using vellora::flowable::BorderCollapseMode;
using vellora::flowable::Flowable;

// One single-line row at the default line height, in milli-points: 14.4 pt.
constexpr int64_t kRow = 14400;
// 1 pt text sits (14.4 - 1.2) / 2 below the top of its 14.4 pt line.
constexpr int64_t kTextDrop = 6600;

// A 600 x 800 pt page; the static case in the containing-block test places its box against these
// edges (600 - 30 = 570, 800 - 4 = 796).
Canvas page() { return Canvas(pt(600), pt(800)); }

// Flattens the recorded commands into one string, so a single comparison checks both structure and
// order. A BeginTag becomes "<role" with "#" when it has a table id, "@n" for its column index,
// "mn" for its mcid and "~scope" for its scope. An EndTag becomes "</>", a Meta becomes
// "[key=value]", and drawn text appears as is. Every other command, such as rects, is left out.
std::string tag_outline(const Canvas& c) {
  std::string s;
  for (const auto& cmd : c.commands) {
    if (const auto* b = std::get_if<BeginTag>(&cmd.as_variant())) {
      s += "<" + b->role;
      // Only the presence of a table id is recorded here; its value is checked separately against
      // the table's id.
      if (b->table_id) s += "#";
      if (b->col_index) s += "@" + std::to_string(*b->col_index);
      if (b->mcid) s += "m" + std::to_string(*b->mcid);
      if (b->scope) s += "~" + *b->scope;
      s += ">";
    } else if (std::holds_alternative<EndTag>(cmd.as_variant())) {
      s += "</>";
    } else if (const auto* m = std::get_if<Meta>(&cmd.as_variant())) {
      s += "[" + m->key + "=" + m->value + "]";
    } else if (const auto* d = std::get_if<DrawString>(&cmd.as_variant())) {
      s += d->text;
    }
  }
  return s;
}

// Builds a text cell with an explicit structure role and an optional scope. The header's plain
// cell("x") shows the contrast: in the outline its text sits directly inside the TR, with no tag
// of its own.
TableCell role_cell(std::string text, const char* role, std::optional<std::string> scope = std::nullopt) {
  TableCell c = cell(std::move(text));
  c.role = std::make_shared<const std::string>(role);
  c.scope = std::move(scope);
  return c;
}

// The mcids count 0, 1, 2, 3 in drawing order across header and body, and column indexes restart
// in each row. The second body row has a single cell. Only body rows get metadata, one map per
// row.
TEST(TableDraw, TagsAndRowMarkers) {
  TableFlowable t = TableFlowable::create({{role_cell("a", "TD"), role_cell("b", "TD")}, {role_cell("c", "TD")}})
                        .with_header({{role_cell("H", "TH", "Column"), cell("x")}})
                        .with_body_row_meta({{{"vlr.owner.id", "r0"}}, {{"vlr.owner.id", "r1"}, {"k", "v"}}})
                        .with_tag_role("Table");
  Canvas c = page();
  t.draw(c, pt(10), pt(20), pt(200), pt(500));
  // Each body row's Meta markers come inside TBody, before that row's TR. The header row has none.
  EXPECT_EQ(tag_outline(c),
            "<Table><THead#><TR#><TH#@0m0~Column>H</>x</></><TBody#>[vlr.owner.id=r0]<TR#><TD#@0m1>a</><TD#@1m2>b</>"
            "</>[vlr.owner.id=r1][k=v]<TR#><TD#@0m3>c</></></></>");
  // Every tag except the outer "Table" carries the table's id. Only the grouping roles Table,
  // THead, TBody and TR are group_only; cells are not.
  for (const auto& b : commands_of<BeginTag>(c)) {
    if (b.role == "Table") {
      EXPECT_FALSE(b.table_id.has_value());
    } else {
      EXPECT_EQ(b.table_id, t.id);
    }
    EXPECT_EQ(b.group_only, b.role == "Table" || b.role == "THead" || b.role == "TBody" || b.role == "TR");
  }
}

// With no tag role set, no tags are drawn, but the row Meta markers still are. The row made zero
// tall draws neither its text nor its "[k=1]" marker.
TEST(TableDraw, UntaggedTableKeepsMarkersAndSkipsEmptyRows) {
  TableCell empty = cell("");
  // A zero line height gives the empty cell, and so its row, zero height.
  empty.line_height = Pt();
  TableFlowable t = TableFlowable::create({{cell("a")}, {empty}, {cell("c")}})
                        .with_body_row_meta({{{"k", "0"}}, {{"k", "1"}}, {{"k", "2"}}});
  t.border_spacing_y = LengthSpec::Points(pt(3));
  Canvas c = page();
  t.draw(c, pt(0), pt(0), pt(100), pt(500));
  EXPECT_EQ(tag_outline(c), "[k=0]a[k=2]c");
  const auto strings = commands_of<DrawString>(c);
  ASSERT_EQ(strings.size(), 2u);
  // Spacing after the zero-height row is still added: 14.4 + 3 + 0 + 3.
  EXPECT_EQ(strings[1].y.to_milli(), kRow + 6000 + kTextDrop);
}

// Twelve one-column rows with a repeated header. The page height fits the header plus four rows,
// so three fragments of four rows each are expected, each redrawing "HEAD" at its top.
TEST(TableDraw, HeaderRowsOnEveryFragment) {
  TableFlowable t = TableFlowable::create(numbered_rows(12, 1)).with_header({{cell("HEAD")}}).with_tag_role("Table");
  t.repeat_header = true;
  std::vector<std::unique_ptr<Flowable>> fragments;
  // Split until it returns nothing. The last remainder then becomes the final fragment.
  std::unique_ptr<Flowable> rest = t.clone_box();
  const Pt page_h = Pt::from_milli(5 * kRow);  // header and four rows per page
  while (auto parts = rest->split(pt(100), page_h)) {
    fragments.push_back(std::move(parts->first));
    rest = std::move(parts->second);
  }
  fragments.push_back(std::move(rest));
  ASSERT_EQ(fragments.size(), 3u);
  size_t next_row = 0;
  for (const auto& f : fragments) {
    Canvas c = page();
    f->draw(c, pt(0), pt(50), pt(100), page_h);
    const auto strings = commands_of<DrawString>(c);
    ASSERT_EQ(strings.size(), 5u);
    EXPECT_EQ(strings[0].text, "HEAD");
    // The header line sits at the fragment's origin y of 50 pt, and body row i sits i rows below
    // it.
    EXPECT_EQ(strings[0].y.to_milli(), 50000 + kTextDrop);
    for (size_t i = 1; i < strings.size(); ++i) {
      EXPECT_EQ(strings[i].text, "r" + std::to_string(next_row++) + "c0");
      EXPECT_EQ(strings[i].y.to_milli(), 50000 + static_cast<int64_t>(i) * kRow + kTextDrop);
    }
    const auto tags = commands_of<BeginTag>(c);
    // tags[0] is the Table tag. The THead of each fragment still carries the id of the table it
    // was split from.
    ASSERT_GE(tags.size(), 3u);
    EXPECT_EQ(tags[1].role, "THead");
    EXPECT_EQ(tags[1].table_id, t.id);
  }
  // All twelve rows are drawn exactly once, in order, across the fragments.
  EXPECT_EQ(next_row, 12u);
}

// Cell a spans three columns, so its box is 100 + 50 + 50 pt plus two 2 pt spacings, which is 204
// pt. Its background is painted first, then its borders in the order top, bottom, left, right.
TEST(TableDraw, SpanningCellGeometryAndBorderOrder) {
  TableCell a = cell("", 1.0, 3);
  a.background = vellora::types::Color{0.5f, 0.5f, 0.5f};
  // Top 1, right 2, bottom 3, left 4. The bottom edge lies at y 20 + 30 - 3 = 47, and the right
  // edge at x 10 + 204 - 2 = 212.
  set_borders(a, 1, 2, 3, 4);
  TableCell b = cell("");
  b.background = vellora::types::Color{0.2f, 0.2f, 0.2f};
  TableFlowable t = TableFlowable::create({{a, b}});
  t.border_spacing_x = LengthSpec::Points(pt(2));
  Canvas c = page();
  const std::vector<Pt> widths = {pt(100), pt(50), pt(50), pt(80)};
  // Draws one row directly at (10, 20) with the given column widths, the 2 pt spacing passed here,
  // and a row height of 30 pt. Cell b has no borders, so it adds only its background, at x 10 +
  // 204 + 2 = 216 in the fourth 80 pt column.
  t.draw_row_at(c, pt(10), pt(20), widths, pt(2), t.data->body_rows[0], pt(30), 0, nullptr);
  const auto rects = commands_of<DrawRect>(c);
  ASSERT_EQ(rects.size(), 6u);
  EXPECT_EQ(rects[0], (DrawRect{pt(10), pt(20), pt(204), pt(30)}));  // background
  EXPECT_EQ(rects[1], (DrawRect{pt(10), pt(20), pt(204), pt(1)}));   // top
  EXPECT_EQ(rects[2], (DrawRect{pt(10), pt(47), pt(204), pt(3)}));   // bottom
  EXPECT_EQ(rects[3], (DrawRect{pt(10), pt(20), pt(4), pt(30)}));    // left
  EXPECT_EQ(rects[4], (DrawRect{pt(212), pt(20), pt(2), pt(30)}));   // right
  EXPECT_EQ(rects[5], (DrawRect{pt(216), pt(20), pt(80), pt(30)}));  // next cell, 2 pt after
}

// At 12 pt each character is estimated 0.6 x 12 = 7.2 pt wide, so "ab" is 14.4 pt. The line is
// 14.4 pt tall, the same as the text, so there is no text drop.
TEST(TableDraw, MiddleAlignmentAndCentredLines) {
  TableCell m = cell("ab\ncd", 12.0);
  // Both set to 1: middle vertical alignment and centred lines, as the test's name says.
  m.vertical_align = 1;
  m.text_align = 1;
  TableFlowable t = TableFlowable::create({{m}});
  Canvas c = page();
  t.draw_row_at(c, pt(0), pt(0), {pt(101)}, Pt(), t.data->body_rows[0], pt(50), 0, nullptr);
  const auto s = commands_of<DrawString>(c);
  ASSERT_EQ(s.size(), 2u);
  // Two 14.4 pt lines make 28.8 pt, centred in a 50 pt row: (50 - 28.8) / 2 = 10.6 pt. The second
  // line is 14.4 pt lower, at 25 pt.
  EXPECT_EQ(s[0].y.to_milli(), 10600);
  EXPECT_EQ(s[1].y.to_milli(), 25000);
  EXPECT_EQ(s[0].x.to_milli(), 43300);  // (101 - 14.4) / 2
}

// In the collapsed model, the shared edge between l (right 1 pt) and r (left 3 pt) is painted
// once, at the wider 3 pt, by the left cell. The right cell paints no left edge.
TEST(TableDraw, CollapsedCellsPaintOnlyTheirEdges) {
  TableCell l = cell("");
  set_borders(l, 1, 1, 1, 1);
  TableCell r = cell("");
  set_borders(r, 1, 1, 1, 3);
  TableFlowable t = TableFlowable::create({{l, r}});
  t.border_collapse = BorderCollapseMode::Collapse;
  t.border_spacing_x = LengthSpec::Points(pt(9));  // ignored in the collapsed model
  Canvas c = page();
  t.draw(c, pt(0), pt(0), pt(100), pt(500));
  const auto rects = commands_of<DrawRect>(c);
  // Left cell: top, bottom, left, right (3 pt from its neighbour); right cell: top, bottom, right.
  ASSERT_EQ(rects.size(), 7u);
  // Columns of 33.334 and 66.666 pt (the borders count in the measured widths).
  EXPECT_EQ(rects[3].x.to_milli(), 33334 - 3000);
  EXPECT_EQ(rects[3].width.to_milli(), 3000);
  EXPECT_EQ(rects[4].x.to_milli(), 33334);
  // The right cell's 1 pt right border ends at the table's 100 pt edge.
  EXPECT_EQ(rects[6].x.to_milli(), 99000);
}

// Only an inset shadow is drawn. It is clipped to the cell box, its alpha of 1.5 is clamped to 1,
// and its rect is the cell box moved by the offset and grown by the blur on every side. A zero
// alpha, or a shadow that is not inset, emits no SaveState.
TEST(TableDraw, InsetShadowOnly) {
  vellora::style::BoxShadowSpec shadow;
  shadow.offset_x = LengthSpec::Points(pt(1));
  shadow.offset_y = LengthSpec::Percent(0.1f);  // of the row height
  shadow.blur = LengthSpec::Points(pt(2));
  shadow.spread = LengthSpec::Points(pt(-5));  // negative counts 0
  shadow.color = vellora::types::Color{0, 0, 1};
  shadow.alpha = 1.5f;
  shadow.inset = true;
  // Builds a one-cell table carrying the given shadow and draws its row at (10, 20), 50 pt wide
  // and 30 pt tall. It returns the recorded commands.
  auto drawn = [&](const vellora::style::BoxShadowSpec& s) {
    TableCell c = cell("");
    c.box_shadow = s;
    TableFlowable t = TableFlowable::create({{c}});
    Canvas canvas = page();
    t.draw_row_at(canvas, pt(10), pt(20), {pt(50)}, Pt(), t.data->body_rows[0], pt(30), 0, nullptr);
    return canvas.commands;
  };
  const auto cmds = drawn(shadow);
  ASSERT_GE(cmds.size(), 7u);
  EXPECT_EQ(std::string(vellora::canvas::command_name(cmds[0])), "SaveState");
  EXPECT_EQ(std::get<vellora::canvas::ClipRect>(cmds[1].as_variant()),
            (vellora::canvas::ClipRect{pt(10), pt(20), pt(50), pt(30)}));
  EXPECT_EQ(std::get<vellora::canvas::SetOpacity>(cmds[2].as_variant()), (vellora::canvas::SetOpacity{1.0f, 1.0f}));
  EXPECT_EQ(std::get<vellora::canvas::SetFillColor>(cmds[3].as_variant()).color, shadow.color);
  // The y offset is 10% of the 30 pt row, which is 3 pt, and the spread counts as 0. So x = 10 + 1
  // - 2 = 9, y = 20 + 3 - 2 = 21, width = 50 + 2 x 2 = 54 and height = 30 + 2 x 2 = 34.
  EXPECT_EQ(std::get<DrawRect>(cmds[4].as_variant()), (DrawRect{pt(9), pt(21), pt(54), pt(34)}));
  EXPECT_EQ(std::string(vellora::canvas::command_name(cmds[5])), "SetOpacity");
  EXPECT_EQ(std::string(vellora::canvas::command_name(cmds[6])), "RestoreState");
  shadow.alpha = 0;
  EXPECT_TRUE(commands_of_in<vellora::canvas::SaveState>(drawn(shadow)).empty());
  shadow.alpha = 0.5f;
  shadow.inset = false;
  EXPECT_TRUE(commands_of_in<vellora::canvas::SaveState>(drawn(shadow)).empty());
}

// Rows with spans that change from row to row: from 64 rows the widths come from the pool's fold.
std::vector<TableRow> spanning_rows(size_t n) {
  // Rows cycle by i % 3: a two-column span followed by a single cell, a single cell followed by a
  // span, then three single cells. The text lengths vary, so the column widths depend on every
  // row.
  std::vector<TableRow> rows;
  for (size_t i = 0; i < n; ++i) {
    TableRow r;
    if (i % 3 == 0) {
      r = {cell(chars(5 + i % 17) + " " + chars(i % 4), 1.0, 2), cell(chars(3 + i % 5))};
    } else if (i % 3 == 1) {
      r = {cell(chars(2 + i % 7)), cell(chars(9 + i % 11) + " x", 1.0, 2)};
    } else {
      r = {cell(chars(1 + i % 13)), cell(chars(4 + i % 3)), cell(chars(6 + i % 19))};
    }
    rows.push_back(std::move(r));
  }
  return rows;
}

// Renders a 200-row table, with a three-column header repeated on every page, inside a pool of the
// given thread count. Each fragment, 60 pt wide and at most 300 pt tall, goes on its own page. All
// pages' commands are then joined in order.
std::vector<vellora::canvas::Command> render(size_t threads, BorderCollapseMode mode) {
  std::vector<vellora::canvas::Command> out;
  vellora::base::with_pool_concurrency(static_cast<int>(threads), [&] {
    TableFlowable t = TableFlowable::create(spanning_rows(200)).with_header({{cell("H", 1.0, 3)}});
    t.repeat_header = true;
    t.border_collapse = mode;
    std::unique_ptr<Flowable> rest = t.clone_box();
    Canvas c = page();
    while (auto parts = rest->split(pt(60), pt(300))) {
      parts->first->draw(c, pt(0), pt(0), pt(60), pt(300));
      c.show_page();
      rest = std::move(parts->second);
    }
    rest->draw(c, pt(0), pt(0), pt(60), pt(300));
    // finish consumes the canvas, hence the move, and yields its pages.
    for (const auto& p : std::move(c).finish().pages) out.insert(out.end(), p.commands.begin(), p.commands.end());
  });
  return out;
}

// A positioned cell is the containing block of the absolute boxes it holds: its padding box, as tall as the row,
// wherever its content stands; any other cell leaves the block to what encloses the table (here the page).
TEST(TableDraw, PositionedCellIsTheContainingBlockOfItsBoxes) {
  using vellora::flowable::AbsolutePositionedFlowable;
  using vellora::flowable::BoxedFlowable;
  using vellora::flowable::ContainerFlowable;
  using vellora::flowable::testing::TestBox;
  // The cell lies at (10, 20), 100 x 50 pt, with borders 1, 2, 3, 4. Its padding box is therefore
  // x 14 and 100 - 6 = 94 wide, y 21 and 50 - 4 = 46 tall. A 30 x 4 box at right 0, bottom 0 lands
  // at 14 + 94 - 30 = 78 and 21 + 46 - 4 = 63. Bottom-aligned content does not change this.
  struct Case {
    const char* name;
    bool positioned;
    uint8_t vertical_align;
    double x, y;  // where the 30 x 4 pt box at right 0, bottom 0 is drawn
  } cases[] = {
      {"positioned", true, 0, 78, 63},
      {"positioned, content at the bottom", true, 2, 78, 63},
      {"static: the page", false, 0, 570, 796},
  };
  for (const Case& k : cases) {
    auto foot = TestBox::make("foot", 30, 4);
    foot->iw = pt(30);
    auto abs = std::make_unique<AbsolutePositionedFlowable>();
    abs->right = abs->bottom = LengthSpec::Points({});
    abs->inner = std::move(foot);
    std::vector<BoxedFlowable> kids;
    kids.push_back(TestBox::make("text", 20, 10));
    kids.push_back(std::move(abs));
    TableCell c = cell("");
    set_padding(c, 3);
    set_borders(c, 1, 2, 3, 4);
    c.vertical_align = k.vertical_align;
    c.containing_block = k.positioned;
    c.content = std::make_unique<ContainerFlowable>(ContainerFlowable::new_pt(std::move(kids), pt(12), pt(12)));
    TableFlowable t = TableFlowable::create({{c}});
    Canvas cv = page();
    t.draw_row_at(cv, pt(10), pt(20), {pt(100)}, Pt(), t.data->body_rows[0], pt(50), 0, nullptr);
    // After the row is drawn, the canvas's containing-block stack is empty in every case.
    EXPECT_TRUE(cv.containing_blocks.empty()) << k.name;
    const auto d = vellora::flowable::testing::drawn(cv.commands);
    // Two boxes are drawn: the "text" child first, then the absolutely placed "foot".
    ASSERT_EQ(d.size(), 2u) << k.name;
    EXPECT_EQ(d[1].name, "foot") << k.name;
    EXPECT_DOUBLE_EQ(d[1].x, k.x) << k.name;  // padding box: x 14, 94 wide
    EXPECT_DOUBLE_EQ(d[1].y, k.y) << k.name;  // padding box: y 21, 46 tall
  }
}

// Both border models must give identical command lists at one and at eight threads. A non-empty
// result is required, so that two empty renders cannot pass.
TEST(TableDraw, SameCommandsWithOneAndEightThreads) {
  for (BorderCollapseMode mode : {BorderCollapseMode::Separate, BorderCollapseMode::Collapse}) {
    const auto one = render(1, mode);
    const auto eight = render(8, mode);
    EXPECT_FALSE(one.empty());
    EXPECT_TRUE(one == eight);
  }
}

}  // namespace
