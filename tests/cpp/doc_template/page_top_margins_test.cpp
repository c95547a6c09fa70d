// A box the page driver moves to the next frame by an ordinary break starts it without the top margins that
// adjoin the break; after a forced break, and on the first page, they stay. The events report the truncated box.
#include <gtest/gtest.h>

#include <functional>

#include "doc_template/doc_template.h"
#include "flowable/container.h"
#include "frame/test_flowables.h"

namespace {

using namespace vellora;
using namespace vellora::layouttest;
using flowable::BoxedFlowable;
using flowable::BreakAfter;

// A 30 pt top margin around a 10 x 10 box labelled "b", inside a box with a 10 pt top margin when `nested`.
BoxedFlowable margined(bool nested = false, BreakAfter before = BreakAfter::Auto,
                       flowable::BreakInside inside = flowable::BreakInside::Auto) {
  auto make = [](std::vector<BoxedFlowable> kids, double top) {
    auto c = std::make_unique<flowable::ContainerFlowable>(
        flowable::ContainerFlowable::new_pt(std::move(kids), pt(12), pt(12)));
    c->sides.edit().margin.top = flowable::LengthSpec::Points(pt(top));
    return c;
  };
  auto inner = make(story(box(10, 10, "b")), 30);
  if (!nested) {
    inner->pagination_spec.break_before = before;
    inner->pagination_spec.break_inside = inside;
    return inner;
  }
  auto outer = make(story(std::move(inner)), 10);
  outer->pagination_spec.break_before = before;
  return outer;
}

struct Case {
  const char* name;
  std::function<std::vector<BoxedFlowable>()> make;
  size_t page;       // 0-based page where "b" is drawn
  double y;          // its top
  double wrapped_h;  // the height the placement event of the box that holds it reports
};

class PageTopMargins : public ::testing::TestWithParam<Case> {};

TEST_P(PageTopMargins, DrawnAt) {
  const Case& c = GetParam();
  const page_template::PageTemplates templates(
      {page_template::PageTemplate{"Page1", {frame::Frame{pt(0), pt(0), pt(200), pt(300), Pt::zero()}},
                    types::Size{pt(200), pt(300)}, nullptr}});
  doc_template::DocTemplate doc(std::nullopt, templates, c.make(), std::nullopt);
  auto out = doc.build();
  ASSERT_TRUE(out) << out.error().to_string();
  ASSERT_GT(out->pages.size(), c.page);
  const auto& cmds = out->pages[c.page].commands;
  bool found = false;
  for (size_t i = 0; i + 1 < cmds.size(); ++i) {
    const auto* m = std::get_if<canvas::Meta>(&cmds[i].as_variant());
    if (!m || m->key != "test.draw" || m->value != "b") continue;
    const auto* r = std::get_if<canvas::DrawRect>(&cmds[i + 1].as_variant());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->y, pt(c.y));
    found = true;
  }
  EXPECT_TRUE(found);
  std::string placed;
  for (const auto& v : metas(cmds, "__vlr_pagination_event")) {
    if (event_field(v, "event") == "layout" && event_field(v, "result") == "placed" &&
        event_field(v, "flowable") == "vellora::flowable::ContainerFlowable") {
      placed = v;
    }
  }
  EXPECT_EQ(event_field(placed, "placed_h"), event_field(placed, "wrapped_h"));
  EXPECT_EQ(std::stoll(event_field(placed, "wrapped_h")), pt(c.wrapped_h).to_milli());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageTopMargins,
    ::testing::Values(
        Case{"first_on_page_1", [] { return story(margined()); }, 0, 30, 40},
        Case{"moved_by_an_ordinary_break", [] { return story(box(10, 280, "a"), margined()); }, 1, 0, 10},
        Case{"nested_margins", [] { return story(box(10, 280, "a"), margined(true)); }, 1, 0, 10},
        Case{"page_filled_exactly", [] { return story(box(10, 300, "a"), margined()); }, 1, 0, 10},
        Case{"kept_whole",
             [] { return story(box(10, 280, "a"), margined(false, BreakAfter::Auto, flowable::BreakInside::Avoid)); },
             1, 0, 10},
        Case{"forced_break_before", [] { return story(box(10, 100, "a"), margined(false, BreakAfter::Page)); }, 1, 30,
             40},
        Case{"forced_break_before_a_nested_box",
             [] { return story(box(10, 280, "a"), margined(true, BreakAfter::Page)); }, 1, 40, 50}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
