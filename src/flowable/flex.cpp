// Flex layout: item content sizes, greedy line breaking, grow-only flexing of a line, and the cached layout.
#include <algorithm>
#include <cmath>

#include "flowable/flex.h"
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
  const Pt w = iw ? *iw : f.wrap(avail_w, avail_h).first;
  return std::min(w, avail_w);
}

types::Size size_of(const WrapSize& s) { return {s.first, s.second}; }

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

FlexFlowable FlexFlowable::with_items(std::vector<FlexItem> new_items, bool clear_break_after) const {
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
  return f;
}

Pt FlexFlowable::resolved_gap(Pt avail_w) const {
  return std::max(gap.resolve_height(avail_w, em_base, rem_base), Pt());
}

std::vector<std::vector<size_t>> FlexFlowable::row_lines(Pt avail_w, Pt avail_h) const {
  std::vector<std::vector<size_t>> lines;
  if (items.empty()) return lines;
  if (wrap_mode == style::FlexWrapMode::NoWrap) {
    lines.emplace_back();
    for (size_t i = 0; i < items.size(); ++i) lines.back().push_back(i);
    return lines;
  }
  const Pt g = resolved_gap(avail_w);
  std::vector<size_t> line;
  Pt used;
  for (size_t i = 0; i < items.size(); ++i) {
    const FlexItem& it = items[i];
    Pt h;
    if (definite_basis(it.basis)) {
      h = std::max(it.basis->resolve_width(avail_w, em_base, rem_base), Pt());
    } else if (!(it.grow > 0.0f) && it.flowable) {
      h = content_size(*it.flowable, avail_w, avail_h);
    }
    if (!line.empty()) {
      if (used + g + h > avail_w) {
        lines.push_back(std::move(line));
        line.clear();
        used = Pt();
      } else {
        used = used + g;
      }
    }
    line.push_back(i);
    used = used + h;
  }
  lines.push_back(std::move(line));
  return lines;
}

FlexLineLayout FlexFlowable::row_line_layout(const std::vector<size_t>& line, Pt avail_w, Pt avail_h) const {
  FlexLineLayout out;
  const size_t n = line.size();
  out.item_indices = line;
  out.base_sizes.resize(n);
  out.main_sizes.resize(n);
  out.item_sizes.resize(n);
  std::vector<bool> flexible(n, false);
  Pt used;
  float grow_sum = 0.0f;
  for (size_t j = 0; j < n; ++j) {
    const FlexItem& it = items[line[j]];
    const bool grows = it.grow > 0.0f;
    Pt base;
    if (definite_basis(it.basis)) {
      base = std::max(it.basis->resolve_width(avail_w, em_base, rem_base), Pt());
      used = used + base;
    } else if (!grows) {
      base = it.flowable ? std::max(content_size(*it.flowable, avail_w, avail_h), Pt()) : Pt();
      used = used + base;
    }
    out.base_sizes[j] = out.main_sizes[j] = base;
    if (grows) {
      flexible[j] = true;
      grow_sum += it.grow;
    } else if (it.flowable) {
      out.item_sizes[j] = size_of(it.flowable->wrap(base, avail_h));
    }
  }
  if (std::find(flexible.begin(), flexible.end(), true) != flexible.end()) {
    const Pt g = resolved_gap(avail_w);
    const Pt space = std::max(avail_w - g * static_cast<int64_t>(n > 0 ? n - 1 : 0), Pt());
    const Pt free = std::max(space - used, Pt());
    for (size_t j = 0; j < n; ++j) {
      if (!flexible[j]) continue;
      const float share = items[line[j]].grow / grow_sum;
      const Pt extra = std::isfinite(share) ? std::max(free * share, Pt()) : Pt();
      out.base_sizes[j] = out.main_sizes[j] = out.base_sizes[j] + extra;
    }
  }
  Pt cross;
  for (size_t j = 0; j < n; ++j) {
    const FlexItem& it = items[line[j]];
    if (flexible[j] && it.flowable) out.item_sizes[j] = size_of(it.flowable->wrap(out.main_sizes[j], avail_h));
    cross = std::max(cross, out.item_sizes[j].height);
  }
  out.cross_size = cross;
  return out;
}

FlexLayoutCache FlexFlowable::cached_layout(Pt avail_w, Pt avail_h) const {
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
    Pt total;
    for (const FlexItem& it : items) {
      const types::Size s = (it.flowable && !deep) ? size_of(it.flowable->wrap(avail_w, avail_h)) : types::Size{};
      col.item_sizes.push_back(s);
      total = total + s.height;
    }
    if (!items.empty()) total = total + g * static_cast<int64_t>(items.size() - 1);
    col.height = bounded ? avail_h : total;
    out.layout = std::move(col);
    return out;
  }
  if (wrap_mode == style::FlexWrapMode::Wrap) {
    FlexLinesLayout lines;
    Pt total;
    if (!deep) {
      for (const auto& line : row_lines(avail_w, avail_h)) {
        lines.lines.push_back(row_line_layout(line, avail_w, avail_h));
        total = total + lines.lines.back().cross_size;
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
