// A forced break that nothing drawn follows starts no page: no transition, no page, whatever empty boxes and
// metadata anchors come after it; a break followed by something drawn (a line break's space included) still does.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "doc_template/doc_template.h"
#include "flowable/container.h"
#include "flowable/flex.h"
#include "flowable/leaf.h"
#include "flowable/meta.h"
#include "flowable/positioned.h"
#include "frame/test_flowables.h"

namespace {

using namespace vellora;
using namespace vellora::layouttest;
using flowable::BoxedFlowable;
using flowable::BreakAfter;
using page_template::PageTemplate;
using page_template::PageTemplates;

PageTemplates single() {
  frame::Frame f{pt(0), pt(0), pt(200), pt(300), Pt::zero()};
  return PageTemplates({PageTemplate{"Page1", {f}, types::Size{pt(200), pt(300)}, nullptr}});
}

BoxedFlowable text(const std::string& label, bool before = false, bool after = false) {
  Traits t;
  if (before) t.pagination.break_before = BreakAfter::Page;
  if (after) t.pagination.break_after = BreakAfter::Page;
  return box(10, 10, label, t);
}

// What an empty element with a forced break, or an empty box, gives.
std::unique_ptr<flowable::ContainerFlowable> empty_box(bool before = false, bool after = false) {
  auto b = std::make_unique<flowable::ContainerFlowable>(flowable::ContainerFlowable::new_pt({}, pt(12), pt(12)));
  if (before) b->pagination_spec.break_before = BreakAfter::Page;
  if (after) b->pagination_spec.break_after = BreakAfter::Page;
  return b;
}
// The 0.01 pt anchor that gives an empty element's id or class a place on the page.
BoxedFlowable anchor() {
  return std::make_unique<flowable::MetaFlowable>(std::make_unique<flowable::Spacer>(Pt::from_milli(10)),
                                                  flowable::MetadataPairs{{"vlr.owner.classes", "x"}});
}
BoxedFlowable line_break() { return std::make_unique<flowable::Spacer>(pt(14.4)); }
BoxedFlowable holding(std::vector<BoxedFlowable> children) {
  return std::make_unique<flowable::ContainerFlowable>(
      flowable::ContainerFlowable::new_pt(std::move(children), pt(12), pt(12)));
}

struct TrailCase {
  const char* name;
  std::function<std::vector<BoxedFlowable>()> make;
  size_t pages;
  size_t transitions;
};

class TrailingBreakTest : public ::testing::TestWithParam<TrailCase> {};

TEST_P(TrailingBreakTest, AddsAPageOnlyBeforeSomethingDrawn) {
  const TrailCase& c = GetParam();
  const PageTemplates templates = single();
  doc_template::DocTemplate doc(std::nullopt, templates, c.make(), std::nullopt);
  auto out = doc.build();
  ASSERT_TRUE(out) << out.error().to_string();
  EXPECT_EQ(out->pages.size(), c.pages);
  size_t transitions = 0;
  for (const auto& p : out->pages) {
    for (const auto& v : metas(p.commands, "__vlr_pagination_event")) {
      if (event_field(v, "event") != "transition") continue;
      ++transitions;
      // Every transition leads to a page that exists.
      EXPECT_LE(std::stoul(event_field(v, "to_page")), out->pages.size()) << v;
    }
  }
  EXPECT_EQ(transitions, c.transitions);
}

INSTANTIATE_TEST_SUITE_P(
    Stories, TrailingBreakTest,
    ::testing::Values(
        TrailCase{"break_after_last", [] { return story(text("A"), text("B", false, true)); }, 1, 0},
        TrailCase{"empty_break_element_last", [] { return story(text("A"), empty_box(false, true)); }, 1, 0},
        TrailCase{"break_before_on_empty_last", [] { return story(text("A"), empty_box(true)); }, 1, 0},
        TrailCase{"anchor_after", [] { return story(text("B", false, true), anchor()); }, 1, 0},
        TrailCase{"empty_boxes_and_anchors_after",
                  [] {
                    std::vector<BoxedFlowable> inner;
                    inner.push_back(anchor());
                    inner.push_back(empty_box());
                    auto rel = std::make_unique<flowable::RelativePositionedFlowable>();
                    rel->inner = anchor();
                    return story(text("B", false, true), empty_box(), holding(std::move(inner)), std::move(rel),
                                 std::make_unique<flowable::FlexFlowable>(), empty_box(true, true));
                  },
                  1, 0},
        TrailCase{"line_break_after_counts", [] { return story(text("B", false, true), line_break()); }, 2, 1},
        TrailCase{"content_after_empty_boxes", [] { return story(text("B", false, true), anchor(), text("C")); },
                  2, 1},
        TrailCase{"background_after_counts",
                  [] {
                    auto b = empty_box();
                    b->background_color = types::Color{1, 0, 0};
                    return story(text("B", false, true), std::move(b));
                  },
                  2, 1},
        TrailCase{"border_after_counts",
                  [] {
                    auto b = empty_box();
                    b->sides.edit().border_width.top = flowable::LengthSpec::Points(pt(1));
                    return story(text("B", false, true), std::move(b));
                  },
                  2, 1},
        TrailCase{"content_inside_a_box_after_counts",
                  [] {
                    std::vector<BoxedFlowable> inner;
                    inner.push_back(anchor());
                    inner.push_back(text("C"));
                    return story(text("B", false, true), holding(std::move(inner)));
                  },
                  2, 1},
        // A box cut at a break inside it: its rest of anchors stays on the page, content in it does not.
        TrailCase{"cut_at_a_break_before_anchors",
                  [] { return story(holding(story(text("A"), empty_box(false, true), anchor(), empty_box()))); }, 1,
                  0},
        TrailCase{"cut_at_a_break_before_content",
                  [] { return story(holding(story(text("A"), empty_box(false, true), anchor(), text("C")))); }, 2,
                  2},
        TrailCase{"cut_at_a_break_with_content_after_the_box",
                  [] { return story(holding(story(text("A"), empty_box(false, true), anchor())), text("C")); }, 2,
                  2},
        // A box cut where the page ends moves its rest on, drawn or not.
        TrailCase{"cut_by_height_before_an_empty_sized_box",
                  [] {
                    auto sized = empty_box();
                    sized->height = flowable::LengthSpec::Points(pt(50));
                    return story(holding(story(box(10, 295, "A"), std::move(sized))));
                  },
                  2, 2},
        TrailCase{"three_sections_each_breaking_after",
                  [] { return story(text("A", false, true), text("B", false, true), text("C", false, true)); }, 3,
                  2},
        TrailCase{"first_box_breaking_before", [] { return story(text("A", true), text("B", true)); }, 2, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Many breaks in a row cost one look at each box, and the trailing ones add nothing.
TEST(TrailingBreaks, TenThousandBreaksInARow) {
  for (const bool content_after : {false, true}) {
    std::vector<BoxedFlowable> s;
    s.push_back(text("A"));
    for (int i = 0; i < 10000; ++i) s.push_back(empty_box(false, true));
    if (content_after) s.push_back(text("Z"));
    const PageTemplates templates = single();
    const auto start = std::chrono::steady_clock::now();
    doc_template::DocTemplate doc(std::nullopt, templates, std::move(s), std::nullopt);
    auto out = doc.build();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    ASSERT_TRUE(out);
    // Between content, each empty box with its break takes a page of its own, as before.
    EXPECT_EQ(out->pages.size(), content_after ? 10001u : 1u);
    EXPECT_EQ(metas(out->pages.back().commands, "test.draw"), std::vector<std::string>{content_after ? "Z" : "A"});
  }
}

}  // namespace
