// The snapshot keeps the text a form ends with inside the form, however the form is closed or nested.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html/dom.h"
#include "html/dom_tools.h"

namespace vellora::html {
namespace {

using testing::by_name;
using testing::expect_consistent;
using testing::parse_ok;

// The text of every text node from `from` to the end of the document.
std::string text_from(const Dom& dom, NodeId from) {
  std::string out;
  for (auto n = from; n < dom.node_count(); ++n) {
    if (dom.kind(n) == NodeKind::Text) out += dom.text(n);
  }
  return out;
}

struct FormCase {
  std::string html;
  const char* inside;  // the first form's text
  const char* after;   // the text after the first form, to the document's end
};

void PrintTo(const FormCase& c, std::ostream* os) { *os << c.html; }

class FormText : public ::testing::TestWithParam<FormCase> {};

TEST_P(FormText, StaysInTheFormAndInOrder) {
  const FormCase& c = GetParam();
  Dom dom = parse_ok(c.html);
  expect_consistent(dom);
  NodeId form = by_name(dom, "form");
  EXPECT_EQ(dom.text_content(form), c.inside);
  EXPECT_EQ(text_from(dom, dom.subtree_end(form)), c.after);
  EXPECT_EQ(dom.text_content(Dom::document()), std::string(c.inside) + c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormText,
    ::testing::Values(
        FormCase{"<form>Only text</form>after", "Only text", "after"},
        FormCase{"<form>A <b>b</b> c</form>", "A b c", ""},
        FormCase{"<form>Name: <input> (required)</form>", "Name:  (required)", ""},
        FormCase{"<div><form>in div</form>after</div>", "in div", "after"},
        FormCase{"<table><tr><td><form>in cell</form>after</td></tr></table>", "in cell", "after"},
        FormCase{"<p><form>in form</form>after", "in form", "after"},
        FormCase{"<form>a &amp; b&lt;c</form>d", "a & b<c", "d"},
        FormCase{"<form>a &lt; b</form>d", "a < b", "d"},
        FormCase{std::string("<form>a\0b</form>c", 17), "ab", "c"},
        FormCase{"<form>a\r\nb\rc</form>d", "a\nb\nc", "d"},
        FormCase{"<FORM>upper</FoRm \n>after", "upper", "after"},
        FormCase{"<form>slash</form/>after", "slash", "after"},
        FormCase{"<form><b>x</b> </form>y", "x ", "y"},
        FormCase{"<form><!-- </form> -->tail</form>after", "tail", "after"},
        FormCase{"<form>a<!--x-->b</form>c", "ab", "c"},
        // A text that starts after the form's end tag is not the form's.
        FormCase{"<form></form>abc</form>def", "", "abcdef"},
        FormCase{"<form>x</form>", "x", ""},
        // Text already inside: ending in an element, in a p, in an element the end tag left open.
        FormCase{"<form>x<b>y</b></form>z", "xy", "z"},
        FormCase{"<form><p>in p</form>after", "in p", "after"},
        FormCase{"<form><div>in div</form>still in div</div>after", "in divstill in div", "after"},
        // A nested start tag is ignored, and so is the second end tag.
        FormCase{"<form>a<form>b</form>c</form>d", "ab", "cd"},
        // Closed by its cell; the later end tag has no form to close.
        FormCase{"<table><tr><td><form>x</td></tr></table>y</form>z", "x", "yz"},
        FormCase{"<form>unclosed", "unclosed", ""},
        // Not an end tag of a form: the text runs on to the real one.
        FormCase{"<form>a</formx>b</form>c", "ab", "c"},
        // Its own end tag was stray; the text before a later one is the form's.
        FormCase{"<form>a<script>x</form></script>tail</form>more", "ax</form>tail", "more"},
        FormCase{"<form><textarea></form></textarea>tail</form>more", "</form>tail", "more"},
        FormCase{"<form><select><option>o</form></select>tail</form>more", "otail", "more"},
        FormCase{"<form><svg><form>x</form></svg>tail</form>more", "xtail", "more"}));

// The end tag closed the form's last child (a p, li, dd, dt or option) through the implied end tags and is
// recorded as that child's: the text after it already stands where the standard puts it, and a later stray end tag
// takes nothing in.
INSTANTIATE_TEST_SUITE_P(
    ClosedChild, FormText,
    ::testing::Values(FormCase{"<form><p>para</form>tail</form>more", "para", "tailmore"},
                      FormCase{"<form><li>para</form>tail</form>more", "para", "tailmore"},
                      FormCase{"<form><dd>para</form>tail</form>more", "para", "tailmore"},
                      FormCase{"<form><dt>para</form>tail</form>more", "para", "tailmore"},
                      FormCase{"<form><option>para</form>tail</form>more", "para", "tailmore"},
                      FormCase{"<form><p>para</FORM >tail</form>more", "para", "tailmore"},
                      FormCase{"<form>a<b>b</b><p>para</form>tail</form>more", "abpara", "tailmore"},
                      FormCase{"<p><form><p>para</form>tail</form>more", "para", "tailmore"},
                      FormCase{"<div><form><p>para</form>tail</form>more</div>", "para", "tailmore"}));

TEST(FormText, AnEndTagWithoutAFormChangesNothing) {
  for (const char* html : {"a</form>b", "</form>", "<div>a</form>b</div>", "<table></form>x</table>"}) {
    Dom dom = parse_ok(html);
    expect_consistent(dom);
    std::string want = html;
    for (std::string tag : {"</form>", "<div>", "</div>", "<table>", "</table>"}) {
      for (auto at = want.find(tag); at != std::string::npos; at = want.find(tag)) want.erase(at, tag.size());
    }
    EXPECT_EQ(dom.text_content(Dom::document()), want) << html;
  }
}

// The document's text is `want` and its `count` forms hold "f0", "f1", ... in order.
void expect_numbered_forms(const std::string& html, const std::string& want, int count) {
  Dom dom = parse_ok(html);
  expect_consistent(dom);
  EXPECT_EQ(dom.text_content(Dom::document()), want);
  int forms = 0;
  for (NodeId e : dom.elements()) {
    if (dom.name(e) != "form") continue;
    ASSERT_EQ(dom.text_content(e), "f" + std::to_string(forms)) << forms;
    ++forms;
  }
  EXPECT_EQ(forms, count);
}

TEST(FormText, ManyFormsEachKeepTheirText) {
  std::string html, want;
  for (int i = 0; i < 10000; ++i) {
    html += "<form>f" + std::to_string(i) + "</form>a" + std::to_string(i) + " ";
    want += "f" + std::to_string(i) + "a" + std::to_string(i) + " ";
  }
  expect_numbered_forms(html, want, 10000);
}

TEST(FormText, ManyFormsEachFollowedByAStrayEndTag) {
  std::string closed_child, closed_text, want;
  for (int i = 0; i < 10000; ++i) {
    const std::string n = std::to_string(i);
    closed_child += "<form><p>f" + n + "</form>a" + n + "</form>";
    closed_text += "<form>f" + n + "</form>a" + n + "</form>";
    want += "f" + n + "a" + n;
  }
  for (const std::string& html : {closed_child, closed_text}) {
    expect_numbered_forms(html, want, 10000);
  }
}

TEST(FormText, LongTextsMoveWhole) {
  std::string words;
  for (int i = 0; i < 100000; ++i) words += "word" + std::to_string(i % 10) + " ";  // about 1 MB
  for (const char* entity : {"", "&amp;"}) {
    Dom dom = parse_ok("<form>" + words + entity + "</form>after");
    expect_consistent(dom);
    NodeId form = by_name(dom, "form");
    EXPECT_EQ(dom.text_content(form), words + (*entity != '\0' ? "&" : ""));
    EXPECT_EQ(text_from(dom, dom.subtree_end(form)), "after");
  }
}

TEST(FormText, FormsNestedThroughStrayEndTags) {
  const int n = 2000;
  std::string html;
  for (int i = 0; i < n; ++i) html += "<form><div></form>";
  html += "x";
  for (int i = 0; i < n; ++i) html += "</div>t";
  Dom dom = parse_ok(html);
  expect_consistent(dom);
  EXPECT_EQ(dom.text_content(Dom::document()), "x" + std::string(n, 't'));
}

// Past the depth cap a form holds no children, so its text stays where it was.
TEST(FormText, BelowTheDepthCapNothingMoves) {
  std::string html;
  for (int i = 0; i < 300; ++i) html += "<div>";
  html += "<form>deep</form>after";
  Dom dom = parse_ok(html);
  expect_consistent(dom);
  NodeId form = by_name(dom, "form");
  EXPECT_TRUE(dom.children(form).empty());
  EXPECT_EQ(dom.text_content(Dom::document()), "deepafter");
}

}  // namespace
}  // namespace vellora::html
