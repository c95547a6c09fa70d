// One layout pass: page templates per page, break-before and break-after, splits across pages, forced boxes,
// positioned boxes, the unplaceable failure and the exact order of markers.
#include <gtest/gtest.h>

#include "doc_template/doc_template.h"
#include "frame/test_flowables.h"

namespace {

using namespace vellora;
using namespace vellora::layouttest;
using page_template::PageTemplate;
using page_template::PageTemplates;

// The frame is inset by margin on all four sides; with h 100 and margin 50 its height is 0, and
// with margin 60 it is -20.
PageTemplate one_frame(std::string id, double w, double h, double margin) {
  frame::Frame f{pt(margin), pt(margin), pt(w - 2 * margin), pt(h - 2 * margin), Pt::zero()};
  return PageTemplate{std::move(id), {f}, types::Size{pt(w), pt(h)}, nullptr};
}

// Defaults give a 200 by 300 page whose frame fills it.
PageTemplates single(double w = 200, double h = 300, double margin = 0) {
  return PageTemplates({one_frame("Page1", w, h, margin)});
}

// build returns either the laid-out document or the error that stopped the pass.
base::Result<canvas::Document> run(const PageTemplates& t, std::vector<flowable::BoxedFlowable> s) {
  doc_template::DocTemplate doc(std::nullopt, t, std::move(s), std::nullopt);
  return doc.build();
}

// A compact view of a page: draw labels, page templates and events ("L:reason", "T:reason:from>to").
std::vector<std::string> trail(const canvas::Page& page) {
  // Non-meta commands and unknown meta keys are skipped, so the list keeps the page's drawing
  // order.
  std::vector<std::string> out;
  for (const auto& c : page.commands) {
    const auto* m = std::get_if<canvas::Meta>(&c.as_variant());
    if (!m) continue;
    if (m->key == "test.draw") out.push_back("D:" + m->value);
    if (m->key == "vlr.page_template") out.push_back("P:" + m->value);
    if (m->key == "__vlr_pagination_event") {
      if (event_field(m->value, "event") == "layout") {
        out.push_back("L:" + event_field(m->value, "reason"));
      } else {
        out.push_back("T:" + event_field(m->value, "reason") + ":" + event_field(m->value, "from_page") + ">" +
                      event_field(m->value, "to_page"));
      }
    }
  }
  return out;
}

std::vector<std::string> events(const canvas::Document& d) {
  // Raw event values from all pages, in page order, so tests can index them across page
  // boundaries.
  std::vector<std::string> out;
  for (const auto& p : d.pages) {
    for (auto& v : metas(p.commands, "__vlr_pagination_event")) out.push_back(v);
  }
  return out;
}

using Trail = std::vector<std::string>;

TEST(LayoutPass, EmptyStoryGivesOnePageWithItsMarkerAndPositionedBoxes) {
  Traits fixed;
  fixed.fixed = true;
  // The story holds only a fixed box, yet one page is still made, and the fixed box is drawn with
  // no layout event.
  auto doc = run(single(), story(box(10, 10, "fixed", fixed)));
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->pages.size(), 1u);
  EXPECT_EQ(trail(doc->pages[0]), (Trail{"P:Page1", "D:fixed"}));
  // The document's page size comes from the template.
  EXPECT_EQ(doc->page_size, (types::Size{pt(200), pt(300)}));
}

TEST(LayoutPass, NoTemplatesFail) {
  // An empty template list stops the build before any page exists.
  auto doc = run(PageTemplates(), story(box(10, 10, "a")));
  ASSERT_FALSE(doc);
  EXPECT_EQ(doc.error().to_string(), "no page template available");
}

TEST(LayoutPass, ParagraphSplitAcrossTwoSingleFramePages) {
  // The frame is 100 pt tall, so the flowable splits; the second piece is drawn as "p'".
  auto doc = run(single(200, 100), story(lines(150, 30, 5, "p")));
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->pages.size(), 2u);
  // On page 1 the split's layout event comes first, then the flowable_split transition, then
  // frame_exhausted, both 1>2.
  EXPECT_EQ(trail(doc->pages[0]),
            (Trail{"P:Page1", "D:p", "L:split_to_fit", "T:flowable_split:1>2", "T:frame_exhausted:1>2"}));
  EXPECT_EQ(trail(doc->pages[1]), (Trail{"P:Page1", "D:p'", "L:fits_in_remaining_height"}));
  const auto ev = events(*doc);
  // Four events: the split, two transitions, and the placement of the second piece.
  ASSERT_EQ(ev.size(), 4u);
  EXPECT_EQ(event_field(ev[0], "result"), "split");
  EXPECT_EQ(event_field(ev[3], "result"), "placed");
  // Segment 1 is the continuation of source flowable 0, and it is the first flowable on page 2, so
  // placed_on_page_before is 0.
  EXPECT_EQ(event_field(ev[3], "segment_index"), "1");
  EXPECT_EQ(event_field(ev[3], "source_order"), "0");
  EXPECT_EQ(event_field(ev[3], "placed_on_page_before"), "0");
  EXPECT_EQ(event_field(ev[1], "to_frame_index"), "0");
}

TEST(LayoutPass, BreakBeforeStartsAPageOnlyAfterContent) {
  Traits brk;
  brk.pagination.break_before = flowable::BreakAfter::Page;
  // The first box's break-before is ignored because nothing precedes it; the third's starts page
  // 2.
  auto doc = run(single(), story(box(10, 10, "first", brk), box(10, 10, "second"), box(10, 10, "third", brk)));
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->pages.size(), 2u);
  // The break_before transition is recorded on page 1, the page being left, after the second box.
  EXPECT_EQ(trail(doc->pages[0]), (Trail{"P:Page1", "D:first", "L:fits_in_remaining_height", "D:second",
                                         "L:fits_in_remaining_height", "T:break_before_page:1>2"}));
  EXPECT_EQ(trail(doc->pages[1]), (Trail{"P:Page1", "D:third", "L:fits_in_remaining_height"}));
}

TEST(LayoutPass, BreakAfterMovesTheNextFlowable) {
  Traits brk;
  brk.pagination.break_after = flowable::BreakAfter::Page;
  auto doc = run(single(), story(box(10, 10, "a", brk), box(10, 10, "b")));
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->pages.size(), 2u);
  // The break_after transition follows the box it belongs to, and "b" opens page 2.
  EXPECT_EQ(trail(doc->pages[0]), (Trail{"P:Page1", "D:a", "L:fits_in_remaining_height", "T:break_after_page:1>2"}));
  EXPECT_EQ(trail(doc->pages[1]), (Trail{"P:Page1", "D:b", "L:fits_in_remaining_height"}));
}

TEST(LayoutPass, TallImageIsForcedIntoAnEmptyFrameAndTheNextMovesOn) {
  // "before" uses 50 of 700 pt; the 900 pt image does not fit the 650 left and cannot split, so it
  // moves to page 2.
  auto doc = run(single(200, 700), story(box(100, 50, "before"), box(100, 900, "img"), box(100, 10, "after")));
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->pages.size(), 3u);
  EXPECT_EQ(trail(doc->pages[0]), (Trail{"P:Page1", "D:before", "L:fits_in_remaining_height",
                                         "L:unsplittable_overflow", "T:frame_overflow:1>2",
                                         "T:frame_exhausted:1>2"}));
  // On an empty frame the image is forced in, which leaves no height, so "after" moves to page 3.
  EXPECT_EQ(trail(doc->pages[1]), (Trail{"P:Page1", "D:img", "L:forced_unsplittable_full_frame", "L:no_remaining_height",
                                         "T:frame_overflow:2>3", "T:frame_exhausted:2>3"}));
  EXPECT_EQ(trail(doc->pages[2]), (Trail{"P:Page1", "D:after", "L:fits_in_remaining_height"}));
  // Bounds in milli-points: the frame's full 200 by 700, not the image's 900 pt height.
  EXPECT_EQ(metas(doc->pages[1].commands, "__vlr_bbox"), std::vector<std::string>{"0,0,200000,700000"});
  const auto ev = events(*doc);
  // ev[1] is the overflow on page 1; with one frame per page the overflow advances the page.
  EXPECT_EQ(event_field(ev[1], "overflow_severity"), "page_advance");
}

TEST(LayoutPass, ZeroHeightFramesFailWithTheLastChanceText) {
  // Margin 50 on a 100 pt page leaves a 100 by 0 frame on every page, so the box can never be
  // placed.
  auto doc = run(single(200, 100, 50), story(box(120.5, 33.25, "a")));
  ASSERT_FALSE(doc);
  EXPECT_EQ(doc.error().kind(), error::VelloraError::Kind::FlowableTooLarge);
  // to_string prefixes the message; sizes print with their decimals and the frame as width x
  // height.
  EXPECT_EQ(doc.error().to_string(),
            "flowable cannot fit on any page: test::Box size=120.5x33.25pt frame=100x0pt break_inside=Auto "
            "break_before=Auto break_after=Auto");
}

TEST(LayoutPass, LastChanceTextNamesBreakSettings) {
  Traits t;
  t.pagination = {2, 2, flowable::BreakInside::AvoidPage, flowable::BreakAfter::Page, flowable::BreakAfter::Page};
  t.name = "vellora::flowable::TableFlowable";
  // Margin 60 leaves an 80 by -20 frame, and the negative height is printed as is.
  auto doc = run(single(200, 100, 60), story(box(10, 0.1, "a", t)));
  ASSERT_FALSE(doc);
  // message() has no prefix, and the trait name replaces the default flowable name.
  EXPECT_EQ(doc.error().message(),
            "vellora::flowable::TableFlowable size=10x0.1pt frame=80x-20pt break_inside=AvoidPage "
            "break_before=Page break_after=Page");
}

TEST(LayoutPass, FixedBoxesOnEveryPageAbsoluteOnPageOne) {
  Traits below, above, abs_above, abs_below;
  below.fixed = above.fixed = true;
  below.z = -1;
  above.z = 2;
  abs_above.out_of_flow = true;
  abs_below.out_of_flow = true;
  abs_below.z = -5;
  // Story order does not decide the page: "fixed-below" and "abs-below" come last yet are drawn on
  // page 1.
  auto doc = run(single(200, 100), story(box(10, 10, "fixed-above", above), box(10, 80, "a"),
                                          box(10, 10, "abs", abs_above), box(10, 80, "b"),
                                          box(10, 10, "fixed-below", below), box(10, 10, "abs-below", abs_below)));
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->pages.size(), 2u);
  // Drawing order: fixed boxes below the flow, absolute boxes below, the flow and its markers,
  // absolute boxes above (z 0 counts as above), then fixed boxes above.
  EXPECT_EQ(trail(doc->pages[0]),
            (Trail{"P:Page1", "D:fixed-below", "D:abs-below", "D:a", "L:fits_in_remaining_height",
                   "L:unsplittable_overflow", "T:frame_overflow:1>2", "T:frame_exhausted:1>2", "D:abs",
                   "D:fixed-above"}));
  // Page 2 repeats only the fixed boxes; absolute boxes stay on page 1.
  EXPECT_EQ(trail(doc->pages[1]),
            (Trail{"P:Page1", "D:fixed-below", "D:b", "L:fits_in_remaining_height", "D:fixed-above"}));
}

TEST(LayoutPass, PositionedListsAreStableSortedByZ) {
  auto fixed = [](int z) {
    Traits t;
    t.fixed = true;
    t.z = z;
    return t;
  };
  // The two z 1 boxes keep story order, as a stable sort needs.
  auto doc = run(single(), story(box(1, 1, "z3", fixed(3)), box(1, 1, "z1a", fixed(1)), box(1, 1, "z-2", fixed(-2)),
                                 box(1, 1, "z1b", fixed(1)), box(1, 1, "z-7", fixed(-7))));
  ASSERT_TRUE(doc);
  EXPECT_EQ(trail(doc->pages[0]), (Trail{"P:Page1", "D:z-7", "D:z-2", "D:z1a", "D:z1b", "D:z3"}));
}

TEST(LayoutPass, PagesBeyondTheLastTemplateUseIt) {
  PageTemplates t({one_frame("Page1", 100, 100, 0), one_frame("Page2", 100, 100, 0), one_frame("Page3", 100, 100, 0)});
  std::vector<flowable::BoxedFlowable> s;
  // Each 100 pt box fills a 100 pt frame exactly, so there is one box a page.
  for (int i = 0; i < 7; ++i) s.push_back(box(10, 100, "b" + std::to_string(i)));
  auto doc = run(t, std::move(s));
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->pages.size(), 7u);
  // Pages 1 to 3 take templates by index; pages 4 to 7 reuse the last one.
  const char* ids[] = {"Page1", "Page2", "Page3", "Page3", "Page3", "Page3", "Page3"};
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(metas(doc->pages[i].commands, "vlr.page_template"), std::vector<std::string>{ids[i]}) << i;
  }
}

TEST(LayoutPass, TwoFramesMoveWithinThePageFirst) {
  frame::Frame left{pt(0), pt(0), pt(50), pt(100), Pt::zero()};
  frame::Frame right{pt(50), pt(0), pt(50), pt(100), Pt::zero()};
  PageTemplates t({PageTemplate{"Cols", {left, right}, types::Size{pt(100), pt(100)}, nullptr}});
  // "a" leaves 40 pt in the left frame; "b" needs 60 so it moves to the right frame on the same
  // page (1>1); "c" then splits there.
  auto doc = run(t, story(box(10, 60, "a"), box(10, 60, "b"), lines(10, 30, 5, "c")));
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->pages.size(), 2u);
  EXPECT_EQ(trail(doc->pages[0]),
            (Trail{"P:Cols", "D:a", "L:fits_in_remaining_height", "L:unsplittable_overflow", "T:frame_overflow:1>1",
                   "D:b", "L:fits_in_remaining_height", "D:c", "L:split_to_fit", "T:flowable_split:1>2",
                   "T:frame_exhausted:1>2"}));
  const auto ev = events(*doc);
  // ev[1] is b's overflow: another frame remains on the page, so it is a frame advance and not the
  // last frame.
  EXPECT_EQ(event_field(ev[1], "overflow_severity"), "frame_advance");
  EXPECT_EQ(event_field(ev[1], "is_last_frame"), "0");
  EXPECT_EQ(event_field(ev[2], "from_frame_index"), "0");
  EXPECT_EQ(event_field(ev[2], "to_frame_index"), "1");
  // ev[5] is c's flowable_split, leaving from the right frame.
  EXPECT_EQ(event_field(ev[5], "from_frame_index"), "1");
}

TEST(LayoutPass, AFramelessTemplateFailsWhenAFlowableWaits) {
  PageTemplates t({one_frame("Page1", 100, 100, 0), PageTemplate{"Empty", {}, types::Size{pt(100), pt(100)}, nullptr}});
  // "a" fills page 1, and "b" then needs page 2, whose template has no frames.
  auto doc = run(t, story(box(10, 100, "a"), box(10, 10, "b")));
  ASSERT_FALSE(doc);
  EXPECT_EQ(doc.error().kind(), error::VelloraError::Kind::NoPageTemplate);
}

TEST(LayoutPass, PageCallbackRunsFirstOnEveryPage) {
  // Shared so the callback copy stored in the template writes to the vector the test reads.
  auto seen = std::make_shared<std::vector<doc_context::DocContext>>();
  PageTemplate t = one_frame("Cb", 100, 100, 0);
  t.on_page = std::make_shared<const page_template::PageCallback>(
      [seen](canvas::Canvas& c, const doc_context::DocContext& ctx) {
        seen->push_back(ctx);
        c.meta("test.draw", "callback");
      });
  auto doc = run(PageTemplates({t}), story(box(10, 100, "a"), box(10, 100, "b")));
  ASSERT_TRUE(doc);
  // The context holds the template id and the 1-based page number, one entry a page.
  EXPECT_EQ(*seen, (std::vector<doc_context::DocContext>{{"Cb", 1}, {"Cb", 2}}));
  // The callback's drawing comes before the template marker and the flow.
  EXPECT_EQ(trail(doc->pages[1]).front(), "D:callback");
}

TEST(LayoutPass, SourceOrderCountsInFlowFlowablesOnly) {
  Traits abs;
  abs.out_of_flow = true;
  // The out-of-flow box between "a" and "b" gets no event and no source-order number.
  auto doc = run(single(), story(box(1, 1, "a"), box(1, 1, "abs", abs), box(1, 1, "b")));
  ASSERT_TRUE(doc);
  const auto ev = events(*doc);
  ASSERT_EQ(ev.size(), 2u);
  // "b" is numbered 1, not 2, and one in-flow flowable precedes it on the page.
  EXPECT_EQ(event_field(ev[1], "source_order"), "1");
  EXPECT_EQ(event_field(ev[1], "placed_on_page_before"), "1");
}

}  // namespace
