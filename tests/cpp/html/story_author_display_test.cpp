// The display and position the author sets win over the tag: children of flex rows are items with their own
// boxes, any tag whose display gives it a box draws it, flex lists and headings are flex containers keeping their
// structure roles, absolutely positioned inline elements leave the text as boxes, and fixed elements inside boxes
// go to the story's top level.
#include <gtest/gtest.h>

#include <string>

#include "flowable/flex.h"
#include "html/detail/convert.h"
#include "html/select.h"
#include "html/story_tools.h"

namespace vellora::html {
namespace {

using testing::story;

struct ShapeCase {
  const char* name;
  const char* html;
  const char* css;
  const char* expected;
};

class AuthorDisplay : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(AuthorDisplay, BuildsTheBoxesTheCssAsksFor) {
  const ShapeCase& k = GetParam();
  EXPECT_EQ(testing::dump(story(k.html, k.css)), k.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AuthorDisplay,
    ::testing::Values(
        // Children of a flex row are items with their own boxes; text between them stays an anonymous paragraph.
        ShapeCase{"LeaderRow",
                  "<div style='display:flex'><span>Burrata pugliese</span><span style='flex:1;border-bottom:1pt "
                  "dotted'></span><span>14.50</span></div>",
                  "", "box{flex{box{para(P)\"Burrata pugliese\"}, box{}, box{para(P)\"14.50\"}}}"},
        ShapeCase{"TextAroundBold", "<div style='display:flex'>Total <b>42</b> EUR</div>", "",
                  "box{flex{para(P)\"Total\", box{para(P)\"42\"}, para(P)\"EUR\"}}"},
        ShapeCase{"InlineBlockItemIsNoLine",
                  "<div style='display:flex'><span style='display:inline-block;width:24pt;height:24pt'></span>"
                  "</div>",
                  "", "box{flex{box{}}}"},
        ShapeCase{"PicturesAndBreaksKeepTheirKinds", "<div style='display:flex'>a<br><img src='x.png'></div>", "",
                  "box{flex{para(P)\"a\", spacer(14.4), line[vellora::flowable::ImageFlowable]}}"},
        // Other tags draw the box their display gives them, without a structure role.
        ShapeCase{"InlineBlockLinkIsABox", "<p>a</p><a style='display:inline-block;padding:2pt'>View order</a>", "",
                  "box{para(P)\"a\"} | line[box{para(P)\"View order\"}]"},
        ShapeCase{"BlockLabelIsABox", "<label style='display:block;background:#1e4d2b'>Name</label>", "",
                  "box{para(P)\"Name\"}"},
        ShapeCase{"InlineLinkFollowsItsParagraph", "<p>see <a href='#'>the order</a> now</p>", "",
                  "box{para(P)\"see the order now\"}"},
        ShapeCase{"BlockFigureIsOneBox", "<figure class=f><p>one</p><p>two</p></figure>", "figure { display: block }",
                  "meta{box{box{para(P)\"one\"}, box{para(P)\"two\"}}}"},
        // The tags a browser shows as blocks stand as boxes without a role, undecorated too, so text around or
        // inside them does not run on; an author's inline display dissolves them again.
        ShapeCase{"CenterAmongText", "<div>one <center>two</center> three</div>", "",
                  "box{para(P)\"one\", box{para(P)\"two\"}, para(P)\"three\"}"},
        ShapeCase{"DetailsWithSummary", "<details><summary>Source</summary>fn clone() <b>x</b></details>", "",
                  "box{box{para(P)\"Source\"}, para(P)\"fn clone() x\"}"},
        ShapeCase{"FieldsetWithLegend", "<form><fieldset><legend>Name</legend><input></fieldset></form>",
                  "fieldset { border: 2pt solid red; padding: 10pt }", "meta{box{box{box{para(P)\"Name\"}}}}"},
        ShapeCase{"InlineFigureDissolves", "<p>a</p><figure>b <figcaption>c</figcaption></figure>",
                  "figure, figcaption { display: inline }", "box{para(P)\"a\"} | para(P)\"b c\""},
        // A flex or grid display makes a flex or grid container of any container tag; the tag keeps its role.
        ShapeCase{"FlexListWithoutMarkers", "<ul style='display:flex;list-style:none'><li>Home</li><li>About</li></ul>",
                  "", "box(L){flex{box(LI){box(LBody){para(P)\"Home\"}}, box(LI){box(LBody){para(P)\"About\"}}}}"},
        // Its other children are items as in any flex container.
        ShapeCase{"FlexListKeepsMarkers", "<ol style='display:flex'>x<li>One</li><p>P</p><li>Two</li></ol>", "",
                  "box(L){flex{para(P)\"x\", box(LI){item{box(LBody){para(P)\"One\"}}}, box{para(P)\"P\"}, "
                  "box(LI){item{box(LBody){para(P)\"Two\"}}}}}"},
        ShapeCase{"PlainListUnchanged", "<ul><li>Home</li><li>About</li></ul>", "",
                  "box(L){box(LI){item{box(LBody){para(P)\"Home\"}}}, box(LI){item{box(LBody){para(P)\"About\"}}}}"},
        // A flex or grid li is the list item it is, without a marker, its body the row of its children.
        ShapeCase{"FlexItemOfAPlainList", "<ul><li style='display:flex'><span>A</span> <span>B</span></li></ul>", "",
                  "box(L){box(LI){box(LBody){flex{box{para(P)\"A\"}, box{para(P)\"B\"}}}}}"},
        ShapeCase{"InlineGridItemOfAList", "<ol><li style='display:inline-grid'>A</li><li>B</li></ol>", "",
                  "box(L){line[box(LI){box(LBody){flex{para(P)\"A\"}}}], "
                  "box(LI){item{box(LBody){para(P)\"B\"}}}}"},
        ShapeCase{"FlexPreKeepsCode", "<pre style='display:flex'>let <b>x</b></pre>", "",
                  "box(Code){flex{para(P)\"let \", box{para(P)\"x\"}}}"},
        ShapeCase{"FlexHeading", "<h1 style='display:flex'><span>Invoice</span><span>#42</span></h1>", "",
                  "box(H1){flex{box{para(P)\"Invoice\"}, box{para(P)\"#42\"}}}"},
        ShapeCase{"GridParagraph", "<p style='display:grid'><span>a</span><span>b</span></p>", "",
                  "box(P){flex{box{para(P)\"a\"}, box{para(P)\"b\"}}}"},
        // An absolutely positioned inline element leaves the text, placed before it in the box holding it.
        ShapeCase{"StampInParagraph", "<p style='position:relative'>here <span class=stamp>PAID</span> more</p>",
                  ".stamp { position: absolute; right: 0; top: 0 }",
                  "rel{box{meta{abs(z=0){box{para(P)\"PAID\"}}}, para(P)\"here more\"}}"},
        ShapeCase{"StampNestedInBold", "<p>a <b>b <i style='position:absolute'>X</i> c</b> d</p>", "",
                  "box{meta{abs(z=0){box{para(P)\"X\"}}}, para(P)\"a b c d\"}"},
        ShapeCase{"StampInListItem", "<ul><li>a <span style='position:absolute'>X</span> b</li></ul>", "",
                  "box(L){box(LI){item{box(LBody){meta{abs(z=0){box{para(P)\"X\"}}}, para(P)\"a b\"}}}}"},
        ShapeCase{"PositionedBlockAmongTextStaysInPlace",
                  "<div>here <div style='position:absolute'>X</div> more</div>", "",
                  "box{para(P)\"here\", meta{abs(z=0){box{para(P)\"X\"}}}, para(P)\"more\"}"},
        // An absolutely positioned child of a flex or grid container is no item: it stands before the row in the
        // container's box, as a box placed from the content box's top-left corner.
        ShapeCase{"PositionedChildOfARow",
                  "<div style='display:flex;gap:20pt'><span>one</span><span style='position:absolute;top:30pt'>ABS"
                  "</span><span>two</span></div>",
                  "", "box{meta{abs(z=0){box{para(P)\"ABS\"}}}, flex{box{para(P)\"one\"}, box{para(P)\"two\"}}}"},
        ShapeCase{"PositionedChildrenOfAGridAndAColumn",
                  "<div style='display:grid'><b style='position:absolute'>A</b>x<i style='position:absolute'>B</i>"
                  "</div><div style='display:flex;flex-direction:column'><div style='position:absolute'>C</div></div>",
                  "",
                  "box{meta{abs(z=0){box{para(P)\"A\"}}}, meta{abs(z=0){box{para(P)\"B\"}}}, flex{para(P)\"x\"}} | "
                  "box{meta{abs(z=0){box{para(P)\"C\"}}}, flex{}}"},
        ShapeCase{"RelativeChildStaysAnItem",
                  "<div style='display:flex'><span style='position:relative;top:2pt'>a</span><span>b</span></div>", "",
                  "box{flex{rel{box{para(P)\"a\"}}, box{para(P)\"b\"}}}"},
        // A fixed element inside a box goes to the story's top level, after its other items, so the page driver
        // draws it on every page; one at the top level stays in its place.
        ShapeCase{"FixedInARun", "<div>here <b style='position:fixed'>X</b> more<p>p</p></div>", "",
                  "box{para(P)\"here more\", box{para(P)\"p\"}} | meta{fixed(z=0){box{para(P)\"X\"}}}"},
        ShapeCase{"FixedInParagraph", "<p>text <span style='position:fixed;top:0;right:0'>X</span> more</p><p>b</p>",
                  "", "box{para(P)\"text more\"} | box{para(P)\"b\"} | meta{fixed(z=0){box{para(P)\"X\"}}}"},
        ShapeCase{"FixedBlockInShortBox", "<div><div style='position:fixed;top:0'>X</div>short</div>", "",
                  "box{para(P)\"short\"} | meta{fixed(z=0){box{para(P)\"X\"}}}"},
        ShapeCase{"FixedInCellListItemAndFlexRow",
                  "<table><tr><td>a <b style='position:fixed'>X</b></td></tr></table>"
                  "<ul><li>b <i style='position:fixed'>Y</i></li></ul>"
                  "<div style='display:flex'><span style='position:fixed'>Z</span><span>c</span></div>",
                  "",
                  "meta{box{vellora::flowable::TableFlowable}} | box(L){box(LI){item{box(LBody){para(P)\"b\"}}}} | "
                  "box{flex{box{para(P)\"c\"}}} | meta{fixed(z=0){box{para(P)\"X\"}}} | meta{fixed(z=0){box{para(P)\"Y\"}}} | meta{fixed(z=0){box{para(P)\"Z\"}}}"},
        ShapeCase{"FixedInsideFixedFollowsIt",
                  "<div><div style='position:fixed'>A<div style='position:fixed'>B</div></div></div>", "",
                  "meta{fixed(z=0){box{para(P)\"A\"}}} | meta{fixed(z=0){box{para(P)\"B\"}}}"},
        ShapeCase{"FixedInARunRetriedAsBoxesIsSetAsideOnce",
                  "<div><p>p</p><span>a <b style='position:fixed'>X</b><div>d</div></span></div>", "",
                  "box{box{para(P)\"p\"}, para(P)\"a\", box{para(P)\"d\"}} | meta{fixed(z=0){box{para(P)\"X\"}}}"},
        ShapeCase{"TopLevelFixedStaysInPlace",
                  "<div>x<span style='position:fixed'>A</span></div><div style='position:fixed'>B</div>"
                  "<span>c <b style='position:fixed'>C</b></span>",
                  "", "box{para(P)\"x\"} | meta{fixed(z=0){box{para(P)\"B\"}}} | meta{fixed(z=0){box{para(P)\"C\"}}} | para(P)\"c\" | meta{fixed(z=0){box{para(P)\"A\"}}}"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AuthorDisplay, FlexSettingsOfItemsComeFromTheirOwnStyle) {
  const Story s = story(
      "<div class=row><div class=inner><span>a</span><span class=b>b</span></div><span class=g>c</span></div>",
      ".row { display: flex; gap: 20pt; justify-content: space-between } .inner { display: flex; flex: 1 }"
      " .g { flex-grow: 3 }");
  auto* outer = testing::as<flowable::ContainerFlowable>(testing::unwrap_meta(*s.at(0)));
  ASSERT_NE(outer, nullptr);
  auto* row = testing::as<flowable::FlexFlowable>(*outer->children.at(0));
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->items.size(), 2u);
  EXPECT_EQ(row->items[0].grow, 1.0f);
  EXPECT_EQ(row->items[1].grow, 3.0f);
  auto* inner_box = testing::as<flowable::ContainerFlowable>(testing::unwrap_meta(*row->items[0].flowable));
  ASSERT_NE(inner_box, nullptr);
  auto* inner = testing::as<flowable::FlexFlowable>(*inner_box->children.at(0));
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->gap, flowable::LengthSpec::Points(types::Pt::zero()));
  EXPECT_EQ(inner->justify_content, style::AlignContentMode::FlexStart);
  ASSERT_EQ(inner->items.size(), 2u);
  EXPECT_EQ(inner->items[0].grow, 0.0f);
  EXPECT_EQ(inner->items[1].grow, 0.0f);
}

// The flex flowable inside a story's first box, seen through metadata.
const flowable::FlexFlowable* first_row(const Story& s) {
  auto* box = testing::as<flowable::ContainerFlowable>(testing::unwrap_meta(*s.at(0)));
  if (box == nullptr) return nullptr;
  for (const auto* child : box->children) {
    if (auto* row = testing::as<flowable::FlexFlowable>(*child)) return row;
    if (auto* inner = testing::as<flowable::ContainerFlowable>(*child)) {
      if (inner->children.size() == 1) return testing::as<flowable::FlexFlowable>(*inner->children[0]);
    }
  }
  return nullptr;
}

TEST(AuthorDisplay, ContainersBuiltForElementsAnswerTheirWidths) {
  struct Case {
    const char* html;
    bool answers;
    uint64_t columns;
  };
  for (const Case& k : {Case{"<div style='display:flex'><span>a</span></div>", true, 0},
                        Case{"<div style='display:grid;grid-template-columns:1fr 1fr 1fr'>a</div>", true, 3},
                        Case{"<div style='display:grid;grid-template-rows:auto'><b>a</b><b>b</b></div>", true, 2},
                        Case{"<div style='display:table'><div style='display:table-cell'>a</div></div>", false, 0}}) {
    const Story s = story(k.html);
    const flowable::FlexFlowable* row = first_row(s);
    ASSERT_NE(row, nullptr) << k.html;
    EXPECT_EQ(row->answers_widths, k.answers) << k.html;
    EXPECT_EQ(row->grid_columns, k.columns) << k.html;
  }
}

TEST(AuthorDisplay, ItemsOfOneStyleShareOneBlockLevelCopy) {
  auto dom = Dom::parse("<div><span>a</span><span>b</span><span>c</span></div>");
  ASSERT_TRUE(dom);
  style::StyleResolver r = testing::resolver("");
  detail::Converter c(*dom, r);
  auto row = std::make_shared<style::ComputedStyle>(r.default_style());
  row->display = style::DisplayMode::Flex;
  c.styles.adopt(row);
  std::vector<const style::ComputedStyle*> seen;
  for (NodeId span : select(*dom, Dom::document(), "span")) {
    detail::PreparedElement p = detail::prepare_element(c, span, *row, detail::Standing::FlexItem);
    EXPECT_EQ(p.style->display, style::DisplayMode::Block);
    EXPECT_FALSE(p.leaves_text);
    seen.push_back(p.style.get());
  }
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(seen[1], seen[2]);
}

}  // namespace
}  // namespace vellora::html
