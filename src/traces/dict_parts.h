// Dict pieces several trace builders share: the head keys and the {x, y, w, h} box dicts.
#pragma once

#include <string>

#include "traces/text_blocks.h"
#include "traces/value.h"
#include "types/values.h"

namespace vellora::traces {

// A dict {x, y, w, h} from a box; w and h clamped at 0 when `clamp` (as the traces that ask for max(…, 0)).
TraceValue trace_box_dict(const TraceBox& box, bool clamp);
// A dict {x, y, w, h} of four values.
TraceValue trace_rect_dict(float x, float y, float w, float h);

// The head of a render-time trace: schema, schema_version 1, then seed_only True when `seed_only`, extractor and
// source.
TraceValue trace_head(const char* schema, bool seed_only, const char* extractor, const char* source);

}  // namespace vellora::traces
