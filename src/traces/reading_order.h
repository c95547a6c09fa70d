// The render-time reading-order trace: every text block drawn outside artifacts, page by page in drawing order,
// with its box, tags and owner.
#pragma once

#include "canvas/command.h"
#include "traces/value.h"

namespace vellora::font {
class FontRegistry;
}

namespace vellora::traces {

// The trace tree without its build time (the Python side sets `generated_at_unix_ms` last).
TraceValue build_render_time_reading_order_trace(const canvas::Document& document,
                                                 const font::FontRegistry& registry);

}  // namespace vellora::traces
