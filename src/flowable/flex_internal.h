// The shared items of flex containers, and the lines of a wrapping row and the item sizes of a column remembered
// per layout key. Internal to src/flowable.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "flowable/flex.h"

namespace vellora::flowable {

// One greedy line of the shared items, by the position it starts at.
struct FlexStoredLine {
  size_t end = 0;                                // position after its last item
  std::shared_ptr<const FlexLineLayout> layout;  // its item_indices left empty: a line is a run of positions
  // Once summed: the milli-point cross sizes of this line and every line after it to the end of the items, and
  // how many lines those are.
  bool summed = false;
  __int128 below_milli = 0;
  size_t lines_below = 0;
};

// The wrapped sizes of the shared items of positions [from, to) in a column at one key, with running sums of their
// heights, so that the pieces a column's cuts leave measure nothing their source measured.
struct FlexColumnSizes {
  size_t from = 0;
  size_t to = 0;
  std::vector<types::Size> sizes;    // of position from + i
  std::vector<int64_t> height_sum;   // milli-point heights of positions [from, from + i); to - from + 1 entries
  uint64_t magnitude_milli = 0;      // the sum of every |height| (saturating), a bound on every partial sum

  bool covers(size_t a, size_t b) const { return from <= a && b <= to; }
  types::Size size_of(size_t p) const { return sizes[p - from]; }
  // Milli-point height of positions [a, b), exact while the magnitude stays below the saturation bound.
  int64_t height_between(size_t a, size_t b) const { return height_sum[b - from] - height_sum[a - from]; }
};

// The lines met so far at one key: available width and height, resolved gap and font-size bases (milli-points);
// for a column, the sizes of its items measured so far.
struct FlexLineMemo {
  std::array<int64_t, 5> key{};
  std::mutex mutex;
  std::unordered_map<size_t, FlexStoredLine> lines;
  std::shared_ptr<const FlexColumnSizes> column;
};

// The items a builder handed to a flex container, kept once for the box, its copies and its pieces.
struct FlexItemStore {
  std::vector<FlexItem> items;
  std::mutex mutex;
  std::vector<std::shared_ptr<FlexLineMemo>> memos;  // oldest first
  // The minimum of each item once asked, by position: a row lays out again at every height it is offered.
  std::vector<std::optional<types::Pt>> minimums;
  std::vector<bool> minimum_asked;

  // The memo at this key, made when missing (the one least recently asked for dropped past the bound).
  std::shared_ptr<FlexLineMemo> memo(const std::array<int64_t, 5>& key);
  // The sizes of the items of positions [a, b) wrapped at (avail_w, avail_h), from `memo` when it holds them, else
  // measured now (what it holds is reused) and remembered there.
  std::shared_ptr<const FlexColumnSizes> column_sizes(FlexLineMemo& memo, size_t a, size_t b, types::Pt avail_w,
                                                      types::Pt avail_h) const;
  // Forgets every memo: the items changed.
  void forget();
};

}  // namespace vellora::flowable
