// What the HTML layer hands content-sized boxes: the white space between inline boxes, and the basis of an empty
// flex item with a set width.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flowable/flex.h"
#include "html/story_tools.h"

namespace vellora::html {
namespace {

using testing::story;

// The first run, searched through boxes.
const flowable::InlineBlockLayoutFlowable* find_run(const flowable::Flowable& f) {
  if (auto* run = testing::as<flowable::InlineBlockLayoutFlowable>(f)) return run;
  if (auto* box = testing::as<flowable::ContainerFlowable>(f)) {
    for (const flowable::Flowable* child : box->children) {
      if (const auto* run = child ? find_run(*child) : nullptr) return run;
    }
  }
  return nullptr;
}

const flowable::InlineBlockLayoutFlowable& only_run(const Story& s) {
  for (const auto& f : s) {
    if (const auto* run = find_run(*f)) return *run;
  }
  static flowable::InlineBlockLayoutFlowable none;
  ADD_FAILURE() << "no run";
  return none;
}

std::vector<std::string> spaces_of(const flowable::InlineBlockLayoutFlowable& run) {
  std::vector<std::string> out;
  for (size_t i = 0; i < run.items.size(); ++i) {
    out.push_back(i < run.spaces.size() ? testing::milli_text(run.spaces[i]) : "0");
  }
  return out;
}

struct SpaceCase {
  const char* name;
  const char* html;
  std::vector<std::string> spaces;  // per box of the run
};

class InlineRunSpaces : public ::testing::TestWithParam<SpaceCase> {};

// One space of the parent's font (Helvetica at 10 pt here) where white space alone stood. (A block holding only
// inline-level boxes is one paragraph; the heading keeps the boxes boxes.)
TEST_P(InlineRunSpaces, Recorded) {
  const Story s = story(GetParam().html, "div { font-size: 10pt } .b, li { display: inline-block }");
  EXPECT_EQ(spaces_of(only_run(s)), GetParam().spaces);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, InlineRunSpaces,
    ::testing::Values(
        SpaceCase{"Space", "<div><p class=b>a</p> <p class=b>b</p><h4>x</h4></div>", {"0", "2.78"}},
        SpaceCase{"LineFeedsAndTabs", "<div><p class=b>a</p>\n\t<p class=b>b</p><h4>x</h4></div>", {"0", "2.78"}},
        SpaceCase{"Touching", "<div><p class=b>a</p><p class=b>b</p><p class=b>c</p><h4>x</h4></div>",
                  {"0", "0", "0"}},
        SpaceCase{"BeforeTheFirstNone", "<div> <p class=b>a</p><p class=b>b</p> <h4>x</h4></div>", {"0", "0"}},
        SpaceCase{"CommentBetween", "<div><p class=b>a</p><!-- x --><p class=b>b</p><h4>x</h4></div>",
                  {"0", "0"}},
        SpaceCase{"ListItems", "<div><ul>\n<li>a</li>\n<li>b</li><li>c</li></ul></div>", {"0", "2.78", "0"}}),
    [](const auto& info) { return std::string(info.param.name); });

const flowable::FlexFlowable& only_flex(const Story& s) {
  auto* box = testing::as<flowable::ContainerFlowable>(testing::unwrap_meta(*s.at(0)));
  auto* flex = box ? testing::as<flowable::FlexFlowable>(*box->children.at(0)) : nullptr;
  if (!flex) {
    static flowable::FlexFlowable none;
    ADD_FAILURE() << "no flex";
    return none;
  }
  return *flex;
}

struct BasisCase {
  const char* name;
  const char* item;
  std::string basis;  // as it resolves against a 200 pt row
  bool width_kept;    // a percentage width is not: the box fills its slot, the percentage resolved once
};

class EmptyItemBasis : public ::testing::TestWithParam<BasisCase> {};

TEST_P(EmptyItemBasis, IsItsOuterWidth) {
  const BasisCase& k = GetParam();
  const Story s = story(std::string("<div class=row>") + k.item + "<div>label</div></div>",
                        ".row { display: flex; font-size: 10pt }");
  const flowable::FlexFlowable& flex = only_flex(s);
  ASSERT_EQ(flex.items.size(), 2u);
  const flowable::FlexItem& it = flex.items[0];
  ASSERT_TRUE(it.basis);
  EXPECT_EQ(testing::milli_text(it.basis->resolve_width(types::Pt::from_milli(200000), types::Pt::from_milli(99000),
                                                        types::Pt::from_milli(99000))),
            k.basis);
  const flowable::Flowable* f = it.flowable.get();
  if (auto* m = testing::as<flowable::MetaFlowable>(*f)) f = &m->inner();
  auto* box = testing::as<flowable::ContainerFlowable>(*f);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->width.kind != flowable::LengthSpec::Kind::Auto, k.width_kept);
}

INSTANTIATE_TEST_SUITE_P(
    Items, EmptyItemBasis,
    ::testing::Values(
        BasisCase{"BorderAndMargin",
                  "<div style='width:9pt;height:9pt;border:1pt solid;margin-right:6pt'></div>", "17", true},
        BasisCase{"PaddingAndBackground",
                  "<div style='width:9pt;height:9pt;padding:1pt;background:red;margin-right:6pt'></div>", "17",
                  true},
        BasisCase{"BorderBox",
                  "<div style='width:9pt;height:9pt;border:1pt solid;margin-right:6pt;box-sizing:border-box'></div>",
                  "15", true},
        // Em and rem of the item's own sizes, auto margins 0, percentages of the row.
        BasisCase{"EmRemAutoPercent",
                  "<div style='font-size:20pt;width:1em;padding-left:0.5rem;margin:0 auto;margin-left:10%;"
                  "height:2pt;background:red'></div>",
                  "46", true},
        BasisCase{"NothingAround", "<div style='width:30%;height:2pt;background:red'></div>", "60", false},
        // An item with content fills its basis: its width, as before.
        BasisCase{"WithContent", "<div style='width:9pt;border:1pt solid;margin-right:6pt'>x</div>", "9", false},
        BasisCase{"OwnBasis",
                  "<div style='flex-basis:20pt;width:9pt;border:1pt solid;height:2pt'></div>", "20", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EmptyItemBasis, AColumnsItemKeepsItsWidth) {
  const Story s = story("<div class=col><div style='width:30%;height:2pt;background:red'></div><div>x</div></div>",
                        ".col { display: flex; flex-direction: column }");
  const flowable::Flowable* f = only_flex(s).items[0].flowable.get();
  if (auto* m = testing::as<flowable::MetaFlowable>(*f)) f = &m->inner();
  auto* box = testing::as<flowable::ContainerFlowable>(*f);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->width.kind, flowable::LengthSpec::Kind::Percent);
}

}  // namespace
}  // namespace vellora::html
