// The render-time pagination trace: the layout's placement and page-change events, page-break attribution,
// per-page coverage, overprint, text collisions and owners, and the summary the audit reports read back.
#pragma once

#include "canvas/command.h"
#include "traces/pagination_summary.h"
#include "traces/value.h"

namespace vellora::font {
class FontRegistry;
}

namespace vellora::traces {

// The trace tree without its build time.
TraceValue build_render_time_pagination_trace(const canvas::Document& document, const font::FontRegistry& registry);

}  // namespace vellora::traces
