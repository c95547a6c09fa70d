// Table cell text: the cell's three breaking modes (no ellipsis, character wrap, long words always cut), its
// unwrapped width, the natural line height of a registered font, its perf names, nested content, and text
// drawn through a registry with letter spacing.
#include <gtest/gtest.h>

#include "flowable_test_support.h"
#include "font/registry.h"
#include "table_test_util.h"

namespace {

using namespace table_test;
using flowtest::PerfCapture;
using flowtest::StubBox;
using flowtest::texts;
using vellora::canvas::Canvas;
using vellora::canvas::DrawRect;
using vellora::canvas::DrawString;

TEST(TableCellLines, CellModes) {
  TableCell nowrap = cell("abcdefgh");
  // A cell marked no-wrap stays one line even with ellipsis overflow set. At 3 pt it keeps all
  // eight characters, 8 pt wide.
  nowrap.no_wrap = true;
  nowrap.style.text_overflow = vellora::style::TextOverflowMode::Ellipsis;
  EXPECT_EQ(texts(nowrap.layout_lines(pt(3))), (std::vector<std::string>{"abcdefgh"}));
  EXPECT_EQ((*nowrap.layout_lines(pt(3)))[0].width.to_milli(), 8000);

  TableCell pre = cell("ab cd");
  // Preserved spaces still allow a break at the space.
  pre.preserve_spaces = true;
  EXPECT_EQ(texts(pre.layout_lines(pt(3))), (std::vector<std::string>{"ab", "cd"}));

  TableCell word = cell("abcdefgh ij");
  EXPECT_EQ(word.style.word_break, vellora::flowable::WordBreakMode::Normal);
  // The default Normal mode still cuts a word longer than the line. "abcdefgh" becomes 3, 3 and 2
  // pt pieces before "ij".
  EXPECT_EQ(texts(word.layout_lines(pt(3))), (std::vector<std::string>{"abc", "def", "gh", "ij"}));
  // A copied cell lays out the same lines.
  EXPECT_EQ(texts(vellora::flowable::TableCell(word).layout_lines(pt(3))), texts(word.layout_lines(pt(3))));
  // The word is cut into 2 pt pieces, and the last piece holds what is left.
  EXPECT_EQ(vellora::flowable::split_long_word_by_width_paragraph(word, "abcde", pt(2)),
            (std::vector<std::string>{"ab", "cd", "e"}));
}

TEST(TableCellLines, MaxLineWidth) {
  // Hard line breaks are honoured, so the widest line, "cdef", gives 4 pt. Empty text gives zero.
  EXPECT_EQ(cell("ab\ncdef").max_line_width().to_milli(), 4000);
  EXPECT_EQ(cell("").max_line_width(), Pt());
  EXPECT_EQ(cell("a b  c").max_line_width().to_milli(), 6000);  // white space as written
  TableCell nested = cell("ignored text");
  auto box = std::make_unique<StubBox>(pt(30), pt(20));
  box->intrinsic = pt(17);
  nested.content = std::move(box);
  // Nested content replaces the text. Its unwrapped width, 17, counts, not the 30 pt it wraps to.
  EXPECT_EQ(nested.max_line_width().to_milli(), 17000);
  nested.content = std::make_unique<StubBox>(pt(30), pt(20));
  // A box built without setting `intrinsic` gives zero here, and the text still does not count.
  EXPECT_EQ(nested.max_line_width(), Pt());
}

TEST(TableCellLines, PerfNamesOfCellsAndTables) {
  PerfCapture perf;
  TableCell c = cell("ab");
  c.measure_text_width("ab");
  c.measure_text_width("ab");
  // The first measurement misses the cell's cache and the second hits it. Both are counted under
  // the cell's name rather than the generic text name.
  EXPECT_EQ(perf.counts("layout.tablecell.width"),
            (std::vector<std::string>{"{\"cache_miss\":1}", "{\"cache_hit\":1}"}));
  EXPECT_TRUE(perf.counts("layout.text.width").empty());
  c.layout_lines(pt(50));
  // Two bytes laid out into one line, on a cache miss.
  EXPECT_EQ(perf.counts("layout.tablecell.counts").back(), "{\"bytes\":2,\"lines\":1,\"cache_miss\":1}");
  EXPECT_EQ(perf.spans("layout.tablecell.lines"), 1u);

  TableFlowable t = TableFlowable::create(numbered_rows(3, 2)).with_header({{cell("H")}});
  t.wrap(pt(100), pt(100));
  // Two columns from `numbered_rows(3, 2)`, one header row and three body rows, reported once per
  // wrap.
  EXPECT_EQ(perf.counts("layout.table.counts"),
            (std::vector<std::string>{"{\"cols\":2,\"header_rows\":1,\"body_rows\":3}"}));
  EXPECT_EQ(perf.spans("layout.table.wrap"), 1u);
  Canvas canvas(pt(600), pt(800));
  t.draw(canvas, pt(0), pt(0), pt(100), pt(100));
  EXPECT_EQ(perf.spans("layout.table.draw"), 1u);
}

TEST(TableCellLines, NestedContentSizesAndPlacement) {
  TableCell nested = cell("");
  auto box = std::make_unique<StubBox>(pt(40), pt(20));
  box->intrinsic = pt(25);
  nested.content = std::move(box);
  nested.vertical_align = 2;  // bottom
  set_padding(nested, 2);
  TableFlowable t = TableFlowable::create({{nested, cell(chars(10))}});
  // Min and max 25 + 4 for the nested cell (its unwrapped width, not the 40 pt it wraps to); the text cell 10 pt:
  // 54 pt shares 15 pt above the maximums.
  EXPECT_EQ(to_milli(t.data->compute_column_widths(pt(54), 2, vellora::flowable::TableLayoutMode::Auto)),
            (std::vector<int64_t>{40154, 13846}));
  // 20 pt box plus 2 pt padding above and below.
  EXPECT_EQ(t.wrap(pt(54), pt(100)).second.to_milli(), 24000);
  Canvas canvas(pt(600), pt(800));
  // Columns 44 and 10 pt, row 50 pt high. The box starts after the 2 pt left padding.
  t.draw_row_at(canvas, pt(0), pt(0), {pt(44), pt(10)}, Pt(), t.data->body_rows[0], pt(50), 0, nullptr);
  const auto rects = commands_of<DrawRect>(canvas);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0], (DrawRect{pt(2), pt(28), pt(40), pt(20)}));  // bottom: 50 - 2 - 20
  // Taller than the content box: drawn at the content top whatever the alignment.
  Canvas tall(pt(600), pt(800));
  t.draw_row_at(tall, pt(0), pt(0), {pt(44), pt(10)}, Pt(), t.data->body_rows[0], pt(10), 0, nullptr);
  // The row is 10 pt but the box needs 20 plus padding, so it starts at the 2 pt top padding.
  EXPECT_EQ(commands_of<DrawRect>(tall)[0].y.to_milli(), 2000);
}

// Loads one monospaced fixture font from the test fixtures directory.
std::shared_ptr<const vellora::font::FontRegistry> mono_registry() {
  auto reg = std::make_shared<vellora::font::FontRegistry>();
  reg->register_file_with_source(std::string(VELLORA_FIXTURES_DIR) + "/fonts/DejaVuSansMono.ttf",
                                 vellora::font::FontSourceKind::File);
  return reg;
}

TEST(TableCellLines, NaturalLineHeightOfARegisteredFont) {
  auto reg = mono_registry();
  ASSERT_FALSE(reg->fonts().empty());
  const auto& m = reg->fonts()[0].metrics;
  // `s` is the font's ascent minus descent plus line gap, in the units of its metrics.
  const int64_t s = int64_t{m.ascent} - m.descent + m.line_gap;
  ASSERT_GT(s, 0);
  vellora::flowable::TextStyle st;
  st.font_name = std::make_shared<const std::string>(reg->fonts()[0].name);
  st.font_size = pt(10);
  st.line_height = pt(1);
  auto make = [&](const vellora::flowable::TextStyle& style) {
    return TableCell::create("x", style, 0, 0, {}, std::nullopt, {}, {}, std::nullopt, nullptr, std::nullopt, 1,
                             pt(12), reg, false, false);
  };
  // The natural height is the font size in milli-points times `s`, divided by 1000 and rounded to
  // nearest. With normal line height a 1 pt setting yields it.
  EXPECT_EQ(make(st).line_height.to_milli(), (10000 * s + 500) / 1000);
  st.line_height = pt(100);
  // A setting above the natural height is kept.
  EXPECT_EQ(make(st).line_height.to_milli(), 100000);
  st.line_height = pt(1);
  st.line_height_normal = false;
  // With normal line height off, the given 1 pt is used as it is.
  EXPECT_EQ(make(st).line_height.to_milli(), 1000);
}

TEST(TableCellLines, RegistryTextWithLetterSpacing) {
  auto reg = mono_registry();
  vellora::flowable::TextStyle st;
  st.font_name = std::make_shared<const std::string>(reg->fonts()[0].name);
  st.font_size = pt(10);
  st.letter_spacing = pt(1);
  TableCell c = TableCell::create("ab", st, 0, 0, {}, std::nullopt, {}, {}, std::nullopt, nullptr, std::nullopt, 1,
                                  pt(12), reg, false, false);
  TableFlowable t = TableFlowable::create({{c}});
  Canvas canvas(pt(600), pt(800));
  t.draw_row_at(canvas, pt(5), pt(0), {pt(100)}, Pt(), t.data->body_rows[0], pt(20), 0, nullptr);
  const auto s = commands_of<DrawString>(canvas);
  // With letter spacing each character is drawn by its own command.
  ASSERT_EQ(s.size(), 2u);
  const Pt wa = reg->measure_text_width(reg->fonts()[0].name, pt(10), "a");
  EXPECT_EQ(s[0].x.to_milli(), 5000);
  // The second character starts after the measured width of "a" plus the 1 pt spacing.
  EXPECT_EQ(s[1].x, pt(5) + wa + pt(1));
  EXPECT_EQ(s[1].text, "b");
  // Drawing leaves the registry font selected on the canvas.
  EXPECT_EQ(canvas.state.font_name, reg->fonts()[0].name);
}

}  // namespace
