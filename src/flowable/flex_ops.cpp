// Flex flowable operations: wrap, draw (main-axis distribution, cross alignment, line distribution) and split
// (whole items or lines, at most one item cut), and the forced cut of a row taller than a page through all its items.
#include <algorithm>

#include "canvas/canvas.h"
#include "flowable/container.h"
#include "flowable/flex.h"
#include "flowable/flex_internal.h"
#include "flowable/frame_slack.h"
#include "flowable/nesting.h"

namespace vellora::flowable {

using types::Pt;

namespace {

struct Distribution {
  Pt start;
  Pt spacing;
};

// Start offset and spacing of n items (or lines) sharing free space f with gap g.
Distribution distribute(style::AlignContentMode mode, Pt f, size_t n, Pt g) {
  f = std::max(f, Pt());
  const auto count = [](size_t k) { return static_cast<int32_t>(std::min<size_t>(k, INT32_MAX)); };
  switch (mode) {
    case style::AlignContentMode::FlexEnd:
      return {f, g};
    case style::AlignContentMode::Center:
      return {f / 2, g};
    case style::AlignContentMode::SpaceBetween:
      return {Pt(), n > 1 ? g + f / count(n - 1) : g};
    case style::AlignContentMode::SpaceAround:
      return n > 0 ? Distribution{(f / count(n)) / 2, g + f / count(n)} : Distribution{Pt(), g};
    case style::AlignContentMode::SpaceEvenly:
      return {f / count(n + 1), g + f / count(n + 1)};
    case style::AlignContentMode::FlexStart:
      break;
  }
  return {Pt(), g};
}

bool is_space_mode(style::AlignContentMode m) {
  return m == style::AlignContentMode::SpaceBetween || m == style::AlignContentMode::SpaceAround ||
         m == style::AlignContentMode::SpaceEvenly;
}

Pt sum_of(const std::vector<Pt>& v) {
  Pt s;
  for (Pt p : v) s = s + p;
  return s;
}

Pt gaps(Pt g, size_t n) { return n > 1 ? g * static_cast<int64_t>(n - 1) : Pt(); }

// A piece of a cut item stands where the whole row put its item and takes its width, whatever its own content
// would ask, and never shrinks, so columns line up from page to page.
FlexItem piece_at(const FlexItem& it, Pt width, BoxedFlowable part) {
  return FlexItem(std::move(part), 0.0f, 0.0f, LengthSpec::Points(width), it.align_self);
}

}  // namespace

WrapSize FlexFlowable::wrap(Pt avail_w, Pt avail_h) const {
  if (const auto edged = with_item_edges_at(avail_w)) return edged->wrap(avail_w, avail_h);
  PerfSpan span("layout.flex.wrap");
  if (items.empty()) return {};
  if (direction == style::FlexDirectionMode::Row && wrap_mode == style::FlexWrapMode::Wrap) {
    // Only the height is asked: the summed lines, so that a row's later pieces do not lay out every line again.
    std::pair<Pt, size_t> lines;
    {
      NestingGuard guard(this);
      if (!guard.deep()) lines = lines_summary(avail_w, avail_h);
    }
    perf_counts("layout.flex.counts", {{"items", items.size()}, {"lines", lines.second}});
    const bool bounded = avail_h > Pt() && avail_h < kUnboundedHeight;
    return {avail_w, bounded ? avail_h : lines.first};
  }
  const FlexLayoutCache c = cached_layout(avail_w, avail_h);
  if (c.line_count) {
    perf_counts("layout.flex.counts", {{"items", items.size()}, {"lines", *c.line_count}});
  } else {
    perf_counts("layout.flex.counts", {{"items", items.size()}});
  }
  Pt h;
  if (const auto* row = std::get_if<FlexRowLayout>(&c.layout)) {
    h = row->cross_size;
  } else if (const auto* lines = std::get_if<FlexLinesLayout>(&c.layout)) {
    h = lines->height;
  } else {
    h = std::get<FlexColumnLayout>(c.layout).height;
  }
  return {avail_w, h};
}

void FlexFlowable::draw(canvas::Canvas& canvas, Pt x, Pt y, Pt avail_w, Pt avail_h) const {
  if (const auto edged = with_item_edges_at(avail_w)) {
    edged->draw(canvas, x, y, avail_w, avail_h);
    return;
  }
  PerfSpan span("layout.flex.draw");
  if (items.empty()) return;
  NestingGuard guard(this);
  if (guard.deep()) return;
  const FlexLayoutCache c = cached_layout(avail_w, avail_h);
  const Pt g = resolved_gap(avail_w);
  auto cross_offset = [&](const FlexItem& it, Pt space, Pt extent) {
    const AlignItems a = it.align_self.value_or(align_items);
    Pt off;
    if (a == AlignItems::FlexEnd) {
      off = space - extent;
    } else if (a == AlignItems::Center) {
      off = (space - extent) / 2;
    }
    return std::max(off, Pt());
  };
  auto draw_item = [&](const FlexItem& it, Pt ix, Pt iy, Pt w, Pt h) {
    if (it.flowable) it.flowable->draw(canvas, ix, iy, w, h);
  };

  if (const auto* row = std::get_if<FlexRowLayout>(&c.layout)) {
    const size_t n = items.size();
    const Pt f = avail_w - (sum_of(row->main_sizes) + gaps(g, n));
    float grow_sum = 0.0f;
    for (const FlexItem& it : items) grow_sum += it.grow;
    const auto mode = (is_space_mode(justify_content) && grow_sum != 0.0f) ? style::AlignContentMode::FlexStart
                                                                             : justify_content;
    const Distribution d = distribute(mode, f, n, g);
    Pt run = x + d.start;
    for (size_t k = 0; k < n; ++k) {
      const Pt off = cross_offset(items[k], row->cross_size, row->item_sizes[k].height);
      draw_item(items[k], run, y + off, row->main_sizes[k], row->cross_size);
      run = run + row->main_sizes[k];
      if (k + 1 < n) run = run + d.spacing;
    }
  } else if (const auto* lines = std::get_if<FlexLinesLayout>(&c.layout)) {
    Pt used;
    for (const auto& line : lines->lines) used = used + std::max(line.cross_size, Pt());
    // Lines follow each other without the gap; only align-content spreads them.
    const Distribution ld = distribute(align_content, lines->height - used, lines->lines.size(), Pt());
    Pt line_y = y + ld.start;
    for (size_t li = 0; li < lines->lines.size(); ++li) {
      const FlexLineLayout& line = lines->lines[li];
      const size_t m = line.item_indices.size();
      const Pt f = avail_w - (sum_of(line.main_sizes) + gaps(g, m));
      const Distribution d = distribute(justify_content, f, m, g);
      Pt run = x + d.start;
      for (size_t j = 0; j < m; ++j) {
        const FlexItem& it = items[line.item_indices[j]];
        const Pt off = cross_offset(it, line.cross_size, line.item_sizes[j].height);
        draw_item(it, run, line_y + off, line.main_sizes[j], line.cross_size);
        run = run + line.main_sizes[j];
        if (j + 1 < m) run = run + d.spacing;
      }
      line_y = line_y + line.cross_size;
      if (li + 1 < lines->lines.size()) line_y = line_y + ld.spacing;
    }
  } else {
    const auto& col = std::get<FlexColumnLayout>(c.layout);
    const size_t n = items.size();
    const Distribution d = distribute(justify_content, col.height - (col.item_heights + gaps(g, n)), n, g);
    Pt run = y + d.start;
    for (size_t k = 0; k < n; ++k) {
      const types::Size s = col.item_size(k);
      draw_item(items[k], x + cross_offset(items[k], avail_w, s.width), run, avail_w, s.height);
      run = run + s.height;
      if (k + 1 < n) run = run + d.spacing;
    }
  }
}

std::optional<SplitPair> FlexFlowable::split(Pt avail_w, Pt avail_h) const {
  return split_items(avail_w, avail_h, false);
}

std::optional<SplitPair> FlexFlowable::forced_split(Pt avail_w, Pt avail_h) const {
  return split_items(avail_w, avail_h, true);
}

std::optional<SplitPair> FlexFlowable::split_items(Pt avail_w, Pt avail_h, bool forced) const {
  if (const auto edged = with_item_edges_at(avail_w)) return edged->split_items(avail_w, avail_h, forced);
  if (avail_h <= Pt() || items.empty()) return std::nullopt;
  NestingGuard guard(this);
  if (guard.deep()) return std::nullopt;
  std::vector<FlexItem> head, tail;
  auto with_part = [](const FlexItem& it, BoxedFlowable part) {
    return FlexItem(std::move(part), it.grow, it.shrink, it.basis, it.align_self);
  };
  auto pair_of = [&](FlexItems first, FlexItems second) -> std::optional<SplitPair> {
    if (first.empty() || second.empty()) return std::nullopt;
    return std::make_pair(BoxedFlowable(std::make_unique<FlexFlowable>(with_items(std::move(first), true))),
                          BoxedFlowable(std::make_unique<FlexFlowable>(with_items(std::move(second), false))));
  };
  auto finish = [&]() { return pair_of(std::move(head), std::move(tail)); };
  // Cuts one item; its pieces keep the item's flex settings.
  auto cut = [&](const FlexItem& it, Pt h) -> std::optional<std::pair<FlexItem, FlexItem>> {
    if (!it.flowable) return std::nullopt;
    std::optional<SplitPair> parts = it.flowable->split(avail_w, h);
    if (!parts) return std::nullopt;
    return std::make_pair(with_part(it, std::move(parts->first)), with_part(it, std::move(parts->second)));
  };

  if (direction == style::FlexDirectionMode::Column) {
    const Pt g = resolved_gap(avail_w);
    Pt remaining = avail_h;
    size_t whole = 0;  // items [0, whole) fit whole
    bool head_holds = false;  // whether one of them is taller than 0
    Pt h;
    for (; whole < items.size(); ++whole) {
      const FlexItem& it = items[whole];
      h = it.flowable ? it.flowable->wrap(avail_w, remaining).second : Pt();
      if (h > remaining) break;
      head_holds = head_holds || h > Pt();
      remaining = std::max(remaining - h, Pt());
      if (whole + 1 < items.size()) remaining = std::max(remaining - g, Pt());
    }
    if (whole == items.size()) return std::nullopt;
    // As in a block box: an item that keeps whole and fits an empty frame starts the tail, or, while nothing
    // stands above it, the whole column waits.
    const FrameSlack slack = FRAME_SLACK;
    const Pt used = avail_h - remaining;
    const FrameSlack item_slack{head_holds ? slack.rest + used : slack.whole + used, slack.rest + used};
    const FlexItem& at = items[whole];
    if (at.flowable && waits_for_empty_frame(at.flowable->pagination().break_inside != BreakInside::Auto, h,
                                             remaining, item_slack.whole)) {
      if (!head_holds) return std::nullopt;
      return pair_of(items.slice(0, whole), items.slice(whole, items.size()));
    }
    auto forced_cut = [&]() -> std::optional<std::pair<FlexItem, FlexItem>> {
      std::optional<SplitPair> f = at.flowable->forced_split(avail_w, remaining);
      if (!f) return std::nullopt;
      return std::make_pair(with_part(at, std::move(f->first)), with_part(at, std::move(f->second)));
    };
    FrameSlackScope scope(item_slack);
    auto parts = cut(at, remaining);
    if (!parts && head_holds && at.flowable) {
      // Below content, an item that only a forced cut divides and that no empty frame holds is cut where it
      // stands, when its first piece fits, rather than moved whole to leave this frame nearly empty.
      if (auto f = cut_where_it_stands(*at.flowable, avail_w, remaining, h, item_slack.whole)) {
        parts = std::make_pair(with_part(at, std::move(f->first)), with_part(at, std::move(f->second)));
      }
    }
    size_t taken = whole;  // items [0, taken) go whole into the head, the rest after any cut into the tail
    if (whole == 0 && !parts) {
      if (!forced || !at.flowable) return std::nullopt;
      // Only a first item that would leave the head empty is cut against its wish; one that cannot be cut at all
      // goes alone into the head, so that the items after it start the next frame.
      parts = forced_cut();
      if (!parts) taken = 1;
    }
    // The pieces share the items they take whole with this column, so a cut copies only what fits the frame.
    if (!parts) return pair_of(items.slice(0, taken), items.slice(taken, items.size()));
    head.reserve(whole + 1);
    for (size_t i = 0; i < whole; ++i) head.push_back(items[i]);
    head.push_back(std::move(parts->first));
    tail.push_back(std::move(parts->second));
    return pair_of(FlexItems(std::move(head)), items.after_pieces(std::move(tail), whole + 1));
  }

  const Pt unbounded = kUnboundedHeight;
  // The one item of a line is cut at the width the line gives it, and its pieces stand at that width.
  auto cut_alone = [&](Pt w) -> std::optional<std::pair<FlexItem, FlexItem>> {
    const FlexItem& it = items[0];
    std::optional<SplitPair> parts = it.flowable ? it.flowable->split(w, avail_h) : std::nullopt;
    if (!parts) return std::nullopt;
    return std::make_pair(piece_at(it, w, std::move(parts->first)), piece_at(it, w, std::move(parts->second)));
  };
  if (wrap_mode == style::FlexWrapMode::NoWrap) {
    std::vector<size_t> all(items.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = i;
    if (items.size() == 1) {
      auto parts = cut_alone(line_main_sizes(items, all, avail_w, unbounded)[0]);
      if (parts) {
        head.push_back(std::move(parts->first));
        tail.push_back(std::move(parts->second));
        return finish();
      }
    }
    if (!forced) return std::nullopt;
    const FlexLineLayout row = row_line_layout(all, avail_w, unbounded);
    if (row.cross_size <= avail_h) return std::nullopt;
    float grow_sum = 0.0f;
    for (const FlexItem& it : items) grow_sum += it.grow;
    // The whole row drew its items from the start, one gap apart, when it had growing items.
    const auto justify = (is_space_mode(justify_content) && grow_sum != 0.0f) ? style::AlignContentMode::FlexStart
                                                                              : justify_content;
    return cut_row(row, avail_h, justify, nullptr);
  }

  // The pieces share the items and the lines laid out at this width: a cut walks only the lines that fit.
  const std::shared_ptr<FlexLineMemo> memo = line_memo(avail_w, unbounded);
  const size_t n = items.size();
  const size_t first_end = next_line_end(memo.get(), 0, avail_w, unbounded);
  const FlexLineLayout first = line_at(memo.get(), 0, first_end, avail_w, unbounded);
  if (first.cross_size > avail_h) {
    if (first_end == 1) {
      auto parts = cut_alone(first.main_sizes[0]);
      if (parts) {
        head.push_back(std::move(parts->first));
        tail.push_back(std::move(parts->second));
        return pair_of(std::move(head), items.after_pieces(std::move(tail), 1));
      }
    }
    if (!forced) return std::nullopt;
    BoxedFlowable after;
    if (first_end < n) after = std::make_unique<FlexFlowable>(with_items(items.slice(first_end, n), true));
    if (auto row_cut = cut_row(first, avail_h, justify_content, std::move(after))) return row_cut;
    // No item of the line can be cut: it goes alone, over the foot of the room, and the lines after it follow.
    return pair_of(items.slice(0, first_end), items.slice(first_end, n));
  }
  // A split reserves one gap between lines, although drawing puts none there.
  const Pt g = resolved_gap(avail_w);
  Pt remaining = std::max(avail_h - first.cross_size, Pt());
  if (first_end < n) remaining = std::max(remaining - g, Pt());
  size_t fitted = first_end;  // items [0, fitted) make the lines that fit
  while (fitted < n) {
    const size_t end = next_line_end(memo.get(), fitted, avail_w, unbounded);
    const Pt h = line_at(memo.get(), fitted, end, avail_w, unbounded).cross_size;
    if (h > remaining) break;
    remaining = std::max(remaining - h, Pt());
    if (end < n) remaining = std::max(remaining - g, Pt());
    fitted = end;
  }
  return pair_of(items.slice(0, fitted), items.slice(fitted, n));
}

std::optional<SplitPair> FlexFlowable::cut_row(const FlexLineLayout& layout, Pt avail_h,
                                               style::AlignContentMode justify, BoxedFlowable after) const {
  const size_t n = layout.item_indices.size();
  std::vector<FlexItem> head, tail;
  head.reserve(n);
  tail.reserve(n);
  bool rest = false;  // whether some item leaves content for the tail
  for (size_t j = 0; j < n; ++j) {
    const FlexItem& it = items[layout.item_indices[j]];
    const Pt w = layout.main_sizes[j];
    std::optional<SplitPair> parts;
    if (it.flowable && layout.item_sizes[j].height > avail_h) {
      parts = it.flowable->split(w, avail_h);
      if (!parts) parts = it.flowable->forced_split(w, avail_h);
    }
    if (parts) {
      rest = true;
      head.push_back(piece_at(it, w, std::move(parts->first)));
      tail.push_back(piece_at(it, w, std::move(parts->second)));
    } else {
      // An item that ends here leaves its slot empty on later pages: nothing drawn, tagged or marked there.
      head.push_back(piece_at(it, w, it.flowable ? it.flowable->clone_box() : nullptr));
      tail.push_back(piece_at(it, w, nullptr));
    }
  }
  if (!rest) return std::nullopt;
  auto row = [&](std::vector<FlexItem> pieces, bool clear_break_after) {
    FlexFlowable f = with_items(std::move(pieces), clear_break_after);
    f.wrap_mode = style::FlexWrapMode::NoWrap;
    f.justify_content = justify;
    return BoxedFlowable(std::make_unique<FlexFlowable>(std::move(f)));
  };
  BoxedFlowable first = row(std::move(head), true);
  BoxedFlowable second = row(std::move(tail), after != nullptr);
  if (after) {
    // The rest of the row, then the lines after it, stacked as the whole box stacked them.
    std::vector<BoxedFlowable> kids;
    kids.push_back(std::move(second));
    kids.push_back(std::move(after));
    auto box = std::make_unique<ContainerFlowable>(ContainerFlowable::new_pt(std::move(kids), em_base, rem_base));
    box->pagination_spec = pagination_spec;
    box->pagination_spec.break_before = BreakAfter::Auto;
    box->stacks_row_rest = true;
    second = std::move(box);
  }
  return std::make_pair(std::move(first), std::move(second));
}

BoxedFlowable FlexFlowable::top_truncated(const TopCut& cut) const {
  if (!cut.forced || items.empty()) return nullptr;
  const Pt avail_w = cut.avail_w;
  if (const auto edged = with_item_edges_at(avail_w)) return edged->top_truncated(cut);
  NestingGuard guard(this);
  if (guard.deep()) return nullptr;
  // The first line and the width each of its items takes there, laid out as a forced cut lays it out.
  size_t end = 1;
  std::vector<Pt> widths{avail_w};
  if (direction != style::FlexDirectionMode::Column) {
    const Pt unbounded = kUnboundedHeight;
    const bool wraps = wrap_mode == style::FlexWrapMode::Wrap;
    const std::shared_ptr<FlexLineMemo> memo = wraps ? line_memo(avail_w, unbounded) : nullptr;
    end = wraps ? next_line_end(memo.get(), 0, avail_w, unbounded) : items.size();
    widths = line_at(memo.get(), 0, end, avail_w, unbounded).main_sizes;
  }
  std::vector<FlexItem> line;
  line.reserve(end);
  bool changed = false;
  for (size_t i = 0; i < end; ++i) {
    const FlexItem& it = items[i];
    BoxedFlowable truncated = it.flowable ? it.flowable->top_truncated(TopCut{true, widths[i]}) : nullptr;
    if (!truncated) {
      line.push_back(it);
      continue;
    }
    changed = true;
    line.emplace_back(std::move(truncated), it.grow, it.shrink, it.basis, it.align_self);
  }
  if (!changed) return nullptr;
  auto box = std::make_unique<FlexFlowable>(*this);
  box->items = items.after_pieces(std::move(line), end);
  box->layout_cache = std::make_shared<FlexCacheSlot>();
  return box;
}

}  // namespace vellora::flowable
