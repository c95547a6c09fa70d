// Element records for selector matching and the selector fragment that names an element.
#include <gtest/gtest.h>

#include "html/dom.h"
#include "html/element_record.h"
#include "html/select.h"

namespace vellora::html {
namespace {

// Parses the markup and marks the test failed when Dom::parse gives no document, then moves the
// parsed document out of the result.
Dom parse(std::string_view html) {
  auto dom = Dom::parse(html);
  EXPECT_TRUE(dom);
  return std::move(dom).value();
}

// Searches from the document node for the first match; when none is found the test is marked
// failed and node 0 comes back, so callers always get a NodeId.
NodeId first(const Dom& dom, std::string_view selector) {
  auto n = select_first(dom, Dom::document(), selector);
  EXPECT_TRUE(n.has_value()) << selector;
  return n.value_or(0);
}

TEST(ElementRecordTest, IdAndClassesAreLowerCasedAndSplitAtWhiteSpaceRuns) {
  // Between Lead and Wide sit spaces, a tab and a multi-byte sequence, and none of them yields a
  // class token of its own.
  Dom dom = parse("<p id=Intro class='  Lead \t\xE2\x80\x83 Wide  Lead'>x</p>");
  style::ElementInfo info = element_info(dom, first(dom, "p"), false);
  EXPECT_EQ(info.tag, "p");
  EXPECT_EQ(info.id, "intro");
  // The repeated Lead is kept twice, so duplicate classes are not merged.
  EXPECT_EQ(info.classes, (std::vector<std::string>{"lead", "wide", "lead"}));
  // Attribute values stay as written.
  EXPECT_EQ(info.attributes.at("id"), "Intro");
}

TEST(ElementRecordTest, SvgNamesAndAttributesByLowerCasedLocalName) {
  Dom dom = parse(
      "<svg viewBox='0 0 1 1' xmlns:xlink='http://www.w3.org/1999/xlink'><clipPath id=c/>"
      "<use xlink:href='#c'/></svg>");
  style::ElementInfo svg = element_info(dom, first(dom, "svg"), false);
  // The camel-cased viewBox is stored under its lower-cased name, with its value unchanged.
  EXPECT_EQ(svg.attributes.count("viewbox"), 1u);
  EXPECT_EQ(svg.attributes.at("viewbox"), "0 0 1 1");
  EXPECT_EQ(element_info(dom, first(dom, "clippath"), false).tag, "clippath");
  style::ElementInfo use = element_info(dom, first(dom, "use"), false);
  // The xlink:href attribute is found by its local name alone.
  EXPECT_EQ(use.attributes.at("href"), "#c");
}

TEST(ElementRecordTest, AttributeInNoNamespaceWinsOverSameLocalName) {
  // The plain href comes after the namespaced one here, and the record keeps '#plain'.
  Dom dom = parse("<svg><use xlink:href='#ns' href='#plain'/></svg>");
  EXPECT_EQ(element_info(dom, first(dom, "use"), false).attributes.at("href"), "#plain");
}

TEST(ElementRecordTest, PositionCountsElementChildrenOnly) {
  // The text, the comment and the space between elements are not counted, so b is element 2 of 3,
  // counted from 1.
  Dom dom = parse("<div>text<a></a><!-- c --><b></b> <i></i></div>");
  style::ElementInfo b = element_info(dom, first(dom, "b"), false);
  EXPECT_EQ(b.child_index, 2u);
  EXPECT_EQ(b.sibling_count, 3u);
}

TEST(ElementRecordTest, HtmlHeadAndBodyAreRootsDeeperElementsAreNot) {
  Dom dom = parse("<html><head></head><body><div><span></span></div></body></html>");
  EXPECT_TRUE(element_info(dom, first(dom, "html"), false).is_root);
  EXPECT_TRUE(element_info(dom, first(dom, "head"), false).is_root);
  EXPECT_TRUE(element_info(dom, first(dom, "body"), false).is_root);
  EXPECT_FALSE(element_info(dom, first(dom, "div"), false).is_root);
  EXPECT_FALSE(element_info(dom, first(dom, "span"), false).is_root);
  // The html element has no element siblings, so it sits at position 1 of 1.
  EXPECT_EQ(element_info(dom, first(dom, "html"), false).child_index, 1u);
  EXPECT_EQ(element_info(dom, first(dom, "html"), false).sibling_count, 1u);
}

TEST(ElementRecordTest, PrecedingSiblingsOnlyWhenAsked) {
  Dom dom = parse("<div><a class=x></a>t<b id=y></b><c></c><d></d></div>");
  NodeId c = first(dom, "c");
  // With the flag false the sibling list stays empty; with true, only the element siblings before
  // c are listed, skipping the text t.
  EXPECT_TRUE(element_info(dom, c, false).preceding_siblings.empty());
  style::ElementInfo info = element_info(dom, c, true);
  ASSERT_EQ(info.preceding_siblings.size(), 2u);
  EXPECT_EQ(info.preceding_siblings[0].tag, "a");
  EXPECT_EQ(info.preceding_siblings[0].classes, std::vector<std::string>{"x"});
  EXPECT_EQ(info.preceding_siblings[0].child_index, 1u);
  EXPECT_EQ(info.preceding_siblings[1].tag, "b");
  EXPECT_EQ(info.preceding_siblings[1].id, "y");
  EXPECT_EQ(info.preceding_siblings[1].child_index, 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(info.preceding_siblings[i].sibling_count, 4u);
    EXPECT_FALSE(info.preceding_siblings[i].is_root);
    // Sibling records carry no sibling lists of their own, so the records stay one level deep.
    EXPECT_TRUE(info.preceding_siblings[i].preceding_siblings.empty());
  }
}

TEST(ElementRecordTest, SiblingRecordsAreSharedByAllChildren) {
  Dom dom = parse("<ul><li>1</li><li>2</li><li>3</li></ul>");
  // The records cover the list's three li children, in order, with 1-based positions.
  auto list = sibling_records(dom, first(dom, "ul"));
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[2].child_index, 3u);
  EXPECT_EQ((*list)[2].sibling_count, 3u);
}

TEST(SelectorFragmentTest, TagIdFirstThreeClassesAndPosition) {
  Dom dom = parse("<body><p></p><i></i><DIV id=Main class='A b c d'></DIV></body>");
  // The fragment lower-cases the tag and the id and keeps only the first three classes, so d is
  // dropped. nth-of-type takes child_index 3, which counts p and i before it, not its rank among
  // divs, which would be 1.
  EXPECT_EQ(selector_fragment(element_info(dom, first(dom, "div"), false)), "div#main.a.b.c:nth-of-type(3)");
}

TEST(SelectorFragmentTest, EmptyIdGivesLoneHash) {
  Dom dom = parse("<section id=''></section>");
  // An empty id still writes the hash, with nothing after it.
  EXPECT_EQ(selector_fragment(element_info(dom, first(dom, "section"), false)), "section#:nth-of-type(1)");
}

}  // namespace
}  // namespace vellora::html
