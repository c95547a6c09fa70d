// Pictures and breaks inside the inline elements of a paragraph or inline-only block: the block is converted child
// by child, so the picture keeps its line and a break ends one; blocks without them stay one flattened paragraph.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>

#include "html/story_tools.h"

namespace vellora::html {
namespace {

using testing::dump;
using testing::story;

struct ShapeCase {
  const char* html;
  const char* expected;
};

class InlinePictureShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(InlinePictureShapes, DumpAsExpected) {
  const ShapeCase& k = GetParam();
  EXPECT_EQ(dump(story(k.html, "b { font-weight: bold }")), testing::expand_pictures(k.expected)) << k.html;
}

INSTANTIATE_TEST_SUITE_P(
    Kept, InlinePictureShapes,
    ::testing::Values(
        ShapeCase{"<p>Build <a href='#'><img src='x.png' width=20 height=10></a> (main)</p>",
                  "box(P){para(P)\"Build\", {img}, para(P)\"(main)\"}"},
        ShapeCase{"<p>Build <picture><img src='x.png'></picture> (main)</p>",
                  "box(P){para(P)\"Build\", {img}, para(P)\"(main)\"}"},
        ShapeCase{"<h2><a href='#'><img src='x.png'> Title</a></h2>", "box(H2){{img}, para(P)\"Title\"}"},
        ShapeCase{"<p>Status <span><svg width=20 height=10></svg></span> done</p>",
                  "box(P){para(P)\"Status\", {svg}, para(P)\"done\"}"},
        ShapeCase{"<div>Status <span><b><i><svg width=20 height=10></svg></i></b></span> done</div>",
                  "box{para(P)\"Status\", {svg}, para(P)\"done\"}"},
        ShapeCase{"<dl><dd>Term <em><img src='x.png'></em></dd></dl>", "meta{box(L){box(LI){box(LBody){para(P)\"Term\", {img}}}}}"},
        ShapeCase{"<p><b>A<br>B</b></p>", "box(P){para(P)\"A\nB\"}"},
        ShapeCase{"<p>x <span style='display:inline-block'>in <img src='x.png'></span></p>",
                  "box(P){para(P)\"x\", line[box{para(P)\"in\", {img}}]}"}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return "Case" + std::to_string(info.index); });

// What is no part of the inline content leaves the paragraph flattened as before.
INSTANTIATE_TEST_SUITE_P(
    Flattened, InlinePictureShapes,
    ::testing::Values(ShapeCase{"<p>A <b>B</b> <i><a href='#'>C</a></i></p>", "box{para(P)\"A B C\"}"},
                      ShapeCase{"<p>A <span><img src='x.png' style='display:none'> B</span></p>",
                                "box{para(P)\"A B\"}"},
                      ShapeCase{"<p>A <span><script>x</script>B</span></p>",
                                "box{para(P)\"A B\"}"},
                      ShapeCase{"<div>A <span><div>B <img src='x.png'></div></span></div>", "box{para(P)\"A B\"}"},
                      ShapeCase{"<div>A <span style='display:inline-block'>B</span></div>",
                                "box{para(P)\"A B\"}"}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return "Case" + std::to_string(info.index); });

// Text broken inside one element takes that element's style, as a run does.
TEST(InlinePictureStyleTest, BrokenTextInOneElementTakesItsStyle) {
  Story s = story("<p><b>ACME Ltd<br>London</b></p>", "b { font-weight: bold }");
  auto* box = testing::as<flowable::ContainerFlowable>(*s.at(0));
  ASSERT_NE(box, nullptr);
  auto* p = testing::as<flowable::Paragraph>(*box->children.at(0));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->style.font_weight, 700);
}

// Each level's content is searched once however deep inline elements and inline blocks nest: doubling the depth
// many times over costs about doubled time.
TEST(InlinePictureLimitsTest, DeepNestingBuildsInLinearTime) {
  auto seconds = [](const std::string& html) {
    auto start = std::chrono::steady_clock::now();
    Story s = story(html);
    EXPECT_FALSE(s.empty());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  auto nested = [](int depth, const char* open, const char* close, const char* bottom) {
    std::string html = "<p>";
    for (int i = 0; i < depth; ++i) html += std::string(open) + "w ";
    html += bottom;
    for (int i = 0; i < depth; ++i) html += close;
    return html + "</p>";
  };
  for (const char* open : {"<span>", "<span style='display:inline-block'>"}) {
    for (const char* bottom : {"<img src='x.png'>", "<br>", "end"}) {
      // Many siblings at each level so that a walk repeated per level would show.
      std::string wide;
      for (int i = 0; i < 200; ++i) wide += "<i>x</i> ";
      const std::string opening = std::string(open) + wide;
      const double shallow = seconds(nested(16, opening.c_str(), "</span>", bottom));
      const double deep = seconds(nested(250, opening.c_str(), "</span>", bottom));
      EXPECT_LT(deep, 40 * shallow + 0.5) << open << bottom;
    }
  }
}

}  // namespace
}  // namespace vellora::html
