// The selector matcher: type, *, attribute presence, descendants and comma lists, in document order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html/dom.h"
#include "html/dom_tools.h"
#include "html/select.h"

namespace vellora::html {
namespace {

using testing::by_id;
using testing::label;
using testing::parse_ok;

// Maps each node through label, keeping order, so whole result lists compare as strings and a
// failing expectation prints names such as "p#a" instead of bare node numbers.
std::vector<std::string> labels(const Dom& dom, const std::vector<NodeId>& ids) {
  std::vector<std::string> out;
  for (NodeId e : ids) out.push_back(label(dom, e));
  return out;
}

// One document, one selector text and the labels the selector must yield in document order; an
// empty expected list means the selector parses but matches nothing.
struct SelectCase {
  const char* html;
  const char* selector;
  std::vector<std::string> expected;
};

class SelectFromDocument : public ::testing::TestWithParam<SelectCase> {};

// Checks two entry points on the same case: select with a parsed SelectorList scoped at the
// document node, and select_first with the raw selector text, whose answer must be the first
// expected label, or nullopt when the list is empty.
TEST_P(SelectFromDocument, MatchesInDocumentOrder) {
  const SelectCase& c = GetParam();
  Dom dom = parse_ok(c.html);
  auto parsed = SelectorList::parse(c.selector);
  // Stops the case before parsed is dereferenced; unreadable selectors are covered by
  // SelectorSyntax instead.
  ASSERT_TRUE(parsed.has_value()) << c.selector;
  EXPECT_EQ(labels(dom, select(dom, Dom::document(), *parsed)), c.expected) << c.selector;
  auto first = select_first(dom, Dom::document(), c.selector);
  if (c.expected.empty()) {
    EXPECT_EQ(first, std::nullopt);
  } else {
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(label(dom, *first), c.expected.front());
  }
}

// l1 has rel and href, l2 only rel, l3 only href, and l4 both but written in upper case, so the
// cases show tag and attribute names matching in lower case whatever the source spelling.
const char* const kLinks =
    "<link rel=stylesheet href=a id=l1><link rel=icon id=l2><link href=b id=l3><LINK REL=Preload HREF=c id=l4>";
// The parser puts t1 in head, while t2 sits in body inside p and svg. The title cases show that a
// comma list yields each element once, in document order, whichever alternative comes first, even
// when t1 matches both "head title" and "title".
const char* const kTitles = "<title id=t1>x</title><p id=p><svg><title id=t2>y</title></svg></p>";

INSTANTIATE_TEST_SUITE_P(
    Cases, SelectFromDocument,
    ::testing::Values(
        SelectCase{"<p id=a><b id=b></b></p>", "*", {"html", "head", "body", "p#a", "b#b"}},
        SelectCase{"<p id=a><b id=b></b></p><P id=c>", "p", {"p#a", "p#c"}},
        SelectCase{"<p id=a>", "P", {"p#a"}},
        SelectCase{"<p id=a>", "table", {}},
        SelectCase{kTitles, "head title, title", {"title#t1", "title#t2"}},
        SelectCase{kTitles, "title, head title", {"title#t1", "title#t2"}},
        SelectCase{kTitles, "body title", {"title#t2"}},
        SelectCase{kTitles, "p svg title", {"title#t2"}},
        SelectCase{kTitles, "head p", {}},
        SelectCase{kLinks, "link[rel][href]", {"link#l1", "link#l4"}},
        SelectCase{kLinks, "LINK[ REL ]", {"link#l1", "link#l2", "link#l4"}},
        SelectCase{kLinks, "[href]", {"link#l1", "link#l3", "link#l4"}},
        SelectCase{kLinks, "*[rel]", {"link#l1", "link#l2", "link#l4"}},
        SelectCase{"<div id=d1><div id=d2><section><div id=d3>", "div div", {"div#d2", "div#d3"}},
        SelectCase{"<div id=d><section><p id=p1></p></section></div><p id=p2>", "div p", {"p#p1"}},
        SelectCase{"<div id=d><p id=p1>", "html  body\tdiv\n*", {"p#p1"}},
        SelectCase{"<div id=d><p id=p1>", "  p ,div  ", {"div#d", "p#p1"}},
        SelectCase{"<img id=i1 src=''><img id=i2><img id=i3 src=x>", "img[src]", {"img#i1", "img#i3"}},
        // [attr] wants the null namespace: xlink:href does not count as href.
        SelectCase{"<svg><a xlink:href=x id=a1></a><a href=y id=a2></a></svg>", "[href]", {"a#a2"}},
        SelectCase{"<table id=t><tr><th id=h1 scope=col><th id=h2>", "th[scope]", {"th#h1"}},
        SelectCase{"<my-el id=m>", "my-el", {"my-el#m"}}));

// Each parameter must be rejected by SelectorList::parse: child and sibling combinators, empty or
// doubled list parts, class, id and pseudo-class forms, attribute values, unclosed brackets and
// malformed names.
class SelectorSyntax : public ::testing::TestWithParam<const char*> {};

// An unreadable selector is not an error to the callers: select returns an empty list and
// select_first nullopt, even on a document whose ids, classes and attributes such selectors could
// otherwise name.
TEST_P(SelectorSyntax, UnreadableSelectorsMatchNothing) {
  EXPECT_FALSE(SelectorList::parse(GetParam()).has_value()) << GetParam();
  Dom dom = parse_ok("<a id=a class=c><b id=b x=1></b></a>");
  EXPECT_TRUE(select(dom, Dom::document(), GetParam()).empty());
  EXPECT_EQ(select_first(dom, Dom::document(), GetParam()), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Cases, SelectorSyntax,
                         ::testing::Values("", " ", "a > b", "a+b", "a ~ b", "a,", ",a", "a,,b", ".c", "a.c", "#a",
                                           "a:hover", "[x", "[x=1]", "[]", "a[", "1a", "a*", "**", "a b,"));

// The scope limits which elements can match, yet descendant parts may still be met by ancestors
// outside it: "body th" matches under t although body lies above t. The scope itself is a
// candidate ("table" yields table#t), th#outside lies past t's subtree and never matches, and h2
// belongs to h1's scope because the nested table sits inside th#h1.
TEST(SelectScope, TheScopeAndItsDescendantsWithAncestorsAnywhere) {
  Dom dom = parse_ok(
      "<table id=t><caption id=c>x</caption><tr><th id=h1><table id=t2><tr><th id=h2></table></table>"
      "<th id=outside>");
  NodeId t = by_id(dom, "t");
  EXPECT_EQ(labels(dom, select(dom, t, "th")), (std::vector<std::string>{"th#h1", "th#h2"}));
  EXPECT_EQ(labels(dom, select(dom, t, "body th")), (std::vector<std::string>{"th#h1", "th#h2"}));
  EXPECT_EQ(labels(dom, select(dom, t, "table")), (std::vector<std::string>{"table#t", "table#t2"}));
  EXPECT_EQ(select_first(dom, t, "caption"), by_id(dom, "c"));
  NodeId h1 = by_id(dom, "h1");
  EXPECT_EQ(labels(dom, select(dom, h1, "th")), (std::vector<std::string>{"th#h1", "th#h2"}));
  // The caption's only child is its text node; with a non-element scope even "*" finds nothing.
  NodeId text = dom.children(by_id(dom, "c"))[0];
  EXPECT_TRUE(select(dom, text, "*").empty());
}

// matches tries one element against every alternative of the list: li#a passes through li[id], p#p
// through "ul p", while the ul above li#a and the document node pass neither.
TEST(SelectScope, MatchesTellsOneElement) {
  Dom dom = parse_ok("<ul><li id=a><p id=p>");
  auto list = SelectorList::parse("ul p, li[id]");
  ASSERT_TRUE(list.has_value());
  EXPECT_TRUE(list->matches(dom, by_id(dom, "a")));
  EXPECT_TRUE(list->matches(dom, by_id(dom, "p")));
  EXPECT_FALSE(list->matches(dom, dom.parent(by_id(dom, "a")).value()));
  EXPECT_FALSE(list->matches(dom, Dom::document()));
}

}  // namespace
}  // namespace vellora::html
