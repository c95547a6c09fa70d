// A block split into runs by the pictures and breaks in its inline content: the runs keep the block's white space,
// its generated text joins the first and last run, its inline elements draw no generated text. List items and cells
// keep their runs' own rules. Elements of picture and break names count only in HTML (an `svg` only in SVG).
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "html/story_tools.h"

namespace vellora::html {
namespace {

using testing::dump;
using testing::story;

constexpr const char* kCss =
    "b { font-weight: bold } .n::before { content: 'Note: ' } .e::after { content: ' (end)' } "
    "a::after { content: ' (x)' }";

struct SplitCase {
  const char* html;
  const char* expected;
};

class SplitBlockShapes : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitBlockShapes, DumpAsExpected) {
  const SplitCase& k = GetParam();
  EXPECT_EQ(dump(story(k.html, kCss)), testing::expand_pictures(k.expected)) << k.html;
}

INSTANTIATE_TEST_SUITE_P(
    GeneratedText, SplitBlockShapes,
    ::testing::Values(
        // The block's generated text opens its first run and closes its last, in the run's paragraph.
        // (A class brings the metadata wrapper.)
        SplitCase{"<p class='n'><b>Important<br>read this</b></p>",
                  "meta{box(P){para(P)\"Note: Important\nread this\"}}"},
        SplitCase{"<p class='n e'>one<br>two</p>", "meta{box(P){para(P)\"Note: one\ntwo (end)\"}}"},
        SplitCase{"<p class='n'><br>text</p>", "meta{box(P){para(P)\"Note:\ntext\"}}"},
        SplitCase{"<div class='n e'>a <img src='x.png'> b</div>",
                  "meta{box{para(P)\"Note: a\", {img}, para(P)\"b (end)\"}}"},
        // A picture at an edge keeps the generated text beside it, in its own inline box.
        SplitCase{"<p class='n e'><img src='x.png'> b</p>",
                  "meta{box(P){line[para(P)\"Note: \", vellora::flowable::ImageFlowable], para(P)\"b (end)\"}}"},
        SplitCase{"<p class='e'>a <a href='#'><img src='x.png'></a></p>",
                  "meta{box(P){para(P)\"a\", line[vellora::flowable::ImageFlowable, para(P)\" (end)\"]}}"},
        // Inline elements draw none of theirs, whether a picture or a break splits the block.
        SplitCase{"<p>See <a href='#'>link <img src='x.png'></a> here</p>",
                  "box(P){para(P)\"See\", para(P)\"link\", {img}, para(P)\"here\"}"},
        SplitCase{"<p>See <a href='#'>link</a> here<br>next</p>", "box(P){para(P)\"See link here\nnext\"}"},
        // List items keep theirs.
        SplitCase{"<ul><li>See <a href='#'>link</a><br>next</li></ul>",
                  "box(L){box(LI){item{box(LBody){para(P)\"See link (x)\nnext\"}}}}"}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return "Case" + std::to_string(info.index); });

INSTANTIATE_TEST_SUITE_P(
    MathNames, SplitBlockShapes,
    ::testing::Values(
        // A MathML `svg` or `video` is text of its paragraph; an SVG `svg` under `mi` stays a picture.
        SplitCase{"<p>a<math><mrow><svg>inner</svg></mrow></math>b</p>", "box{para(P)\"ainnerb\"}"},
        SplitCase{"<p>a<math><video>v</video></math>b</p>", "box{para(P)\"avb\"}"},
        // Beside a break, as in a list item, an inline block of its own.
        SplitCase{"<p>w<br>a<math><svg><mi>y</mi></svg></math>b</p>",
                  "box(P){para(P)\"w\na\", line[box{para(P)\"y\"}], para(P)\"b\"}"},
        SplitCase{"<p>a<math><mi><svg width=20 height=10></svg></mi></math>b</p>",
                  "box(P){para(P)\"a\", {svg}, para(P)\"b\"}"}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return "Case" + std::to_string(info.index); });

// The paragraphs of a story, in order, at any depth of boxes, lines and list items.
void paragraphs_of(const flowable::Flowable& f, std::vector<const flowable::Paragraph*>& out) {
  if (auto* p = testing::as<flowable::Paragraph>(f)) {
    out.push_back(p);
  } else if (auto* c = testing::as<flowable::ContainerFlowable>(f)) {
    for (const auto& child : c->children) paragraphs_of(*child, out);
  } else if (auto* l = testing::as<flowable::InlineBlockLayoutFlowable>(f)) {
    for (const auto& item : l->items) paragraphs_of(*item.first, out);
  } else if (auto* li = testing::as<flowable::ListItemFlowable>(f)) {
    paragraphs_of(*li->body, out);
  } else if (auto* m = testing::as<flowable::MetaFlowable>(f)) {
    paragraphs_of(m->inner(), out);
  }
}

struct WhiteSpaceCase {
  const char* html;
  const char* css;
  const char* text;  // the code run's paragraph text
  bool no_wrap;
  bool preserve;
};

class SplitBlockWhiteSpace : public ::testing::TestWithParam<WhiteSpaceCase> {};

TEST_P(SplitBlockWhiteSpace, CodeRunTakesTheBlocksWhiteSpace) {
  const WhiteSpaceCase& k = GetParam();
  Story s = story(k.html, k.css);
  std::vector<const flowable::Paragraph*> paras;
  for (const auto& f : s) paragraphs_of(*f, paras);
  ASSERT_FALSE(paras.empty()) << k.html;
  const flowable::Paragraph& code = *paras.back();
  EXPECT_EQ(code.text(), k.text) << k.html;
  EXPECT_EQ(code.no_wrap != 0, k.no_wrap) << k.html;
  EXPECT_EQ(code.preserve_spaces != 0, k.preserve) << k.html;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SplitBlockWhiteSpace,
    ::testing::Values(
        WhiteSpaceCase{"<p><img src='x.png'> <code>a  b</code></p>", "", "a b", false, false},
        WhiteSpaceCase{"<p><a href='#'><img src='x.png'></a> <code>a  b</code></p>", "", "a b", false, false},
        WhiteSpaceCase{"<h2><code>a  b<br>c</code></h2>", "", "a b\nc", false, false},
        WhiteSpaceCase{"<ul><li><h3><img src='x.png'> <code>a  b</code></h3></li></ul>", "", "a b", false, false},
        WhiteSpaceCase{"<div style='display:inline-block'><img src='x.png'> <code>a  b</code></div>", "", "a b",
                       false, false},
        WhiteSpaceCase{"<p style='white-space: pre-wrap'><img src='x.png'><code>a  b</code></p>", "", "a  b", false,
                       true},
        WhiteSpaceCase{"<p style='white-space: pre'><img src='x.png'><code>a  b</code></p>", "", "a  b", true, true},
        // An inline block that splits takes its own.
        WhiteSpaceCase{"<p><img src='x.png'><span style='display:inline-block'><code>a  b</code><br></span></p>",
                       "", "a b", false, false},
        // List items keep the run's own white space; so does a box inside the split block.
        WhiteSpaceCase{"<ul><li><img src='x.png'> <code>a  b</code></li></ul>", "", " a  b", true, true},
        WhiteSpaceCase{"<p><img src='x.png'><span style='display:inline-block'><div>x</div><code>a  b</code></span></p>",
                       "", "a  b", true, true}),
    [](const ::testing::TestParamInfo<WhiteSpaceCase>& info) { return "Case" + std::to_string(info.index); });

}  // namespace
}  // namespace vellora::html
