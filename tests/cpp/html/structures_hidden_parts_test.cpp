// Hidden table sections, rows, cells and captions: left out with all they hold, the rest in place, selectors still
// counting them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flowable/table_model.h"
#include "html/story_tools.h"

namespace vellora::html {
namespace {

using flowable::ContainerFlowable;
using flowable::TableFlowable;

// Finds the first TableFlowable among the children of the story's first box, after unwrapping its
// metadata. Returns null when the story is empty, when that box is not a container, or when no
// child is a table, so the test's ASSERT_NE stops there instead of dereferencing.
const TableFlowable* table_in(const Story& s) {
  if (s.empty()) return nullptr;
  auto* wrapper = testing::as<ContainerFlowable>(testing::unwrap_meta(*s.at(0)));
  if (!wrapper) return nullptr;
  for (const auto& ch : wrapper->children) {
    if (auto* t = testing::as<TableFlowable>(*ch)) return t;
  }
  return nullptr;
}

// Rows as "cell|cell", joined by ";".
std::string rows_text(const std::vector<flowable::TableRow>& rows) {
  // A row with no cells adds nothing but its separator. Leading empty rows vanish, because ';' is
  // only added once out already holds text; a middle empty row shows as "a;;c".
  std::string out;
  for (const auto& row : rows) {
    if (!out.empty()) out += ';';
    for (size_t i = 0; i < row.size(); ++i) out += (i ? "|" : "") + row[i].text;
  }
  return out;
}

// header and body hold the rows_text expected for header_rows and body_rows. name becomes the test
// name, so each must be unique and a valid identifier.
struct HiddenCase {
  const char* name;
  const char* html;
  const char* css;
  const char* header;
  const char* body;
};

class HiddenTableParts : public ::testing::TestWithParam<HiddenCase> {};

TEST_P(HiddenTableParts, AreLeftOutAndTheRestStaysInPlace) {
  const HiddenCase& k = GetParam();
  Story s = testing::story(k.html, k.css);
  const TableFlowable* t = table_in(s);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(rows_text(t->data->header_rows), k.header);
  EXPECT_EQ(rows_text(t->data->body_rows), k.body);
  // Hidden rows must be removed from the metadata too, keeping one metadata entry per body row.
  EXPECT_EQ(t->data->body_row_meta.size(), t->data->body_rows.size());
}

// The "tbody" case shows that with the only tbody hidden, the thead row ends up in body_rows and
// the header is empty. TheadOnlyTableHasBodyRows expects the same for a table with a thead only.
// In "column", a th and a td at one index are both hidden, so each row loses its middle entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, HiddenTableParts,
    ::testing::Values(
        HiddenCase{"row", "<table><tr><td>a</td></tr><tr class=h><td>b</td></tr><tr><td>c</td></tr></table>",
                   ".h { display: none }", "", "a;c"},
        HiddenCase{"row_inline_style",
                   "<table><tr><td>a</td></tr><tr style='display:none'><td>b</td></tr><tr><td>c</td></tr></table>",
                   "", "", "a;c"},
        HiddenCase{"middle_cell", "<table><tr><td>a</td><td class=h>b</td><td>c</td></tr></table>",
                   ".h { display: none }", "", "a|c"},
        HiddenCase{"first_cell", "<table><tr><td class=h>a</td><td>b</td><td>c</td></tr></table>",
                   ".h { display: none }", "", "b|c"},
        HiddenCase{"column", "<table><thead><tr><th>A</th><th class=h>B</th><th>C</th></tr></thead>"
                             "<tbody><tr><td>1</td><td class=h>2</td><td>3</td></tr></tbody></table>",
                   ".h { display: none }", "A|C", "1|3"},
        HiddenCase{"thead", "<table><thead><tr><th>A</th></tr></thead><tbody><tr><td>1</td></tr></tbody></table>",
                   "thead { display: none }", "", "1"},
        HiddenCase{"tbody_leaves_the_head_as_body",
                   "<table><thead><tr><th>A</th></tr></thead><tbody><tr><td>1</td></tr></tbody></table>",
                   "tbody { display: none }", "", "A"},
        HiddenCase{"tfoot", "<table><tbody><tr><td>1</td></tr></tbody><tfoot><tr><td>f</td></tr></tfoot></table>",
                   "tfoot { display: none }", "", "1"},
        HiddenCase{"one_of_two_bodies",
                   "<table><tbody class=h><tr><td>1</td></tr></tbody><tbody><tr><td>2</td></tr></tbody></table>",
                   ".h { display: none }", "", "2"},
        HiddenCase{"all_cells_of_a_row",
                   "<table><tr><td class=h>a</td><th class=h>b</th></tr><tr><td>c</td></tr></table>",
                   ".h { display: none }", "", "c"},
        HiddenCase{"only_rows", "<table><tr class=h><td>a</td></tr><tr class=h><td>b</td></tr></table>",
                   ".h { display: none }", "", ""},
        // A cell display other than none still shows.
        HiddenCase{"cell_shown_as_block", "<table><tr><td style='display:block'>a</td><td>b</td></tr></table>", "",
                   "", "a|b"}),
    [](const auto& info) { return std::string(info.param.name); });

// Cells as "text:r" when red, "text" otherwise, rows joined by ";".
std::string red_cells(const std::vector<flowable::TableRow>& rows) {
  // Colors are compared exactly, so ":r" marks only cells whose resolved color equals this value.
  const types::Color red{1.0f, 0.0f, 0.0f};
  std::string out;
  for (const auto& row : rows) {
    if (!out.empty()) out += ';';
    for (size_t i = 0; i < row.size(); ++i) {
      out += (i ? "|" : "") + row[i].text + (row[i].style.color == red ? ":r" : "");
    }
  }
  return out;
}

struct SelectorCase {
  const char* name;
  const char* html;
  const char* css;
  const char* body;
};

class HiddenPartsCount : public ::testing::TestWithParam<SelectorCase> {};

// Selectors see hidden rows and cells at their document place, so striping and sibling rules do not shift.
TEST_P(HiddenPartsCount, ForSelectors) {
  const SelectorCase& k = GetParam();
  // The hiding rule is appended after each case's CSS, so every case hides the elements of class
  // h. The expectations list only the rows and cells left over.
  Story s = testing::story(k.html, std::string(k.css) + " .h { display: none }");
  const TableFlowable* t = table_in(s);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(red_cells(t->data->body_rows), k.body);
}

// Row b is hidden. Counting it, a is child 1, c is child 3 and d is child 4. So "even_rows" colors
// only d, where skipping b would have colored c.
constexpr const char* kFourRows =
    "<table><tr><td>a</td></tr><tr class=h><td>b</td></tr><tr><td>c</td></tr><tr><td>d</td></tr></table>";

// In "row_right_after_a_hidden_one", c directly follows the hidden b, so tr.h + tr matches c and
// not d. In the last case the hidden first tbody still makes the second one nth-child(2).
INSTANTIATE_TEST_SUITE_P(
    Cases, HiddenPartsCount,
    ::testing::Values(
        SelectorCase{"even_rows", kFourRows, "tr:nth-child(even) td { color: red }", "a;c;d:r"},
        SelectorCase{"row_after_row", kFourRows, "tr + tr td { color: red }", "a;c:r;d:r"},
        SelectorCase{"row_right_after_a_hidden_one", kFourRows, "tr.h + tr td { color: red }", "a;c:r;d"},
        SelectorCase{"second_cell", "<table><tr><td class=h>a</td><td>b</td><td>c</td></tr></table>",
                     "td:nth-child(2) { color: red }", "b:r|c"},
        SelectorCase{"cell_after_cell", "<table><tr><td class=h>a</td><td>b</td><td>c</td></tr></table>",
                     "td + td { color: red }", "b:r|c:r"},
        SelectorCase{"rows_of_a_section_after_a_hidden_one",
                     "<table><tbody class=h><tr><td>a</td></tr></tbody><tbody><tr><td>b</td></tr>"
                     "<tr><td>c</td></tr></tbody></table>",
                     "tbody:nth-child(2) tr:first-child td { color: red }", "b:r;c"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HiddenCaption, GivesNoCaption) {
  // The loop runs once with the hiding rule and once with no CSS. A non-empty css string (its
  // first character is not zero) expects one child in the wrapper, and the empty one expects two,
  // the caption box and the table.
  for (const char* css : {"caption { display: none }", ""}) {
    Story s = testing::story("<table><caption>Cap</caption><tr><td>x</td></tr></table>", css);
    auto* wrapper = testing::as<ContainerFlowable>(testing::unwrap_meta(*s.at(0)));
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->children.size(), *css ? 1u : 2u) << css;
  }
}

}  // namespace
}  // namespace vellora::html
