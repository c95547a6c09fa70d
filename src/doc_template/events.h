// Pagination events: one marker per placement attempt and one per frame or page change, written into the page
// as it is drawn; transitions also go to the debug log. The marker format is read back by the pagination trace.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "canvas/canvas.h"
#include "debug/debug_logger.h"
#include "flowable/flowable.h"
#include "frame/frame.h"

namespace vellora::doc_template {

using flowable::MetadataPairs;

// Meta key of both events.
inline constexpr std::string_view kPaginationEventKey = "__vlr_pagination_event";

// "|owner_selector_b64=...|owner_tag_b64=..." for the owner keys the metadata holds (first value of each,
// base64url without padding); empty when it holds none.
std::string owner_trace_fields(const MetadataPairs& metadata);

// Appends the layout marker of one placement attempt; severity "none" when absent.
void emit_pagination_layout_event(canvas::Canvas& canvas, uint64_t source_order, uint64_t segment_index,
                                  std::string_view flowable_name, const MetadataPairs& metadata,
                                  uint64_t frame_index, bool is_last_frame, bool placed_on_page_before,
                                  const frame::PlacementRecord& record,
                                  std::optional<std::string_view> overflow_severity);

// Appends the transition marker and, with a debug logger, writes the jit.page_break line and bumps
// "jit.page_break.trigger".
void emit_pagination_transition_event(canvas::Canvas& canvas, const debug::DebugLogger* debug,
                                      std::optional<uint64_t> doc_id, uint64_t from_page, uint64_t to_page,
                                      uint64_t from_frame_index, uint64_t to_frame_index, std::string_view reason,
                                      std::string_view flowable_name, const MetadataPairs& metadata,
                                      uint64_t source_order, uint64_t segment_index);

}  // namespace vellora::doc_template
