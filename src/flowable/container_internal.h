// The shared child list of block boxes and the child sizes remembered per layout key. Internal to src/flowable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "flowable/container.h"

namespace vellora::flowable {

// While the magnitudes of some heights sum to at most this (2e9 pt), no partial sum of them reaches the range
// where Pt saturates, so their sum in one step equals their sum added one by one.
inline constexpr uint64_t kExactSumLimitMilli = 2'000'000'000'000;

// `sum` plus |h| in milli-points, saturating: the magnitude bound that running sums of heights are checked against.
inline uint64_t add_magnitude(uint64_t sum, types::Pt h) {
  const int64_t m = h.to_milli();
  const uint64_t a = m < 0 ? 0 - static_cast<uint64_t>(m) : static_cast<uint64_t>(m);
  return a > UINT64_MAX - sum ? UINT64_MAX : sum + a;
}

// The rank of a box that is not in flow (out of flow, or missing).
inline constexpr size_t kNoRank = SIZE_MAX;

// The boxes a builder handed to a block box, kept once for the box, its copies and every piece cut from them.
// Positions of the in-flow boxes and of the boxes positioned against the page of a list that mixes in-flow and
// out-of-flow boxes, and each position's rank among the in-flow ones (kNoRank for the rest).
struct FlowPositions {
  std::vector<size_t> in_flow;
  std::vector<size_t> fixed;
  std::vector<size_t> rank;
};

struct ChildStore {
  std::vector<BoxedFlowable> boxes;
  // Null when every box is in flow (nearly every list): a box's rank is then its position.
  std::unique_ptr<const FlowPositions> mixed;
  // Child sizes measured at recent keys, oldest first.
  mutable std::mutex mutex;
  mutable std::vector<std::shared_ptr<const ChildSizes>> sizes;

  size_t in_flow_count() const { return mixed ? mixed->in_flow.size() : boxes.size(); }
  const std::vector<size_t>* fixed() const { return mixed ? &mixed->fixed : nullptr; }
  size_t position_of_rank(size_t r) const { return mixed ? mixed->in_flow[r] : r; }
  size_t rank_of_position(size_t p) const { return mixed ? mixed->rank[p] : p; }
};

// The wrapped sizes of the in-flow boxes of ranks [from, to) at one (content width, child height), with running
// sums so that the stacked height of any run of them is one subtraction.
struct ChildSizes {
  struct Entry {
    types::Size size;          // of rank from + i (unused in the last entry)
    uint64_t height_sum = 0;   // milli-point heights of ranks [from, from + i), summed modulo 2^64
    uint64_t break_sum = 0;    // forced breaks between neighbours both in ranks [from, from + i)
  };
  int64_t width_milli = 0;
  int64_t height_milli = 0;
  size_t from = 0;
  size_t to = 0;
  std::vector<Entry> entries;   // to - from + 1
  uint64_t magnitude_milli = 0; // the sum of every |height| (saturating), a bound on every partial sum

  bool covers(int64_t w, int64_t h, size_t a, size_t b) const {
    return w == width_milli && h == height_milli && from <= a && b <= to;
  }
  types::Size size_of(size_t r) const { return entries[r - from].size; }
  // Milli-point height of ranks [a, b), exact while the magnitude stays below the saturation bound.
  int64_t height_between(size_t a, size_t b) const {
    return static_cast<int64_t>(entries[b - from].height_sum - entries[a - from].height_sum);
  }
  // Forced breaks between neighbours inside ranks [a, b), b > a.
  uint64_t breaks_inside(size_t a, size_t b) const {
    return entries[b - from].break_sum - entries[a + 1 - from].break_sum;
  }
};

// The sizes of the in-flow boxes of ranks [a, b) at (content width, child height): remembered ones when an entry
// covers them, else measured now and remembered. Under `deep` every size is zero and nothing is remembered.
std::shared_ptr<const ChildSizes> child_sizes(const ChildStore& store, types::Pt width, types::Pt height, size_t a,
                                              size_t b, bool deep);

// The box a flowable carries, seen through metadata and relative-position wrappers (at most four deep).
const Flowable& carried_box(const Flowable& f);

// A width a box asked for (its intrinsic or minimum width), raised, for a box without content, to what its own
// margins, borders and padding take: such a box asks for no width, yet its edges still take room.
types::Pt at_least_own_edges(const Flowable& f, types::Pt asked);

}  // namespace vellora::flowable
