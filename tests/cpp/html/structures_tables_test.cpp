// Tables, CSS tables, images and inline SVG turned from HTML into stories.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <tuple>

#include "canvas/command.h"
#include "flowable/flex.h"
#include "flowable/svg_flowable.h"
#include "flowable/table_model.h"
#include "html/detail/structures.h"
#include "html/select.h"
#include "html/story_tools.h"
#include "lib/vellora.h"

namespace vellora::html {
namespace {

using flowable::ContainerFlowable;
using flowable::TableFlowable;
using types::Pt;

// The table flowable inside the wrapper of a one-table story.
const TableFlowable& table_of(const Story& s, const ContainerFlowable** wrapper_out = nullptr) {
  // wrapper_out is set before the search, so a caller sees the wrapper even when no table is
  // found.
  auto* wrapper = testing::as<ContainerFlowable>(testing::unwrap_meta(*s.at(0)));
  EXPECT_NE(wrapper, nullptr);
  if (wrapper_out) *wrapper_out = wrapper;
  for (const auto& ch : wrapper->children) {
    if (auto* t = testing::as<TableFlowable>(*ch)) return *t;
  }
  ADD_FAILURE() << "no table";
  // A single shared empty table is returned when none is found, so callers still get a reference
  // after ADD_FAILURE has marked the test failed.
  static TableFlowable none;
  return none;
}

TEST(StructuresTablesTest, CellsOfOneStyleShareTheirPaddingAndBorderWidths) {
  Story s = testing::story(
      "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td style='padding: 7pt'>d</td></tr></table>",
      "td { padding: 2pt 3pt; border: 1pt solid #000 }");
  const TableFlowable& t = table_of(s);
  const auto& rows = t.data->body_rows;
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_EQ(rows[1].size(), 2u);
  EXPECT_TRUE(rows[0][0].padding.shares_with(rows[0][1].padding));
  EXPECT_TRUE(rows[0][0].padding.shares_with(rows[1][0].padding));
  EXPECT_TRUE(rows[0][0].border_widths.shares_with(rows[1][1].border_widths));
  EXPECT_FALSE(rows[0][0].padding.shares_with(rows[1][1].padding));
  const flowable::LengthSpec two = flowable::LengthSpec::Points(Pt::from_milli(2000));
  const flowable::LengthSpec three = flowable::LengthSpec::Points(Pt::from_milli(3000));
  const flowable::LengthSpec seven = flowable::LengthSpec::Points(Pt::from_milli(7000));
  EXPECT_EQ(*rows[0][0].padding, (flowable::EdgeLengths{two, three, two, three}));
  EXPECT_EQ(*rows[1][1].padding, (flowable::EdgeLengths{seven, seven, seven, seven}));
}

TEST(StructuresTablesTest, TheadRowsAreHeadersWhereverTheyStandAndTfootRowsAreBody) {
  // The tfoot comes first and the thead last. The thead row still becomes the only header row, and
  // the tfoot row stays a body row ahead of the tbody row, in source order.
  Story s = testing::story(
      "<table><tfoot><tr><td>f</td></tr></tfoot><tbody><tr><td>b</td></tr></tbody>"
      "<thead><tr><th>h</th></tr></thead></table>");
  const TableFlowable& t = table_of(s);
  ASSERT_EQ(t.data->header_rows.size(), 1u);
  EXPECT_EQ(t.data->header_rows[0][0].text, "h");
  ASSERT_EQ(t.data->body_rows.size(), 2u);
  EXPECT_EQ(t.data->body_rows[0][0].text, "f");
  EXPECT_EQ(t.data->body_rows[1][0].text, "b");
  EXPECT_TRUE(t.repeat_header);
  ASSERT_TRUE(t.tag_role);
  EXPECT_EQ(*t.tag_role, "Table");
}

TEST(StructuresTablesTest, TheadOnlyTableHasBodyRows) {
  // With no tbody, the thead rows are moved to the body, and their metadata moves in step.
  Story s = testing::story("<table><thead><tr><th>h</th></tr><tr><th>i</th></tr></thead></table>");
  const TableFlowable& t = table_of(s);
  EXPECT_TRUE(t.data->header_rows.empty());
  EXPECT_EQ(t.data->body_rows.size(), 2u);
  EXPECT_EQ(t.data->body_row_meta.size(), 2u);
}

TEST(StructuresTablesTest, ColspanParsing) {
  struct Case {
    std::optional<std::string_view> text;
    std::uint32_t span;
  };
  // A leading '+' and spaces around the number are accepted. Zero, negative, trailing garbage,
  // empty and absent all give 1. 4000000000 is capped at 1000, while the 23-digit value gives 1.
  for (const Case& k : {Case{"3", 3}, Case{"+4", 4}, Case{" 2 ", 2}, Case{"0", 1}, Case{"-1", 1}, Case{"2x", 1},
                        Case{"", 1}, Case{std::nullopt, 1}, Case{"4000000000", 1000},
                        Case{"99999999999999999999999", 1}}) {
    EXPECT_EQ(detail::parse_colspan(k.text), k.span) << (k.text ? *k.text : "(absent)");
  }
  Story s = testing::story("<table><tr><td colspan='4000000000'>x</td><td colspan='+4'>y</td></tr></table>");
  const TableFlowable& t = table_of(s);
  EXPECT_EQ(t.data->body_rows[0][0].colspan, 1000u);
  EXPECT_EQ(t.data->body_rows[0][1].colspan, 4u);
}

TEST(StructuresTablesTest, ThScopes) {
  // Known values are matched without regard to case and mapped to their spelling. An unknown value
  // is trimmed and kept, and blank or absent gives "Column".
  EXPECT_EQ(detail::th_scope("ROW"), "Row");
  EXPECT_EQ(detail::th_scope("Col"), "Column");
  EXPECT_EQ(detail::th_scope("colgroup"), "ColGroup");
  EXPECT_EQ(detail::th_scope("both"), "Both");
  EXPECT_EQ(detail::th_scope(" Foo "), "Foo");
  EXPECT_EQ(detail::th_scope("  "), "Column");
  EXPECT_EQ(detail::th_scope(std::nullopt), "Column");
  Story s = testing::story("<table><tr><th scope='ROW'>h</th><td>d</td></tr></table>");
  const auto& row = table_of(s).data->body_rows.at(0);
  EXPECT_EQ(row[0].scope, std::optional<std::string>("Row"));
  EXPECT_EQ(*row[0].role, "TH");
  // A td gets no scope and the role TD, where a th gets TH.
  EXPECT_FALSE(row[1].scope);
  EXPECT_EQ(*row[1].role, "TD");
}

TEST(StructuresTablesTest, BodyRowAuthorPairsBecomeRowMetadata) {
  // data-vlr pairs are split on ';' and '=' with spaces trimmed. The pairs of the header row are
  // not kept, since only body rows carry metadata.
  Story s = testing::story(
      "<table><thead><tr data-vlr='h=1'><th>h</th></tr></thead>"
      "<tr data-vlr='sku=A1; qty = 2'><td>a</td></tr><tr><td>b</td></tr></table>");
  const TableFlowable& t = table_of(s);
  ASSERT_EQ(t.data->body_row_meta.size(), 2u);
  EXPECT_EQ(t.data->body_row_meta[0], (flowable::RowMeta{{"sku", "A1"}, {"qty", "2"}}));
  // A row without the attribute still gets an entry, an empty one, keeping one entry per body row.
  EXPECT_TRUE(t.data->body_row_meta[1].empty());
}

TEST(StructuresTablesTest, DebugLinesCountRowsByKind) {
  char path[] = "/tmp/vellora_table_debugXXXXXX";
  // mkstemp makes a unique file and its descriptor is closed at once. The inner scope ends the
  // logger after its flush, before the file is read.
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  {
    auto logger = debug::DebugLogger::create(path);
    ASSERT_TRUE(logger);
    style::StyleResolver r = style::StyleResolver::new_with_debug_and_viewport("", *logger, std::nullopt);
    (void)html_to_story_with_resolver_and_fonts_and_report(
        "<table><thead><tr><th>h</th></tr></thead><tbody><tr><td>a</td></tr><tr><td>b</td></tr></tbody></table>", r,
        nullptr, nullptr, nullptr, false, false, std::nullopt, std::nullopt);
    logger->flush();
  }
  std::string text = testing::read_file(path);
  std::remove(path);
  std::vector<std::string> lines;
  size_t pos = 0;
  // Collects each line whose JSON begins with a "table." type, from that point up to the next
  // newline.
  while ((pos = text.find("{\"type\":\"table.", pos)) != std::string::npos) {
    size_t end = text.find('\n', pos);
    lines.push_back(text.substr(pos, end - pos));
    pos = end;
  }
  // A summary line comes first, then one line per row. row_index counts from 1 within the kind,
  // child_index is the row's place in its section, and child_count is the number of rows in that
  // section.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "{\"type\":\"table.rows\",\"total\":3,\"header\":1,\"body\":2}",
                       "{\"type\":\"table.row\",\"kind\":\"header\",\"row_index\":1,\"child_index\":1,\"child_count\":1}",
                       "{\"type\":\"table.row\",\"kind\":\"body\",\"row_index\":1,\"child_index\":1,\"child_count\":2}",
                       "{\"type\":\"table.row\",\"kind\":\"body\",\"row_index\":2,\"child_index\":2,\"child_count\":2}"}));
}

TEST(StructuresTablesTest, WrapperCarriesTheTableBoxAndBottomCaptionFollows) {
  Story s = testing::story(
      "<table style='margin:10pt;background:#ff0000;caption-side:bottom;border-spacing:4pt'>"
      "<caption>Totals</caption><tr><td>x</td></tr></table>");
  const ContainerFlowable* wrapper = nullptr;
  const TableFlowable& t = table_of(s, &wrapper);
  ASSERT_NE(wrapper, nullptr);
  // The margin and background go to the wrapper, which has no role, while the border spacing and
  // the Table role go to the table itself.
  EXPECT_FALSE(wrapper->tag_role);
  EXPECT_EQ(wrapper->sides->margin.top, flowable::LengthSpec::Points(Pt::from_milli(10000)));
  EXPECT_TRUE(wrapper->background_color);
  EXPECT_EQ(t.border_spacing_x, flowable::LengthSpec::Points(Pt::from_milli(4000)));
  ASSERT_EQ(wrapper->children.size(), 2u);
  EXPECT_NE(testing::as<TableFlowable>(*wrapper->children[0]), nullptr);
  EXPECT_EQ(testing::dump(*wrapper->children[1]), "box(Caption){para(Caption)\"Totals\"}");

  // Captions without caption-side come first, in their order, so two captions put the table third.
  Story top = testing::story("<table><caption>A</caption><caption>B</caption><tr><td>x</td></tr></table>");
  auto* w = testing::as<ContainerFlowable>(testing::unwrap_meta(*top.at(0)));
  ASSERT_EQ(w->children.size(), 3u);
  EXPECT_EQ(testing::dump(*w->children[0]), "box(Caption){para(Caption)\"A\"}");
  EXPECT_NE(testing::as<TableFlowable>(*w->children[2]), nullptr);
}

TEST(StructuresTablesTest, CssTableWithTwoCellsGivesOneAnonymousRow) {
  Story s = testing::story(
      "<div style='display:table'><div style='display:table-cell'>a</div><div style='display:table-cell'>b</div>"
      "</div>");
  ASSERT_EQ(s.size(), 1u);
  // A CSS table gives a container with role Table, holding one anonymous row with role TR, which
  // holds a flex box. Its two cells each get basis 50% and grow 1, one half for each of two cells.
  auto* table = testing::as<ContainerFlowable>(*s[0]);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(*table->tag_role, "Table");
  ASSERT_EQ(table->children.size(), 1u);
  auto* row = testing::as<ContainerFlowable>(*table->children[0]);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(*row->tag_role, "TR");
  auto* flex = testing::as<flowable::FlexFlowable>(*row->children.at(0));
  ASSERT_NE(flex, nullptr);
  ASSERT_EQ(flex->items.size(), 2u);
  EXPECT_EQ(flex->items[0].basis, flowable::LengthSpec::Percent(0.5f));
  EXPECT_EQ(flex->items[0].grow, 1.0f);
}

TEST(StructuresTablesTest, BadTablesLayOut) {
  // The cases are unclosed cells with an empty row, rows and cells outside any table, a table
  // nested in a cell, and a rowspan past the last row. Each box must wrap at 500 x 800 pt and
  // report a height that is not negative.
  for (std::string_view html :
       {"<table><tr><td>a<td>b</tr><tr></tr><tr><td>c</tr></table>", "<tr><td>stray</td></tr><td>cell</td>",
        "<table><tr><td><table><tr><td>inner</td></tr></table></td></tr></table>",
        "<table><tr><td rowspan=5>x</td></tr></table>"}) {
    Story s = testing::story(html);
    for (const auto& f : s) {
      auto size = f->wrap(Pt::from_milli(500000), Pt::from_milli(800000));
      EXPECT_GE(size.second, Pt::zero()) << html;
    }
  }
}

// Large tables with sibling or attribute rules, and rows whose attributes all differ: styling stays linear.
class TableStylingIsLinear : public ::testing::TestWithParam<std::string_view> {};

TEST_P(TableStylingIsLinear, FourTimesTheRowsTakeAboutFourTimesAsLong) {
  auto run = [](int rows) {
    std::string html = "<table>";
    // Every row gets a different data-n value and a colspan attribute, so attribute rules get
    // something to match.
    for (int i = 0; i < rows; ++i) html += "<tr data-n='" + std::to_string(i) + "'><td>r</td><td colspan=1>s</td></tr>";
    html += "</table>";
    auto start = std::chrono::steady_clock::now();
    Story s = testing::story(html, GetParam());
    auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(table_of(s).data->body_rows.size(), static_cast<size_t>(rows));
    return ms;
  };
  double small = run(5000);
  double large = run(20000);
  // Quadratic would take sixteen times as long.
  EXPECT_LT(large, small * 8 + 200) << small << " ms vs " << large << " ms";
}

// The sets are sibling rules over rows and cells, attribute rules, and an attribute-value rule
// with a sibling rule.
INSTANTIATE_TEST_SUITE_P(StructuresTablesTest, TableStylingIsLinear,
                         ::testing::Values("tr + tr td { color: red } td + td { color: blue }",
                                           "tr[data-n] td { color: red } td[colspan] { color: blue }",
                                           "tr[data-n='7'] { color: red } tr + tr td[colspan] { color: blue }"));

// Which cells a rule makes bold, in a table with and without a thead, alone and next to unrelated rules that
// switch off or keep the reuse of row and cell styles.
struct BoldCase {
  std::string_view selector;
  std::string_view bold_with_thead;
  std::string_view bold_without_thead;
};
// Used by gtest when it prints a parameter, so failures name the selector.
void PrintTo(const BoldCase& k, std::ostream* os) { *os << k.selector; }

class RuleReachesItsCells
    : public ::testing::TestWithParam<std::tuple<BoldCase, bool, std::string_view>> {};

TEST_P(RuleReachesItsCells, ExactlyTheMatchingCellsAreBold) {
  // Combine runs every selector with and without a thead, under three extra rule strings. The
  // extras match nothing in the table, so each case expects the same bold cells under all three.
  const auto& [k, with_thead, extra] = GetParam();
  // The tfoot rows end up in body_rows after the tbody rows, which is why f and g come last in
  // every expectation.
  const std::string html = std::string("<table>") +
                           (with_thead ? "<thead class='x'><tr><th>h1</th><th>h2</th></tr></thead>" : "") +
                           "<tbody><tr><td>a1</td><td>a2</td></tr><tr><td>b1</td><td colspan='1'>b2</td></tr>"
                           "<tr><td>c1</td><td>c2</td></tr></tbody>"
                           "<tfoot><tr><td>f1</td><td>f2</td></tr>"
                           "<tr class='total'><td>g1</td><td>g2</td></tr></tfoot></table>";
  const std::string css = std::string(k.selector) + " { font-weight: bold } " + std::string(extra);
  Story s = testing::story(html, css);
  const TableFlowable& t = table_of(s);
  std::string bold;
  for (const auto* part : {&t.data->header_rows, &t.data->body_rows}) {
    for (const auto& row : *part) {
      for (const auto& cell : row) {
        // A weight of 700 or more counts as bold. Cells are listed header first, then body, in row
        // order.
        if (cell.style.font_weight >= 700) bold += (bold.empty() ? "" : " ") + cell.text;
      }
    }
  }
  EXPECT_EQ(bold, with_thead ? k.bold_with_thead : k.bold_without_thead) << css;
}

INSTANTIATE_TEST_SUITE_P(
    StructuresTablesTest, RuleReachesItsCells,
    ::testing::Combine(
        ::testing::Values(BoldCase{"tfoot td", "f1 f2 g1 g2", "f1 f2 g1 g2"},
                          BoldCase{"tfoot tr", "f1 f2 g1 g2", "f1 f2 g1 g2"}, BoldCase{"td[colspan]", "b2", "b2"},
                          BoldCase{"tr.total td", "g1 g2", "g1 g2"}, BoldCase{"thead.x th", "h1 h2", ""},
                          BoldCase{"tbody tr", "a1 a2 b1 b2 c1 c2", "a1 a2 b1 b2 c1 c2"},
                          // Rows are siblings within their section only.
                          BoldCase{"tr + tr td", "b1 b2 c1 c2 g1 g2", "b1 b2 c1 c2 g1 g2"},
                          BoldCase{"tr ~ tr", "b1 b2 c1 c2 g1 g2", "b1 b2 c1 c2 g1 g2"},
                          BoldCase{"tr:first-child td", "a1 a2 f1 f2", "a1 a2 f1 f2"},
                          BoldCase{"tr:last-child td", "c1 c2 g1 g2", "c1 c2 g1 g2"},
                          BoldCase{"td + td", "a2 b2 c2 f2 g2", "a2 b2 c2 f2 g2"}, BoldCase{"th + th", "h2", ""}),
        ::testing::Bool(), ::testing::Values("", "p:first-child { color: red }", "h2 + p { color: red }")));

// The cache counters of one table: a hit is a style reused. The table has a header row of two plain th, three
// tbody rows of two td (one with a colspan), and a tfoot row of two td.
struct CacheCase {
  std::string_view css;
  std::string_view counts;
};
void PrintTo(const CacheCase& k, std::ostream* os) { *os << "'" << k.css << "'"; }

class TableStyleReuse : public ::testing::TestWithParam<CacheCase> {};

TEST_P(TableStyleReuse, CountersTellReusedStyles) {
  // One log per case: ctest runs the cases as parallel processes.
  auto path = (std::filesystem::temp_directory_path() /
               ("vellora_table_reuse_test_" + std::to_string(::getpid()) + ".log"))
                  .string();
  {
    auto logger = perf::PerfLogger::create(path);
    ASSERT_TRUE(logger);
    std::optional<perf::PerfLogger> perf(*logger);
    testing::story(
        "<table><thead><tr><th>h1</th><th>h2</th></tr></thead><tbody><tr><td>a1</td><td>a2</td></tr>"
        "<tr><td>b1</td><td colspan='2'>b2</td></tr><tr><td>c1</td><td>c2</td></tr></tbody>"
        "<tfoot><tr><td>f1</td><td>f2</td></tr></tfoot></table>",
        GetParam().css, nullptr, nullptr, perf);
    logger->flush();
  }
  std::string log = testing::read_file(path);
  std::filesystem::remove(path);
  std::filesystem::remove(perf::hot_summary_path(path));
  // Only this run of four counters needs to appear somewhere in the log.
  EXPECT_NE(log.find(GetParam().counts), std::string::npos) << GetParam().css << "\n" << log;
}

INSTANTIATE_TEST_SUITE_P(
    StructuresTablesTest, TableStyleReuse,
    ::testing::Values(
        // Rows by section; cells by row, tag and attributes.
        CacheCase{"", "\"row_style_cache_hit\":2,\"row_style_cache_miss\":3,\"cell_style_cache_hit\":6,"
                      "\"cell_style_cache_miss\":4"},
        CacheCase{"h2 + p { color: red }", "\"row_style_cache_hit\":2,\"row_style_cache_miss\":3,"
                                           "\"cell_style_cache_hit\":6,\"cell_style_cache_miss\":4"},
        // A sibling rule over cells leaves rows and the other cell tag reused.
        CacheCase{"td + td { color: red }", "\"row_style_cache_hit\":2,\"row_style_cache_miss\":3,"
                                            "\"cell_style_cache_hit\":1,\"cell_style_cache_miss\":9"},
        CacheCase{"tr + tr td { color: red }", "\"row_style_cache_hit\":0,\"row_style_cache_miss\":5,"
                                               "\"cell_style_cache_hit\":0,\"cell_style_cache_miss\":10"},
        CacheCase{".a ~ .b { color: red }", "\"row_style_cache_hit\":0,\"row_style_cache_miss\":5,"
                                            "\"cell_style_cache_hit\":0,\"cell_style_cache_miss\":10"},
        CacheCase{"li:first-child { color: red }", "\"row_style_cache_hit\":0,\"row_style_cache_miss\":5,"
                                                   "\"cell_style_cache_hit\":0,\"cell_style_cache_miss\":10"}));

// Images and inline SVG.

// A copy of the story's one picture.
flowable::ImageFlowable image_of(const Story& s) {
  // Same descent as testing::picture_of, but it returns a copy. A default ImageFlowable stands in
  // when no image is found, so the checks that follow still run after the recorded failure.
  const flowable::Flowable* f = &testing::unwrap_meta(*s.at(0));
  if (auto* line = testing::as<flowable::InlineBlockLayoutFlowable>(*f)) f = &testing::unwrap_meta(*line->items.at(0).first);
  auto* img = testing::as<flowable::ImageFlowable>(*f);
  EXPECT_NE(img, nullptr) << testing::dump(s);
  return img ? *img : flowable::ImageFlowable();
}

flowable::SvgFlowable svg_of(const Story& s) {
  const flowable::Flowable* f = &testing::unwrap_meta(*s.at(0));
  if (auto* line = testing::as<flowable::InlineBlockLayoutFlowable>(*f)) f = &testing::unwrap_meta(*line->items.at(0).first);
  auto* svg = testing::as<flowable::SvgFlowable>(*f);
  EXPECT_NE(svg, nullptr) << testing::dump(s);
  return svg ? *svg : flowable::SvgFlowable();
}

TEST(StructuresImagesTest, ImageSizes) {
  struct Case {
    const char* html;
    const char* css;
    int64_t w_milli, h_milli;
  };
  // Attribute pixels become points at 3/4: width=200 height=100 gives 150 x 75 pt. With no size
  // the picture is 48 x 36 pt, and a width alone leaves the height at 36 pt.
  for (const Case& k : {Case{"<img src=a.png width=200 height=100>", "", 150000, 75000},
                        Case{"<img src=a.png>", "", 48000, 36000},
                        Case{"<img src=a.png width='200 px'>", "", 150000, 36000},
                        Case{"<img src=a.png width='200px'>", "", 150000, 36000},
                        Case{"<img src=a.png width='200px '>", "", 48000, 36000},
                        Case{"<img src=a.png>", "img{width:50%}", 150000, 36000},
                        Case{"<img src=a.png width=40>", "img{width:50%}", 30000, 36000},
                        Case{"<img src=a.png width=40 style='width:2in'>", "", 144000, 36000}}) {
    flowable::ImageFlowable img = image_of(testing::story(k.html, k.css));
    EXPECT_EQ(img.width.to_milli(), k.w_milli) << k.html;
    EXPECT_EQ(img.height.to_milli(), k.h_milli) << k.html;
  }
}

TEST(StructuresImagesTest, SourceAltAndRole) {
  // Without a src the source is "image". An empty alt gives no alt at all, and title is not used
  // for it, while aria-label is.
  flowable::ImageFlowable img = image_of(testing::story("<img alt='' title='t'>"));
  EXPECT_EQ(img.source, "image");
  EXPECT_FALSE(img.alt);
  ASSERT_TRUE(img.tag_role);
  EXPECT_EQ(*img.tag_role, "Figure");
  EXPECT_EQ(image_of(testing::story("<img src=x.png aria-label='Logo' title='t'>")).alt,
            std::optional<std::string>("Logo"));
}

TEST(StructuresImagesTest, DeviceAndFifoSourcesReturnAtOnce) {
  // An old fifo of the same name is removed first so mkfifo can succeed. Reading a device or a
  // fifo must not block: each conversion keeps the path as its source and must end within 5 s.
  std::string fifo = "/tmp/vellora_img_fifo_" + std::to_string(getpid());
  ::unlink(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (std::string src : {std::string("/dev/zero"), fifo}) {
    auto start = std::chrono::steady_clock::now();
    flowable::ImageFlowable img = image_of(testing::story("<img src='" + src + "'>"));
    EXPECT_EQ(img.source, src);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
  ::unlink(fifo.c_str());
}

TEST(StructuresImagesTest, InlineSvgSizes) {
  // With no size an inline SVG is 225 x 112.5 pt. A 400 x 200 viewBox gives 300 x 150 pt. A width
  // of 300 gives 225 pt, and the height follows the viewBox ratio: 225 * 200 / 400 = 112.5.
  EXPECT_EQ(svg_of(testing::story("<svg></svg>")).width.to_milli(), 225000);
  EXPECT_EQ(svg_of(testing::story("<svg></svg>")).height.to_milli(), 112500);
  flowable::SvgFlowable vb = svg_of(testing::story("<svg viewBox='0 0 400 200'></svg>"));
  EXPECT_EQ(vb.width.to_milli(), 300000);
  EXPECT_EQ(vb.height.to_milli(), 150000);
  flowable::SvgFlowable ratio = svg_of(testing::story("<svg width=300 viewBox='0 0 400 200'></svg>"));
  EXPECT_EQ(ratio.width.to_milli(), 225000);
  EXPECT_EQ(ratio.height.to_milli(), 112500);
  flowable::SvgFlowable attrs = svg_of(testing::story("<svg width=200 height=100></svg>"));
  EXPECT_EQ(attrs.width.to_milli(), 150000);
  EXPECT_EQ(attrs.height.to_milli(), 75000);
  // A zero width comes out as 1 pt.
  EXPECT_EQ(svg_of(testing::story("<svg width=0></svg>")).width.to_milli(), 1000);
}

TEST(StructuresImagesTest, InlineSvgSerialisationAndAlt) {
  flowable::SvgFlowable svg = svg_of(testing::story(
      "<svg aria-label='Chart' alt='no' viewBox='0 0 10 10'><!--c--><circle r='1' data-x='a\"&amp;'/></svg>"));
  // The comment is dropped, xmlns is added, and a quote and an ampersand in an attribute value are
  // escaped. The empty circle is written with an end tag, and aria-label, not the alt attribute,
  // becomes the alt text.
  EXPECT_EQ(svg.source,
            "<svg alt=\"no\" aria-label=\"Chart\" viewBox=\"0 0 10 10\" xmlns=\"http://www.w3.org/2000/svg\">"
            "<circle data-x=\"a&quot;&amp;\" r=\"1\"></circle></svg>");
  EXPECT_EQ(svg.alt, std::optional<std::string>("Chart"));
  EXPECT_EQ(*svg.tag_role, "Figure");
}

TEST(StructuresImagesTest, InlineDimensionsLastDeclarationDecides) {
  // The last declaration wins: 30px gives 22.5 pt. A final auto leaves no width, an earlier
  // !important does not override, and a missing height gives none.
  auto [w, h] = detail::inline_dimensions("width: 50%; width: 30px");
  EXPECT_EQ(w, Pt::from_milli(22500));
  EXPECT_FALSE(h);
  EXPECT_FALSE(detail::inline_dimensions("width: 30px; width: auto").first);
  EXPECT_EQ(detail::inline_dimensions("width: 1in !important; width: 2in").first, Pt::from_milli(72000));
}

}  // namespace
}  // namespace vellora::html

namespace vellora::html {
namespace {

// End to end through the engine: a table with a thead that spans pages shows its header on every page.
TEST(StructuresRenderTest, HtmlTableHeaderRepeatsOnEveryPage) {
  // Runs the whole engine: 200 rows must fill more than two pages.
  auto engine = VelloraBuilder().build();
  ASSERT_TRUE(engine) << engine.error().to_string();
  std::string html = "<table><thead><tr><th>Item</th><th>Amount</th></tr></thead><tbody>";
  for (int i = 0; i < 200; ++i) {
    html += "<tr><td>row " + std::to_string(i) + "</td><td>" + std::to_string(i) + "</td></tr>";
  }
  html += "</tbody></table>";
  auto doc = engine->render_to_document(html, "");
  ASSERT_TRUE(doc) << doc.error().to_string();
  ASSERT_GT(doc->pages.size(), 2u);
  for (size_t p = 0; p < doc->pages.size(); ++p) {
    size_t headers = 0;
    for (const auto& cmd : doc->pages[p].commands) {
      if (auto* s = std::get_if<canvas::DrawString>(&cmd)) {
        if (s->text == "Item") ++headers;
      }
    }
    // Exactly one "Item" per page shows that the header is drawn on every page and never twice on
    // one.
    EXPECT_EQ(headers, 1u) << "page " << p + 1;
  }
}

}  // namespace
}  // namespace vellora::html
