// The flex container's shared item list, the windows a split of a wrapping row cuts from it, and the memo of
// the greedy lines of those items.
#include <algorithm>

#include "flowable/flex_internal.h"
#include "flowable/limits.h"

namespace vellora::flowable {

FlexItems::FlexItems(std::vector<FlexItem> items) {
  if (items.empty()) return;
  store_ = std::make_shared<FlexItemStore>();
  store_->items = std::move(items);
}

size_t FlexItems::size() const {
  if (!piece_) return store_ ? store_->items.size() : 0;
  return (lead_ ? 1 : 0) + (last_ - first_);
}

const FlexItem& FlexItems::operator[](size_t i) const {
  if (lead_ && i == 0) return *lead_;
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

FlexItems FlexItems::slice(size_t from, size_t to) const {
  to = std::min(to, size());
  from = std::min(from, to);
  if (from == to) return FlexItems();
  const size_t lead = lead_ ? 1 : 0;
  FlexItems out;
  out.store_ = store_;
  out.piece_ = true;
  if (lead && from == 0) out.lead_ = lead_;
  out.first_ = shared_position(std::max(from, lead));
  out.last_ = shared_position(std::max(to, lead));
  return out;
}

FlexItems FlexItems::after_piece(FlexItem piece, size_t from) const {
  FlexItems out;
  out.store_ = store_ ? store_ : std::make_shared<FlexItemStore>();
  out.piece_ = true;
  out.lead_ = std::make_shared<const FlexItem>(std::move(piece));
  const size_t lead = lead_ ? 1 : 0;
  const size_t n = size();
  out.first_ = store_ ? shared_position(std::clamp(from, lead, n)) : 0;
  out.last_ = store_ ? shared_position(std::max(n, lead)) : 0;
  return out;
}

std::shared_ptr<FlexLineMemo> FlexItemStore::memo(const std::array<int64_t, 5>& key) {
  std::lock_guard<std::mutex> lock(mutex);
  for (const auto& m : memos) {
    if (m->key == key) return m;
  }
  if (memos.size() >= kFlexLineMemoEntries) memos.erase(memos.begin());
  auto made = std::make_shared<FlexLineMemo>();
  made->key = key;
  memos.push_back(made);
  return made;
}

void FlexItemStore::forget() {
  std::lock_guard<std::mutex> lock(mutex);
  memos.clear();
}

}  // namespace vellora::flowable
