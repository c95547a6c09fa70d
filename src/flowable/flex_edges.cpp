// A flex container's items take their percentage margins and padding of the container's width: the container
// lays out a copy of itself whose items' boxes hold those edges in points.
#include <initializer_list>

#include "flowable/container.h"
#include "flowable/container_internal.h"
#include "flowable/flex.h"
#include "flowable/meta.h"
#include "flowable/positioned.h"

namespace vellora::flowable {

using types::Pt;

namespace {

// How many wrappers carried_box looks through.
constexpr int kCarrierDepth = 4;

bool is_percentage(const LengthSpec& l) {
  return l.kind == LengthSpec::Kind::Percent || (l.kind == LengthSpec::Kind::Calc && l.calc.percent != 0.0f);
}

bool has_percentage_edge(const BoxSides& s) {
  for (const BoxEdges* e : {&s.margin, &s.padding}) {
    for (const LengthSpec* l : {&e->top, &e->right, &e->bottom, &e->left}) {
      if (is_percentage(*l)) return true;
    }
  }
  return false;
}

// Whether the block box an item carries has a percentage margin or padding.
bool carries_percentage_edge(const Flowable& item) {
  const auto* box = dynamic_cast<const ContainerFlowable*>(&carried_box(item));
  return box && has_percentage_edge(*box->sides);
}

// A copy of `f` whose carried box has its percentage margins and padding, the vertical ones too, in points of
// `base`, rebuilt through the wrappers that carry it; null when that box has none. The box gets a layout memo of
// its own: its sizes differ from the original's at the same width.
BoxedFlowable with_edges_in_points(const Flowable& f, Pt base, int depth) {
  if (depth < kCarrierDepth) {
    if (const auto* meta = dynamic_cast<const MetaFlowable*>(&f)) {
      BoxedFlowable inner = with_edges_in_points(meta->inner(), base, depth + 1);
      if (!inner) return nullptr;
      return std::make_unique<MetaFlowable>(std::move(inner), *meta->pairs());
    }
    if (const auto* rel = dynamic_cast<const RelativePositionedFlowable*>(&f); rel && rel->inner) {
      BoxedFlowable inner = with_edges_in_points(*rel->inner, base, depth + 1);
      if (!inner) return nullptr;
      auto out = std::make_unique<RelativePositionedFlowable>(*rel);
      out->inner = std::move(inner);
      return out;
    }
  }
  const auto* box = dynamic_cast<const ContainerFlowable*>(&f);
  if (!box || !has_percentage_edge(*box->sides)) return nullptr;
  auto out = std::make_unique<ContainerFlowable>(*box);
  out->layout_cache = LazyShared<ContainerLayoutCache>();
  BoxSides& sides = out->sides.edit();
  for (BoxEdges* e : {&sides.margin, &sides.padding}) {
    for (LengthSpec* l : {&e->top, &e->right, &e->bottom, &e->left}) {
      if (is_percentage(*l)) *l = LengthSpec::Points(l->resolve_width(base, box->em_base, box->rem_base));
    }
  }
  return out;
}

}  // namespace

std::shared_ptr<const FlexFlowable> FlexFlowable::with_item_edges_at(Pt avail_w) const {
  if (!item_edges_of_container) return nullptr;
  FlexCacheSlot& slot = *layout_cache;
  uint8_t asked = slot.percent_edges.load(std::memory_order_acquire);
  if (asked == 0) {
    asked = 1;
    for (const FlexItem& it : items) {
      if (it.flowable && carries_percentage_edge(*it.flowable)) {
        asked = 2;
        break;
      }
    }
    slot.percent_edges.store(asked, std::memory_order_release);
  }
  if (asked == 1) return nullptr;
  const int64_t key = avail_w.to_milli();
  {
    std::lock_guard<std::mutex> lock(slot.mutex);
    if (slot.with_edges && slot.edges_key == key) return slot.with_edges;
  }
  std::vector<FlexItem> resolved;
  resolved.reserve(items.size());
  for (const FlexItem& it : items) {
    BoxedFlowable f = it.flowable ? with_edges_in_points(*it.flowable, avail_w, 0) : nullptr;
    if (f) {
      resolved.emplace_back(std::move(f), it.grow, it.shrink, it.basis, it.align_self);
    } else {
      resolved.push_back(it);
    }
  }
  auto copy = std::make_shared<FlexFlowable>(*this);
  copy->items = FlexItems(std::move(resolved));
  copy->layout_cache = std::make_shared<FlexCacheSlot>();
  copy->item_edges_of_container = false;
  std::lock_guard<std::mutex> lock(slot.mutex);
  slot.edges_key = key;
  slot.with_edges = copy;
  return copy;
}

}  // namespace vellora::flowable
