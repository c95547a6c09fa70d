// Lists, definition lists, flex and grid containers turned from HTML into stories.
#include <gtest/gtest.h>

#include "flowable/flex.h"
#include "flowable/list_item.h"
#include "html/story_tools.h"

namespace vellora::html {
namespace {

using flowable::ContainerFlowable;
using flowable::FlexFlowable;
using flowable::LengthSpec;
using flowable::ListItemFlowable;
using types::Pt;

const ContainerFlowable& box_of(const flowable::Flowable& f) {
  // Records a test failure when the unwrapped box is not a container.
  auto* b = testing::as<ContainerFlowable>(testing::unwrap_meta(f));
  EXPECT_NE(b, nullptr);
  return *b;
}

// The marker texts of the list items of a one-list story.
std::vector<std::string> markers(const Story& s) {
  // Gives one entry per child of the list box. An inline-block item becomes a line box and gives
  // "(inline)". Otherwise the LI box's first child is checked, and "(none)" is given when it is
  // not a ListItemFlowable with a marker.
  std::vector<std::string> out;
  const ContainerFlowable& list = box_of(*s.at(0));
  for (const auto& li : list.children) {
    if (testing::as<flowable::InlineBlockLayoutFlowable>(*li)) {
      out.push_back("(inline)");
      continue;
    }
    const ContainerFlowable& li_box = box_of(*li);
    if (auto* item = testing::as<ListItemFlowable>(*li_box.children.at(0))) {
      out.push_back(item->marker.text());
    } else {
      out.push_back("(none)");
    }
  }
  return out;
}

TEST(StructuresListsTest, OrderedMarkersSkipEmptyItemsAndIgnoreStart) {
  // There are four li but three markers. The empty item yields no box and takes no number, and
  // start='5' has no effect.
  Story s = testing::story("<ol start='5'><li>a</li><li></li><li>b</li><li>c</li></ol>");
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(markers(s), (std::vector<std::string>{"1. ", "2. ", "3. "}));
}

TEST(StructuresListsTest, UnorderedBulletAndNoneStyle) {
  Story s = testing::story("<ul><li>a</li><li style='list-style-type:none'>b</li><li>c</li></ul>");
  EXPECT_EQ(markers(s), (std::vector<std::string>{"\xE2\x80\xA2 ", "(none)", "\xE2\x80\xA2 "}));
  // In an ordered list, an item with list-style-type none takes no number: the next item gets "2.
  // ".
  Story o = testing::story("<ol><li>a</li><li style='list-style-type:none'>b</li><li>c</li></ol>");
  EXPECT_EQ(markers(o), (std::vector<std::string>{"1. ", "(none)", "2. "}));
}

// The expected nesting is L box > LI box > ListItemFlowable, whose marker has role Lbl, with a 4
// pt gap before an LBody box holding the item's paragraph.
TEST(StructuresListsTest, ItemStructureIsLiListItemLblLBody) {
  Story s = testing::story("<ul><li>text</li></ul>");
  ASSERT_EQ(s.size(), 1u);
  const ContainerFlowable& list = box_of(*s[0]);
  ASSERT_TRUE(list.tag_role);
  EXPECT_EQ(*list.tag_role, "L");
  ASSERT_EQ(list.children.size(), 1u);
  const ContainerFlowable& li = box_of(*list.children[0]);
  EXPECT_EQ(*li.tag_role, "LI");
  auto* item = testing::as<ListItemFlowable>(*li.children.at(0));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(*item->marker.tag_role, "Lbl");
  EXPECT_EQ(item->gap, Pt::from_milli(4000));
  auto* body = testing::as<ContainerFlowable>(*item->body);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(*body->tag_role, "LBody");
  EXPECT_EQ(testing::dump(*body), "box(LBody){para(P)\"text\"}");
}

// The other children of a list stand between its items where they stand, each run of them in an LI of its own
// without a marker; a list among them starts where the text of the item before it starts.
struct LooseCase {
  const char* name;
  const char* html;
  const char* expected;
};

class LooseChildren : public ::testing::TestWithParam<LooseCase> {};

TEST_P(LooseChildren, StandBetweenTheItems) {
  const LooseCase& k = GetParam();
  Story s = testing::story(k.html);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(testing::dump(testing::unwrap_meta(*s[0])), k.expected);
}

// Loose inline content before the first li forms one paragraph in an LI without a marker. An li
// inside a div becomes a paragraph with role LI and a "- " prefix. Text, a nested list and more
// text between items share one LI body.
INSTANTIATE_TEST_SUITE_P(
    Cases, LooseChildren,
    ::testing::Values(
        LooseCase{"ParagraphBetweenItems", "<ol><li>A</li><p>P</p><li>B</li></ol>",
                  "box(L){box(LI){item{box(LBody){para(P)\"A\"}}}, box(LI){box(LBody){box{para(P)\"P\"}}}, "
                  "box(LI){item{box(LBody){para(P)\"B\"}}}}"},
        LooseCase{"ListNestedDirectly", "<ul><li>U1</li><ul><li>N1</li></ul><li>U3</li></ul>",
                  "box(L){box(LI){item{box(LBody){para(P)\"U1\"}}}, "
                  "box(LI){box(LBody){box{box(L){box(LI){item{box(LBody){para(P)\"N1\"}}}}}}}, "
                  "box(LI){item{box(LBody){para(P)\"U3\"}}}}"},
        LooseCase{"ItemInADivIsAStrayItem", "<ul><li>U1</li><div><li>U2</li></div></ul>",
                  "box(L){box(LI){item{box(LBody){para(P)\"U1\"}}}, box(LI){box(LBody){box{para(LI)\"- U2\"}}}}"},
        LooseCase{"LooseInlineContentIsOneParagraph", "<ul>loose <b>bold</b> text<li>x</li></ul>",
                  "box(L){box(LI){box(LBody){para(P)\"loose bold text\"}}, box(LI){item{box(LBody){para(P)\"x\"}}}}"},
        LooseCase{"TextThenListInOneRun", "<ol><li>A</li>t<ol><li>B</li></ol>u</ol>",
                  "box(L){box(LI){item{box(LBody){para(P)\"A\"}}}, box(LI){box(LBody){para(P)\"t\", "
                  "box{box(L){box(LI){item{box(LBody){para(P)\"B\"}}}}}, para(P)\"u\"}}}"},
        LooseCase{"CommentsHiddenAndWhiteSpaceGiveNothing",
                  "<ul> <!-- c --> <li>a</li>\n<p style='display:none'>h</p> <script>s</script></ul>",
                  "box(L){box(LI){item{box(LBody){para(P)\"a\"}}}}"},
        LooseCase{"NoItemAtAll", "<ol><p>only</p></ol>", "box(L){box(LI){box(LBody){box{para(P)\"only\"}}}}"}),
    [](const ::testing::TestParamInfo<LooseCase>& info) { return std::string(info.param.name); });

// The box around a list nested directly in a list: its padding is where the item's text starts, the item's
// marker and gap, the item before it deciding, else the item after it.
Pt nested_list_indent(const Story& s, size_t at) {
  // Descends from the list to its child at index at (the LI without a marker), then to its LBody,
  // then to the box around the nested list. It expects that box's left padding to be given in
  // points.
  const ContainerFlowable& list = box_of(*s.at(0));
  const ContainerFlowable& li = box_of(*list.children.at(at));
  const ContainerFlowable& body = box_of(*li.children.at(0));
  const ContainerFlowable& box = box_of(*body.children.at(0));
  EXPECT_EQ(box.sides->padding.left.kind, LengthSpec::Kind::Points);
  return box.sides->padding.left.pt;
}

Pt text_start(const Story& s, size_t at) {
  const ContainerFlowable& list = box_of(*s.at(0));
  const auto* item = testing::as<ListItemFlowable>(*box_of(*list.children.at(at)).children.at(0));
  EXPECT_NE(item, nullptr);
  // The marker is wrapped in a 1000 pt square so it never breaks, and its width (.first of the
  // wrap result) plus the item's gap is where the item's text starts.
  return item->marker.wrap(Pt::from_milli(1000000), Pt::from_milli(1000000)).first + item->gap;
}

TEST(StructuresListsTest, ListNestedDirectlyStartsWhereTheItemTextStarts) {
  std::string items;
  for (int i = 1; i <= 10; ++i) items += "<li>i</li>";
  // "10." is wider than "1.": the item before the nested list decides.
  Story s = testing::story("<ol>" + items + "<ol><li>n</li></ol><li style='font-size:30pt'>big</li></ol>");
  // Index 9 is the tenth item with marker "10.", index 10 is the nested list, and the 30 pt item
  // after it is ignored.
  EXPECT_GT(text_start(s, 9), text_start(s, 0));
  EXPECT_EQ(nested_list_indent(s, 10), text_start(s, 9));
  // Before the first item the next one decides, past items that draw nothing.
  Story first = testing::story("<ol><ol><li>n</li></ol><li></li><li style='font-size:30pt'>big</li></ol>");
  EXPECT_GT(text_start(first, 1), text_start(s, 0));
  EXPECT_EQ(nested_list_indent(first, 0), text_start(first, 1));
}

TEST(StructuresListsTest, ListsNestedDirectlyHundredsDeepKeepEveryItem) {
  std::string html;
  // Four hundred lists, each opened in turn and never closed, each nested directly in the one
  // before.
  for (int i = 0; i < 400; ++i) html += "<ul><li>x</li>";
  const std::string dumped = testing::dump(testing::story(html));
  size_t items = 0;
  // Searching again from at + 1 counts each quoted "x" once, one per item, so 400 means that no
  // level was dropped.
  for (size_t at = dumped.find("\"x\""); at != std::string::npos; at = dumped.find("\"x\"", at + 1)) ++items;
  EXPECT_EQ(items, 400u);
}

TEST(StructuresListsTest, NestedListRestartsAndInlineItemHasNoMarker) {
  // The ul inside the first item does not advance the ol's count, and the inline-block item takes
  // no number, so "b" gets "2. ".
  Story s = testing::story(
      "<ol><li>a<ul><li>x</li></ul></li><li style='display:inline-block'>i</li><li>b</li></ol>");
  EXPECT_EQ(markers(s), (std::vector<std::string>{"1. ", "(inline)", "2. "}));
}

TEST(StructuresListsTest, ListsNestedHundredsDeepConvert) {
  std::string html;
  // Here each list sits inside the item before it, not directly in a list. The test only checks
  // that conversion finishes with one box.
  for (int i = 0; i < 400; ++i) html += "<ul><li>x";
  Story s = testing::story(html);
  EXPECT_EQ(s.size(), 1u);
}

// The story's one box without its owner-metadata wrapper.
std::string dl_dump(std::string_view html) {
  Story s = testing::story(html);
  // With exactly one box it dumps that box without its metadata wrapper. Otherwise it dumps the
  // whole story, joined by " | ".
  return s.size() == 1 ? testing::dump(testing::unwrap_meta(*s[0])) : testing::dump(s);
}

TEST(StructuresListsTest, DefinitionListGrouping) {
  // Each dt starts an LI group and the dd after it join that group: dt a, dd b, dd c form one
  // group, and dt d, dd e form the next.
  EXPECT_EQ(dl_dump("<dl><dt>a</dt><dd>b</dd><dd>c</dd><dt>d</dt><dd>e</dd></dl>"),
            "box(L){box(LI){box{para(Lbl)\"a\"}, box{para(LBody)\"b\"}, box{para(LBody)\"c\"}}, "
            "box(LI){box{para(Lbl)\"d\"}, box{para(LBody)\"e\"}}}");
  // White space between the tags closes each group.
  EXPECT_EQ(dl_dump("<dl>\n<dt>a</dt>\n<dd>b</dd>\n</dl>"),
            "box(L){box(LI){box{para(Lbl)\"a\"}}, box(LI){box{para(LBody)\"b\"}}}");
}

const FlexFlowable& flex_of(const Story& s) {
  // The flex box is the first child of the container made for the div.
  const ContainerFlowable& box = box_of(*s.at(0));
  auto* flex = testing::as<FlexFlowable>(*box.children.at(0));
  EXPECT_NE(flex, nullptr);
  return *flex;
}

TEST(StructuresListsTest, FlexOrderSortsStably) {
  // The two order:1 items keep their source order ahead of the order:2 item, so the sort is
  // stable.
  Story s = testing::story(
      "<div style='display:flex'><p style='order:2'>one</p><p style='order:1'>two</p><p style='order:1'>three</p>"
      "</div>");
  const FlexFlowable& flex = flex_of(s);
  ASSERT_EQ(flex.items.size(), 3u);
  EXPECT_EQ(testing::dump(*flex.items[0].flowable), "box{para(P)\"two\"}");
  EXPECT_EQ(testing::dump(*flex.items[1].flowable), "box{para(P)\"three\"}");
  EXPECT_EQ(testing::dump(*flex.items[2].flowable), "box{para(P)\"one\"}");
}

TEST(StructuresListsTest, GridThreeTracksWithGapGivesCalcBasisAndWraps) {
  Story s = testing::story(
      "<div style='display:grid;grid-template-columns:1fr 1fr 1fr;gap:12pt'><p>a</p><p>b</p><p>c</p><p>d</p></div>");
  const FlexFlowable& flex = flex_of(s);
  ASSERT_EQ(flex.items.size(), 4u);
  // Each of the three tracks gets calc(1/3 - 8 pt): the two 12 pt gaps total 24 pt, shared over
  // three columns, 8 pt each. grow is 0 and wrapping is on, so items fall to a new row after
  // three.
  flowable::CalcLength expected;
  expected.percent = 1.0f / 3.0f;
  expected.pt = Pt::from_milli(-8000);
  for (const auto& item : flex.items) {
    ASSERT_TRUE(item.basis);
    EXPECT_EQ(*item.basis, LengthSpec::Calc(expected));
    EXPECT_EQ(item.grow, 0.0f);
  }
  EXPECT_EQ(flex.wrap_mode, style::FlexWrapMode::Wrap);
}

TEST(StructuresListsTest, GridPlacementFillsSpacersBeforeExplicitCell) {
  Story s = testing::story(
      "<div style='display:grid;grid-template-columns:1fr 1fr 1fr'>"
      "<p style='grid-row-start:2;grid-column-start:3'>placed</p><p>next</p></div>");
  const FlexFlowable& flex = flex_of(s);
  // Row 2, column 3 of three columns is cell (2 - 1) * 3 + (3 - 1) = 5. So spacers of zero height
  // fill cells 0 to 4, the placed item is item 5, and "next" follows as item 6.
  ASSERT_EQ(flex.items.size(), 7u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(testing::dump(*flex.items[i].flowable), "spacer(0)") << i;
  EXPECT_EQ(testing::dump(*flex.items[5].flowable), "box{para(P)\"placed\"}");
  EXPECT_EQ(testing::dump(*flex.items[6].flowable), "box{para(P)\"next\"}");
}

TEST(StructuresListsTest, HugeGridLineIsCapped) {
  Story s = testing::story(
      "<div style='display:grid;grid-template-columns:1fr 1fr'><p style='grid-row-start:2000000000'>x</p></div>");
  const FlexFlowable& flex = flex_of(s);
  // Line 1000 of two columns is cell 1998: that many spacers come first.
  EXPECT_EQ(flex.items.size(), 1999u);
}

}  // namespace
}  // namespace vellora::html
