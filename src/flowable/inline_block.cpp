// Inline-block runs: line filling, intrinsic width, wrap and drawing with vertical alignment.
#include "flowable/inline_block.h"

#include <algorithm>

#include "canvas/canvas.h"
#include "flowable/nesting.h"

namespace vellora::flowable {

using types::Pt;

InlineBlockLayoutFlowable InlineBlockLayoutFlowable::new_pt(std::vector<std::pair<BoxedFlowable, VerticalAlign>> items,
                                                            Pt gap, std::optional<Pt> min_line_height) {
  InlineBlockLayoutFlowable f;
  f.items = std::move(items);
  f.gap = gap;
  f.min_line_height = min_line_height;
  return f;
}

InlineBlockLayoutFlowable::InlineBlockLayoutFlowable(const InlineBlockLayoutFlowable& o)
    : gap(o.gap), min_line_height(o.min_line_height), pagination_spec(o.pagination_spec), layout_cache(o.layout_cache) {
  items.reserve(o.items.size());
  for (const auto& [f, a] : o.items) items.emplace_back(f ? f->clone_box() : nullptr, a);
}

BoxedFlowable InlineBlockLayoutFlowable::clone_box() const {
  return std::make_unique<InlineBlockLayoutFlowable>(*this);
}

std::optional<Pt> InlineBlockLayoutFlowable::intrinsic_width() const {
  Pt sum;
  bool first = true;
  for (const auto& [f, a] : items) {
    if (!f || f->out_of_flow()) continue;
    const std::optional<Pt> w = f->intrinsic_width();
    if (!w) return std::nullopt;
    if (!first) sum = sum + std::max(gap, Pt());
    sum = sum + std::max(*w, Pt());
    first = false;
  }
  return sum;
}

InlineLayoutCache InlineBlockLayoutFlowable::cached_layout(Pt avail_w) const {
  const int64_t kw = avail_w.to_milli();
  {
    std::lock_guard<std::mutex> lock(layout_cache->mutex);
    const auto& hit = layout_cache->entry;
    if (hit && hit->key_width == kw) return *hit;
  }
  InlineLayoutCache fresh = compute_layout(avail_w);
  std::lock_guard<std::mutex> lock(layout_cache->mutex);
  layout_cache->entry = fresh;
  return fresh;
}

InlineLayoutCache InlineBlockLayoutFlowable::compute_layout(Pt avail_w) const {
  InlineLayoutCache out;
  out.key_width = avail_w.to_milli();
  if (items.empty()) return out;
  NestingGuard guard(this);
  const Pt floor = min_line_height.value_or(Pt());
  const Pt unbounded = kUnboundedHeight;
  InlineLineLayout line;
  line.height = floor;
  Pt end, total, widest;
  auto close = [&] {
    total = total + line.height;
    widest = std::max(widest, end);
    out.lines.push_back(std::move(line));
  };
  for (size_t i = 0; i < items.size(); ++i) {
    const auto& [f, align] = items[i];
    const WrapSize ws = (f && !guard.deep()) ? f->wrap(avail_w, unbounded) : WrapSize{};
    const types::Size s{ws.first, ws.second};
    Pt x;
    if (!line.items.empty()) {
      x = end + gap;
      if (x + s.width > avail_w) {
        close();
        line = InlineLineLayout{};
        line.height = floor;
        x = Pt();
      }
    }
    line.items.push_back(InlinePlacement{i, x, s.width, s.height, align});
    end = x + s.width;
    line.height = std::max(line.height, s.height);
  }
  close();
  out.width = widest;
  out.height = total;
  return out;
}

WrapSize InlineBlockLayoutFlowable::wrap(Pt avail_w, Pt) const {
  PerfSpan span("layout.inline.wrap");
  const InlineLayoutCache c = cached_layout(avail_w);
  perf_counts("layout.inline.counts", {{"items", items.size()}});
  return {std::min(c.width, avail_w), c.height};
}

void InlineBlockLayoutFlowable::draw(canvas::Canvas& canvas, Pt x, Pt y, Pt avail_w, Pt avail_h) const {
  PerfSpan span("layout.inline.draw");
  NestingGuard guard(this);
  if (guard.deep()) return;
  const InlineLayoutCache c = cached_layout(avail_w);
  Pt top = y;
  for (const InlineLineLayout& line : c.lines) {
    for (const InlinePlacement& p : line.items) {
      Pt off;
      if (p.align == VerticalAlign::Middle) {
        off = (line.height - p.height) / 2;
      } else if (p.align != VerticalAlign::Top) {
        off = line.height - p.height;
      }
      const BoxedFlowable& f = items[p.index].first;
      if (f) f->draw(canvas, x + p.x, top + off, std::min(p.width, avail_w), std::min(p.height, avail_h));
    }
    top = top + line.height;
  }
}

}  // namespace vellora::flowable
