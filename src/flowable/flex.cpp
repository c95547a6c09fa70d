// Flex layout: item content sizes, greedy line breaking, growing and shrinking the items of a line, and the cached
// layout.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "flowable/container_internal.h"
#include "flowable/flex.h"
#include "flowable/flex_internal.h"
#include "flowable/nesting.h"

namespace vellora::flowable {

using types::Pt;

namespace {

bool definite_basis(const std::optional<LengthSpec>& b) {
  return b && b->kind != LengthSpec::Kind::Auto && b->kind != LengthSpec::Kind::Inherit &&
         b->kind != LengthSpec::Kind::Initial;
}

// The width an item wants without a basis: its intrinsic width, else its wrapped width, never past avail_w.
Pt content_size(const Flowable& f, Pt avail_w, Pt avail_h) {
  const std::optional<Pt> iw = f.intrinsic_width();
  const Pt w = iw ? at_least_own_edges(f, *iw) : f.wrap(avail_w, avail_h).first;
  return std::min(w, avail_w);
}

types::Size size_of(const WrapSize& s) { return {s.first, s.second}; }

// A term k x base in milli-points, unrounded; 0 where resolving it gives 0 (a factor or product not finite).
double exact_term(float k, Pt base) {
  if (!std::isfinite(base.to_f32() * k)) return 0.0;
  return static_cast<double>(k) * static_cast<double>(base.to_milli());
}

// The width `l` resolves to against the row's width, in milli-points before rounding.
double exact_milli(const LengthSpec& l, Pt avail_w, Pt em_base, Pt rem_base) {
  switch (l.kind) {
    case LengthSpec::Kind::Points:
      return static_cast<double>(l.pt.to_milli());
    case LengthSpec::Kind::Percent:
      return exact_term(l.factor, avail_w);
    case LengthSpec::Kind::Em:
      return exact_term(l.factor, em_base);
    case LengthSpec::Kind::Rem:
      return exact_term(l.factor, rem_base);
    case LengthSpec::Kind::Calc:
      return static_cast<double>(l.calc.pt.to_milli()) + exact_term(l.calc.percent, avail_w) +
             exact_term(l.calc.em, em_base) + exact_term(l.calc.rem, rem_base);
    default:
      return 0.0;
  }
}

// An item of a line too wide for its row that can give up width: its place in the line, size and minimum in
// milli-points, its weight (shrink x size) and the share of that weight at which it reaches its minimum.
struct Shrinker {
  size_t j = 0;
  int64_t size = 0;
  int64_t min = 0;
  double weight = 0.0;
  double ratio = 0.0;
};

// When the line's items, each that can shrink taken at least at its minimum, are wider than `space`, every item
// whose shrink is above 0 and whose minimum is known gives up width in proportion to shrink x size, but stops at
// its minimum and leaves the rest to the others; one below its minimum is raised to it. The others keep their
// sizes. `sizes` holds the sizes after growing and receives the final ones; `bases_fit` says whether the sizes
// before growing fitted `space`.
void shrink_to_fit(const FlexItems& list, const std::vector<size_t>& line, const std::vector<bool>& by_content,
                   Pt avail_w, Pt space, bool bases_fit, std::vector<Pt>& sizes) {
  const size_t n = line.size();
  auto can_shrink = [&](size_t j) {
    const FlexItem& it = list[line[j]];
    return it.shrink > 0.0f && it.flowable != nullptr;
  };
  std::vector<std::optional<Pt>> mins(n);
  std::vector<bool> asked(n, false);
  // Never more than the row: a line whose items are each as wide as the row overflows as it did unshrunk.
  auto min_of = [&](size_t j) -> const std::optional<Pt>& {
    if (!asked[j]) {
      const std::optional<Pt> m = list.minimum(line[j]);
      if (m) mins[j] = std::max(std::min(*m, avail_w), Pt());
      asked[j] = true;
    }
    return mins[j];
  };
  __int128 total = 0;
  for (const Pt& s : sizes) total += s.to_milli();
  const int64_t room = space.to_milli();
  if (bases_fit) {
    // Growing filled the row, up to the rounding of the shares, which is no overflow. An item sized by its content
    // is at least as wide as its minimum (both capped at the row): only a basis or growing can leave an item below
    // it, so only those are asked, and rows that fit ask nothing more.
    __int128 below = 0;
    for (size_t j = 0; j < n; ++j) {
      if (by_content[j] || !can_shrink(j)) continue;
      const std::optional<Pt>& m = min_of(j);
      if (m && *m > sizes[j]) below += m->to_milli() - sizes[j].to_milli();
    }
    if (below == 0 || total + below <= room) return;
  }

  __int128 fixed = 0;   // items that keep their size
  __int128 frozen = 0;  // items at their minimum
  std::vector<Shrinker> active;
  for (size_t j = 0; j < n; ++j) {
    const std::optional<Pt> m = can_shrink(j) ? min_of(j) : std::nullopt;
    const int64_t s = sizes[j].to_milli();
    if (!m) {
      fixed += s;
      continue;
    }
    const int64_t lo = m->to_milli();
    // An infinite shrink takes everything from its item first; a huge finite weight does the same.
    const double weight = std::min(static_cast<double>(list[line[j]].shrink), 1e30) * static_cast<double>(s);
    if (s <= lo || !(weight > 0.0)) {
      if (s < lo) sizes[j] = *m;
      frozen += std::max(s, lo);
      continue;
    }
    active.push_back({j, s, lo, weight, static_cast<double>(s - lo) / weight});
  }
  // The items reach their minimums in the order of their ratios: freeze them in that order until those still
  // above their minimum, shrinking at one common ratio, can give up what is left.
  std::sort(active.begin(), active.end(), [](const Shrinker& a, const Shrinker& b) {
    return a.ratio != b.ratio ? a.ratio < b.ratio : a.j < b.j;
  });
  const __int128 target = room - fixed;
  // Sums from the back, so that a huge weight frozen early leaves the others' sum exact.
  std::vector<double> weight_from(active.size() + 1, 0.0);
  __int128 active_size = 0;
  for (size_t i = active.size(); i-- > 0;) {
    weight_from[i] = weight_from[i + 1] + active[i].weight;
    active_size += active[i].size;
  }
  size_t k = 0;
  for (; k < active.size(); ++k) {
    const __int128 excess = frozen + active_size - target;
    if (excess <= 0 || static_cast<double>(excess) / weight_from[k] <= active[k].ratio) break;
    frozen += active[k].min;
    active_size -= active[k].size;
    sizes[active[k].j] = Pt::from_milli(active[k].min);
  }
  if (k == active.size()) return;  // every item at its minimum: the line overflows
  // The rest of the excess, shared by weight; rounding the running share keeps the whole in whole milli-points.
  const __int128 excess = std::max<__int128>(frozen + active_size - target, 0);
  double run = 0.0;
  __int128 given = 0;
  for (size_t i = k; i < active.size(); ++i) {
    const Shrinker& a = active[i];
    run += a.weight;
    const double share = static_cast<double>(excess) * std::min(run / weight_from[k], 1.0);
    const __int128 upto = i + 1 == active.size() ? excess : static_cast<__int128>(std::nearbyint(share));
    const __int128 take = std::max<__int128>(upto - given, 0);
    given = std::max(given, upto);
    sizes[a.j] = Pt::from_milli(std::max<__int128>(a.size - take, a.min));
  }
}

}  // namespace

FlexItem::FlexItem(BoxedFlowable f, float g, float s, std::optional<LengthSpec> b, std::optional<AlignItems> a)
    : flowable(std::move(f)), grow(g), shrink(s), basis(std::move(b)), align_self(a) {}

FlexItem::FlexItem(const FlexItem& o)
    : flowable(o.flowable ? o.flowable->clone_box() : nullptr),
      grow(o.grow),
      shrink(o.shrink),
      basis(o.basis),
      align_self(o.align_self) {}

FlexItem& FlexItem::operator=(const FlexItem& o) {
  if (this != &o) *this = FlexItem(o);
  return *this;
}

BoxedFlowable FlexFlowable::clone_box() const { return std::make_unique<FlexFlowable>(*this); }

std::optional<Pt> FlexFlowable::intrinsic_width() const {
  if (!answers_widths) return std::nullopt;
  return content_width(false);
}

std::optional<Pt> FlexFlowable::min_content_width() const {
  if (answers_widths) return content_width(true);
  NestingGuard guard(this);
  if (guard.deep()) return Pt();
  const bool side_by_side = direction == style::FlexDirectionMode::Row && wrap_mode == style::FlexWrapMode::NoWrap;
  const Pt g = resolved_gap(Pt());  // a percentage gap has no base here
  Pt total;
  bool first = true;
  for (const FlexItem& it : items) {
    if (!it.flowable || it.flowable->out_of_flow()) continue;
    const Pt m = std::max(it.flowable->min_content_width().value_or(Pt()), Pt());
    if (!side_by_side) {
      total = std::max(total, m);
      continue;
    }
    if (!first) total = total + g;
    total = total + m;
    first = false;
  }
  return total;
}

std::optional<Pt> FlexFlowable::content_width(bool minimum) const {
  std::optional<std::optional<Pt>>& kept = minimum ? layout_cache->minimum : layout_cache->intrinsic;
  {
    std::lock_guard<std::mutex> lock(layout_cache->mutex);
    if (kept) return *kept;
  }
  NestingGuard guard(this);
  if (guard.deep()) return Pt();
  const Pt g = resolved_gap(Pt());  // a percentage gap has no base here
  const bool row = direction == style::FlexDirectionMode::Row;
  // A grid's columns are as wide as its widest item; a column, and a wrapping row at its narrowest, hold one item
  // a line.
  const bool widest = grid_columns > 0 || !row || (minimum && wrap_mode == style::FlexWrapMode::Wrap);
  auto measure = [&]() -> std::optional<Pt> {
    Pt total;
    size_t counted = 0;
    for (size_t i = 0; i < items.size(); ++i) {
      const FlexItem& it = items[i];
      if (it.flowable && it.flowable->out_of_flow()) continue;
      const std::optional<Pt> w = item_width(i, minimum, row);
      if (!w) return std::nullopt;
      total = widest ? std::max(total, *w) : (counted > 0 ? total + g : total) + *w;
      ++counted;
    }
    if (grid_columns == 0) return total;
    const int64_t columns = static_cast<int64_t>(std::min<uint64_t>(grid_columns, INT32_MAX));
    return total * columns + g * (columns - 1);
  };
  const std::optional<Pt> w = measure();
  std::lock_guard<std::mutex> lock(layout_cache->mutex);
  kept = w;
  return w;
}

std::optional<Pt> FlexFlowable::item_width(size_t i, bool minimum, bool in_row) const {
  const FlexItem& it = items[i];
  // A basis that is a length is the item's width in a row; at its narrowest, only while the item cannot shrink.
  // An item that grows takes at least its content's width, so `flex: 1` text counts its text.
  std::optional<Pt> basis;
  if (in_row && definite_basis(it.basis) && !(minimum && it.shrink > 0.0f)) {
    const bool length = it.basis->kind == LengthSpec::Kind::Points || it.basis->kind == LengthSpec::Kind::Em ||
                        it.basis->kind == LengthSpec::Kind::Rem ||
                        (it.basis->kind == LengthSpec::Kind::Calc && it.basis->calc.percent == 0.0f);
    if (length) basis = std::max(it.basis->resolve_width(Pt(), em_base, rem_base), Pt());
    if (basis && !(it.grow > 0.0f)) return basis;
  }
  std::optional<Pt> content;
  if (!it.flowable) {
    content = Pt();
  } else if (minimum) {
    content = items.minimum(i);
  } else if (const std::optional<Pt> w = it.flowable->intrinsic_width()) {
    content = std::max(at_least_own_edges(*it.flowable, *w), Pt());
  }
  if (!basis) return content;
  return content ? std::max(*basis, *content) : basis;  // content without an answer: the basis alone
}

types::Size FlexColumnLayout::item_size(size_t k) const {
  if (k < lead_sizes.size()) return lead_sizes[k];
  return shared ? shared->size_of(first + (k - lead_sizes.size())) : types::Size{};
}

FlexFlowable FlexFlowable::with_items(FlexItems new_items, bool clear_break_after) const {
  FlexFlowable f;
  f.items = std::move(new_items);
  f.gap = gap;
  f.pagination_spec = pagination_spec;
  f.pagination_spec.break_before = BreakAfter::Auto;
  if (clear_break_after) f.pagination_spec.break_after = BreakAfter::Auto;
  f.em_base = em_base;
  f.rem_base = rem_base;
  f.direction = direction;
  f.wrap_mode = wrap_mode;
  f.align_items = align_items;
  f.justify_content = justify_content;
  f.align_content = align_content;
  f.item_edges_of_container = item_edges_of_container;
  f.answers_widths = answers_widths;
  f.grid_columns = grid_columns;
  // A piece's items are items of this box or pieces of them, which gain no percentage edges: a box without any
  // hands its answer on, so that its pieces do not look through every item again on each page.
  if (layout_cache->percent_edges.load(std::memory_order_acquire) == 1) {
    f.layout_cache->percent_edges.store(1, std::memory_order_release);
  }
  return f;
}

Pt FlexFlowable::resolved_gap(Pt avail_w) const {
  return std::max(gap.resolve_height(avail_w, em_base, rem_base), Pt());
}

std::vector<std::vector<size_t>> FlexFlowable::row_lines(Pt avail_w, Pt avail_h) const {
  std::vector<std::vector<size_t>> lines;
  for (size_t from = 0; from < items.size();) {
    const size_t to = wrap_mode == style::FlexWrapMode::NoWrap ? items.size() : line_end(items, from, avail_w, avail_h);
    lines.emplace_back();
    for (size_t i = from; i < to; ++i) lines.back().push_back(i);
    from = to;
  }
  return lines;
}

size_t FlexFlowable::line_end(const FlexItems& list, size_t from, Pt avail_w, Pt avail_h) const {
  // Widths are summed before they are rounded onto the milli-point grid, so that items meant to fill the row
  // exactly stay on it while items past it by a milli-point or more wrap. What is stored on that grid (a length, a
  // calc's length part) counts as stored; the rounding of a calc's length part, half a milli-point, and one
  // milli-point for the float factors in all are allowed.
  const double g = static_cast<double>(resolved_gap(avail_w).to_milli());
  double allowed = static_cast<double>(avail_w.to_milli()) + 1.0;
  double used = 0.0;
  for (size_t i = from; i < list.size(); ++i) {
    if (grid_columns > 0 && i - from >= grid_columns) return i;
    const FlexItem& it = list[i];
    double w = 0.0;
    if (definite_basis(it.basis)) {
      w = exact_milli(*it.basis, avail_w, em_base, rem_base);
      if (it.basis->kind == LengthSpec::Kind::Calc) allowed += 0.5;
    } else if (!(it.grow > 0.0f) && it.flowable) {
      w = static_cast<double>(content_size(*it.flowable, avail_w, avail_h).to_milli());
    }
    w = std::max(w, 0.0);
    if (i > from) {
      if (used + g + w > allowed) return i;
      used += g;
    }
    used += w;
  }
  return list.size();
}

FlexLineLayout FlexFlowable::row_line_layout(const std::vector<size_t>& line, Pt avail_w, Pt avail_h) const {
  return line_layout(items, line, avail_w, avail_h);
}

FlexLineLayout FlexFlowable::line_layout(const FlexItems& list, const std::vector<size_t>& line, Pt avail_w,
                                         Pt avail_h) const {
  FlexLineLayout out;
  const size_t n = line.size();
  out.item_indices = line;
  out.main_sizes = line_main_sizes(list, line, avail_w, avail_h);
  out.base_sizes = out.main_sizes;
  out.item_sizes.resize(n);
  // Every item is wrapped once, at its final size.
  Pt cross;
  for (size_t j = 0; j < n; ++j) {
    const FlexItem& it = list[line[j]];
    if (it.flowable) out.item_sizes[j] = size_of(it.flowable->wrap(out.main_sizes[j], avail_h));
    cross = std::max(cross, out.item_sizes[j].height);
  }
  out.cross_size = cross;
  return out;
}

std::vector<Pt> FlexFlowable::line_main_sizes(const FlexItems& list, const std::vector<size_t>& line, Pt avail_w,
                                              Pt avail_h) const {
  const size_t n = line.size();
  std::vector<Pt> sizes(n);
  std::vector<bool> flexible(n, false);
  std::vector<bool> by_content(n, false);
  Pt used;
  float grow_sum = 0.0f;
  for (size_t j = 0; j < n; ++j) {
    const FlexItem& it = list[line[j]];
    const bool grows = it.grow > 0.0f;
    Pt base;
    if (definite_basis(it.basis)) {
      base = std::max(it.basis->resolve_width(avail_w, em_base, rem_base), Pt());
      used = used + base;
    } else if (!grows) {
      base = it.flowable ? std::max(content_size(*it.flowable, avail_w, avail_h), Pt()) : Pt();
      used = used + base;
      by_content[j] = true;
    }
    sizes[j] = base;
    if (grows) {
      flexible[j] = true;
      grow_sum += it.grow;
    }
  }
  const Pt g = resolved_gap(avail_w);
  const Pt space = std::max(avail_w - g * static_cast<int64_t>(n > 0 ? n - 1 : 0), Pt());
  if (std::find(flexible.begin(), flexible.end(), true) != flexible.end()) {
    const Pt free = std::max(space - used, Pt());
    for (size_t j = 0; j < n; ++j) {
      if (!flexible[j]) continue;
      const float share = list[line[j]].grow / grow_sum;
      const Pt extra = std::isfinite(share) ? std::max(free * share, Pt()) : Pt();
      sizes[j] = sizes[j] + extra;
    }
  }
  shrink_to_fit(list, line, by_content, avail_w, space, used <= space, sizes);
  return sizes;
}

std::shared_ptr<FlexLineMemo> FlexFlowable::line_memo(Pt avail_w, Pt avail_h) const {
  if (!items.store_) return nullptr;
  return items.store_->memo({avail_w.to_milli(), avail_h.to_milli(), resolved_gap(avail_w).to_milli(),
                             em_base.to_milli(), rem_base.to_milli()});
}

FlexStoredLine FlexFlowable::shared_line(FlexLineMemo& memo, size_t p, Pt avail_w, Pt avail_h) const {
  {
    std::lock_guard<std::mutex> lock(memo.mutex);
    const auto hit = memo.lines.find(p);
    if (hit != memo.lines.end()) return hit->second;
  }
  const FlexItems all = items.shared_all();
  const size_t end = line_end(all, p, avail_w, avail_h);
  std::vector<size_t> line(end - p);
  for (size_t k = 0; k < line.size(); ++k) line[k] = p + k;
  auto layout = std::make_shared<FlexLineLayout>(line_layout(all, line, avail_w, avail_h));
  layout->item_indices.clear();
  std::lock_guard<std::mutex> lock(memo.mutex);
  FlexStoredLine& slot = memo.lines[p];
  if (!slot.layout) {
    slot.end = end;
    slot.layout = std::move(layout);
  }
  return slot;
}

size_t FlexFlowable::next_line_end(FlexLineMemo* memo, size_t from, Pt avail_w, Pt avail_h) const {
  // A line that starts with a leading piece is not among the shared lines: it is laid out afresh (one a piece).
  if (!memo || from < items.lead_count()) return line_end(items, from, avail_w, avail_h);
  const size_t p = items.shared_position(from);
  const size_t end = std::min(shared_line(*memo, p, avail_w, avail_h).end, items.shared_end());
  return from + (end - p);
}

FlexLineLayout FlexFlowable::line_at(FlexLineMemo* memo, size_t from, size_t to, Pt avail_w, Pt avail_h) const {
  std::vector<size_t> line(to - from);
  for (size_t k = 0; k < line.size(); ++k) line[k] = from + k;
  if (memo && from >= items.lead_count()) {
    const size_t p = items.shared_position(from);
    const FlexStoredLine stored = shared_line(*memo, p, avail_w, avail_h);
    if (stored.end == p + line.size()) {
      FlexLineLayout out = *stored.layout;
      out.item_indices = std::move(line);
      return out;
    }
  }
  return line_layout(items, line, avail_w, avail_h);
}

std::pair<Pt, size_t> FlexFlowable::lines_summary(Pt avail_w, Pt avail_h) const {
  const std::shared_ptr<FlexLineMemo> memo = line_memo(avail_w, avail_h);
  const size_t n = items.size();
  __int128 total = 0;
  size_t count = 0;
  size_t from = 0;
  while (from < items.lead_count()) {
    const size_t end = next_line_end(memo.get(), from, avail_w, avail_h);
    total += line_at(memo.get(), from, end, avail_w, avail_h).cross_size.to_milli();
    ++count;
    from = end;
  }
  if (from < n && memo && items.shared_end() == items.store_->items.size()) {
    // The lines from `from` run to the end of the shared items: their sums are remembered, each line's once.
    std::vector<std::pair<size_t, int64_t>> chain;  // position and cross size of lines not yet summed
    __int128 below = 0;
    size_t lines_below = 0;
    for (size_t p = items.shared_position(from); p < items.shared_end();) {
      const FlexStoredLine line = shared_line(*memo, p, avail_w, avail_h);
      if (line.summed) {
        below = line.below_milli;
        lines_below = line.lines_below;
        break;
      }
      chain.emplace_back(p, line.layout->cross_size.to_milli());
      p = line.end;
    }
    {
      std::lock_guard<std::mutex> lock(memo->mutex);
      for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        below += it->second;
        ++lines_below;
        FlexStoredLine& slot = memo->lines[it->first];
        slot.summed = true;
        slot.below_milli = below;
        slot.lines_below = lines_below;
      }
    }
    total += below;
    count += lines_below;
    from = n;
  }
  // Past the bound where sums saturate, or in a window that stops short of the end: line by line.
  if (from < n || total >= kExactSumLimitMilli) {
    Pt sum;
    count = 0;
    for (size_t i = 0; i < n; ++count) {
      const size_t end = next_line_end(memo.get(), i, avail_w, avail_h);
      sum = sum + line_at(memo.get(), i, end, avail_w, avail_h).cross_size;
      i = end;
    }
    return {sum, count};
  }
  return {Pt::from_milli(total), count};
}

FlexLayoutCache FlexFlowable::cached_layout(Pt avail_w, Pt avail_h) const {
  if (const auto edged = with_item_edges_at(avail_w)) return edged->cached_layout(avail_w, avail_h);
  const int64_t kw = avail_w.to_milli(), kh = avail_h.to_milli();
  {
    std::lock_guard<std::mutex> lock(layout_cache->mutex);
    const auto& hit = layout_cache->entry;
    if (hit && hit->key_width == kw && hit->key_height == kh) return *hit;
  }
  FlexLayoutCache fresh = compute_layout(avail_w, avail_h);
  std::lock_guard<std::mutex> lock(layout_cache->mutex);
  layout_cache->entry = fresh;
  return fresh;
}

FlexLayoutCache FlexFlowable::compute_layout(Pt avail_w, Pt avail_h) const {
  FlexLayoutCache out;
  out.key_width = avail_w.to_milli();
  out.key_height = avail_h.to_milli();
  const bool bounded = avail_h > Pt() && avail_h < kUnboundedHeight;
  NestingGuard guard(this);
  const bool deep = guard.deep();
  if (direction == style::FlexDirectionMode::Column) {
    FlexColumnLayout col;
    const Pt g = resolved_gap(avail_w);
    const size_t n = items.size();
    const size_t lead = std::min(items.lead_count(), n);
    Pt total;
    uint64_t lead_magnitude = 0;
    for (size_t i = 0; i < lead; ++i) {
      const FlexItem& it = items[i];
      const types::Size s = (it.flowable && !deep) ? size_of(it.flowable->wrap(avail_w, avail_h)) : types::Size{};
      col.lead_sizes.push_back(s);
      total = total + s.height;
      lead_magnitude = add_magnitude(lead_magnitude, s.height);
    }
    if (n > lead && !deep) {
      // The shared items are measured once per size for the column and all its pieces.
      const size_t a = items.shared_position(lead), b = items.shared_end();
      col.shared = items.store_->column_sizes(*line_memo(avail_w, avail_h), a, b, avail_w, avail_h);
      col.first = a;
      if (lead_magnitude < kExactSumLimitMilli &&
          col.shared->magnitude_milli < kExactSumLimitMilli - lead_magnitude) {
        total = Pt::from_milli(total.to_milli() + col.shared->height_between(a, b));
      } else {
        for (size_t p = a; p < b; ++p) total = total + col.shared->size_of(p).height;
      }
    }
    col.item_heights = total;
    if (n > 0) total = total + g * static_cast<int64_t>(n - 1);
    col.height = bounded ? avail_h : total;
    out.layout = std::move(col);
    return out;
  }
  if (wrap_mode == style::FlexWrapMode::Wrap) {
    FlexLinesLayout lines;
    Pt total;
    if (!deep) {
      const std::shared_ptr<FlexLineMemo> memo = line_memo(avail_w, avail_h);
      for (size_t from = 0; from < items.size();) {
        const size_t end = next_line_end(memo.get(), from, avail_w, avail_h);
        lines.lines.push_back(line_at(memo.get(), from, end, avail_w, avail_h));
        total = total + lines.lines.back().cross_size;
        from = end;
      }
    }
    out.line_count = lines.lines.size();
    lines.height = bounded ? avail_h : total;
    out.layout = std::move(lines);
    return out;
  }
  std::vector<size_t> all(items.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  FlexLineLayout line = deep ? FlexLineLayout{} : row_line_layout(all, avail_w, avail_h);
  if (deep) {
    line.base_sizes.assign(items.size(), Pt());
    line.main_sizes.assign(items.size(), Pt());
    line.item_sizes.assign(items.size(), types::Size{});
  }
  FlexRowLayout row{std::move(line.base_sizes), std::move(line.main_sizes), std::move(line.item_sizes),
                    bounded ? avail_h : line.cross_size};
  out.line_count = 1;
  out.layout = std::move(row);
  return out;
}

}  // namespace vellora::flowable
