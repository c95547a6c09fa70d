// The region text alignment trace: text drawn inside table structure regrouped into visual rows, with dense rows
// and fragmented cells flagged, and pages of many untabled blocks reported as dense text regions.
#pragma once

#include <vector>

#include "canvas/command.h"
#include "traces/text_blocks.h"
#include "traces/value.h"

namespace vellora::font {
class FontRegistry;
}

namespace vellora::traces {

// Rows formed from table-like blocks (already in reading sort order): each row lists indexes into `blocks`, in
// the order they joined. A block joins only the newest row, when its vertical centre lies within
// max(0.8 × font size, 6 pt) of the row's mean centre.
std::vector<std::vector<size_t>> form_trace_rows(const std::vector<const TraceTextBlockRow*>& blocks);

TraceValue build_render_time_region_text_alignment_trace(const canvas::Document& document,
                                                         const font::FontRegistry& registry);

}  // namespace vellora::traces
