// Per-page measures of the pagination trace: flowable boxes from `__vlr_bbox`, their overprint and coverage,
// overlapping text blocks, and the owner credits of a page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "traces/owner.h"
#include "traces/text_blocks.h"

namespace vellora::traces {

// A placed top-level flowable: draw origin and wrapped size in points.
struct TraceFlowableRect {
  float x = 0, y = 0, w = 0, h = 0;
  bool operator==(const TraceFlowableRect&) const = default;
};

// "x,y,w,h" in signed milli-points (no blanks; pieces past the fourth ignored); anything else gives nothing.
std::optional<TraceFlowableRect> parse_bbox_meta(std::string_view value);

// Pairs of boxes with positive size overlapping at least 1 pt each way and 4 square points.
uint64_t count_rect_overlaps(const std::vector<TraceFlowableRect>& rects);

// One overlapping pair of text blocks.
struct TraceTextOverlapSide {
  uint64_t index = 0;
  uint64_t command_index = 0;
  std::optional<std::string> top_role;
  std::string text;  // excerpt
};
struct TraceTextOverlapSample {
  float x = 0, y = 0, w = 0, h = 0;
  TraceTextOverlapSide a, b;
};
struct TraceTextOverlaps {
  uint64_t count = 0;
  std::vector<TraceTextOverlapSample> samples;  // the first 4 pairs in row order
};
TraceTextOverlaps collect_text_overlap_samples(const std::vector<TraceTextBlockRow>& rows);

// The area a placed box credits to its owner: width × height (negative or NaN sides as 0), at least 1.
double trace_rect_credit(const TraceFlowableRect& rect);
// The weight a text block credits to its owner: its box area, or when that is 0 the number of characters of its
// text trimmed of white space, at least 1.
double trace_text_block_credit(const TraceTextBlockRow& row);
// The share of the page the boxes cover (overlaps counted twice), clamped to [0, 1]; 0 for an empty page area.
double trace_occupied_area_ratio(const std::vector<TraceFlowableRect>& rects, double page_area);

}  // namespace vellora::traces
