// The render-time structure trace: how many structure tags and artifacts a render opened and closed, how much
// text was drawn tagged, untagged and as artifacts, the roles used, and a sample of openings per page.
#pragma once

#include "canvas/command.h"
#include "traces/value.h"

namespace vellora::traces {

// The trace tree without its build time. Measures nothing, so needs no font registry.
TraceValue build_render_time_structure_trace(const canvas::Document& document);

}  // namespace vellora::traces
