// The block box's shared child list, the pieces a split cuts from it, and the child sizes measured once per
// layout key and shared by every piece.
#include <algorithm>
#include <stdexcept>

#include "flowable/container_internal.h"
#include "flowable/limits.h"

namespace vellora::flowable {

using types::Pt;

// An empty list keeps no store, so size and in_flow_count report 0.
ChildList::ChildList(std::vector<BoxedFlowable> boxes) {
  if (boxes.empty()) return;
  auto store = std::make_shared<ChildStore>();
  store->boxes = std::move(boxes);
  const auto& all = store->boxes;
  // Only a list with out-of-flow or null children builds the position table.
  const bool all_in_flow =
      std::all_of(all.begin(), all.end(), [](const BoxedFlowable& b) { return b && !b->out_of_flow(); });
  if (!all_in_flow) {
    auto mixed = std::make_unique<FlowPositions>();
    mixed->rank.assign(all.size(), kNoRank);
    // Positions are visited in order, so in_flow and fixed come out sorted, which the binary
    // searches below rely on; null children get neither a rank nor a place in either list.
    for (size_t p = 0; p < all.size(); ++p) {
      if (!all[p]) continue;
      if (all[p]->out_of_flow()) {
        if (all[p]->is_fixed_positioned()) mixed->fixed.push_back(p);
      } else {
        mixed->rank[p] = mixed->in_flow.size();
        mixed->in_flow.push_back(p);
      }
    }
    store->mixed = std::move(mixed);
  }
  store_ = std::move(store);
}

size_t ChildList::size() const {
  if (!piece_) return store_ ? store_->boxes.size() : 0;
  // A piece holds its position window plus every fixed-positioned child outside it: 6 boxes with
  // fixed children at 1 and 5 and a window [2, 4) give 2 + 2 = 4.
  return (end_ - begin_) + fixed_outside_count();
}

size_t ChildList::fixed_outside_count() const {
  const std::vector<size_t>* fixed = store_ ? store_->fixed() : nullptr;
  if (!fixed || fixed->empty()) return 0;
  const auto lo = std::lower_bound(fixed->begin(), fixed->end(), begin_);
  const auto hi = std::lower_bound(lo, fixed->end(), end_);
  return fixed->size() - static_cast<size_t>(hi - lo);
}

size_t ChildList::fixed_outside_position(size_t k) const {
  const std::vector<size_t>& fixed = *store_->fixed();
  // Outside fixed children are numbered first those before the window, then those after it: in
  // that example k = 0 gives 1 and k = 1 gives 5.
  const size_t before = static_cast<size_t>(std::lower_bound(fixed.begin(), fixed.end(), begin_) - fixed.begin());
  if (k < before) return fixed[k];
  const size_t after = static_cast<size_t>(std::lower_bound(fixed.begin(), fixed.end(), end_) - fixed.begin());
  return fixed[after + (k - before)];
}

ChildList::Source ChildList::source(size_t i) const {
  size_t p = i;
  if (piece_) {
    if (i < end_ - begin_) {
      p = begin_ + i;
      // The lead and trail pieces stand at their own positions in place of the shared child;
      // ChildPlacements::of sizes them from its lead or trail entry.
      if (lead_ && p == lead_position_) return Source{lead_.get(), true, true, 0, false};
      if (trail_ && p + 1 == end_) return Source{trail_.get(), true, false, 0, false};
    } else {
      p = fixed_outside_position(i - (end_ - begin_));
    }
  }
  Source s;
  s.box = store_->boxes[p].get();
  s.rank = store_->rank_of_position(p);
  // Out-of-flow children carry kNoRank and so get no shared size.
  s.in_flow = s.rank != kNoRank;
  return s;
}

ChildList::Source ChildList::in_flow_source(size_t j) const {
  Source s;
  if (piece_ && lead_) {
    if (j == 0) return Source{lead_.get(), true, true, 0, false};
    --j;
  }
  // In-flow order is the lead, then the shared ranks [first_, last_), then the trail.
  if (piece_ && j >= window_size()) return Source{trail_.get(), true, false, 0, false};
  s.rank = (piece_ ? first_ : 0) + j;
  s.box = store_->boxes[store_->position_of_rank(s.rank)].get();
  s.in_flow = true;
  return s;
}

size_t ChildList::in_flow_position(size_t j) const {
  if (piece_ && lead_) {
    if (j == 0) return lead_position_;
    --j;
  }
  if (piece_ && j >= window_size()) return end_ - 1;
  return store_->position_of_rank((piece_ ? first_ : 0) + j);
}

const Flowable* ChildList::operator[](size_t i) const { return source(i).box; }

const Flowable* ChildList::at(size_t i) const {
  if (i >= size()) throw std::out_of_range("ChildList::at");
  return source(i).box;
}

size_t ChildList::in_flow_count() const {
  if (!piece_) return store_ ? store_->in_flow_count() : 0;
  return (lead_ ? 1 : 0) + window_size() + (trail_ ? 1 : 0);
}

const Flowable* ChildList::in_flow(size_t j) const { return in_flow_source(j).box; }

ChildList ChildList::first_part(size_t n, BoxedFlowable last, bool at_break) const {
  ChildList out;
  out.store_ = store_;
  out.piece_ = true;
  out.begin_ = piece_ ? begin_ : 0;
  // A cut child's head ends the slice; else the out-of-flow children after the last whole child go with the next,
  // unless a forced break stands between them and it.
  if (last) {
    // With a cut, the window ends just after the cut child, whose head becomes the trail there.
    // With in-flow children at positions 0, 2 and 3, first_part(1, head, false) gives the window
    // [0, 3), shared rank 0 and the trail at 2.
    out.end_ = in_flow_position(n) + 1;
  } else if (at_break && n < in_flow_count()) {
    out.end_ = in_flow_position(n);
  } else {
    out.end_ = n > 0 ? in_flow_position(n - 1) + 1 : out.begin_;
  }
  size_t taken = n;
  // A lead piece counts as one of the n children taken.
  if (piece_ && lead_ && taken > 0) {
    out.lead_ = lead_;
    out.lead_position_ = lead_position_;
    --taken;
  }
  // A split never keeps this list's trail piece whole in the first part: the trail is the last in-flow child, and
  // a cut that takes every in-flow child whole is no cut.
  out.first_ = piece_ ? first_ : 0;
  out.last_ = out.first_ + std::min(taken, piece_ ? window_size() : in_flow_count());
  if (last) out.trail_ = std::shared_ptr<const Flowable>(std::move(last));
  return out;
}

ChildList ChildList::rest_part(BoxedFlowable first, size_t from, bool at_break) const {
  ChildList out;
  out.store_ = store_;
  out.piece_ = true;
  out.end_ = piece_ ? end_ : store_->boxes.size();
  // `from` counts this list's in-flow children; a split always leaves at least one behind (from >= 1). A cut
  // child's rest stands where the child stood.
  out.begin_ = !first && at_break ? in_flow_position(from) : in_flow_position(from - 1) + (first ? 0 : 1);
  if (first) {
    out.lead_ = std::shared_ptr<const Flowable>(std::move(first));
    out.lead_position_ = out.begin_;
  }
  const size_t lead = piece_ && lead_ ? 1 : 0;
  const size_t begin = piece_ ? first_ : 0;
  const size_t end = piece_ ? last_ : in_flow_count();
  // from counts the lead too, so the lead is taken off before shared ranks are skipped.
  const size_t skip = from > lead ? from - lead : 0;
  out.first_ = std::min(begin + skip, end);
  out.last_ = end;
  // When from reaches every in-flow child, the trail was the cut child, and its rest, the new
  // lead, takes its place.
  if (piece_ && trail_ && from < in_flow_count()) out.trail_ = trail_;
  return out;
}

ChildList ChildList::with_first_in_flow(BoxedFlowable box) const {
  ChildList out = *this;
  // A whole list first becomes a piece over every position and every shared rank.
  if (!piece_) {
    out.piece_ = true;
    out.begin_ = 0;
    out.end_ = size();
    out.first_ = 0;
    out.last_ = in_flow_count();
  }
  std::shared_ptr<const Flowable> shared(std::move(box));
  if (out.lead_) {
    out.lead_ = std::move(shared);
  } else if (out.first_ < out.last_) {
    out.lead_position_ = store_->position_of_rank(out.first_++);
    out.lead_ = std::move(shared);
  } else {
    out.trail_ = std::move(shared);
  }
  return out;
}

Placement ChildPlacements::of(const ChildList::Source& s) const {
  if (s.piece) return s.lead ? lead_ : trail_;
  if (!s.in_flow || !sizes_) return std::nullopt;
  return sizes_->size_of(s.rank);
}

Placement ChildPlacements::operator[](size_t i) const { return of(children_.source(i)); }

Pt ChildPlacements::in_flow_height(size_t j) const {
  const Placement p = of(children_.in_flow_source(j));
  return p ? p->height : Pt();
}

std::shared_ptr<const ChildSizes> child_sizes(const ChildStore& store, Pt width, Pt height, size_t a, size_t b,
                                              bool deep) {
  // Sizes are memoised per whole milli-point width and height, and any entry covering ranks [a, b)
  // is reused; a deep call skips the memo and leaves every size 0, counting only breaks.
  const int64_t kw = width.to_milli(), kh = height.to_milli();
  if (!deep) {
    std::lock_guard<std::mutex> lock(store.mutex);
    for (const auto& s : store.sizes) {
      if (s->covers(kw, kh, a, b)) return s;
    }
  }
  auto out = std::make_shared<ChildSizes>();
  out->width_milli = kw;
  out->height_milli = kh;
  out->from = a;
  out->to = b;
  // There is one entry more than children: entry k holds the height and break sums of ranks a to a
  // + k - 1, and the last entry holds the totals.
  out->entries.resize(b - a + 1);
  bool prev_break_after = false;
  for (size_t r = a; r < b; ++r) {
    const Flowable& child = *store.boxes[store.position_of_rank(r)];
    const PaginationSpec p = child.pagination();
    ChildSizes::Entry& e = out->entries[r - a];
    ChildSizes::Entry& next = out->entries[r - a + 1];
    if (!deep) {
      const WrapSize ws = child.wrap(width, height);
      e.size = types::Size{ws.first, ws.second};
    }
    const int64_t h = e.size.height.to_milli();
    next.height_sum = e.height_sum + static_cast<uint64_t>(h);
    out->magnitude_milli = add_magnitude(out->magnitude_milli, e.size.height);
    // The breaks between this child and the one before it count once both lie in the run.
    uint64_t between = 0;
    // The breaks at the join of r - 1 and r are the previous child's break after plus this one's
    // break before, so both set count 2; the first child's break before is left out.
    if (r > a) between = uint64_t{prev_break_after} + uint64_t{p.break_before != BreakAfter::Auto};
    next.break_sum = e.break_sum + between;
    prev_break_after = p.break_after != BreakAfter::Auto;
  }
  if (deep) return out;
  // The mutex is held only to read and to publish, not while children are wrapped.
  std::lock_guard<std::mutex> lock(store.mutex);
  // An entry at the same key covering other children gives way to the newer one.
  std::erase_if(store.sizes, [&](const auto& s) { return s->width_milli == kw && s->height_milli == kh; });
  // At the cap, the oldest entry is dropped.
  if (store.sizes.size() >= kContainerSizeMemoEntries) store.sizes.erase(store.sizes.begin());
  store.sizes.push_back(out);
  return out;
}

}  // namespace vellora::flowable
