// Box parsing, overlap counts and owner credits. The pair loops are quadratic in the boxes of one page, which stays
// well under a second at 5,000 boxes.
#include "traces/page_diagnostics.h"

#include <algorithm>
#include <cmath>

#include "base/unicode.h"
#include "traces/fields.h"
#include "traces/limits.h"

namespace vellora::traces {

namespace {

// Larger and smaller of two values where NaN wins, so that a NaN coordinate never makes an overlap.
float nan_max(float a, float b) { return std::isnan(a) || std::isnan(b) ? NAN : std::max(a, b); }
// The NaN-propagating counterpart of nan_max. A NaN edge turns the intersection size into NaN, and
// counts_as_overlap then rejects it because every comparison with NaN is false.
float nan_min(float a, float b) { return std::isnan(a) || std::isnan(b) ? NAN : std::min(a, b); }

// A side widened to double, negative or NaN counted as 0.
double side(double v) { return std::isnan(v) || v < 0.0 ? 0.0 : v; }

// All three bounds must hold. For example, a 2 × 2 intersection passes (area 4), but a 1 × 3
// intersection fails because its area is only 3.
bool counts_as_overlap(float w, float h) {
  return w > 0.0f && h > 0.0f && w >= kOverlapMinSide && h >= kOverlapMinSide && w * h >= kOverlapMinArea;
}

}  // namespace

// Each piece is divided by 1000. For example, "10000,-2500,200000,50000" gives x 10, y -2.5, w
// 200, h 50.
std::optional<TraceFlowableRect> parse_bbox_meta(std::string_view value) {
  float out[4];
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    // After the last piece, start is set to size + 1, so a value with fewer than four pieces ends
    // here with nothing.
    if (start > value.size()) return std::nullopt;
    size_t comma = value.find(',', start);
    const size_t end = comma == std::string_view::npos ? value.size() : comma;
    std::string_view piece = value.substr(start, end - start);
    std::optional<int64_t> milli = parse_trace_i64(piece);
    if (!milli) return std::nullopt;
    out[i] = static_cast<float>(static_cast<double>(*milli) / 1000.0);
    // When no comma is left, start jumps past the end; this is what lets the check at the top of
    // the loop catch a missing piece.
    start = comma == std::string_view::npos ? value.size() + 1 : comma + 1;
  }
  return TraceFlowableRect{out[0], out[1], out[2], out[3]};
}

uint64_t count_rect_overlaps(const std::vector<TraceFlowableRect>& rects) {
  // Boxes with a zero, negative or NaN width or height are dropped before pairing, because NaN > 0
  // is false. The pointers aim into `rects`, which must not change during the loop.
  std::vector<const TraceFlowableRect*> live;
  live.reserve(rects.size());
  for (const TraceFlowableRect& r : rects) {
    if (r.w > 0.0f && r.h > 0.0f) live.push_back(&r);
  }
  uint64_t count = 0;
  for (size_t i = 0; i < live.size(); ++i) {
    const TraceFlowableRect& a = *live[i];
    for (size_t j = i + 1; j < live.size(); ++j) {
      const TraceFlowableRect& b = *live[j];
      // The intersection width is the smaller right edge minus the larger left edge. For a box at
      // x 0 with w 10 and a box at x 8 with w 10, this is 10 − 8 = 2. Separated boxes give a
      // negative value, which fails the checks below.
      const float w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
      const float h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
      if (w >= kOverlapMinSide && h >= kOverlapMinSide && w * h >= kOverlapMinArea) sat_add(count);
    }
  }
  return count;
}

// Every pair is compared in row order. The count covers all overlapping pairs, while the samples
// keep only the first kTextOverlapSamplesPerPage of them.
TraceTextOverlaps collect_text_overlap_samples(const std::vector<TraceTextBlockRow>& rows) {
  TraceTextOverlaps out;
  auto side_of = [](const TraceTextBlockRow& r) {
    return TraceTextOverlapSide{r.index, r.command_index, r.top_role, trace_text_sample(r.text)};
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    const TraceBox& a = rows[i].bbox;
    for (size_t j = i + 1; j < rows.size(); ++j) {
      const TraceBox& b = rows[j].bbox;
      // The sample box is the intersection: its origin is the larger of the two minima, and its
      // size is measured from that origin.
      const float x = nan_max(a.min_x, b.min_x);
      const float y = nan_max(a.min_y, b.min_y);
      const float w = nan_min(a.max_x, b.max_x) - x;
      const float h = nan_min(a.max_y, b.max_y) - y;
      if (!counts_as_overlap(w, h)) continue;
      sat_add(out.count);
      if (out.samples.size() < kTextOverlapSamplesPerPage) {
        out.samples.push_back(TraceTextOverlapSample{x, y, w, h, side_of(rows[i]), side_of(rows[j])});
      }
    }
  }
  return out;
}

// The floor of 1 keeps a degenerate box counting toward its owner. For example, a 0 × 50 box
// credits 1.
double trace_rect_credit(const TraceFlowableRect& rect) { return std::max(side(rect.w) * side(rect.h), 1.0); }

double trace_text_block_credit(const TraceTextBlockRow& row) {
  const TraceBox& b = row.bbox;
  double weight = side(double(b.max_x) - double(b.min_x)) * side(double(b.max_y) - double(b.min_y));
  // A zero-area box (or NaN sides) falls back to the text length, so a text row with no usable box
  // still weighs in.
  if (weight <= 0.0) {
    const std::string_view trimmed = base::trim_unicode_white_space(row.text);
    uint64_t chars = 0;
    // This counts code points, not bytes: next_code_point advances pos over one code point per
    // step. For example, "  héllo " trims to "héllo" and counts 5.
    for (size_t pos = 0; pos < trimmed.size();) {
      base::next_code_point(trimmed, pos);
      ++chars;
    }
    // Empty trimmed text still credits 1.
    weight = static_cast<double>(std::max<uint64_t>(chars, 1));
  }
  return std::max(weight, 1.0);
}

double trace_occupied_area_ratio(const std::vector<TraceFlowableRect>& rects, double page_area) {
  // Written as !(page_area > 0) so that a NaN page area also returns 0.
  if (!(page_area > 0.0)) return 0.0;
  double covered = 0.0;
  // Sides are summed without merging overlaps, so two boxes that each cover the full page add up
  // to 2 before the clamp.
  for (const TraceFlowableRect& r : rects) covered += side(r.w) * side(r.h);
  const double ratio = covered / page_area;
  if (ratio < 0.0) return 0.0;
  if (ratio > 1.0) return 1.0;
  return ratio;
}

}  // namespace vellora::traces
