// The integer arithmetic that shares a table's width among its columns, in whole milli-points, so the widths
// always add up to the width exactly. Internal to the table files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vellora::flowable::table_detail {

// Per-column measures of the automatic layout, in milli-points.
struct ColumnMeasures {
  std::vector<int64_t> min;
  std::vector<int64_t> max;
  std::vector<int64_t> pref;

  explicit ColumnMeasures(size_t n = 0) : min(n, 0), max(n, 0), pref(n, 0) {}
  // Entry by entry maximum of another set of the same size.
  void merge_max(const ColumnMeasures& other);
};

// Raises the span [c, c + s) of `a` so it holds at least v: a single column takes the larger value, a wider span
// gets the shortfall shared evenly, the first columns taking the remainder. Nothing happens for v <= 0.
void spread_over_span(std::vector<int64_t>& a, size_t c, size_t s, int64_t v);

// `total` shared evenly over `count` entries of `out` (the ones listed), the first ones taking the remainder.
void share_evenly(std::vector<int64_t>& out, const std::vector<size_t>& columns, int64_t total);

// The automatic layout's distribution of `avail` (at least 1) between the columns' minimum and maximum widths;
// a negative remainder is taken back one milli-point at a time from the first non-empty columns. When even the
// minimums do not fit, they are capped at one width, so the widest columns give way and the narrow keep theirs.
std::vector<int64_t> distribute_auto(const std::vector<int64_t>& min, const std::vector<int64_t>& max,
                                     int64_t avail);

// The fixed layout's distribution: hinted columns keep their width (scaled down when they exceed `avail`), the
// rest is shared evenly among the unhinted ones (or all, when every column is hinted).
std::vector<int64_t> distribute_fixed(const std::vector<int64_t>& hinted, const std::vector<bool>& hinted_cols,
                                      int64_t avail);

// Milli-points rounded half away from zero over n (n >= 1).
int64_t div_round_half_away(int64_t v, int64_t n);

}  // namespace vellora::flowable::table_detail
