// The XML tree: document order, names and namespaces, attributes, merged text, refusals and deep nesting.
#include <gtest/gtest.h>

#include <string>

#include "xml/dom.h"

namespace {

using namespace vellora::xml;

TEST(XmlDom, TreeInDocumentOrder) {
  // Nodes are numbered in document order: PI 0, comment 1, svg 2, use 3, merged text 4, g 5, tail
  // 6, so seven in all.
  auto doc = Document::parse(
      "<?pi data?><!--c--><svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'>"
      "<use xlink:href='#a' href='b' x='1'/>text<![CDATA[ <cd> ]]>more<g/>tail</svg>");
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->size(), 7u);
  EXPECT_EQ(doc->kind(0), NodeKind::ProcessingInstruction);
  EXPECT_EQ(doc->local_name(0), "pi");
  EXPECT_EQ(doc->text(0), "data");
  EXPECT_EQ(doc->kind(1), NodeKind::Comment);
  EXPECT_EQ(doc->local_name(2), "svg");
  EXPECT_EQ(doc->namespace_uri(2), "http://www.w3.org/2000/svg");
  // The root element has no parent, even though the PI and the comment come before it.
  EXPECT_EQ(doc->parent(2), kNoNode);
  const NodeId use = doc->first_child(2);
  EXPECT_EQ(use, 3u);
  // The namespaced lookup tells xlink:href apart from the unprefixed href, and xmlns declarations
  // are not visible as attributes.
  EXPECT_EQ(doc->attribute(use, kXLinkNamespace, "href"), "#a");
  EXPECT_EQ(doc->attribute(use, "href"), "b");
  EXPECT_EQ(doc->attribute(use, "x"), "1");
  EXPECT_EQ(doc->attribute(use, "y"), std::nullopt);
  EXPECT_EQ(doc->attribute(use, "xmlns"), std::nullopt);
  const NodeId text = doc->next_sibling(use);
  EXPECT_EQ(doc->kind(text), NodeKind::Text);
  EXPECT_EQ(doc->text(text), "text <cd> more");  // character data and CDATA merged into one node
  const NodeId g = doc->next_sibling(text);
  EXPECT_EQ(doc->local_name(g), "g");
  EXPECT_EQ(doc->parent(g), 2u);
  EXPECT_EQ(doc->text(doc->next_sibling(g)), "tail");
  EXPECT_EQ(doc->next_sibling(doc->next_sibling(g)), kNoNode);
}

TEST(XmlDom, Refusals) {
  // Refused inputs: empty text, an unclosed tag, mismatched tags, any DOCTYPE, an undeclared
  // entity, an undeclared prefix, duplicate attributes (including the same qualified name reached
  // through two prefixes), two roots and bare text.
  for (const char* bad : {"", "<a>", "<a></b>", "<!DOCTYPE a><a/>", "<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>",
                          "<a>&e;</a>", "<p:a/>", "<a x='1' x='2'/>",
                          "<a xmlns:p='u' xmlns:q='u' p:x='1' q:x='2'/>", "<a/><b/>", "text"}) {
    EXPECT_FALSE(Document::parse(bad)) << bad;
  }
  auto ok = Document::parse("<a>&lt;&#65;&amp;</a>");
  ASSERT_TRUE(ok);
  // Element a is node 0 and its text is node 1; predefined and numeric references are decoded, so
  // &#65; becomes A.
  EXPECT_EQ(ok->text(1), "<A&");
}

TEST(XmlDom, MillionLevelsBuildAndDropWithoutRecursion) {
  const std::size_t n = 1000000;
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += "<g>";
  for (std::size_t i = 0; i < n; ++i) s += "</g>";
  auto doc = Document::parse(s);
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->size(), n);
  // Each nested g has the previous id as its parent.
  EXPECT_EQ(doc->parent(n - 1), n - 2);
  // The copy is taken before the original is reset, so the last check reads the copy after the
  // original has been destroyed.
  auto copy = *doc;
  doc.reset();
  EXPECT_EQ(copy.first_child(n - 2), n - 1);
}

}  // namespace
