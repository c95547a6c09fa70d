// Pagination event markers: exact field order and number formats, owner fields, and the jit.page_break line.
#include <gtest/gtest.h>

#include "debug/debug_logger.h"
#include "doc_template/events.h"
#include "frame/log_files.h"
#include "frame/test_flowables.h"

namespace {

using namespace vellora;
using namespace vellora::layouttest;

frame::PlacementRecord placed_record() {
  // Each length differs, so every field can be matched in the expected value by its own
  // milli-point number.
  frame::PlacementRecord r;
  r.placed_box = frame::Rect{pt(36), pt(48.5), pt(200), pt(12.5)};
  r.reason = "fits_in_remaining_height";
  r.avail_width = pt(523.28);
  r.avail_height = pt(757.39);
  r.frame = frame::Rect{pt(36), pt(36), pt(523.28), pt(769.89)};
  r.cursor_before = pt(12.5);
  r.wrapped_width = pt(200);
  r.wrapped_height = pt(12.5);
  r.result = frame::PlacementRecord::Placed;
  return r;
}

std::string only_meta(const canvas::Canvas& c) {
  // Each emit call adds exactly one meta command with the event key.
  EXPECT_EQ(c.commands.size(), 1u);
  const auto& m = std::get<canvas::Meta>(c.commands.at(0).as_variant());
  EXPECT_EQ(m.key, "__vlr_pagination_event");
  return m.value;
}

TEST(PaginationEvents, LayoutValueWithoutOwnerEndsWithPlacedHeight) {
  canvas::Canvas c(pt(595.28), pt(841.89));
  // The {} owner list adds nothing, and std::nullopt prints overflow_severity=none.
  doc_template::emit_pagination_layout_event(c, 3, 1, "vellora::flowable::Paragraph", {}, 0, true, false,
                                             placed_record(), std::nullopt);
  // Fields come in a fixed order, booleans print as 1 or 0 and lengths as whole milli-points
  // (523.28 pt gives 523280).
  EXPECT_EQ(only_meta(c),
            "event=layout|source_order=3|segment_index=1|flowable=vellora::flowable::Paragraph|frame_index=0|"
            "is_last_frame=1|placed_on_page_before=0|result=placed|reason=fits_in_remaining_height|"
            "overflow_severity=none|cursor_y_before=12500|avail_w=523280|avail_h=757390|frame_x=36000|"
            "frame_y=36000|frame_w=523280|frame_h=769890|wrapped_w=200000|wrapped_h=12500|placed_x=36000|"
            "placed_y=48500|placed_w=200000|placed_h=12500");
}

TEST(PaginationEvents, DeferralFromAZeroHeightFrameWritesZeroes) {
  // Fields left at their defaults print as 0.
  frame::PlacementRecord r;
  r.reason = "no_remaining_height";
  r.frame = frame::Rect{pt(36), pt(36), pt(100), pt(0)};
  r.avail_width = pt(100);
  r.result = frame::PlacementRecord::Overflow;
  canvas::Canvas c(pt(100), pt(100));
  // A given severity string is printed as is.
  doc_template::emit_pagination_layout_event(c, 0, 0, "n", {}, 0, true, false, r, "fatal_unplaceable");
  const std::string v = only_meta(c);
  EXPECT_EQ(event_field(v, "result"), "overflow");
  EXPECT_EQ(event_field(v, "overflow_severity"), "fatal_unplaceable");
  for (const char* f : {"avail_h", "wrapped_w", "wrapped_h", "placed_x", "placed_y", "placed_w", "placed_h"}) {
    EXPECT_EQ(event_field(v, f), "0") << f;
  }
}

TEST(PaginationEvents, LengthsAreRoundedMilliPoints) {
  // Rounded to the nearest milli-point: 0.0004 gives 0 and -0.0006 gives -1.
  const std::pair<double, const char*> cases[] = {{12.5, "12500"}, {-3.25, "-3250"}, {0, "0"}, {0.0004, "0"},
                                                  {-0.0006, "-1"}};
  for (const auto& [len, text] : cases) {
    frame::PlacementRecord r = placed_record();
    // The length goes through float, so values are checked after that narrowing.
    r.cursor_before = Pt::from_f32(static_cast<float>(len));
    canvas::Canvas c(pt(100), pt(100));
    doc_template::emit_pagination_layout_event(c, 0, 0, "n", {}, 0, false, false, r, std::nullopt);
    EXPECT_EQ(event_field(only_meta(c), "cursor_y_before"), text) << len;
  }
}

TEST(PaginationEvents, OwnerFieldsInTableOrderFirstValueWins) {
  using doc_template::owner_trace_fields;
  // An empty list and unknown keys give an empty string; otherwise each field starts with "|".
  EXPECT_EQ(owner_trace_fields({}), "");
  EXPECT_EQ(owner_trace_fields({{"vlr.owner.tag", "p"}}), "|owner_tag_b64=cA");
  EXPECT_EQ(owner_trace_fields({{"other", "x"}}), "");
  // Output follows the fixed key order, not input order; the first "vlr.owner.tag" wins over the
  // second, an empty id still prints an empty field, and values are base64 with no "=" padding.
  EXPECT_EQ(owner_trace_fields({{"vlr.owner.classes", "a b"},
                                {"vlr.owner.tag", "div"},
                                {"vlr.owner.tag", "span"},
                                {"vlr.owner.selector", "div.a > p?"},
                                {"vlr.owner.id", ""},
                                {"vlr.owner.dom_path", "html>body"},
                                {"vlr.owner.role", "P"},
                                {"vlr.owner.component", "card"}}),
            "|owner_selector_b64=ZGl2LmEgPiBwPw|owner_dom_path_b64=aHRtbD5ib2R5|owner_role_b64=UA"
            "|owner_component_b64=Y2FyZA|owner_tag_b64=ZGl2|owner_id_b64=|owner_classes_b64=YSBi");
}

TEST(PaginationEvents, TransitionMarkerAndPageBreakLine) {
  const auto path = temp_path("events.log");
  {
    auto log = debug::DebugLogger::create(path.string());
    ASSERT_TRUE(log);
    canvas::Canvas c(pt(100), pt(100));
    const std::string name = "we\"ird\\name";
    // Arguments: document id 4, pages 2 to 3, frames 1 to 0, source order 7, segment 2.
    doc_template::emit_pagination_transition_event(c, &*log, 4, 2, 3, 1, 0, "frame_overflow", name,
                                                   {{"vlr.owner.tag", "p"}}, 7, 2);
    doc_template::emit_pagination_transition_event(c, &*log, std::nullopt, 1, 1, 0, 1, "flowable_split", "n", {}, 0,
                                                   0);
    ASSERT_EQ(c.commands.size(), 2u);
    // The marker keeps the flowable name raw, quote and backslash unescaped.
    EXPECT_EQ(std::get<canvas::Meta>(c.commands[0].as_variant()).value,
              "event=transition|from_page=2|to_page=3|from_frame_index=1|to_frame_index=0|reason=frame_overflow|"
              "flowable=we\"ird\\name|source_order=7|segment_index=2|owner_tag_b64=cA");
    EXPECT_EQ(std::get<canvas::Meta>(c.commands[1].as_variant()).value,
              "event=transition|from_page=1|to_page=1|from_frame_index=0|to_frame_index=1|reason=flowable_split|"
              "flowable=n|source_order=0|segment_index=0");
    log->emit_summary("t");
  }
  // Two page-break lines and the summary.
  const auto lines = read_lines(path);
  ASSERT_EQ(lines.size(), 3u);
  // The log line is JSON: the name is escaped, and frame_index is the frame being left.
  EXPECT_EQ(lines[0],
            "{\"type\":\"jit.page_break\",\"doc_id\":4,\"code\":\"PAGE_BREAK_TRIGGER\",\"reason\":\"frame_overflow\","
            "\"from_page\":2,\"to_page\":3,\"frame_index\":1,\"flowable\":\"we\\\"ird\\\\name\"}");
  // A missing document id prints as null.
  EXPECT_EQ(lines[1],
            "{\"type\":\"jit.page_break\",\"doc_id\":null,\"code\":\"PAGE_BREAK_TRIGGER\",\"reason\":\"flowable_split\","
            "\"from_page\":1,\"to_page\":1,\"frame_index\":0,\"flowable\":\"n\"}");
  // The summary counts both triggers.
  EXPECT_NE(lines[2].find("\"jit.page_break.trigger\":2"), std::string::npos) << lines[2];
  std::filesystem::remove(path);
}

}  // namespace
