// The typography drift trace: text blocks at risk of coming out differently from what the author expected
// (font fallback, single-character fragments, near-full-width lines, fallback labels, odd character widths).
#pragma once

#include "canvas/command.h"
#include "traces/value.h"

namespace vellora::font {
class FontRegistry;
}

namespace vellora::traces {

TraceValue build_render_time_typography_drift_trace(const canvas::Document& document,
                                                    const font::FontRegistry& registry);

}  // namespace vellora::traces
