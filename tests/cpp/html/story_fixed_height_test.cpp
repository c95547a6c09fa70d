// A block with a set height: the line-height floor goes only to an inline-block run that is all of its content,
// and is the box's content height.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "html/story_tools.h"

namespace vellora::html {
namespace {

struct FloorCase {
  const char* name;
  const char* html;
  const char* css;
  std::optional<double> floor;  // the floor of the box's first inline-block run, in points
};

// The first inline-block run among the box's children.
const flowable::InlineBlockLayoutFlowable* first_run(const Story& s) {
  auto* box = s.empty() ? nullptr : testing::as<flowable::ContainerFlowable>(testing::unwrap_meta(*s.at(0)));
  if (!box) return nullptr;
  for (const auto& ch : box->children) {
    if (auto* run = testing::as<flowable::InlineBlockLayoutFlowable>(*ch)) return run;
  }
  return nullptr;
}

class FixedHeightFloor : public ::testing::TestWithParam<FloorCase> {};

TEST_P(FixedHeightFloor, GoesOnlyToARunThatIsAllTheContent) {
  const FloorCase& k = GetParam();
  Story s = testing::story(k.html, k.css);
  const flowable::InlineBlockLayoutFlowable* run = first_run(s);
  ASSERT_NE(run, nullptr) << testing::dump(s);
  std::optional<double> floor;
  if (run->min_line_height) floor = run->min_line_height->to_milli() / 1000.0;
  EXPECT_EQ(floor, k.floor);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FixedHeightFloor,
    ::testing::Values(
        FloorCase{"picture_alone", "<div style='height:80pt'><img src=logo.png></div>", "", 80.0},
        FloorCase{"inline_blocks_alone",
                  "<div style='height:80pt'><img src=logo.png><span style='display:inline-block'>x</span></div>",
                  "", 80.0},
        FloorCase{"content_box_padding", "<div style='height:80pt;padding:10pt'><img src=logo.png></div>", "",
                  80.0},
        FloorCase{"border_box", "<div style='height:80pt;box-sizing:border-box;padding:10pt;border:2pt solid'>"
                                "<img src=logo.png></div>",
                  "", 56.0},
        FloorCase{"border_box_em_padding",
                  "<div style='height:80pt;box-sizing:border-box;padding:1em 0'><img src=logo.png></div>", "",
                  56.0},
        FloorCase{"border_box_percent_padding",
                  "<div style='height:80pt;box-sizing:border-box;padding:10%'><img src=logo.png></div>", "",
                  std::nullopt},
        FloorCase{"border_box_leaving_no_content",
                  "<div style='height:20pt;box-sizing:border-box;padding:10pt'><img src=logo.png></div>", "",
                  std::nullopt},
        FloorCase{"picture_then_paragraph", "<div style='height:80pt'><img src=logo.png><p>ACME Ltd</p></div>",
                  "", std::nullopt},
        FloorCase{"paragraph_then_picture", "<div style='height:80pt'><p>ACME Ltd</p><img src=logo.png></div>",
                  "", std::nullopt},
        // Generated content counts as content: inline it joins the run, as a block it stands beside it.
        FloorCase{"inline_generated_text_in_the_run", "<div class=d style='height:80pt'><img src=logo.png></div>",
                  ".d::after { content: 'Logo' }", 80.0},
        FloorCase{"generated_block_before", "<div class=d style='height:80pt'><img src=logo.png></div>",
                  ".d::before { content: 'Logo'; display: block }", std::nullopt},
        FloorCase{"percent_height", "<div style='height:50%'><img src=logo.png></div>", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellora::html
