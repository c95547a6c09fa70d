// The head keys and box dicts of the trace trees.
#include "traces/dict_parts.h"

#include <cmath>

namespace vellora::traces {

TraceValue trace_rect_dict(float x, float y, float w, float h) {
  return trace_dict(
      "x", TraceValue::f32(x),
      "y", TraceValue::f32(y),
      "w", TraceValue::f32(w),
      "h", TraceValue::f32(h));
}

// Without clamp an inverted box keeps a negative size: min_x 5 and max_x 3 give w -2, which clamps
// to 0. std::fmax also turns a NaN difference into 0.
TraceValue trace_box_dict(const TraceBox& box, bool clamp) {
  float w = box.max_x - box.min_x;
  float h = box.max_y - box.min_y;
  if (clamp) {
    w = std::fmax(w, 0.0f);
    h = std::fmax(h, 0.0f);
  }
  return trace_rect_dict(box.min_x, box.min_y, w, h);
}

TraceValue trace_head(const char* schema, bool seed_only, const char* extractor, const char* source) {
  TraceValue t = TraceValue::dict();
  t.set("schema", TraceValue::text(schema)).set("schema_version", TraceValue::u64(1));
  // When seed_only is false the key is left out rather than written as false.
  if (seed_only) t.set("seed_only", TraceValue::boolean(true));
  t.set("extractor", TraceValue::text(extractor)).set("source", TraceValue::text(source));
  return t;
}

}  // namespace vellora::traces
