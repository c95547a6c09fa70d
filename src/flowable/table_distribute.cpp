// Sharing a table's width among its columns in exact milli-point arithmetic.
#include "flowable/table_distribute.h"

#include <algorithm>
#include <numeric>

namespace vellora::flowable::table_detail {

namespace {

__int128 sum128(const std::vector<int64_t>& v) {
  __int128 s = 0;
  for (int64_t x : v) s += x;
  return s;
}

int64_t clamp64(__int128 v) {
  if (v > INT64_MAX) return INT64_MAX;
  if (v < INT64_MIN) return INT64_MIN;
  return static_cast<int64_t>(v);
}

std::vector<size_t> all_columns(size_t n) {
  std::vector<size_t> cols(n);
  std::iota(cols.begin(), cols.end(), size_t{0});
  return cols;
}

// Hands a positive remainder out one milli-point at a time from column 0; takes a negative one back the same way,
// skipping columns already at 0 (the remainder of mixed-sign terms can be negative).
void settle_remainder(std::vector<int64_t>& out, __int128 remainder) {
  const size_t n = out.size();
  if (n == 0) return;
  if (remainder > 0) {
    // Each division loses less than one milli-point, so this is at most one pass; the modulo keeps it bounded.
    const __int128 rounds = remainder / static_cast<__int128>(n);
    const size_t rest = static_cast<size_t>(remainder % static_cast<__int128>(n));
    for (size_t i = 0; i < n; ++i) out[i] = clamp64(out[i] + rounds + (i < rest ? 1 : 0));
    return;
  }
  while (remainder < 0) {
    bool took = false;
    for (size_t i = 0; i < n && remainder < 0; ++i) {
      if (out[i] > 0) {
        --out[i];
        ++remainder;
        took = true;
      }
    }
    if (!took) break;
  }
}

// The widths of columns whose minimums do not fit: every minimum capped at the largest c with
// sum(min(min[i], c)) <= avail, so narrow columns keep their words and only the widest give way; what the cap
// leaves goes 1 milli-point each to the first capped columns.
std::vector<int64_t> capped_minimums(const std::vector<int64_t>& min, int64_t avail) {
  const auto sum_capped = [&](int64_t c) {
    __int128 s = 0;
    for (int64_t m : min) s += std::min(m, c);
    return s;
  };
  int64_t lo = 0;  // sum_capped(0) is at most 0 <= avail
  int64_t hi = std::max<int64_t>(*std::max_element(min.begin(), min.end()), 0);
  while (lo < hi) {
    const int64_t mid = lo + (hi - lo + 1) / 2;
    if (sum_capped(mid) <= avail) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  std::vector<int64_t> out(min.size());
  for (size_t i = 0; i < min.size(); ++i) out[i] = std::min(min[i], lo);
  __int128 rest = static_cast<__int128>(avail) - sum_capped(lo);
  for (size_t i = 0; i < min.size() && rest > 0; ++i) {
    if (min[i] > lo) {
      ++out[i];
      --rest;
    }
  }
  return out;
}

}  // namespace

void ColumnMeasures::merge_max(const ColumnMeasures& other) {
  for (size_t i = 0; i < min.size() && i < other.min.size(); ++i) {
    min[i] = std::max(min[i], other.min[i]);
    max[i] = std::max(max[i], other.max[i]);
    pref[i] = std::max(pref[i], other.pref[i]);
  }
}

int64_t div_round_half_away(int64_t v, int64_t n) {
  if (n <= 0) return 0;
  const __int128 half = n / 2;
  const __int128 x = v >= 0 ? static_cast<__int128>(v) + half : static_cast<__int128>(v) - half;
  return clamp64(x / n);
}

void spread_over_span(std::vector<int64_t>& a, size_t c, size_t s, int64_t v) {
  if (v <= 0 || s == 0 || c >= a.size()) return;
  s = std::min(s, a.size() - c);
  if (s == 1) {
    a[c] = std::max(a[c], v);
    return;
  }
  __int128 sum = 0;
  for (size_t i = c; i < c + s; ++i) sum += a[i];
  if (static_cast<__int128>(v) <= sum) return;
  const __int128 excess = static_cast<__int128>(v) - sum;
  const __int128 each = excess / static_cast<__int128>(s);
  const size_t extra = static_cast<size_t>(excess % static_cast<__int128>(s));
  for (size_t i = 0; i < s; ++i) a[c + i] = clamp64(a[c + i] + each + (i < extra ? 1 : 0));
}

void share_evenly(std::vector<int64_t>& out, const std::vector<size_t>& columns, int64_t total) {
  if (columns.empty()) return;
  const int64_t k = static_cast<int64_t>(columns.size());
  const int64_t each = total / k;
  const int64_t rest = total % k;
  for (size_t i = 0; i < columns.size(); ++i) {
    out[columns[i]] = clamp64(static_cast<__int128>(out[columns[i]]) + each + (static_cast<int64_t>(i) < rest ? 1 : 0));
  }
}

std::vector<int64_t> distribute_auto(const std::vector<int64_t>& min, const std::vector<int64_t>& max,
                                     int64_t avail) {
  const size_t n = min.size();
  std::vector<int64_t> out(n, 0);
  if (n == 0) return out;
  const __int128 total_min = sum128(min);
  const __int128 total_max = sum128(max);
  const __int128 a = avail;
  if (a >= total_max && total_max <= 0) {
    share_evenly(out, all_columns(n), avail);
    return out;
  }
  if (a >= total_max) {
    const __int128 extra = a - total_max;
    for (size_t i = 0; i < n; ++i) out[i] = clamp64(max[i] + (static_cast<__int128>(max[i]) * extra) / total_max);
  } else if (a <= total_min) {
    return capped_minimums(min, avail);
  } else {
    const __int128 extra = a - total_min;
    const __int128 range = total_max - total_min;
    for (size_t i = 0; i < n; ++i) {
      out[i] = clamp64(min[i] + (static_cast<__int128>(max[i] - min[i]) * extra) / range);
    }
  }
  settle_remainder(out, a - sum128(out));
  return out;
}

std::vector<int64_t> distribute_fixed(const std::vector<int64_t>& hinted, const std::vector<bool>& hinted_cols,
                                      int64_t avail) {
  const size_t n = hinted.size();
  std::vector<int64_t> out(n, 0);
  if (n == 0) return out;
  std::vector<size_t> marked, unmarked;
  for (size_t i = 0; i < n; ++i) (hinted_cols[i] ? marked : unmarked).push_back(i);
  if (marked.empty()) {
    share_evenly(out, all_columns(n), avail);
    return out;
  }
  __int128 total_hinted = 0;
  for (size_t i : marked) total_hinted += hinted[i];
  const __int128 a = avail;
  if (a - total_hinted <= 0) {
    // Here total_hinted >= avail >= 1.
    __int128 given = 0;
    for (size_t i : marked) {
      out[i] = clamp64((static_cast<__int128>(hinted[i]) * a) / total_hinted);
      given += out[i];
    }
    share_evenly(out, marked, clamp64(a - given));
  } else {
    for (size_t i : marked) out[i] = hinted[i];
    share_evenly(out, unmarked.empty() ? marked : unmarked, clamp64(a - total_hinted));
  }
  // The rules above already give the exact sum; this keeps it exact whatever the inputs.
  const __int128 diff = a - sum128(out);
  if (diff > 0) {
    share_evenly(out, all_columns(n), clamp64(diff));
  } else if (diff < 0) {
    settle_remainder(out, diff);
  }
  return out;
}

}  // namespace vellora::flowable::table_detail
