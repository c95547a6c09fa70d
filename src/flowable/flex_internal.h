// The shared items of flex containers and the lines of a wrapping row remembered per layout key. Internal to
// src/flowable.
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

// The lines met so far at one key: available width and height, resolved gap and font-size bases (milli-points).
struct FlexLineMemo {
  std::array<int64_t, 5> key{};
  std::mutex mutex;
  std::unordered_map<size_t, FlexStoredLine> lines;
};

// The items a builder handed to a flex container, kept once for the box, its copies and its pieces.
struct FlexItemStore {
  std::vector<FlexItem> items;
  std::mutex mutex;
  std::vector<std::shared_ptr<FlexLineMemo>> memos;  // oldest first
  // The minimum of each item once asked, by position: a row lays out again at every height it is offered.
  std::vector<std::optional<types::Pt>> minimums;
  std::vector<bool> minimum_asked;

  // The memo at this key, made when missing (the oldest one dropped past the bound).
  std::shared_ptr<FlexLineMemo> memo(const std::array<int64_t, 5>& key);
  // Forgets every memo: the items changed.
  void forget();
};

}  // namespace vellora::flowable
