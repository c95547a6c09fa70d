// The document snapshot: tree construction, node kinds, names, attributes, text and element positions.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "base/pool.h"
#include "html/dom.h"
#include "html/dom_tools.h"
#include "html/select.h"

namespace vellora::html {
namespace {

using testing::by_id;
using testing::by_name;
using testing::expect_consistent;
using testing::label;
using testing::parse_ok;

// Maps node ids to the dom_tools labels. As the expectations below show, a label is the element
// name, followed by "#id" when the element has an id.
std::vector<std::string> labels(const Dom& dom, std::span<const NodeId> ids) {
  std::vector<std::string> out;
  for (NodeId e : ids) out.push_back(label(dom, e));
  return out;
}

// Even empty input builds html, head and body. The document node has html as its only child, and
// the document itself has no parent.
TEST(DomTree, EmptyTextGetsHtmlHeadAndBody) {
  Dom dom = parse_ok("");
  expect_consistent(dom);
  EXPECT_FALSE(dom.has_doctype());
  EXPECT_EQ(labels(dom, dom.elements()), (std::vector<std::string>{"html", "head", "body"}));
  ASSERT_EQ(dom.children(Dom::document()).size(), 1u);
  NodeId html = dom.children(Dom::document())[0];
  EXPECT_EQ(labels(dom, dom.children(html)), (std::vector<std::string>{"head", "body"}));
  EXPECT_EQ(dom.parent(Dom::document()), std::nullopt);
  EXPECT_EQ(dom.parent(html), Dom::document());
}

// A doctype sets has_doctype() but adds no child: the document's only child is still html.
TEST(DomTree, DoctypeIsAFlagNotANode) {
  Dom dom = parse_ok("<!DOCTYPE html><p>x</p>");
  EXPECT_TRUE(dom.has_doctype());
  ASSERT_EQ(dom.children(Dom::document()).size(), 1u);
  EXPECT_EQ(dom.name(dom.children(Dom::document())[0]), "html");
}

// Checks that misnested p, div and b tags are rebuilt into the tree the HTML5 rules give, with
// text landing in the expected elements.
TEST(DomTree, MalformedMarkupFollowsHtml5TreeConstruction) {
  // A p closes at the div; b re-opens inside the next p after the misnested end tags.
  Dom dom = parse_ok("<p id=a>one<div id=d>two</p><b id=b><p id=c>three</b>four");
  expect_consistent(dom);
  EXPECT_EQ(labels(dom, dom.children(by_name(dom, "body"))), (std::vector<std::string>{"p#a", "div#d"}));
  EXPECT_EQ(dom.text_content(by_id(dom, "d")), "twothreefour");
  NodeId c = by_id(dom, "c");
  EXPECT_EQ(dom.parent(c), by_id(dom, "d"));
  // The adoption agency moves p#c out of b into the div, "three" into a clone of b, and "four" follows.
  EXPECT_EQ(dom.text(dom.children(c).back()), "four");
}

// Text and comment nodes are separate children, and whitespace-only text stays a node. An
// element's own text() is empty. CDATA inside svg becomes plain text with its "<" kept.
TEST(DomTree, NodeKindsKeepWhitespaceAndCdataAsText) {
  Dom dom = parse_ok("<p id=p>a <!--note--> <b>x</b></p><svg id=s><![CDATA[c<d]]></svg>");
  expect_consistent(dom);
  auto kids = dom.children(by_id(dom, "p"));
  ASSERT_EQ(kids.size(), 4u);
  EXPECT_EQ(dom.kind(kids[0]), NodeKind::Text);
  EXPECT_EQ(dom.text(kids[0]), "a ");
  EXPECT_EQ(dom.kind(kids[1]), NodeKind::Comment);
  EXPECT_EQ(dom.text(kids[1]), "note");
  EXPECT_EQ(dom.kind(kids[2]), NodeKind::Text);
  EXPECT_EQ(dom.text(kids[2]), " ");
  EXPECT_EQ(dom.kind(kids[3]), NodeKind::Element);
  EXPECT_EQ(dom.text(kids[3]), "");
  auto svg = dom.children(by_id(dom, "s"));
  ASSERT_EQ(svg.size(), 1u);
  EXPECT_EQ(dom.kind(svg[0]), NodeKind::Text);
  EXPECT_EQ(dom.text(svg[0]), "c<d");
}

// Template contents appear as ordinary children of the template, so text_content reaches them.
TEST(DomTree, TemplateContentsAreItsChildren) {
  Dom dom = parse_ok("<template id=t><b>in</b>side</template>");
  NodeId t = by_id(dom, "t");
  EXPECT_EQ(dom.name(t), "template");
  ASSERT_EQ(dom.children(t).size(), 2u);
  EXPECT_EQ(dom.name(dom.children(t)[0]), "b");
  EXPECT_EQ(dom.text_content(t), "inside");
}

// `name` is the lower-cased local name, and `source_name` is the name as the parser keeps it. For
// svg the two differ in case for adjusted names such as clipPath.
struct NameCase {
  const char* html;
  const char* name;
  const char* source_name;
  ElementNamespace ns;
};

class DomNames : public ::testing::TestWithParam<NameCase> {};

// The last element of each document is the one examined.
TEST_P(DomNames, LowerCaseLocalNameAndParserName) {
  const NameCase& c = GetParam();
  Dom dom = parse_ok(c.html);
  // elements() is in document order, so back() is the innermost, last-opened element of each case,
  // such as clipPath inside svg.
  NodeId e = dom.elements().back();
  EXPECT_EQ(dom.name(e), c.name);
  EXPECT_EQ(dom.source_name(e), c.source_name);
  EXPECT_EQ(dom.element_namespace(e), c.ns);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DomNames,
    ::testing::Values(NameCase{"<DIV>", "div", "div", ElementNamespace::Html},
                      NameCase{"<My-El a=1 b='x>y'>", "my-el", "my-el", ElementNamespace::Html},
                      NameCase{"<x-\xc3\x89T>", "x-\xc3\x89t", "x-\xc3\x89t", ElementNamespace::Html},
                      NameCase{"<svg><clipPath id=c/></svg>", "clippath", "clipPath", ElementNamespace::Svg},
                      NameCase{"<svg><FOREIGNOBJECT/></svg>", "foreignobject", "foreignObject", ElementNamespace::Svg},
                      NameCase{"<svg><linearGradient></svg>", "lineargradient", "linearGradient",
                               ElementNamespace::Svg},
                      NameCase{"<svg><My-Shape></svg>", "my-shape", "my-shape", ElementNamespace::Svg},
                      NameCase{"<svg><circle/></svg>", "circle", "circle", ElementNamespace::Svg},
                      NameCase{"<math><mi>x</mi></math>", "mi", "mi", ElementNamespace::MathMl},
                      NameCase{"<x\xffy>", "x\xef\xbf\xbdy", "x\xef\xbf\xbdy", ElementNamespace::Html}));

// An owning copy of one attribute, so whole attribute lists can be compared with EXPECT_EQ; the
// defaulted == compares all four fields.
struct AttrView {
  AttributeNamespace ns;
  std::string prefix, name, value;
  bool operator==(const AttrView&) const = default;
};

// Prints the namespace as its underlying integer, so gtest can show mismatched attribute lists.
std::ostream& operator<<(std::ostream& os, const AttrView& a) {
  return os << "(" << static_cast<int>(a.ns) << " " << a.prefix << ":" << a.name << "=" << a.value << ")";
}

// Copies each attribute into std::string fields, in the order attributes() yields them, so the
// order itself is under test.
std::vector<AttrView> attrs(const Dom& dom, NodeId e) {
  std::vector<AttrView> out;
  for (const Attribute& a : dom.attributes(e)) {
    out.push_back({a.ns, std::string(a.prefix), std::string(a.name), std::string(a.value)});
  }
  return out;
}

// Names are lower-cased (B becomes b, ALT becomes alt) and sorted. Of the two "a" attributes only
// the first, with value 2, is kept.
TEST(DomAttributes, SortedByNameWithTheFirstOfRepeatedNames) {
  Dom dom = parse_ok("<p id=p z=1 a=2 B=3 a=4 data-x='' ALT=\"q\">");
  using N = AttributeNamespace;
  EXPECT_EQ(attrs(dom, by_id(dom, "p")), (std::vector<AttrView>{{N::None, "", "a", "2"},
                                                               {N::None, "", "alt", "q"},
                                                               {N::None, "", "b", "3"},
                                                               {N::None, "", "data-x", ""},
                                                               {N::None, "", "id", "p"},
                                                               {N::None, "", "z", "1"}}));
}

// On svg, adjusted names keep their case (viewBox), and prefixed attributes get a namespace.
// Attributes without a namespace come first, in name order.
TEST(DomAttributes, ForeignAttributesCarryNamespaceAndPrefixAfterTheOthers) {
  Dom dom = parse_ok(
      "<svg xmlns:xlink='q' xml:lang='en' xlink:href='u' viewBox='0 0 1 1' xmlns='z' id='s'>"
      "<use xlink:href='#a' href='#b'/></svg>");
  using N = AttributeNamespace;
  NodeId svg = by_id(dom, "s");
  // Namespace names in byte order: none, XLink (…/1999/xlink), XMLNS (…/2000/xmlns/), XML (…/XML/1998/…).
  EXPECT_EQ(attrs(dom, svg), (std::vector<AttrView>{{N::None, "", "id", "s"},
                                                     {N::None, "", "viewBox", "0 0 1 1"},
                                                     {N::XLink, "xlink", "href", "u"},
                                                     {N::Xmlns, "xmlns", "xlink", "q"},
                                                     {N::Xmlns, "", "xmlns", "z"},
                                                     {N::Xml, "xml", "lang", "en"}}));
  EXPECT_EQ(dom.attribute(svg, "viewBox"), "0 0 1 1");
  // Lookup by name is case-sensitive: the svg attribute is stored as viewBox.
  EXPECT_EQ(dom.attribute(svg, "viewbox"), std::nullopt);  // exact names
  EXPECT_EQ(dom.attribute(svg, "href"), std::nullopt);     // xlink:href is not in the null namespace
  NodeId use = by_name(dom, "use");
  EXPECT_EQ(dom.attribute(use, "href"), "#b");
  EXPECT_EQ(namespace_uri(N::None), "");
  EXPECT_EQ(namespace_uri(N::XLink), "http://www.w3.org/1999/xlink");
}

// Text inside script and style counts as text, comments add nothing, and the entity is decoded to
// "&".
TEST(DomText, TextContentConcatenatesTextNodesOnly) {
  Dom dom = parse_ok("<div id=d>a<script>s<1</script><!--c--><style>t</style><b>b</b>\n<br>&amp;</div>");
  NodeId d = by_id(dom, "d");
  EXPECT_EQ(dom.text_content(d), "as<1tb\n&");
  std::string buffer = "x";
  // Appends to the buffer's existing contents rather than replacing them, so the leading "x"
  // survives.
  dom.append_text_content(d, buffer);
  EXPECT_EQ(buffer, "xas<1tb\n&");
  NodeId first_text = dom.children(d)[0];
  EXPECT_EQ(dom.text_content(first_text), "a");
  EXPECT_EQ(dom.text_content(dom.children(d)[2]), "");  // a comment has no text content
}

// Indices start at 1 and count only element siblings: text and comment nodes between elements do
// not count.
TEST(DomPositions, ElementIndicesCountElementSiblingsOnly) {
  Dom dom = parse_ok("<div id=p>t<a id=a></a><!--c--><b id=b></b>t<c id=c></c></div>");
  EXPECT_EQ(dom.element_index(by_id(dom, "a")), 1u);
  EXPECT_EQ(dom.element_index(by_id(dom, "b")), 2u);
  EXPECT_EQ(dom.element_index(by_id(dom, "c")), 3u);
  EXPECT_EQ(dom.element_sibling_count(by_id(dom, "b")), 3u);
  NodeId html = by_name(dom, "html");
  // html is the document's only element child, so its index and sibling count are both 1. body is
  // 2 because head comes before it.
  EXPECT_EQ(dom.element_index(html), 1u);
  EXPECT_EQ(dom.element_sibling_count(html), 1u);
  EXPECT_EQ(dom.element_index(by_name(dom, "body")), 2u);
  EXPECT_EQ(dom.element_index(Dom::document()), 1u);
  EXPECT_EQ(dom.element_sibling_count(Dom::document()), 1u);
}

// html, head and body all count as roots, while elements below them do not.
TEST(DomPositions, HtmlHeadAndBodyAreRoots) {
  Dom dom = parse_ok("<title>t</title><div id=d><p id=p></p></div>");
  for (const char* name : {"html", "head", "body"}) EXPECT_TRUE(dom.is_root(by_name(dom, name))) << name;
  EXPECT_FALSE(dom.is_root(by_name(dom, "title")));
  EXPECT_FALSE(dom.is_root(by_id(dom, "d")));
  EXPECT_FALSE(dom.is_root(by_id(dom, "p")));
  EXPECT_EQ(dom.element_depth(by_name(dom, "html")), 0u);
  // Depth counts element ancestors, so p under div, body and html has depth 3.
  EXPECT_EQ(dom.element_depth(by_id(dom, "p")), 3u);
}

TEST(DomBytes, InvalidUtf8AndNulBytesComeOutAsValidText) {
  // Each of the bytes 0xFF and 0xFE, and the unfinished sequence before "(", becomes one
  // replacement sequence in the text. Invalid bytes in attribute names and values must also leave
  // the tree consistent.
  Dom dom = parse_ok("<p id=p>\xff\xfe|\xc3(</p><x z\xff=\xfe w='\xe2\x82'>t</x>");
  expect_consistent(dom);
  EXPECT_EQ(dom.text_content(by_id(dom, "p")), "\xef\xbf\xbd\xef\xbf\xbd|\xef\xbf\xbd(");
  // The explicit length keeps the NUL bytes that a plain C-string constructor would stop at.
  Dom nul = parse_ok(std::string("<p>a\0b</p><\0x>", 15));
  expect_consistent(nul);
}

// Every byte string, however broken, parses into a consistent tree of valid UTF-8.
TEST(DomBytes, RandomByteStringsParseConsistently) {
  // sizeof minus one keeps the NUL inside the literal and drops only the terminator.
  static const char kBytes[] = "<>/=!-\"' \n\0\xff\xc3\xa9\xe2\x82[]&#;xXpbaTsvgemplt";
  // The added string contributes its characters to the alphabet, which makes those characters more
  // frequent.
  const std::string alphabet = std::string(kBytes, sizeof kBytes - 1) + "CDATA?<svg><table><td><template><script><!--";
  // A fixed seed for a shift-and-xor generator, so every run tests the same 1500 strings.
  std::uint64_t state = 0x9e3779b97f4a7c15ull;
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int round = 0; round < 1500; ++round) {
    std::string text;
    // Strings are 0 to 79 bytes long.
    std::size_t len = next() % 80;
    for (std::size_t i = 0; i < len; ++i) {
      std::uint64_t r = next();
      // About one byte in seven is an arbitrary byte taken from bits 8 to 15; the rest are drawn
      // from the alphabet.
      if (r % 7 == 0) {
        text += static_cast<char>(r >> 8);
      } else {
        text += alphabet[(r >> 8) % alphabet.size()];
      }
    }
    // Calls Dom::parse directly so that a failed parse is reported here as a failed assertion.
    auto r = Dom::parse(text);
    ASSERT_TRUE(r.ok());
    expect_consistent(*r);
    // Stops at the first broken tree and names the round, so the failing input can be regenerated
    // from the fixed seed.
    if (::testing::Test::HasFatalFailure()) FAIL() << "round " << round;
  }
}

// Covers inputs whose tree would grow with the square of their length: the parse must refuse the
// large one and accept a small one.
TEST(DomMemory, TreesThatGrowWithTheSquareOfTheInputAreRefused) {
  // Formatting elements left open inside a closed div are re-created, all of them, in every later div.
  std::string text = "<div>";
  // Distinct ids keep the b elements from matching one another as identical formatting elements,
  // so all 4000 stay listed for re-creation.
  for (int i = 0; i < 4000; ++i) text += "<b id=" + std::to_string(i) + ">";
  text += "</div>";
  // Each "x" re-creates all 4000 b elements, so the tree would need about 4000 × 4000 = 16 million
  // elements.
  for (int i = 0; i < 4000; ++i) text += "<div>x</div>";
  auto r = Dom::parse(text);
  ASSERT_FALSE(r.ok());
  // rfind at position 0 checks that the error message starts with this prefix; the limit that
  // follows in the message is not checked.
  EXPECT_EQ(r.error().message.rfind("html document too complex: its parse needs more than ", 0), 0u)
      << r.error().message;
  // A few hundred of them still parse.
  std::string small = "<div>";
  for (int i = 0; i < 100; ++i) small += "<b id=" + std::to_string(i) + ">";
  small += "</div>";
  for (int i = 0; i < 100; ++i) small += "<div>x</div>";
  auto ok = Dom::parse(small);
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok->text_content(Dom::document()), std::string(100, 'x'));
}

// One snapshot read from many threads at once gives what it gives on one.
TEST(DomThreads, ConcurrentReadersSeeTheSameSnapshot) {
  std::string text = "<body>";
  for (int i = 0; i < 300; ++i) {
    text += "<div class=c" + std::to_string(i % 7) + "><p>para " + std::to_string(i) + "</p><img src=i" +
            std::to_string(i % 5) + "></div>";
  }
  const Dom dom = parse_ok(text);
  // The copy and the original are read side by side below; both must give the same results.
  const Dom shared = dom;  // copies share the snapshot
  // The selector result and the text are computed once up front as the reference values.
  const std::size_t want_imgs = select(dom, Dom::document(), "div img[src]").size();
  const std::string want_text = dom.text_content(Dom::document());
  // Each of the 300 divs holds one img with a src, so the selector must find 300.
  ASSERT_EQ(want_imgs, 300u);
  // Even indices read the copy and odd indices the original. Each returns 1 only if both the
  // selector count and the text match the reference.
  std::vector<int> same = base::parallel_map<int>(64, [&](std::size_t i) {
    const Dom& d = i % 2 ? dom : shared;
    return select(d, Dom::document(), "div img[src]").size() == want_imgs &&
           d.text_content(Dom::document()) == want_text;
  });
  for (int s : same) EXPECT_TRUE(s);
}

}  // namespace
}  // namespace vellora::html
