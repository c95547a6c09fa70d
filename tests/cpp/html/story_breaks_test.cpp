// Forced breaks at a box's edges: a break before a box's first child, or after its last, is the box's own, at
// every depth; breaks between children, inside flex rows and on the children themselves stay where they were.
#include <gtest/gtest.h>

#include <chrono>

#include "flowable/flex.h"
#include "flowable/list_item.h"
#include "html/story_tools.h"

namespace vellora::html {
namespace {

using testing::story;

// A box's kind with its breaks: "^" before it for a break before, "$" after it for a break after, children in
// braces. Metadata wrappers show as their inner box, as their breaks are the inner box's.
std::string breaks(const flowable::Flowable& f);

// Joins breaks() of each pointer in any indexable sequence with ", "; it is used for container
// children, so the nesting shows one level per pair of braces.
template <class Boxes>
std::string breaks_list(const Boxes& boxes) {
  std::string out;
  for (size_t i = 0; i < boxes.size(); ++i) {
    if (i) out += ", ";
    out += breaks(*boxes[i]);
  }
  return out;
}

// Metadata is checked first and returns the inner flowable's string outright, so a wrapper adds
// neither text nor marks of its own. Each other wrapper kind recurses into its single inner
// flowable, a flex container shows only its items, and kinds not listed fall back to debug_name,
// which is how a table prints as vellora::flowable::TableFlowable.
std::string breaks(const flowable::Flowable& f) {
  if (auto* m = dynamic_cast<const flowable::MetaFlowable*>(&f)) return breaks(m->inner());
  std::string inner;
  if (auto* c = dynamic_cast<const flowable::ContainerFlowable*>(&f)) {
    inner = "box{" + breaks_list(c->children) + "}";
  } else if (auto* r = dynamic_cast<const flowable::RelativePositionedFlowable*>(&f)) {
    inner = "rel{" + breaks(*r->inner) + "}";
  } else if (auto* a = dynamic_cast<const flowable::AbsolutePositionedFlowable*>(&f)) {
    inner = "abs{" + breaks(*a->inner) + "}";
  } else if (auto* l = dynamic_cast<const flowable::ListItemFlowable*>(&f)) {
    inner = "item{" + breaks(*l->body) + "}";
  } else if (auto* x = dynamic_cast<const flowable::FlexFlowable*>(&f)) {
    inner = "flex{";
    for (size_t i = 0; i < x->items.size(); ++i) inner += (i ? ", " : "") + breaks(*x->items[i].flowable);
    inner += "}";
  } else if (dynamic_cast<const flowable::Paragraph*>(&f)) {
    inner = "p";
  } else if (dynamic_cast<const flowable::Spacer*>(&f)) {
    inner = "spacer";
  } else {
    inner = std::string(f.debug_name());
  }
  // Only a Page value is marked; any other break value prints nothing. For example "box{p$}$" is a
  // paragraph with a break after, inside a box that reports the same break after.
  const flowable::PaginationSpec p = f.pagination();
  return (p.break_before == flowable::BreakAfter::Page ? "^" : "") + inner +
         (p.break_after == flowable::BreakAfter::Page ? "$" : "");
}

// Top-level story items are joined with " | ", so each break case reads item by item.
std::string breaks(const Story& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) out += (i ? " | " : "") + breaks(*s[i]);
  return out;
}

// The expected string uses the breaks notation above; name becomes the test's suffix.
struct BreakCase {
  const char* name;
  std::string html;
  std::string css;
  std::string expected;
};

class EdgeBreakTest : public ::testing::TestWithParam<BreakCase> {};

// Builds the story from the case's HTML and CSS and compares its break picture, printing the HTML
// when they differ.
TEST_P(EdgeBreakTest, RisesToTheBoxEdge) {
  const BreakCase& c = GetParam();
  EXPECT_EQ(breaks(story(c.html, c.css)), c.expected) << c.html;
}

// Each section opens with h1, so a break before h1 rises from the paragraph to the h1 box and on
// to the section: "^box{^box{^p}, box{p}}".
const char* kSections = "<section><h1>One</h1><p>a</p></section><section><h1>Two</h1><p>b</p></section>";

INSTANTIATE_TEST_SUITE_P(
    Boxes, EdgeBreakTest,
    ::testing::Values(
        BreakCase{"first_child_before", kSections, "h1{break-before:page}",
                  "^box{^box{^p}, box{p}} | ^box{^box{^p}, box{p}}"},
        BreakCase{"legacy_syntax", kSections, "h1{page-break-before:always}",
                  "^box{^box{^p}, box{p}} | ^box{^box{^p}, box{p}}"},
        BreakCase{"one_more_wrapper", std::string("<div>") + kSections + "</div>", "h1{break-before:page}",
                  "^box{^box{^box{^p}, box{p}}, ^box{^box{^p}, box{p}}}"},
        BreakCase{"last_child_after", "<div><p>a</p><p class=end>end</p></div>", ".end{break-after:page}",
                  "box{box{p}, box{p$}$}$"},
        BreakCase{"legacy_after", "<div><p>a</p><p class=end>end</p></div>", ".end{page-break-after:always}",
                  "box{box{p}, box{p$}$}$"},
        BreakCase{"between_children_stays", "<div><p class=x>a</p><p class=y>b</p></div>",
                  ".x{break-after:page}.y{break-before:page}", "box{box{p$}$, ^box{^p}}"},
        BreakCase{"both_edges", "<div><p class=x>a</p><p class=y>b</p></div>",
                  ".x{break-before:page}.y{break-after:page}", "^box{^box{^p}, box{p$}$}$"},
        BreakCase{"empty_break_element_last", "<div><p>a</p><div style='page-break-after:always'></div></div>", "",
                  "box{box{p}, box{}$}$"},
        BreakCase{"out_of_flow_child_skipped",
                  "<div><div style='position:absolute'>x</div><h1>T</h1></div>", "h1{break-before:page}",
                  "^box{abs{box{p}}, ^box{^p}}"},
        BreakCase{"list_body_item_and_boxes",
                  "<ul><li><p class=b>x</p></li><li>y</li></ul>", ".b{break-before:page}",
                  "^box{^box{^item{^box{^box{^p}}}}, box{item{box{p}}}}"},
        BreakCase{"last_list_item_after", "<ol><li>x</li><li class=e>y</li></ol>", ".e{break-after:page}",
                  "box{box{item{box{p}}}, box{item{box{p$}$}$}$}$"},
        BreakCase{"unmarked_list_item", "<ul><li style='list-style-type:none'><p class=b>x</p></li></ul>",
                  ".b{break-before:page}", "^box{^box{^box{^box{^p}}}}"},
        BreakCase{"definition_list_group", "<dl><dt class=b>t</dt><dd>d</dd></dl>", ".b{break-before:page}",
                  "^box{^box{^box{^p}, box{p}}}"},
        BreakCase{"relative_wrapper", "<div style='position:relative'><h1>T</h1><p>a</p></div>",
                  "h1{break-before:page}", "^rel{^box{^box{^p}, box{p}}}"},
        BreakCase{"relative_anonymous_box", "<x-el style='display:block;position:relative'><h1>T</h1><p>a</p></x-el>",
                  "h1{break-before:page}", "^rel{^box{^box{^p}, box{p}}}"},
        BreakCase{"table_wrapper_caption", "<table><caption class=b>C</caption><tr><td>x</td></tr></table>",
                  ".b{break-before:page}", "^box{^box{^p}, vellora::flowable::TableFlowable}"},
        BreakCase{"flex_passes_none", "<div style='display:flex'><p class=b>x</p><p class=e>y</p></div>",
                  ".b{break-before:page}.e{break-after:page}", "box{flex{^box{^p}, box{p$}$}}"},
        BreakCase{"grid_passes_none", "<div style='display:grid'><p class=b>x</p></div>", ".b{break-before:page}",
                  "box{flex{^box{^p}}}"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each box looks at its first and last child only, so a break deep inside rises through every level in one pass.
TEST(EdgeBreaks, DeepNestingRisesToTheTopInLinearTime) {
  // The opening paragraph makes the div chain the story's second item, so the risen break must be
  // found on s[1] and not merely on whatever comes first.
  std::string html = "<p>before</p>";
  // Ten thousand nested divs: rescanning a subtree at each level would make the build quadratic in
  // the depth.
  for (int i = 0; i < 10000; ++i) html += "<div>";
  html += "<p class=b>inner</p>";
  for (int i = 0; i < 10000; ++i) html += "</div>";
  const auto start = std::chrono::steady_clock::now();
  Story s = story(html, ".b{break-before:page}");
  // A loose bound, meant to catch quadratic work rather than to measure speed.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  // One item for "before" and one for the outermost div; the chain of divs produces no other
  // top-level items.
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[1]->pagination().break_before, flowable::BreakAfter::Page);
  // The inner text must appear exactly once in the dump: raising the break may mark the boxes
  // around the paragraph but must not copy the paragraph.
  const std::string dumped = testing::dump(*s[1]);
  const size_t at = dumped.find("\"inner\"");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(dumped.find("\"inner\"", at + 1), std::string::npos);
}

}  // namespace
}  // namespace vellora::html
