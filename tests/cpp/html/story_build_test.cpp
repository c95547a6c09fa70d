// HTML to story: kinds, roles, grouping into lines, display handling, positioning, owner metadata, the empty-box
// rule and the story builder's performance lines.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "html/story_tools.h"

namespace vellora::html {
namespace {

using testing::dump;
using testing::story;
using types::Pt;

// Builds a Pt from thousandths of a point, so 14400 is 14.4 pt and 12000 is 12 pt.
Pt pt_milli(int64_t m) { return Pt::from_milli(m); }

// name becomes the test suffix; expected is the dump notation: top-level items joined by " | ",
// para(Role) with its text, box(Role){children} where a box carries a role, line[...] for a run of
// inline blocks, meta{...} for metadata wrappers and spacers with their height in points.
struct DumpCase {
  const char* name;
  std::string html;
  std::string css;
  std::string expected;
};

class StoryDumpTest : public ::testing::TestWithParam<DumpCase> {};

// Shared by the four instantiations below, so every case, whatever its group, compares the dump of
// the whole story built from its HTML and CSS.
TEST_P(StoryDumpTest, GivesBoxes) {
  const DumpCase& c = GetParam();
  EXPECT_EQ(dump(story(c.html, c.css)), c.expected) << c.html;
}

// Besides kinds and roles, these cases fix the empty-box rule: an empty element gives a box only
// when something of it would show, such as a height, a border, a radius written in em or a page
// break; padding alone, a unitless zero radius or a transparent background give nothing. An empty
// section leaves a 0.01 pt spacer in metadata as its anchor, and white space alone gives a box
// only under a background. Generated before and after text joins the element's own text when its
// children are inline, and stands as a paragraph of its own beside block children.
INSTANTIATE_TEST_SUITE_P(
    Kinds, StoryDumpTest,
    ::testing::Values(
        DumpCase{"empty", "", "", ""},
        DumpCase{"head_only", "<head><title>T</title><style>p{}</style></head><body></body>", "", ""},
        DumpCase{"text_node", "hello  world", "", "para(P)\"hello world\""},
        DumpCase{"white_space_text_gives_nothing", "<body> \n </body>", "", ""},
        DumpCase{"inline_block_runs",
                 "<div style='display:inline-block'>A</div><div style='display:inline-block'>B</div><div>C</div>"
                 "<div style='display:inline-block'>D</div>",
                 "", "line[box{para(P)\"A\"}, box{para(P)\"B\"}] | box{para(P)\"C\"} | line[box{para(P)\"D\"}]"},
        DumpCase{"blocks_one_for_one", "<div>a</div><div>b</div><div>c</div>", "",
                 "box{para(P)\"a\"} | box{para(P)\"b\"} | box{para(P)\"c\"}"},
        DumpCase{"span_dissolves_without_meta", "<span id=x><p>t</p></span>", "", "box{para(P)\"t\"}"},
        DumpCase{"p_role_on_paragraph", "<p>Hi <em>there</em></p>", "", "box{para(P)\"Hi there\"}"},
        DumpCase{"h1_inline_formatting", "<h1>A <strong>B</strong> C</h1>", "", "box{para(H1)\"A B C\"}"},
        DumpCase{"h2_holding_div_role_on_box", "<h2><div>x</div></h2>", "", "box(H2){box{para(P)\"x\"}}"},
        DumpCase{"h3_to_h6_roles", "<h3>a</h3><h4>b</h4><h5>c</h5><h6>d</h6>", "",
                 "box{para(H3)\"a\"} | box{para(H4)\"b\"} | box{para(H5)\"c\"} | box{para(H6)\"d\"}"},
        DumpCase{"p_white_space_only_nothing", "<p>   </p>", "", ""},
        DumpCase{"p_white_space_with_background", "<p style='background:red'>   </p>", "", "box(P){}"},
        DumpCase{"pre_role_code_text_only", "<pre>a  <span>b</span>\n c</pre>", "", "box{para(Code)\"a  b\n c\"}"},
        DumpCase{"stray_li_uppercase", "<li>item one</li>", "li{text-transform:uppercase}", "para(LI)\"- ITEM ONE\""},
        DumpCase{"stray_li_empty_nothing", "<li> </li>", "", ""},
        DumpCase{"br_and_hr", "<br><hr>", "body{line-height:normal}", "spacer(14.4) | spacer(7.2)"},
        DumpCase{"br_inside_paragraph_text", "<p>One<br>Two</p>", "",
                 "box(P){para(P)\"One\nTwo\"}"},
        DumpCase{"dd_inline_lbody_paragraph", "<dd>def</dd><dt>term</dt>", "",
                 "box{para(LBody)\"def\"} | box{para(Lbl)\"term\"}"},
        DumpCase{"dd_block_content_box_role", "<dd><p>x</p></dd>", "", "box(LBody){box{para(P)\"x\"}}"},
        DumpCase{"display_none_drops_all", "<div id=a style='display:none'>x<p>y</p></div>", "", ""},
        DumpCase{"display_contents_dissolves", "<div style='display:contents' class=c><p>a</p><p>b</p></div>", "",
                 "box{para(P)\"a\"} | box{para(P)\"b\"}"},
        DumpCase{"inline_div_dissolves", "<div style='display:inline'>t<p>u</p></div>", "",
                 "para(P)\"t\" | box{para(P)\"u\"}"},
        DumpCase{"unknown_tag_dissolves", "<custom-el><p>a</p>b</custom-el>", "", "box{para(P)\"a\"} | para(P)\"b\""},
        DumpCase{"figure_block_is_one_box_with_meta", "<figure><p>a</p><p>b</p></figure>", "figure{display:block}",
                 "meta{box{box{para(P)\"a\"}, box{para(P)\"b\"}}}"},
        DumpCase{"empty_section_anchor", "<section></section>", "", "meta{spacer(0.01)}"},
        DumpCase{"empty_div_padding_only_nothing", "<div style='padding:10px'></div>", "", ""},
        DumpCase{"empty_div_height_box", "<div style='height:10px'></div>", "", "box{}"},
        DumpCase{"empty_div_border_box", "<div style='border:1px solid'></div>", "", "box{}"},
        DumpCase{"empty_div_radius_zero_em_box", "<div style='border-radius:0em'></div>", "", "box{}"},
        DumpCase{"empty_div_radius_zero_nothing", "<div style='border-radius:0'></div>", "", ""},
        DumpCase{"empty_div_transparent_nothing", "<div style='background:transparent'></div>", "", ""},
        DumpCase{"empty_div_page_break_box", "<div style='break-before:page;padding:5px'></div>", "", "box{}"},
        DumpCase{"relative_unknown_two_children",
                 "<x-el style='display:block;position:relative'><p>a</p><p>b</p></x-el>", "",
                 "rel{box{box{para(P)\"a\"}, box{para(P)\"b\"}}}"},
        DumpCase{"relative_div_wraps_own_box", "<div style='position:relative'><p>a</p><p>b</p></div>", "",
                 "rel{box{box{para(P)\"a\"}, box{para(P)\"b\"}}}"},
        DumpCase{"absolute_meta_outside_wrapper", "<div style='position:absolute;z-index:5'>x</div>", "",
                 "meta{abs(z=5){box{para(P)\"x\"}}}"},
        DumpCase{"fixed_wrapper", "<div style='position:fixed'>x</div>", "", "meta{fixed(z=0){box{para(P)\"x\"}}}"},
        DumpCase{"positioned_empty_no_meta_nothing", "<span style='display:block;position:relative'></span>", "", ""},
        DumpCase{"absolute_empty_anchor_in_wrapper", "<div style='position:absolute'></div>", "",
                 "meta{abs(z=0){spacer(0.01)}}"},
        DumpCase{"before_after_joined_to_text", "<p>body</p>", "p::before{content:'[ '}p::after{content:' ]'}",
                 "box{para(P)\"[ body ]\"}"},
        DumpCase{"before_box_when_children_are_blocks", "<div><p>x</p></div>",
                 "div::before{content:'B';display:block}div::after{content:'A'}",
                 "box{para(P)\"B\", box{para(P)\"x\"}, line[para(P)\"A\"]}"},
        DumpCase{"before_display_none_still_block", "<div><p>x</p></div>",
                 "div::before{content:'N';display:none}", "box{para(P)\"N\", box{para(P)\"x\"}}"},
        DumpCase{"generated_text_not_collapsed", "<div><p>x</p></div>", "div::before{content:'  a  b ';display:block}",
                 "box{para(P)\"  a  b \", box{para(P)\"x\"}}"},
        DumpCase{"pseudo_transform", "<p>x</p>", "p::before{content:'ab ';text-transform:uppercase}",
                 "box{para(P)\"AB x\"}"},
        DumpCase{"after_without_content_nothing", "<p>x</p>", "p::after{color:red}", "box{para(P)\"x\"}"},
        DumpCase{"inline_pseudo_around_dissolved_span", "<span><p>x</p></span>", "span::before{content:'s'}",
                 "line[para(P)\"s\"] | box{para(P)\"x\"}"},
        DumpCase{"text_transform_on_text_node", "abc", "body{text-transform:uppercase}", "para(P)\"ABC\""},
        DumpCase{"capitalize_on_p", "<p>hello world-wide</p>", "p{text-transform:capitalize}",
                 "box{para(P)\"Hello World-wide\"}"},
        DumpCase{"frameset_document", "<frameset><frame></frameset>", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Text and inline elements in a row: one paragraph per run, line breaks inside it, hidden text left out.
INSTANTIATE_TEST_SUITE_P(
    InlineRuns, StoryDumpTest,
    ::testing::Values(
        DumpCase{"text_and_bold_in_body", "Total: <b>42</b> EUR", "", "para(P)\"Total: 42 EUR\""},
        DumpCase{"run_before_a_block", "<div>Intro <b>text</b><p>Para</p></div>", "",
                "box{para(P)\"Intro text\", box{para(P)\"Para\"}}"},
        DumpCase{"runs_on_both_sides_of_a_block", "a <i>b</i><p>c</p><em>d</em> e", "",
                "para(P)\"a b\" | box{para(P)\"c\"} | para(P)\"d e\""},
        DumpCase{"nested_inline_elements", "x <span><b><i>y</i></b> z</span>", "", "para(P)\"x y z\""},
        DumpCase{"comment_does_not_split", "a<!-- c -->b <b>c</b>", "", "para(P)\"ab c\""},
        DumpCase{"hidden_element_adds_nothing", "Hello <b>x<span style='display:none'>HIDDEN</span></b> there",
                "", "para(P)\"Hello x there\""},
        DumpCase{"only_hidden_gives_nothing", "<div><span style='display:none'>x</span><p>p</p></div>", "",
                "box{box{para(P)\"p\"}}"},
        DumpCase{"pseudo_text_around_inline_element", "<span class=a>42</span> due",
                ".a::before{content:'= '}.a::after{content:' EUR'}", "para(P)\"= 42 EUR due\""},
        // Inline blocks, pictures and inline elements holding blocks keep their own items between the runs.
        DumpCase{"inline_block_splits", "a <span style='display:inline-block'>b</span> c", "",
                "para(P)\"a\" | line[box{para(P)\"b\"}] | para(P)\"c\""},
        // The dissolved element's own runs end at its edges.
        DumpCase{"inline_holding_block_splits", "a <span>b<p>c</p>d</span> e", "",
                "para(P)\"a\" | para(P)\"b\" | box{para(P)\"c\"} | para(P)\"d\" | para(P)\"e\""},
        DumpCase{"nested_inline_holding_block", "a <b><i>b<div>c</div></i></b>", "",
                "para(P)\"a\" | para(P)\"b\" | box{para(P)\"c\"}"},
        // A break ends its line; one after a break, a block or nothing adds an empty line.
        DumpCase{"address_lines", "ACME Ltd<br>1 Main Street<br>London", "",
                "para(P)\"ACME Ltd\n1 Main Street\nLondon\""},
        DumpCase{"two_breaks_leave_an_empty_line", "A<br><br>B", "", "para(P)\"A\n\nB\""},
        DumpCase{"blank_text_between_breaks", "A<br> \n <br>B", "", "para(P)\"A\n\nB\""},
        DumpCase{"break_inside_inline_element", "<b>A<br></b>B", "", "para(P)\"A\nB\""},
        DumpCase{"break_at_start", "<br>A", "", "spacer(14.4) | para(P)\"A\""},
        DumpCase{"break_after_block", "<p>x</p><br>y", "", "box{para(P)\"x\"} | spacer(14.4) | para(P)\"y\""},
        DumpCase{"trailing_break_adds_nothing", "A<br>", "", "para(P)\"A\""},
        DumpCase{"second_trailing_break_adds_a_line", "A<br><br><p>x</p>", "",
                "para(P)\"A\" | spacer(14.4) | box{para(P)\"x\"}"},
        DumpCase{"breaks_alone", "<br> <br>", "", "spacer(14.4) | spacer(14.4)"},
        DumpCase{"hidden_break_adds_nothing", "A<br style='display:none'>B", "", "para(P)\"AB\""},
        DumpCase{"pre_line_run", "<div style='white-space:pre-line'>a\n b <b>c</b><br>d<p>e</p></div>", "",
                "box{para(P)\"a\n b c\nd\", box{para(P)\"e\"}}"},
        // Flattened elements leave hidden descendants out, at any depth.
        DumpCase{"paragraph_hidden_nested", "<p>Hello <b>x<span style='display:none'>HIDDEN</span></b></p>", "",
                "box{para(P)\"Hello x\"}"},
        DumpCase{"heading_hidden", "<h2>Title <b><span class=n>note</span></b></h2>", ".n{display:none}",
                "box{para(H2)\"Title\"}"},
        DumpCase{"pre_hidden", "<pre>a <b>b<i style='display:none'>c</i></b></pre>", "", "box{para(Code)\"a b\"}"},
        DumpCase{"generic_container_hidden", "<div>a <b>b <i style='display:none'>c</i></b></div>", "",
                "box{para(P)\"a b\"}"},
        DumpCase{"stray_list_item_hidden", "<li>a <b><i style='display:none'>c</i>b</b></li>", "",
                "para(LI)\"- a b\""}),
    [](const auto& info) { return std::string(info.param.name); });

// Text a box holds directly is a paragraph of the structure, whatever the box's tag, so tagged output reads it; the
// box keeps the role its tag gives (none for a generic container), and dt and dd keep theirs on the paragraph.
INSTANTIATE_TEST_SUITE_P(
    TextRoles, StoryDumpTest,
    ::testing::Values(
        DumpCase{"div", "<div>Plain</div>", "", "box{para(P)\"Plain\"}"},
        DumpCase{"center", "<center>Alpha</center>", "", "box{para(P)\"Alpha\"}"},
        DumpCase{"summary", "<summary>More</summary>", "", "box{para(P)\"More\"}"},
        DumpCase{"figcaption", "<figcaption>Fig. 1</figcaption>", "", "box{para(P)\"Fig. 1\"}"},
        DumpCase{"section_in_blockquote", "<blockquote><section>deep</section></blockquote>", "",
                 "box{meta{box{para(P)\"deep\"}}}"},
        DumpCase{"inline_only_dl_keeps_its_box_role", "<dl>loose</dl>", "", "meta{box(L){para(P)\"loose\"}}"},
        DumpCase{"dt_and_dd_keep_theirs", "<dl><dt>T</dt><dd>D</dd></dl>", "",
                 "meta{box(L){box(LI){box{para(Lbl)\"T\"}, box{para(LBody)\"D\"}}}}"},
        DumpCase{"inline_block_span", "<span style='display:inline-block'>b</span>", "", "line[box{para(P)\"b\"}]"},
        DumpCase{"flex_items", "<div style='display:flex'><div>a</div><span>b</span>c</div>", "",
                 "box{flex{box{para(P)\"a\"}, box{para(P)\"b\"}, para(P)\"c\"}}"},
        DumpCase{"grid_items", "<div style='display:grid'><section>a</section></div>", "",
                 "box{flex{meta{box{para(P)\"a\"}}}}"},
        DumpCase{"generated_text_beside_blocks", "<div class=a><p>x</p></div>", ".a::before{content:'Before'}",
                 "meta{box{line[para(P)\"Before\"], box{para(P)\"x\"}}}"},
        DumpCase{"empty_box_keeps_no_role", "<div style='height:10px'> </div>", "", "box{}"}),
    [](const auto& info) { return std::string(info.param.name); });

// Preserved text loses the one line feed that ends it, as browsers draw it; a text that is only a line feed
// keeps one empty line, and a break after a kept line feed still opens a line.
INSTANTIATE_TEST_SUITE_P(
    PreservedTextEnds, StoryDumpTest,
    ::testing::Values(
        DumpCase{"pre_final_line_feed", "<pre>$ npm org rm my-org\n</pre>", "", "box{para(Code)\"$ npm org rm my-org\"}"},
        DumpCase{"pre_two_final_line_feeds_keep_one_line", "<pre>a\n\n</pre>", "", "box{para(Code)\"a\n\"}"},
        DumpCase{"pre_carriage_returns", "<pre>a\r\n\r\n</pre>", "", "box{para(Code)\"a\n\"}"},
        DumpCase{"pre_lone_carriage_return", "<pre>a\r</pre>", "", "box{para(Code)\"a\"}"},
        // The parser drops the line feed that opens a pre; the second is the text's only one.
        DumpCase{"pre_only_line_feeds", "<pre>\n\n</pre>", "", "box{para(Code)\"\"}"},
        DumpCase{"pre_line_feed_inside_inline", "<pre><b>a\n</b></pre>", "", "box{para(Code)\"a\"}"},
        DumpCase{"pre_wrap_div", "<div style='white-space:pre-wrap'>a\n</div>", "", "box{para(P)\"a\"}"},
        DumpCase{"break_spaces_div", "<div style='white-space:break-spaces'>a \n</div>", "", "box{para(P)\"a \"}"},
        DumpCase{"normal_unchanged", "<p>a\n</p>", "", "box{para(P)\"a\"}"},
        DumpCase{"run_before_block", "<div style='white-space:pre'>a\n<p>x</p></div>", "",
                 "box{para(P)\"a\", box{para(P)\"x\"}}"},
        DumpCase{"run_line_feed_then_break", "<div style='white-space:pre'>a\n<br><p>x</p></div>", "",
                 "box{para(P)\"a\", spacer(14.4), box{para(P)\"x\"}}"},
        DumpCase{"run_break_alone_absorbed", "<div style='white-space:pre'>a<br><p>x</p></div>", "",
                 "box{para(P)\"a\", box{para(P)\"x\"}}"},
        DumpCase{"run_line_feed_between_blocks", "<div style='white-space:pre'><p>x</p>\n<p>y</p></div>", "",
                 "box{box{para(P)\"x\"}, para(P)\"\", box{para(P)\"y\"}}"}),
    [](const auto& info) { return std::string(info.param.name); });

// The same source text " a\n  b " is set under each white-space value. preserve is 1 only for pre,
// pre-wrap and break-spaces, which keep every space and line feed; no_wrap is 1 for nowrap and
// pre; pre-line keeps the line feed but collapses the spaces around the text, giving "a\n b".
TEST(StoryTest, WhiteSpaceModesSetParagraphBytes) {
  struct Case {
    const char* ws;
    std::string text;
    uint8_t preserve;
    uint8_t no_wrap;
  };
  // The flags are stored as single bytes, so the table states them as 0 and 1.
  const Case cases[] = {
      {"normal", "a b", 0, 0},        {"nowrap", "a b", 0, 1},     {"pre", " a\n  b ", 1, 1},
      {"pre-wrap", " a\n  b ", 1, 0}, {"break-spaces", " a\n  b ", 1, 0}, {"pre-line", "a\n b", 0, 0},
  };
  for (const Case& c : cases) {
    // The div holds text directly, so the story is one box whose first child is that text's
    // paragraph.
    Story s = story("<div> a\n  b </div>", std::string("div{white-space:") + c.ws + "}");
    ASSERT_EQ(s.size(), 1u) << c.ws;
    // as returns null when the flowable is of another kind; each ASSERT stops the case before a
    // null is dereferenced.
    auto* box = testing::as<flowable::ContainerFlowable>(*s[0]);
    ASSERT_NE(box, nullptr);
    auto* p = testing::as<flowable::Paragraph>(*box->children.at(0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->text(), c.text) << c.ws;
    EXPECT_EQ(p->preserve_spaces, c.preserve) << c.ws;
    EXPECT_EQ(p->no_wrap, c.no_wrap) << c.ws;
  }
}

// A pre whose white-space is normal collapses its text like any other: "a  b\nc" becomes "a b c"
// with neither flag set, yet the paragraph keeps the Code role that pre gives.
TEST(StoryTest, PreFollowsItsWhiteSpace) {
  Story s = story("<pre style='white-space:normal;text-align:center'>a  b\nc</pre>");
  ASSERT_EQ(s.size(), 1u);
  auto* p = testing::as<flowable::Paragraph>(*testing::as<flowable::ContainerFlowable>(*s[0])->children.at(0));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->text(), "a b c");
  EXPECT_EQ(p->preserve_spaces, 0);
  EXPECT_EQ(p->no_wrap, 0);
  // Centered alignment is stored as the number 1 on the paragraph.
  EXPECT_EQ(p->text_align, 1);
  EXPECT_EQ(*p->tag_role, "Code");
}

// navy is red 0, green 0, blue 128 out of 255, hence the blue channel of 128/255. The inner
// paragraph's transparent background leaves its box with no background colour at all, so nothing
// is painted over the navy behind the white text.
TEST(StoryTest, TransparentBackgroundPaintsNothingSoTextShowsOnNavy) {
  Story s = story("<div style='background:navy;color:white'><p style='background:transparent'>x</p></div>");
  ASSERT_EQ(dump(s), "box{box{para(P)\"x\"}}");
  auto* outer = testing::as<flowable::ContainerFlowable>(*s[0]);
  ASSERT_TRUE(outer->background_color.has_value());
  EXPECT_EQ(outer->background_color->r, 0.0f);
  EXPECT_NEAR(outer->background_color->b, 128.0f / 255.0f, 1e-6);
  auto* inner = testing::as<flowable::ContainerFlowable>(*outer->children[0]);
  EXPECT_FALSE(inner->background_color.has_value());
}

// The positioned flowable is out of flow and wraps to zero width and height whatever space it is
// offered, here 500 by 700 pt, so it takes no room in the flow; z-index 5 is kept, and it is not
// fixed.
TEST(StoryTest, AbsoluteWrapperIsOutOfFlowWithZIndexAndNoSize) {
  Story s = story("<div style='position:absolute; z-index:5'>x</div>");
  ASSERT_EQ(s.size(), 1u);
  auto* meta = testing::as<flowable::MetaFlowable>(*s[0]);
  ASSERT_NE(meta, nullptr);
  auto* abs = testing::as<flowable::AbsolutePositionedFlowable>(meta->inner());
  ASSERT_NE(abs, nullptr);
  EXPECT_EQ(abs->z_index(), 5);
  EXPECT_TRUE(abs->out_of_flow());
  EXPECT_FALSE(abs->is_fixed_positioned());
  auto size = abs->wrap(pt_milli(500000), pt_milli(700000));
  EXPECT_EQ(size.first, Pt::zero());
  EXPECT_EQ(size.second, Pt::zero());
  // The metadata wrapper follows the positioned box.
  EXPECT_EQ(s[0]->z_index(), 5);
  EXPECT_TRUE(s[0]->out_of_flow());
}

// The left offset of 4 pt is stored on the relative wrapper, and the box inside it establishes the
// containing block for positioned descendants.
TEST(StoryTest, RelativeAnonymousBoxEstablishesContainingBlock) {
  Story s = story("<x-el style='display:block;position:relative;left:4pt'><p>a</p><p>b</p></x-el>");
  auto* rel = testing::as<flowable::RelativePositionedFlowable>(*s.at(0));
  ASSERT_NE(rel, nullptr);
  EXPECT_EQ(rel->left, flowable::LengthSpec::Points(pt_milli(4000)));
  auto* box = testing::as<flowable::ContainerFlowable>(*rel->inner);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->establishes_containing_block);
}

// With line-height normal a break is 14.4 pt and a rule 7.2 pt. Under line-height 0.5 the break
// would be 0.5 times the 12 pt font, 6 pt, which is below the font size, so it takes 12 pt
// instead.
TEST(StoryTest, BreakAndRuleHeights) {
  Story s = story("<br><hr>", "body{line-height:normal}");
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(testing::as<flowable::Spacer>(*s[0])->height, pt_milli(14400));
  EXPECT_EQ(testing::as<flowable::Spacer>(*s[1])->height, pt_milli(7200));
  // A line height below the font size gives a break as tall as the font size.
  Story small = story("<br>", "body{line-height:0.5}");
  EXPECT_EQ(testing::as<flowable::Spacer>(*small.at(0))->height, pt_milli(12000));
}

// The data-vlr attribute is split into pairs at ";" and "=" with spaces trimmed, so " b = two "
// gives b and two, while "c", which has no "=", adds no pair. The owner keys follow in the order
// tag, selector, dom_path, and the empty section itself becomes a 0.01 pt spacer anchor inside the
// metadata.
TEST(StoryTest, MetadataAnchorHeightAndPairs) {
  Story s = story("<section data-vlr='a=1; b = two ;c'></section>");
  ASSERT_EQ(s.size(), 1u);
  auto* meta = testing::as<flowable::MetaFlowable>(*s[0]);
  ASSERT_NE(meta, nullptr);
  auto* anchor = testing::as<flowable::Spacer>(meta->inner());
  ASSERT_NE(anchor, nullptr);
  EXPECT_EQ(anchor->height, pt_milli(10));
  flowable::MetadataPairs expected{{"a", "1"},
                                   {"b", "two"},
                                   {"vlr.owner.tag", "section"},
                                   {"vlr.owner.selector", "section:nth-of-type(1)"},
                                   {"vlr.owner.dom_path", "html:nth-of-type(1) > body:nth-of-type(2) > section:nth-of-type(1)"}};
  EXPECT_EQ(*meta->pairs(), expected);
}

// A class is enough to wrap a div in metadata, where a plain div gets none; the owner keys come
// first and vlr.owner.classes last, holding the class text.
TEST(StoryTest, CardDivOwnerKeysInOrder) {
  Story s = story("<div class='card'>x</div>");
  auto* meta = testing::as<flowable::MetaFlowable>(*s.at(0));
  ASSERT_NE(meta, nullptr);
  std::vector<std::string> keys;
  for (const auto& kv : *meta->pairs()) keys.push_back(kv.first);
  EXPECT_EQ(keys, (std::vector<std::string>{"vlr.owner.tag", "vlr.owner.selector", "vlr.owner.dom_path",
                                            "vlr.owner.classes"}));
  EXPECT_EQ(meta->pairs()->back().second, "card");
}

// An inline span dissolves into its text without metadata despite its id; a hidden div leaves
// nothing, its metadata included.
TEST(StoryTest, HiddenAndInlineElementsEmitNoMetadata) {
  EXPECT_EQ(dump(story("<span id=s>t</span>")), "para(P)\"t\"");
  EXPECT_EQ(dump(story("<div id=d style='display:none'>t</div>")), "");
}

// The class name is matched without regard to case and sets break_inside to Avoid. unwrap_meta is
// needed because the class also adds a metadata wrapper.
TEST(StoryTest, KeepTogetherClassInAnyCase) {
  Story s = story("<div class='Keep-Together'><p>a</p></div>");
  auto* box = testing::as<flowable::ContainerFlowable>(testing::unwrap_meta(*s.at(0)));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->pagination_spec.break_inside, flowable::BreakInside::Avoid);
}

// Boxes computed from one style share a single sides record, whatever lies between them, as the
// first and fourth paragraphs show. The third paragraph gets its own record, with only the left
// margin changed and the top margin equal to the others'.
TEST(StoryTest, BoxesOfOneStyleShareTheirEdgesAndDifferentOnesDoNot) {
  Story s = story("<p>a</p><p>b</p><p style='margin-left: 7pt'>c</p><p>d</p>");
  std::vector<const flowable::ContainerFlowable*> boxes;
  for (size_t i = 0; i < s.size(); ++i) {
    boxes.push_back(testing::as<flowable::ContainerFlowable>(testing::unwrap_meta(*s.at(i))));
    ASSERT_NE(boxes.back(), nullptr) << i;
  }
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_TRUE(boxes[0]->sides.shares_with(boxes[1]->sides));
  EXPECT_TRUE(boxes[0]->sides.shares_with(boxes[3]->sides));
  EXPECT_FALSE(boxes[0]->sides.shares_with(boxes[2]->sides));
  EXPECT_EQ(boxes[2]->sides->margin.left, flowable::LengthSpec::Points(pt_milli(7000)));
  EXPECT_EQ(boxes[2]->sides->margin.top, boxes[0]->sides->margin.top);
}

// The margin shorthand runs top, right, bottom, left, so margin.left is the fourth value, 4 pt.
// border-top-color replaces only side 0, while the other three sides take the text colour red. A
// width of 50% is stored as Percent(0.5). blur(0) with saturate(1) leaves no paint filter, whereas
// saturate(1.5) below does.
TEST(StoryTest, ContainerFieldsFromStyle) {
  Story s = story(
      "<div style='margin:1pt 2pt 3pt 4pt;padding:5pt;border:2pt solid;border-top-color:blue;color:red;"
      "width:50%;max-width:300pt;height:40pt;box-sizing:border-box;overflow:hidden;transform:rotate(10deg);"
      "filter:blur(0) saturate(1)'><p>x</p><i style='display:inline-block'>a</i></div>");
  auto* box = testing::as<flowable::ContainerFlowable>(*s.at(0));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->sides->margin.left, flowable::LengthSpec::Points(pt_milli(4000)));
  EXPECT_EQ(box->sides->padding.top, flowable::LengthSpec::Points(pt_milli(5000)));
  EXPECT_EQ(box->sides->border_width.bottom, flowable::LengthSpec::Points(pt_milli(2000)));
  EXPECT_EQ(box->sides->border_color[0], (types::Color{0.0f, 0.0f, 1.0f}));
  for (int i = 1; i < 4; ++i) EXPECT_EQ(box->sides->border_color[i], (types::Color{1.0f, 0.0f, 0.0f})) << i;
  EXPECT_EQ(box->width, flowable::LengthSpec::Percent(0.5f));
  EXPECT_EQ(box->max_width, flowable::LengthSpec::Points(pt_milli(300000)));
  EXPECT_EQ(box->box_sizing, types::BoxSizingMode::BorderBox);
  EXPECT_EQ(box->overflow, style::OverflowMode::Hidden);
  EXPECT_TRUE(box->establishes_containing_block);
  EXPECT_FALSE(box->paint_filter.has_value());
  // The box's em base is 12 pt here.
  EXPECT_EQ(box->em_base, pt_milli(12000));
  // A run beside other content takes its lines' own heights, whatever the box's height.
  ASSERT_EQ(box->children.size(), 2u);
  auto* line = testing::as<flowable::InlineBlockLayoutFlowable>(*box->children[1]);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->min_line_height, std::nullopt);
  Story sat = story("<div style='filter:saturate(1.5)'>x</div>");
  EXPECT_TRUE(testing::as<flowable::ContainerFlowable>(*sat.at(0))->paint_filter.has_value());
}

// Consecutive InlineBlock items become one line and each Block item stays as it is, so four items
// give three flowables. The 9 pt passed in is used as a minimum line height only when a single run
// makes up all of the items.
TEST(StoryTest, LayoutChildrenGroupsInlineRunsAndKeepsBlocks) {
  auto item = [](LayoutKind kind, int64_t h) {
    LayoutItem i;
    i.kind = kind;
    i.flowable = std::make_unique<flowable::Spacer>(pt_milli(h));
    return i;
  };
  std::vector<LayoutItem> items;
  items.push_back(item(LayoutKind::InlineBlock, 1000));
  items.push_back(item(LayoutKind::InlineBlock, 2000));
  items.push_back(item(LayoutKind::Block, 3000));
  items.push_back(item(LayoutKind::InlineBlock, 4000));
  auto boxes = layout_children_to_flowables(std::move(items), pt_milli(9000));
  EXPECT_EQ(testing::dump_list(boxes, " | "), "line[spacer(1), spacer(2)] | spacer(3) | line[spacer(4)]");
  // Runs beside a block take no floor; a run that is all of the items does.
  EXPECT_EQ(testing::as<flowable::InlineBlockLayoutFlowable>(*boxes[0])->min_line_height, std::nullopt);
  EXPECT_EQ(testing::as<flowable::InlineBlockLayoutFlowable>(*boxes[2])->min_line_height, std::nullopt);
  std::vector<LayoutItem> run;
  run.push_back(item(LayoutKind::InlineBlock, 1000));
  run.push_back(item(LayoutKind::InlineBlock, 2000));
  boxes = layout_children_to_flowables(std::move(run), pt_milli(9000));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(testing::as<flowable::InlineBlockLayoutFlowable>(*boxes[0])->min_line_height, pt_milli(9000));
}

// The logger lives in an inner scope and is flushed before the file is read; both the log and the
// hot summary file derived from its path are removed afterwards. Each expected event is looked up
// with doc_id 7.
TEST(StoryTest, PerfLinesOfAnEmptyDocument) {
  auto path = (std::filesystem::temp_directory_path() / "vellora_story_perf_test.log").string();
  {
    auto logger = perf::PerfLogger::create(path);
    ASSERT_TRUE(logger);
    std::optional<perf::PerfLogger> perf(*logger);
    // An empty document gives an empty story, but the build still logs every stage.
    EXPECT_TRUE(story("", "", nullptr, nullptr, perf).empty());
    logger->flush();
  }
  std::string log = testing::read_file(path);
  std::filesystem::remove(path);
  std::filesystem::remove(perf::hot_summary_path(path));
  size_t parse = log.find("\"name\":\"story.parse_html\",\"doc_id\":7");
  size_t root = log.find("\"name\":\"story.style.root\",\"doc_id\":7");
  size_t body = log.find("\"name\":\"story.style.body\",\"doc_id\":7");
  size_t items = log.find("\"name\":\"story.items\",\"doc_id\":7,\"counts\":{\"layout_items\":0}");
  size_t flowables = log.find("\"name\":\"story.flowables\",\"doc_id\":7,\"counts\":{\"flowables\":0}");
  ASSERT_NE(parse, std::string::npos) << log;
  ASSERT_NE(root, std::string::npos) << log;
  ASSERT_NE(body, std::string::npos) << log;
  ASSERT_NE(items, std::string::npos) << log;
  ASSERT_NE(flowables, std::string::npos) << log;
  // The stages must be logged in the order parse, root style, body style, items, flowables.
  EXPECT_LT(parse, root);
  EXPECT_LT(root, body);
  EXPECT_LT(body, items);
  EXPECT_LT(items, flowables);
  // html, head and body: three nodes, all elements.
  EXPECT_NE(log.find("\"name\":\"story.nodes\",\"doc_id\":7,\"counts\":{\"nodes\":3,\"elements\":3}"),
            std::string::npos)
      << log;
}

// Counts the events logged for one small document. The two classes "a b" give a classes count of
// 2, and the class and style attributes give an attrs count of 2; the other events must each
// appear once.
TEST(StoryTest, PerfCountsTextNodesAndElements) {
  auto path = (std::filesystem::temp_directory_path() / "vellora_story_perf_counts_test.log").string();
  {
    auto logger = perf::PerfLogger::create(path);
    ASSERT_TRUE(logger);
    std::optional<perf::PerfLogger> perf(*logger);
    story("<!doctype html><p class='a b' style='color:red'>x <!-- c --></p> ", "", nullptr, nullptr, perf);
    logger->flush();
  }
  std::string log = testing::read_file(path);
  std::filesystem::remove(path);
  std::filesystem::remove(perf::hot_summary_path(path));
  // Counts every occurrence of needle in the log, restarting one byte past each match, so a
  // missing event gives 0 and a repeated one more than 1.
  auto count = [&](std::string_view needle) {
    size_t n = 0;
    for (size_t at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1)) ++n;
    return n;
  };
  // doctype, html, head, body, p, "x ", comment, " ": eight nodes, four elements.
  EXPECT_EQ(count("\"counts\":{\"nodes\":8,\"elements\":4}"), 1u) << log;
  EXPECT_EQ(count("\"name\":\"story.elements\""), 1u);
  EXPECT_EQ(count("\"name\":\"story.classes\",\"doc_id\":7,\"counts\":{\"count\":2}"), 1u);
  EXPECT_EQ(count("\"name\":\"story.attrs\",\"doc_id\":7,\"counts\":{\"count\":2}"), 1u);
  EXPECT_EQ(count("\"name\":\"story.inline_style\""), 1u);
  EXPECT_EQ(count("\"name\":\"story.text_nodes\""), 1u);  // the trailing space under body; p's text is extracted
  EXPECT_EQ(count("\"name\":\"story.text.extract\""), 1u);
  EXPECT_EQ(count("\"name\":\"story.text.transform\""), 1u);
  EXPECT_EQ(count("\"name\":\"story.glyph.report\""), 1u);
}

}  // namespace
}  // namespace vellora::html
