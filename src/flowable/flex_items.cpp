// The flex container's shared item list, the windows a split of a wrapping row cuts from it, and the memos of
// the greedy lines of those items and of their minimum widths.
#include <algorithm>

#include "flowable/container_internal.h"
#include "flowable/flex_internal.h"
#include "flowable/inline_block.h"
#include "flowable/leaf.h"
#include "flowable/limits.h"
#include "flowable/meta.h"
#include "flowable/svg_flowable.h"

namespace vellora::flowable {

namespace {

// The box an item holds, seen through what only carries it: metadata, or a line of inline boxes holding it alone.
const Flowable& carried(const Flowable& f) {
  const Flowable* p = &f;
  for (int depth = 0; depth < 4; ++depth) {
    if (const auto* meta = dynamic_cast<const MetaFlowable*>(p)) {
      p = &meta->inner();
    } else if (const auto* run = dynamic_cast<const InlineBlockLayoutFlowable*>(p);
               run && run->box_count() == 1 && run->box(0)) {
      p = run->box(0);
    } else {
      break;
    }
  }
  return *p;
}

// An item's minimum width, where a picture sized from its own size keeps that size: a row gives it room before
// it scales down, as a column of a table does not.
std::optional<types::Pt> narrowest_width(const Flowable& f) {
  const Flowable& inner = carried(f);
  if (const auto* img = dynamic_cast<const ImageFlowable*>(&inner); img && img->fit.shrink_to_width) {
    return img->width;
  }
  if (const auto* svg = dynamic_cast<const SvgFlowable*>(&inner); svg && svg->fit.shrink_to_width) {
    return svg->width;
  }
  const std::optional<types::Pt> m = f.min_content_width();
  return m ? std::optional<types::Pt>(at_least_own_edges(f, *m)) : std::nullopt;
}

}  // namespace

FlexItems::FlexItems(std::vector<FlexItem> items) {
  if (items.empty()) return;
  store_ = std::make_shared<FlexItemStore>();
  store_->items = std::move(items);
}

size_t FlexItems::size() const {
  if (!piece_) return store_ ? store_->items.size() : 0;
  return lead_count() + (last_ - first_);
}

const FlexItem& FlexItems::operator[](size_t i) const {
  if (i < lead_count()) return (*lead_)[i];
  return store_->items[shared_position(i)];
}

FlexItem& FlexItems::operator[](size_t i) { return own()[i]; }

void FlexItems::push_back(FlexItem item) { own().push_back(std::move(item)); }

std::vector<FlexItem>& FlexItems::own() {
  if (!piece_ && store_ && store_.use_count() == 1) {
    store_->forget();
    return store_->items;
  }
  auto mine = std::make_shared<FlexItemStore>();
  mine->items.reserve(size());
  for (const FlexItem& it : *this) mine->items.push_back(it);
  *this = FlexItems();
  store_ = std::move(mine);
  return store_->items;
}

size_t FlexItems::shared_end() const {
  if (piece_) return last_;
  return store_ ? store_->items.size() : 0;
}

FlexItems FlexItems::shared_all() const {
  FlexItems out;
  out.store_ = store_;
  return out;
}

std::optional<types::Pt> FlexItems::minimum(size_t i) const {
  const FlexItem& it = (*this)[i];
  if (!it.flowable) return std::nullopt;
  if (!store_ || i < lead_count()) return narrowest_width(*it.flowable);
  const size_t p = shared_position(i);
  {
    std::lock_guard<std::mutex> lock(store_->mutex);
    if (p < store_->minimum_asked.size() && store_->minimum_asked[p]) return store_->minimums[p];
  }
  const std::optional<types::Pt> m = narrowest_width(*it.flowable);
  std::lock_guard<std::mutex> lock(store_->mutex);
  if (store_->minimum_asked.size() < store_->items.size()) {
    store_->minimum_asked.resize(store_->items.size(), false);
    store_->minimums.resize(store_->items.size());
  }
  store_->minimum_asked[p] = true;
  store_->minimums[p] = m;
  return m;
}

FlexItems FlexItems::slice(size_t from, size_t to) const {
  to = std::min(to, size());
  from = std::min(from, to);
  if (from == to) return FlexItems();
  const size_t lead = lead_count();
  FlexItems out;
  out.store_ = store_;
  out.piece_ = true;
  if (from == 0 && to >= lead) {
    out.lead_ = lead_;
  } else if (from < lead) {
    const auto at = [&](size_t i) { return lead_->begin() + static_cast<ptrdiff_t>(i); };
    out.lead_ = std::make_shared<const std::vector<FlexItem>>(at(from), at(std::min(to, lead)));
  }
  out.first_ = shared_position(std::max(from, lead));
  out.last_ = shared_position(std::max(to, lead));
  return out;
}

FlexItems FlexItems::after_pieces(std::vector<FlexItem> pieces, size_t from) const {
  for (size_t i = from; i < lead_count(); ++i) pieces.push_back((*lead_)[i]);
  FlexItems out;
  out.store_ = store_ ? store_ : std::make_shared<FlexItemStore>();
  out.piece_ = true;
  out.lead_ = std::make_shared<const std::vector<FlexItem>>(std::move(pieces));
  const size_t lead = lead_count();
  const size_t n = size();
  out.first_ = store_ ? shared_position(std::clamp(from, lead, n)) : 0;
  out.last_ = store_ ? shared_position(std::max(n, lead)) : 0;
  return out;
}

std::shared_ptr<FlexLineMemo> FlexItemStore::memo(const std::array<int64_t, 5>& key) {
  std::lock_guard<std::mutex> lock(mutex);
  // The size a column's pieces are measured at comes back on every page, between the sizes each head is drawn at.
  for (auto it = memos.begin(); it != memos.end(); ++it) {
    if ((*it)->key != key) continue;
    std::shared_ptr<FlexLineMemo> hit = *it;
    memos.erase(it);
    memos.push_back(hit);
    return hit;
  }
  if (memos.size() >= kFlexLineMemoEntries) memos.erase(memos.begin());
  auto made = std::make_shared<FlexLineMemo>();
  made->key = key;
  memos.push_back(made);
  return made;
}

std::shared_ptr<const FlexColumnSizes> FlexItemStore::column_sizes(FlexLineMemo& memo, size_t a, size_t b,
                                                                   types::Pt avail_w, types::Pt avail_h) const {
  std::shared_ptr<const FlexColumnSizes> known;
  {
    std::lock_guard<std::mutex> lock(memo.mutex);
    known = memo.column;
  }
  if (known && known->covers(a, b)) return known;
  // A run apart from the known one replaces it: the pieces a column's heads are drawn from follow each other.
  if (known && (b <= known->from || known->to <= a)) known = nullptr;
  auto made = std::make_shared<FlexColumnSizes>();
  made->from = known ? std::min(a, known->from) : a;
  made->to = known ? std::max(b, known->to) : b;
  const size_t n = made->to - made->from;
  made->sizes.resize(n);
  made->height_sum.resize(n + 1);
  int64_t sum = 0;
  uint64_t magnitude = 0;
  for (size_t i = 0; i < n; ++i) {
    const size_t p = made->from + i;
    types::Size s;
    if (known && known->covers(p, p + 1)) {
      s = known->size_of(p);
    } else if (const FlexItem& it = items[p]; it.flowable) {
      const WrapSize ws = it.flowable->wrap(avail_w, avail_h);
      s = {ws.first, ws.second};
    }
    made->sizes[i] = s;
    const int64_t h = s.height.to_milli();
    magnitude = add_magnitude(magnitude, s.height);
    // Past the bound the sums are never read: wrapping keeps them defined.
    sum = static_cast<int64_t>(static_cast<uint64_t>(sum) + static_cast<uint64_t>(h));
    made->height_sum[i + 1] = sum;
  }
  made->magnitude_milli = magnitude;
  std::lock_guard<std::mutex> lock(memo.mutex);
  memo.column = made;
  return made;
}

void FlexItemStore::forget() {
  std::lock_guard<std::mutex> lock(mutex);
  memos.clear();
  minimums.clear();
  minimum_asked.clear();
}

}  // namespace vellora::flowable
