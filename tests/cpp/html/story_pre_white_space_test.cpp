// A `pre` lays its text out in its computed white-space mode, as a `div` with that mode does (role "Code" kept);
// left at `pre` around a single element that wraps, it wraps too. Only an HTML `wbr` marks a break: in MathML and
// SVG a `wbr` is an ordinary element whose content is text like any other.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "flowable/table_model.h"
#include "html/dom.h"
#include "html/dom_tools.h"
#include "html/story_tools.h"
#include "html/text.h"

namespace vellora::html {
namespace {

using types::Pt;

const flowable::Paragraph* first_paragraph(const flowable::Flowable& f) {
  if (auto* p = testing::as<flowable::Paragraph>(f)) return p;
  if (auto* c = testing::as<flowable::ContainerFlowable>(f)) {
    for (const auto& child : c->children) {
      if (const flowable::Paragraph* p = first_paragraph(*child)) return p;
    }
  } else if (auto* m = testing::as<flowable::MetaFlowable>(f)) {
    return first_paragraph(m->inner());
  } else if (auto* t = testing::as<flowable::TableFlowable>(f)) {
    for (const auto& row : t->data->body_rows) {
      for (const auto& cell : row) {
        if (cell.content) return first_paragraph(*cell.content);
      }
    }
  }
  return nullptr;
}

// What the layout reads of a paragraph built from an element.
struct Laid {
  std::string text;
  int preserve = -1;
  int no_wrap = -1;
  int cell_wrap = -1;
  std::string role;

  bool operator==(const Laid&) const = default;
};
void PrintTo(const Laid& l, std::ostream* os) {
  *os << "\"" << l.text << "\" preserve " << l.preserve << " no_wrap " << l.no_wrap << " cell " << l.cell_wrap
      << " role " << l.role;
}

Laid laid(const std::string& html, const std::string& css = "") {
  Story s = testing::story(html, css);
  for (const auto& f : s) {
    if (const flowable::Paragraph* p = first_paragraph(*f)) {
      return {p->text(), p->preserve_spaces, p->no_wrap, p->cell_wrap, p->tag_role ? *p->tag_role : ""};
    }
  }
  ADD_FAILURE() << "no paragraph in " << html;
  return {};
}

struct ModeCase {
  const char* mode;
  std::string text;
  int preserve;
  int no_wrap;
};
void PrintTo(const ModeCase& k, std::ostream* os) { *os << k.mode; }

// Spaces around and inside, a tab, a line feed ending the text: each mode keeps or collapses them as in a div.
constexpr const char* kSource = " a  b\tc\n d \n";

class PreFollowsItsWhiteSpace : public ::testing::TestWithParam<ModeCase> {};

TEST_P(PreFollowsItsWhiteSpace, LikeADivOfTheSameModeWithRoleCode) {
  const ModeCase& m = GetParam();
  const std::string rule = std::string("white-space: ") + m.mode;
  const Laid expected{m.text, m.preserve, m.no_wrap, 0, "Code"};
  // From a style sheet and from the style attribute.
  EXPECT_EQ(laid(std::string("<pre>") + kSource + "</pre>", "pre {" + rule + "}"), expected);
  EXPECT_EQ(laid("<pre style='" + rule + "'>" + kSource + "</pre>"), expected);
  Laid div = laid("<div style='" + rule + "'>" + kSource + "</div>");
  EXPECT_EQ(div.text, expected.text);
  EXPECT_EQ(div.preserve, expected.preserve);
  EXPECT_EQ(div.no_wrap, expected.no_wrap);
  // In a cell the paragraph also wraps as cell text does.
  Laid cell = laid("<table style='width: 200pt'><tr><td><pre style='" + rule + "'>" + kSource +
                   "</pre></td></tr></table>");
  EXPECT_EQ(cell, (Laid{m.text, m.preserve, m.no_wrap, 1, "Code"}));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PreFollowsItsWhiteSpace,
    ::testing::Values(ModeCase{"pre", " a  b   c\n d ", 1, 1}, ModeCase{"pre-wrap", " a  b   c\n d ", 1, 0},
                      ModeCase{"break-spaces", " a  b   c\n d ", 1, 0}, ModeCase{"normal", "a b c d", 0, 0},
                      ModeCase{"nowrap", "a b c d", 0, 1}, ModeCase{"pre-line", "a b c\n d", 0, 0}),
    [](const auto& info) {
      std::string name = info.param.mode;
      for (char& ch : name) {
        if (ch == '-') ch = '_';
      }
      return name;
    });

TEST(PreWhiteSpaceTest, UnstyledPreIsAPreformattedParagraph) {
  const Laid expected{"a  b\nc", 1, 1, 0, "Code"};
  EXPECT_EQ(laid("<pre>a  b\nc\n</pre>"), expected);
  EXPECT_EQ(laid("<pre>a  b\nc\n</pre>", "pre { white-space: pre }"), expected);
}

struct InnerCase {
  const char* name;
  std::string html;
  std::string css;
  int no_wrap;  // 0: the pre wraps, 1: it stays unwrapped
  int preserve = 1;
};
void PrintTo(const InnerCase& k, std::ostream* os) { *os << k.name; }

class PreAroundOneElement : public ::testing::TestWithParam<InnerCase> {};

TEST_P(PreAroundOneElement, WrapsWhenItsOnlyElementWraps) {
  const InnerCase& k = GetParam();
  Laid l = laid(k.html, k.css);
  EXPECT_EQ(l.no_wrap, k.no_wrap);
  EXPECT_EQ(l.preserve, k.preserve);
  EXPECT_EQ(l.role, "Code");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreAroundOneElement,
    ::testing::Values(
        InnerCase{"code_pre_wrap", "<pre><code>a  b</code></pre>", "pre code { white-space: pre-wrap }", 0},
        InnerCase{"code_break_spaces", "<pre><code>a  b</code></pre>", "code { white-space: break-spaces }", 0},
        InnerCase{"white_space_around", "<pre>\n  <code>a  b</code>\n</pre>", "pre code { white-space: pre-wrap }", 0},
        InnerCase{"comment_beside", "<pre><!-- x --><code>a  b</code></pre>", "code { white-space: pre-wrap }", 0},
        InnerCase{"style_attribute", "<pre><span style='white-space: pre-wrap'>a  b</span></pre>", "", 0},
        // The built-in `pre` of code is not read: a pre-wrap pre wraps around it.
        InnerCase{"pre_wraps_around_code", "<pre><code>a  b</code></pre>", "pre { white-space: pre-wrap }", 0},
        InnerCase{"code_unstyled", "<pre><code>a  b</code></pre>", "", 1},
        InnerCase{"text_beside", "<pre>$ <code>a  b</code></pre>", "code { white-space: pre-wrap }", 1},
        InnerCase{"two_elements", "<pre><code>a</code><code>b</code></pre>", "code { white-space: pre-wrap }", 1},
        InnerCase{"grandchild", "<pre><span><code>a  b</code></span></pre>", "code { white-space: pre-wrap }", 1},
        InnerCase{"pre_nowrap", "<pre><code>a  b</code></pre>",
                  "pre { white-space: nowrap } code { white-space: pre-wrap }", 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PreWhiteSpaceTest, KeptModesExpandTabsAndDropTheLastLineFeed) {
  for (const char* mode : {"pre-wrap", "break-spaces"}) {
    Laid l = laid(std::string("<pre style='white-space: ") + mode + "'>a\tb\n</pre>");
    EXPECT_EQ(l.text, "a       b") << mode;
  }
  EXPECT_EQ(laid("<pre><code>a\tb\n</code></pre>", "code { white-space: pre-wrap }").text, "a       b");
  // Soft hyphens stay inside the words of text that wraps; a pre left at pre drops them.
  EXPECT_EQ(laid("<pre style='white-space: pre-wrap'>ab&shy;cd</pre>").text, "ab\u00ad" "cd");
  EXPECT_EQ(laid("<pre>ab&shy;cd</pre>").text, "abcd");
  // Generated text joins the element's text under the element's mode.
  EXPECT_EQ(laid("<pre style='white-space: normal'>x  y</pre>", "pre::before { content: '> ' }").text, "> x y");
}

// The texts of the story's paragraphs, in document order.
void gather_texts(const flowable::Flowable& f, std::vector<std::string>& out) {
  if (auto* p = testing::as<flowable::Paragraph>(f)) {
    out.push_back(p->text());
  } else if (auto* c = testing::as<flowable::ContainerFlowable>(f)) {
    for (const auto& child : c->children) gather_texts(*child, out);
  } else if (auto* l = testing::as<flowable::InlineBlockLayoutFlowable>(f)) {
    for (const auto& item : l->items) gather_texts(*item.first, out);
  }
}

std::string texts(const std::string& html) {
  std::vector<std::string> all;
  for (const auto& f : testing::story(html)) gather_texts(*f, all);
  std::string out;
  for (size_t i = 0; i < all.size(); ++i) out += (i ? "|" : "") + all[i];
  return out;
}

std::string renamed(std::string html, std::string_view from, std::string_view to) {
  for (size_t at = html.find(from); at != std::string::npos; at = html.find(from, at + to.size())) {
    html.replace(at, from.size(), to);
  }
  return html;
}

struct ForeignCase {
  const char* name;
  std::string html;
  std::string expected;
};
void PrintTo(const ForeignCase& k, std::ostream* os) { *os << k.name; }

class ForeignWbr : public ::testing::TestWithParam<ForeignCase> {};

// The cases write an HTML wbr in capitals, so only the foreign ones are renamed.
TEST_P(ForeignWbr, IsAnOrdinaryElementWhoseContentIsKept) {
  const ForeignCase& k = GetParam();
  EXPECT_EQ(texts(k.html), k.expected);
  // As any other foreign element of that place would read.
  EXPECT_EQ(texts(renamed(k.html, "wbr>", "mrow>")), k.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ForeignWbr,
    ::testing::Values(
        ForeignCase{"math_run", "<p>a<math><wbr>x</wbr></math>b</p>", "axb"},
        ForeignCase{"math_holding_the_rest", "<p><math><mi>a</mi><mo>+</mo><wbr><mi>b</mi><mo>+</mo><mi>c</mi></math></p>",
                    "a+b+c"},
        ForeignCase{"math_in_pre", "<pre>a<math><wbr>x</wbr></math>b</pre>", "axb"},
        ForeignCase{"math_in_run_of_div", "<div>a<math><wbr>x</wbr></math>b<div>y</div></div>", "axb|y"},
        ForeignCase{"svg_in_pre", "<pre>a<svg><wbr>x</wbr></svg>b</pre>", "axb"},
        ForeignCase{"svg_in_pre_holding_the_rest", "<pre><svg><text>a</text><wbr><text>b</text></svg></pre>", "ab"},
        // Beside them an HTML wbr still marks a break inside its word.
        ForeignCase{"html_beside", "<p>long<WBR>Name<math><wbr>x</wbr></math></p>", "long\u200b" "Namex"},
        ForeignCase{"html_beside_in_pre", "<pre>long<WBR>Name<svg><wbr>x</wbr></svg></pre>", "long\u200b" "Namex"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ForeignWbrTest, CollectedTextKeepsTheContentOfAForeignWbr) {
  Dom dom = testing::parse_ok("<p id=p>long<wbr>Name<math><wbr>x<mi>y</mi></wbr></math><svg><wbr>z</wbr></svg></p>");
  NodeId p = testing::by_id(dom, "p");
  std::string raw;
  collect_text(dom, p, raw);
  EXPECT_EQ(raw, "long\u200b" "Namexyz");
  EXPECT_EQ(extract_text(dom, p, style::WhiteSpaceMode::Normal), "long\u200b" "Namexyz");
}

std::string repeated(std::string_view piece, int n) {
  std::string out;
  out.reserve(piece.size() * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

// Large pre elements in every mode, and deep foreign wbr nests, build and lay out in time linear in their size.
struct BadInput {
  const char* name;
  std::string (*html)(int n);
};
void PrintTo(const BadInput& k, std::ostream* os) { *os << k.name; }

class PreBadInputIsLinear : public ::testing::TestWithParam<BadInput> {};

TEST_P(PreBadInputIsLinear, FourTimesTheInputTakesAboutFourTimesAsLong) {
  double small = testing::story_layout_ms(GetParam().html(25000));
  double large = testing::story_layout_ms(GetParam().html(100000));
  // Quadratic would take sixteen times as long.
  EXPECT_LT(large, small * 8 + 200) << small << " ms vs " << large << " ms";
}

// A long run of foreign wbr elements nests each in the one before: every x is kept, once.
TEST(ForeignWbrTest, TenThousandNestedInMathOrSvgKeepEveryWord) {
  for (std::string html : {"<p>a<math>" + repeated("<mi>x</mi><wbr>", 10000) + "</math>b</p>",
                           "<pre>a<svg>" + repeated("<text>x</text><wbr>", 10000) + "</svg>b</pre>"}) {
    std::string all = texts(html);
    EXPECT_EQ(std::count(all.begin(), all.end(), 'x'), 10000);
    EXPECT_EQ(all.front(), 'a');
    EXPECT_EQ(all.back(), 'b');
  }
}

template <const char* Mode>
std::string pre_of_lines(int n) {
  return std::string("<pre style='white-space: ") + Mode + "'>" + repeated("word  of a line\n", n) + "</pre>";
}
constexpr char kPre[] = "pre";
constexpr char kPreWrap[] = "pre-wrap";
constexpr char kBreakSpaces[] = "break-spaces";
constexpr char kNormal[] = "normal";
constexpr char kNoWrap[] = "nowrap";
constexpr char kPreLine[] = "pre-line";

INSTANTIATE_TEST_SUITE_P(
    PreWhiteSpace, PreBadInputIsLinear,
    ::testing::Values(
        BadInput{"pre_lines", pre_of_lines<kPre>}, BadInput{"pre_wrap_lines", pre_of_lines<kPreWrap>},
        BadInput{"break_spaces_lines", pre_of_lines<kBreakSpaces>}, BadInput{"normal_lines", pre_of_lines<kNormal>},
        BadInput{"nowrap_lines", pre_of_lines<kNoWrap>}, BadInput{"pre_line_lines", pre_of_lines<kPreLine>},
        BadInput{"pre_of_spans",
                 [](int n) { return "<pre style='white-space: pre-wrap'>" + repeated("<span>a b</span> ", n / 4) + "</pre>"; }},
        BadInput{"one_code",
                 [](int n) { return "<pre><code style='white-space: pre-wrap'>" + repeated("ab c ", n * 2) + "</code></pre>"; }},
        BadInput{"wbr_nest_in_math",
                 [](int n) { return "<p>a<math>" + repeated("<mi>x</mi><wbr>", n / 10) + "</math>b</p>"; }},
        BadInput{"wbr_nest_in_svg_in_pre",
                 [](int n) { return "<pre>a<svg>" + repeated("<text>x</text><wbr>", n / 10) + "</svg>b</pre>"; }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellora::html
