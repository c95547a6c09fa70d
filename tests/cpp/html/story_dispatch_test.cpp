// The node dispatch seen from its items: flex values and bases, inline-block marking, sibling selectors and the
// missing-glyph report of text, ellipses and generated content.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "font/font_test_support.h"
#include "font/registry.h"
#include "html/detail/convert.h"
#include "html/select.h"
#include "html/story_tools.h"

namespace vellora::html {
namespace {

using types::Pt;

// The items of the first element matching `selector`, converted under a parent of the given display.
std::vector<LayoutItem> items_of(std::string_view html, std::string_view css, std::string_view selector,
                                 style::DisplayMode parent_display,
                                 style::FlexDirectionMode direction = style::FlexDirectionMode::Row) {
  auto dom = Dom::parse(html);
  EXPECT_TRUE(dom);
  style::StyleResolver r = testing::resolver(css);
  detail::Converter c(*dom, r);
  // The parent style starts from the resolver's default and only its display and flex direction
  // change, so every difference between the tests below comes from those two fields or from the
  // element's own style.
  style::ComputedStyle parent = r.default_style();
  parent.display = parent_display;
  parent.flex_direction = direction;
  // The selector must match, because value() is taken without a check.
  NodeId n = select_first(*dom, Dom::document(), selector).value();
  // Conversion runs with the given parent style, so flex fields such as basis, grow and order are
  // filled only when that parent makes the node a flex or grid item.
  return detail::node_to_flowables(c, n, parent);
}

// A width of 100px is 75 pt at 0.75 pt per px, so the expected basis is 75000 milli-points.
// Because the child holds text, the width moves into the basis and the box itself is left auto.
TEST(DispatchTest, FlexChildWithTextBringsWidthAsBasisAndLosesWidth) {
  auto items = items_of("<div style='width:100px'>text</div>", "", "div", style::DisplayMode::Flex);
  ASSERT_EQ(items.size(), 1u);
  ASSERT_TRUE(items[0].flex_basis.has_value());
  EXPECT_EQ(*items[0].flex_basis, flowable::LengthSpec::Points(Pt::from_milli(75000)));
  auto* box = testing::as<flowable::ContainerFlowable>(*items[0].flowable);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->width, flowable::LengthSpec::Auto());
}

// A grid parent gets the same item handling as flex here. An empty child keeps the 75 pt width on
// its box as well as in its basis.
TEST(DispatchTest, EmptyFlexChildKeepsItsWidth) {
  auto items = items_of("<div style='width:100px;height:5px'></div>", "", "div", style::DisplayMode::Grid);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].flex_basis, flowable::LengthSpec::Points(Pt::from_milli(75000)));
  EXPECT_EQ(testing::as<flowable::ContainerFlowable>(*items[0].flowable)->width,
            flowable::LengthSpec::Points(Pt::from_milli(75000)));
}

// An empty item's percentage width is its basis: in a row its box fills that slot, the percentage resolved once; a
// column's item keeps it.
TEST(DispatchTest, EmptyFlexChildFillsAPercentageSlotInARowOnly) {
  // A width of 50% is Percent(0.5f). In a row the box is set to auto so that the percentage is
  // applied once, by the slot.
  const auto half = flowable::LengthSpec::Percent(0.5f);
  // Both parent kinds use the default row direction here.
  for (style::DisplayMode parent : {style::DisplayMode::Grid, style::DisplayMode::Flex}) {
    auto items = items_of("<div style='width:50%;height:5px'></div>", "", "div", parent);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].flex_basis, half);
    EXPECT_EQ(testing::as<flowable::ContainerFlowable>(*items[0].flowable)->width, flowable::LengthSpec::Auto());
  }
  // In a column the percentage stays on the box width.
  auto items = items_of("<div style='width:50%;height:5px'></div>", "", "div", style::DisplayMode::Flex,
                        style::FlexDirectionMode::Column);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(testing::as<flowable::ContainerFlowable>(*items[0].flowable)->width, half);
}

// The explicit 20 pt basis is used for the item, and the 100px (75 pt) width still stays on the
// box.
TEST(DispatchTest, FlexBasisWinsOverWidthAndWidthStays) {
  auto items = items_of("<div style='flex-basis:20pt;width:100px'>t</div>", "", "div", style::DisplayMode::Flex);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].flex_basis, flowable::LengthSpec::Points(Pt::from_milli(20000)));
  EXPECT_EQ(testing::as<flowable::ContainerFlowable>(*items[0].flowable)->width,
            flowable::LengthSpec::Points(Pt::from_milli(75000)));
}

// Under a block parent the node is no flex item, so no basis is set and the width stays on the
// box.
TEST(DispatchTest, OutsideFlexWidthStaysAndNoItemBasis) {
  auto items = items_of("<div style='width:100px'>t</div>", "", "div", style::DisplayMode::Block);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_FALSE(items[0].flex_basis.has_value());
  EXPECT_EQ(testing::as<flowable::ContainerFlowable>(*items[0].flowable)->width,
            flowable::LengthSpec::Points(Pt::from_milli(75000)));
}

// A negative flex-grow of -2 is clamped to 0. flex-shrink 3 and order 4 pass through unchanged.
TEST(DispatchTest, FlexValuesClampedAndOrderTaken) {
  auto items = items_of("<div style='flex-grow:-2;flex-shrink:3;order:4'>t</div>", "", "div",
                        style::DisplayMode::Flex);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].flex_grow, 0.0f);
  EXPECT_EQ(items[0].flex_shrink, 3.0f);
  EXPECT_EQ(items[0].order, 4);
}

// Even under a block parent, display:inline-block marks the item as InlineBlock, and its
// vertical-align is carried as the item's align.
TEST(DispatchTest, InlineBlockItemsCarryVerticalAlign) {
  auto items = items_of("<div style='display:inline-block;vertical-align:middle'>t</div>", "", "div",
                        style::DisplayMode::Block);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].kind, LayoutKind::InlineBlock);
  EXPECT_EQ(items[0].align, flowable::VerticalAlign::Middle);
}

TEST(DispatchTest, TextNodeItemHasStartingValues) {
  auto dom = Dom::parse("hello");
  style::StyleResolver r = testing::resolver();
  detail::Converter c(*dom, r);
  style::ComputedStyle parent = r.default_style();
  // The parent gets a grow of 5 and a 1 pt basis only to show that a text node's item takes none
  // of them.
  parent.flex_grow = 5.0f;
  parent.flex_basis = flowable::LengthSpec::Points(Pt::from_milli(1000));
  NodeId body = select_first(*dom, Dom::document(), "body").value();
  // The first child of body is the text node "hello", not an element.
  auto text_items = detail::node_to_flowables(c, dom->children(body)[0], parent);
  ASSERT_EQ(text_items.size(), 1u);
  EXPECT_EQ(text_items[0].flex_grow, 0.0f);
  EXPECT_EQ(text_items[0].flex_shrink, 1.0f);
  EXPECT_EQ(text_items[0].order, 0);
  EXPECT_FALSE(text_items[0].flex_basis.has_value());
  // Converting a text node leaves no ancestor record behind.
  EXPECT_TRUE(c.ancestors.empty());
}

// The markup sends the conversion down many paths: inline, display:none, an empty block, absolute
// positioning, a break, a list item, pre and a generated ::before.
TEST(DispatchTest, AncestorListLeftAsFoundOnEveryPath) {
  auto dom = Dom::parse(
      "<div id=a><span><p>x</p></span><div style='display:none'>n</div><section></section>"
      "<div style='position:absolute'><br></div><li>l</li><pre>p</pre></div>");
  style::StyleResolver r = testing::resolver("div::before{content:'b'}");
  detail::Converter c(*dom, r);
  style::ComputedStyle parent = r.default_style();
  // One record is pushed beforehand, so the check below proves that each path pops back to exactly
  // that one entry.
  c.ancestors.push_back(style::ElementInfo{});
  NodeId div = select_first(*dom, Dom::document(), "div").value();
  auto items = detail::node_to_flowables(c, div, parent);
  EXPECT_FALSE(items.empty());
  EXPECT_EQ(c.ancestors.size(), 1u);
  // Sibling lists opened during the conversion must all be closed again by the end.
  EXPECT_TRUE(c.sibling_lists.empty());
}

TEST(DispatchTest, SiblingSelectorsSeeEarlierSiblings) {
  // Under p + p only "b" follows a p directly. "d" follows the div, so it stays lower case.
  Story s = testing::story("<p>a</p><p>b</p><div>c</div><p>d</p>", "p + p { text-transform: uppercase }");
  EXPECT_EQ(testing::dump(s), "box{para(P)\"a\"} | box{para(P)\"B\"} | box{para(P)\"c\"} | box{para(P)\"d\"}");
  // Under h1 ~ p every later p sibling of the h1 matches, so both "b" and "d" are upper-cased,
  // while the div's "c" is not.
  Story g = testing::story("<h1>a</h1><p>b</p><div>c</div><p>d</p>", "h1 ~ p { text-transform: uppercase }");
  EXPECT_EQ(testing::dump(g), "box{para(H1)\"a\"} | box{para(P)\"B\"} | box{para(P)\"c\"} | box{para(P)\"D\"}");
}

TEST(DispatchTest, RootMatchesHeadAndBodyToo) {
  // :root reaches body as well as html and beats the built-in body rule there, so a break is 20 pt tall.
  Story s = testing::story("<br>", ":root { font-size: 20pt; line-height: 1 }");
  // A 20 pt font with line-height 1 gives a break 20 pt tall.
  EXPECT_EQ(testing::dump(s), "spacer(20)");
}

std::shared_ptr<const font::FontRegistry> latin_registry() {
  // The registry holds a single font, registered under the family name "Latin".
  auto reg = std::make_shared<font::FontRegistry>();
  EXPECT_TRUE(reg->register_bytes_with_source_kind(fonttest::named_font(u"Latin", u"", u"LatinPS"), std::nullopt,
                                                   font::FontSourceKind::Bytes));
  return reg;
}

TEST(GlyphReportTest, TextEllipsisAndGeneratedContentAreReported) {
  auto fonts = latin_registry();
  glyph_report::GlyphReport report;
  // "Latin" has A, V and U+00E9 only; ASCII is never reported.
  testing::story(
      "<p>A\xC3\xA9\xC3\xB1</p><div class=e>V</div><h1>\xE2\x82\xAC</h1>",
      "body{font-family:Latin} .e{text-overflow:ellipsis} h1::before{content:'\\00fc'}", fonts, &report);
  // The report is keyed by code point. 0xE9 is covered by the font, so it has no entry.
  ASSERT_EQ(report.count(0xE9), 0u);
  ASSERT_EQ(report.count(0xF1), 1u);
  // Each entry lists the families that were tried and how often the character was missing.
  EXPECT_EQ(report.at(0xF1).fonts_tried, (std::vector<std::string>{"Latin"}));
  EXPECT_EQ(report.at(0xF1).count, 1u);
  EXPECT_EQ(report.count(0x2026), 1u);  // the ellipsis the .e box may draw
  EXPECT_EQ(report.count(0x20AC), 1u);  // the heading's own text
  EXPECT_EQ(report.count(0xFC), 1u);    // generated content
}

TEST(GlyphReportTest, NothingWithoutRegistryOrReport) {
  // Without a registry nothing is recorded, even when a report is given.
  glyph_report::GlyphReport report;
  testing::story("<p>\xC3\xB1</p>", "", nullptr, &report);
  EXPECT_TRUE(report.empty());
  // With no report pointer, this call only has to complete.
  testing::story("<p>\xC3\xB1</p>", "", latin_registry(), nullptr);
}

}  // namespace
}  // namespace vellora::html

namespace vellora::html {
namespace {

TEST(DispatchTest, LongSiblingRunWithSiblingSelectorShareRecords) {
  // 20,000 siblings each see all earlier ones through one shared list per parent, so this stays linear.
  std::string html = "<div>";
  // Each sibling is an uppercase candidate under p + p, and the test checks the first, the second
  // and the last.
  for (int i = 0; i < 20000; ++i) html += "<p>x</p>";
  html += "</div>";
  Story s = testing::story(html, "p + p { text-transform: uppercase }");
  ASSERT_EQ(s.size(), 1u);
  auto* box = testing::as<flowable::ContainerFlowable>(*s[0]);
  ASSERT_NE(box, nullptr);
  // Each p becomes one box child of the outer div's box.
  ASSERT_EQ(box->children.size(), 20000u);
  auto text = [&](size_t i) {
    auto* inner = testing::as<flowable::ContainerFlowable>(*box->children[i]);
    // Every child is a box whose first child is the paragraph.
    return testing::as<flowable::Paragraph>(*inner->children.at(0))->text();
  };
  EXPECT_EQ(text(0), "x");
  EXPECT_EQ(text(1), "X");
  EXPECT_EQ(text(19999), "X");
}

}  // namespace
}  // namespace vellora::html
