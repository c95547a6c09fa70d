// Runs of inline blocks carry the text-align of the element whose content they are; the content of flex items
// grouped by the flex container keeps the left.
#include <gtest/gtest.h>

#include <string>

#include "flowable/list_item.h"
#include "html/story_tools.h"

namespace vellora::html {
namespace {

using testing::story;

// The first run, searched through boxes and what carries them.
const flowable::InlineBlockLayoutFlowable* find_run(const flowable::Flowable& f) {
  if (auto* run = testing::as<flowable::InlineBlockLayoutFlowable>(f)) return run;
  const flowable::Flowable* inner = nullptr;
  if (auto* m = testing::as<flowable::MetaFlowable>(f)) inner = &m->inner();
  if (auto* r = testing::as<flowable::RelativePositionedFlowable>(f)) inner = r->inner.get();
  if (auto* a = testing::as<flowable::AbsolutePositionedFlowable>(f)) inner = a->inner.get();
  if (auto* li = testing::as<flowable::ListItemFlowable>(f)) inner = li->body.get();
  if (inner) return find_run(*inner);
  if (auto* box = testing::as<flowable::ContainerFlowable>(f)) {
    for (const flowable::Flowable* child : box->children) {
      if (const auto* run = child ? find_run(*child) : nullptr) return run;
    }
  }
  return nullptr;
}

struct AlignCase {
  const char* name;
  const char* html;
  int align;  // of the first run; -1 when the story holds none
};

class RunAlignment : public ::testing::TestWithParam<AlignCase> {};

TEST_P(RunAlignment, IsTheParentsTextAlign) {
  const Story s = story(GetParam().html, ".b { display: inline-block } .c { text-align: center } .r { text-align: right }");
  const flowable::InlineBlockLayoutFlowable* run = nullptr;
  for (const auto& f : s) {
    if ((run = find_run(*f))) break;
  }
  EXPECT_EQ(run ? run->text_align : -1, GetParam().align) << testing::dump(s);
}

// A heading beside the boxes keeps them boxes (a block of inline-level children only is one paragraph).
INSTANTIATE_TEST_SUITE_P(
    Parents, RunAlignment,
    ::testing::Values(
        AlignCase{"LeftByDefault", "<div><p class=b>a</p><h4>x</h4></div>", 0},
        AlignCase{"BlockCentred", "<div class=c><p class=b>a</p><h4>x</h4></div>", 1},
        AlignCase{"BlockRight", "<div class=r><p class=b>a</p><h4>x</h4></div>", 2},
        AlignCase{"Inherited", "<div class=r><section><p class=b>a</p><h4>x</h4></section></div>", 2},
        AlignCase{"Body", "<body class=c><p class=b>a</p><h4>x</h4></body>", 1},
        AlignCase{"ListItemBody", "<ul><li class=c><p class=b>a</p><h4>x</h4></li></ul>", 1},
        AlignCase{"DefinitionListGroup", "<dl class=r><dt>t</dt><dd class=b>a</dd><dd>x</dd></dl>", 2},
        AlignCase{"PositionedBox",
                  "<div style='position: relative'><div class=c style='position: absolute'><p class=b>a</p>"
                  "<h4>x</h4></div></div>",
                  1},
        // A tag that leaves no box of its own gives several items, boxed together by its position.
        AlignCase{"PositionedItemsOfATagWithoutABox",
                  "<x-note class=r style='display: block; position: relative'><p class=b>a</p><h4>x</h4></x-note>",
                  2},
        AlignCase{"PictureAmongBlocks", "<div class=c><img style='width: 10pt; height: 10pt'><h4>x</h4></div>", 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellora::html
