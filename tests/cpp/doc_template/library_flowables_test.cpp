// The pass with the library's own flowables: images forced into empty frames or moved on by break-inside, and
// owner metadata carried into the events by the metadata wrapper.
#include <gtest/gtest.h>

#include "doc_template/doc_template.h"
#include "flowable/leaf.h"
#include "flowable/meta.h"
#include "flowable/paragraph.h"
#include "flowable/positioned.h"
#include "flowable/table_model.h"
#include "flowable/table_test_util.h"
#include "frame/test_flowables.h"

namespace {

using namespace vellora;
using namespace vellora::layouttest;

page_template::PageTemplates page(double w, double h) {
  // The frame sits 20 pt in from each side and 30 pt from top and bottom of a page sized to fit
  // it.
  frame::Frame f{pt(20), pt(30), pt(w), pt(h), Pt::zero()};
  return page_template::PageTemplates({page_template::PageTemplate{"Page1", {f}, {pt(w + 40), pt(h + 60)}, nullptr}});
}

flowable::BoxedFlowable image(double w, double h, flowable::BreakInside inside = flowable::BreakInside::Auto) {
  // A fixed-size image; break_inside defaults to Auto.
  auto img = std::make_unique<flowable::ImageFlowable>();
  img->source = "data:image/png;base64,AAAA";
  img->width = pt(w);
  img->height = pt(h);
  img->pagination_spec.break_inside = inside;
  return img;
}

std::vector<std::string> all_events(const canvas::Document& d) {
  std::vector<std::string> out;
  for (const auto& p : d.pages) {
    for (auto& v : metas(p.commands, "__vlr_pagination_event")) out.push_back(v);
  }
  return out;
}

base::Result<canvas::Document> run(const page_template::PageTemplates& t, std::vector<flowable::BoxedFlowable> s) {
  doc_template::DocTemplate doc(std::nullopt, t, std::move(s), std::nullopt);
  return doc.build();
}

TEST(LibraryFlowables, ATallImageIsForcedIntoAnEmptyFrame) {
  const auto templates = page(500, 700);
  // The 700 pt frame is empty when the 900 pt image arrives, so it is forced in.
  auto doc = run(templates, story(image(300, 900), image(100, 10)));
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->pages.size(), 2u);
  const auto ev = all_events(*doc);
  EXPECT_EQ(event_field(ev[0], "flowable"), "vellora::flowable::ImageFlowable");
  EXPECT_EQ(event_field(ev[0], "reason"), "forced_unsplittable_full_frame");
  // The placed box is the whole 500 by 700 frame even though the image is 300 wide, while
  // wrapped_h keeps 900.
  EXPECT_EQ(event_field(ev[0], "placed_w"), "500000");
  EXPECT_EQ(event_field(ev[0], "placed_h"), "700000");
  EXPECT_EQ(event_field(ev[0], "wrapped_h"), "900000");
  // The bounds start at the frame origin, 20 by 30 pt.
  EXPECT_EQ(metas(doc->pages[0].commands, "__vlr_bbox"), std::vector<std::string>{"20000,30000,500000,700000"});
  // The forced image leaves no height, so the second image advances the page.
  EXPECT_EQ(event_field(ev[1], "reason"), "no_remaining_height");
  EXPECT_EQ(event_field(ev[1], "overflow_severity"), "page_advance");
  EXPECT_EQ(event_field(ev.back(), "reason"), "fits_in_remaining_height");
}

TEST(LibraryFlowables, AnAvoidBreakBoxBelowContentMovesToTheNextPage) {
  const auto templates = page(500, 700);
  // The first image leaves 200 pt; the 300 pt image with break-inside Avoid moves on instead of
  // overflowing in place.
  auto doc = run(templates, story(image(100, 500), image(100, 300, flowable::BreakInside::Avoid)));
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->pages.size(), 2u);
  const auto ev = all_events(*doc);
  EXPECT_EQ(event_field(ev[1], "reason"), "avoid_page_move");
  // The cursor stands at 500 pt, leaving 200 pt of the 700 pt frame.
  EXPECT_EQ(event_field(ev[1], "cursor_y_before"), "500000");
  EXPECT_EQ(event_field(ev[1], "avail_h"), "200000");
  EXPECT_EQ(event_field(ev[2], "reason"), "frame_overflow");
  EXPECT_EQ(event_field(ev.back(), "reason"), "fits_in_remaining_height");
  // On page 2 it lands at the frame top, 30 pt.
  EXPECT_EQ(event_field(ev.back(), "placed_y"), "30000");
}

TEST(LibraryFlowables, AnAvoidBreakTableIsDeferredToTheNextPage) {
  // Ten rows of at least 30 pt: a 300 pt table.
  std::vector<flowable::TableRow> rows = table_test::numbered_rows(10, 2);
  for (auto& row : rows) {
    for (auto& c : row) c.min_height = pt(30);
  }
  auto table = std::make_unique<flowable::TableFlowable>(flowable::TableFlowable::create(std::move(rows)));
  table->pagination_spec.break_inside = flowable::BreakInside::Avoid;
  // Checked before layout so the deferral below rests on a 300 pt table that fits 700 pt but not
  // the 200 pt left.
  ASSERT_EQ(table->wrap(pt(500), pt(700)).second, pt(300));

  const auto templates = page(500, 700);
  auto doc = run(templates, story(image(100, 500), std::move(table)));
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->pages.size(), 2u);
  const auto ev = all_events(*doc);
  EXPECT_EQ(event_field(ev[1], "flowable"), "vellora::flowable::TableFlowable");
  EXPECT_EQ(event_field(ev[1], "result"), "overflow");
  EXPECT_EQ(event_field(ev[1], "reason"), "avoid_page_move");
  EXPECT_EQ(event_field(ev[1], "overflow_severity"), "page_advance");
  // wrapped_h records the whole table height that did not fit.
  EXPECT_EQ(event_field(ev[1], "wrapped_h"), "300000");
  EXPECT_EQ(event_field(ev.back(), "reason"), "fits_in_remaining_height");
  EXPECT_EQ(event_field(ev.back(), "placed_h"), "300000");
}

// The image sources of a page's DrawImage commands and its page-template markers, in order.
std::vector<std::string> drawn(const canvas::Page& page) {
  std::vector<std::string> out;
  for (const auto& c : page.commands) {
    // Sources become resource ids, so the test labels act as names.
    if (const auto* img = std::get_if<canvas::DrawImage>(&c.as_variant())) out.push_back(img->resource_id);
    if (const auto* m = std::get_if<canvas::Meta>(&c.as_variant()); m && m->key == "vlr.page_template") {
      out.push_back("[" + m->value + "]");
    }
  }
  return out;
}

flowable::BoxedFlowable positioned(std::string source, int32_t z, bool fixed) {
  // A 20 by 20 image whose source is the label drawn() reports.
  auto img = image(20, 20);
  static_cast<flowable::ImageFlowable&>(*img).source = std::move(source);
  auto p = std::make_unique<flowable::AbsolutePositionedFlowable>();
  p->inner = std::move(img);
  p->z = z;
  p->fixed = fixed;
  return p;
}

flowable::BoxedFlowable named_image(std::string source, double h) {
  auto img = image(100, h);
  static_cast<flowable::ImageFlowable&>(*img).source = std::move(source);
  return img;
}

TEST(LibraryFlowables, FixedBoxesOnEveryPageAbsoluteBoxesOnTheFirst) {
  const auto templates = page(500, 700);
  // Same layering as the test-flowable case: fixed boxes on both pages, the absolute box on page 1
  // only.
  auto doc = run(templates, story(positioned("fixed-above", 2, true), named_image("one", 600),
                                  positioned("absolute", 0, false), named_image("two", 600),
                                  positioned("fixed-below", -1, true)));
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->pages.size(), 2u);
  EXPECT_EQ(drawn(doc->pages[0]),
            (std::vector<std::string>{"[Page1]", "fixed-below", "one", "absolute", "fixed-above"}));
  EXPECT_EQ(drawn(doc->pages[1]), (std::vector<std::string>{"[Page1]", "fixed-below", "two", "fixed-above"}));
  // Positioned boxes get no events and no bounds of their own.
  EXPECT_EQ(metas(doc->pages[1].commands, "__vlr_bbox").size(), 1u);
}

TEST(LibraryFlowables, AParagraphSplitAcrossTwoSingleFramePages) {
  // Twelve 14.4 pt lines in a 100 pt frame: six lines a page (orphans and widows 2 are met).
  std::string text;
  // Lines are joined with newlines, with no newline before the first.
  for (int i = 0; i < 12; ++i) text += (i ? "\n" : "") + std::string("line ") + std::to_string(i);
  const auto templates = page(300, 100);
  auto doc = run(templates, story(std::make_unique<flowable::Paragraph>(text)));
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->pages.size(), 2u);
  const auto ev = all_events(*doc);
  // Split, two transitions, then the placement of the rest.
  ASSERT_EQ(ev.size(), 4u);
  EXPECT_EQ(event_field(ev[0], "event"), "layout");
  EXPECT_EQ(event_field(ev[0], "result"), "split");
  EXPECT_EQ(event_field(ev[0], "flowable"), "vellora::flowable::Paragraph");
  EXPECT_EQ(event_field(ev[1], "reason"), "flowable_split");
  EXPECT_EQ(event_field(ev[1], "from_page") + ">" + event_field(ev[1], "to_page"), "1>2");
  EXPECT_EQ(event_field(ev[2], "reason"), "frame_exhausted");
  EXPECT_EQ(event_field(ev[2], "from_page") + ">" + event_field(ev[2], "to_page"), "1>2");
  EXPECT_EQ(event_field(ev[3], "result"), "placed");
  EXPECT_EQ(event_field(ev[3], "segment_index"), "1");
  // Six lines of 14400 milli-points, computed in Pt so rounding matches the paragraph's own.
  EXPECT_EQ(event_field(ev[0], "placed_h"), std::to_string((Pt::from_milli(14400) * int64_t{6}).to_milli()));
}

TEST(LibraryFlowables, OwnerMetadataReachesTheEvents) {
  const auto templates = page(500, 100);
  // The wrapper carries the owner pair and becomes the named flowable in the event.
  auto tagged = std::make_unique<flowable::MetaFlowable>(image(10, 60), flowable::MetadataPairs{{"vlr.owner.tag", "p"}});
  // The spacer has no owner metadata and needs 60 pt when only 40 remain.
  auto plain = std::make_unique<flowable::Spacer>(pt(60));
  auto doc = run(templates, story(std::move(tagged), std::move(plain)));
  ASSERT_TRUE(doc);
  const auto ev = all_events(*doc);
  ASSERT_GE(ev.size(), 3u);
  EXPECT_EQ(event_field(ev[0], "flowable"), "vellora::flowable::MetaFlowable");
  // Owner fields come after placed_h, at the end of the value.
  EXPECT_TRUE(ev[0].ends_with("|placed_h=60000|owner_tag_b64=cA")) << ev[0];
  EXPECT_TRUE(ev[1].ends_with("|placed_h=0")) << ev[1];
  // The next event has no owner fields either, so they come only from the wrapper.
  EXPECT_EQ(ev[2].find("owner_"), std::string::npos) << ev[2];
}

}  // namespace
