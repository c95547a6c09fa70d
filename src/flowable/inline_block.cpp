// Inline-block runs: line filling, intrinsic width, wrap, drawing with vertical alignment and the forced cut.
#include "flowable/inline_block.h"

#include <algorithm>

#include "canvas/canvas.h"
#include "flowable/container.h"
#include "flowable/container_internal.h"
#include "flowable/flex.h"
#include "flowable/leaf.h"
#include "flowable/nesting.h"
#include "flowable/svg_flowable.h"

namespace vellora::flowable {

using types::Pt;

namespace {

// Whether the box is a picture, seen through what only carries it: pictures keep the width they take today.
bool is_picture(const Flowable* f) {
  if (!f) return false;
  const Flowable& box = carried_box(*f);
  return dynamic_cast<const ImageFlowable*>(&box) || dynamic_cast<const SvgFlowable*>(&box);
}

// The width a box asks for: its unwrapped width, but never below its narrowest (its widest word); none for a
// picture or a box without an unwrapped width.
std::optional<Pt> content_width_of(const Flowable* f) {
  if (!f || is_picture(f)) return std::nullopt;
  const std::optional<Pt> w = f->intrinsic_width();
  if (!w) return std::nullopt;
  return std::max({*w, f->min_content_width().value_or(Pt()), Pt()});
}

}  // namespace

InlineBlockLayoutFlowable InlineBlockLayoutFlowable::new_pt(std::vector<std::pair<BoxedFlowable, VerticalAlign>> items,
                                                            Pt gap, std::optional<Pt> min_line_height) {
  InlineBlockLayoutFlowable f;
  f.items = std::move(items);
  f.gap = gap;
  f.min_line_height = min_line_height;
  return f;
}

InlineBlockLayoutFlowable::InlineBlockLayoutFlowable(const InlineBlockLayoutFlowable& o)
    : gap(o.gap),
      spaces(o.spaces),
      min_line_height(o.min_line_height),
      text_align(o.text_align),
      pagination_spec(o.pagination_spec),
      layout_cache(o.layout_cache),
      run_(o.run_),
      from_(o.from_),
      to_(o.to_),
      cut_lines_(o.cut_lines_),
      line_from_(o.line_from_),
      line_to_(o.line_to_) {
  items.reserve(o.items.size());
  for (const auto& [f, a] : o.items) items.emplace_back(f ? f->clone_box() : nullptr, a);
}

BoxedFlowable InlineBlockLayoutFlowable::clone_box() const {
  return std::make_unique<InlineBlockLayoutFlowable>(*this);
}

std::optional<Pt> InlineBlockLayoutFlowable::intrinsic_width() const {
  const std::vector<Pt>& spaces = space_list();
  Pt sum;
  std::optional<size_t> prev;
  bool prev_by_content = false;
  for (size_t i = first_box(); i < end_box(); ++i) {
    const Flowable* f = entry(i).first.get();
    if (!f || f->out_of_flow()) continue;
    const std::optional<Pt> w = f->intrinsic_width();
    if (!w) return std::nullopt;
    const bool by_content = !is_picture(f);
    if (prev) {
      sum = sum + std::max(gap, Pt());
      // The source's white space between the two, as the layout places it.
      if (i < spaces.size() && *prev + 1 == i && (by_content || prev_by_content)) sum = sum + spaces[i];
    }
    sum = sum + std::max(*w, Pt());
    prev = i;
    prev_by_content = by_content;
  }
  return sum;
}

std::optional<Pt> InlineBlockLayoutFlowable::min_content_width() const {
  NestingGuard guard(this);
  if (guard.deep()) return Pt();
  Pt widest;
  for (size_t i = first_box(); i < end_box(); ++i) {
    const Flowable* f = entry(i).first.get();
    if (f && !f->out_of_flow()) widest = std::max(widest, f->min_content_width().value_or(Pt()));
  }
  return widest;
}

namespace {

// The lines with the sums that measure a range of them.
std::shared_ptr<const InlineLines> with_sums(InlineLayoutCache layout) {
  auto out = std::make_shared<InlineLines>();
  const size_t n = layout.lines.size();
  out->height_before.resize(n + 1);
  out->widest_from.resize(n + 1);
  for (size_t k = 0; k < n; ++k) out->height_before[k + 1] = out->height_before[k] + layout.lines[k].height;
  for (size_t k = n; k-- > 0;) {
    const std::vector<InlinePlacement>& line = layout.lines[k].items;
    const Pt end = line.empty() ? Pt() : line.back().x + line.back().width;
    out->widest_from[k] = std::max(out->widest_from[k + 1], end);
  }
  out->layout = std::move(layout);
  return out;
}

}  // namespace

InlineLinesView InlineBlockLayoutFlowable::layout_view(Pt avail_w) const {
  const int64_t kw = avail_w.to_milli();
  if (cut_lines_ && cut_lines_->layout.key_width == kw) {
    InlineLinesView v{cut_lines_, line_from_, line_to_, Pt(), Pt()};
    const InlineLines& l = *cut_lines_;
    v.height = l.height_before[line_to_] - l.height_before[line_from_];
    if (line_to_ == l.layout.lines.size()) {
      v.width = l.widest_from[line_from_];
    } else {
      for (size_t k = line_from_; k < line_to_; ++k) {
        const std::vector<InlinePlacement>& line = l.layout.lines[k].items;
        if (!line.empty()) v.width = std::max(v.width, line.back().x + line.back().width);
      }
    }
    return v;
  }
  std::shared_ptr<const InlineLines> lines;
  {
    std::lock_guard<std::mutex> lock(layout_cache->mutex);
    if (layout_cache->entry && layout_cache->entry->layout.key_width == kw) lines = layout_cache->entry;
  }
  if (!lines) {
    lines = with_sums(compute_layout(avail_w));
    std::lock_guard<std::mutex> lock(layout_cache->mutex);
    layout_cache->entry = lines;
  }
  return InlineLinesView{lines, 0, lines->layout.lines.size(), lines->layout.width, lines->layout.height};
}

std::shared_ptr<const InlineBlockLayoutFlowable> InlineBlockLayoutFlowable::shared_run() const {
  // The first cut of a run copies it whole, once; the cuts of its pieces share that copy.
  return run_ ? run_ : std::make_shared<const InlineBlockLayoutFlowable>(*this);
}

InlineLayoutCache InlineBlockLayoutFlowable::cached_layout(Pt avail_w) const {
  const InlineLinesView v = layout_view(avail_w);
  if (!run_) return v.lines->layout;
  InlineLayoutCache out;
  out.key_width = v.lines->layout.key_width;
  out.width = v.width;
  out.height = v.height;
  for (size_t k = v.first; k < v.last; ++k) {
    out.lines.push_back(v.lines->layout.lines[k]);
    for (InlinePlacement& p : out.lines.back().items) p.index -= from_;
  }
  return out;
}

std::shared_ptr<const InlineContentWidths> InlineBlockLayoutFlowable::content_widths() const {
  if (run_) return run_->content_widths();
  {
    std::lock_guard<std::mutex> lock(layout_cache->mutex);
    if (layout_cache->content_widths) return layout_cache->content_widths;
  }
  auto widths = std::make_shared<InlineContentWidths>(items.size());
  for (size_t i = 0; i < items.size(); ++i) (*widths)[i] = content_width_of(items[i].first.get());
  std::lock_guard<std::mutex> lock(layout_cache->mutex);
  if (!layout_cache->content_widths) layout_cache->content_widths = std::move(widths);
  return layout_cache->content_widths;
}

Pt InlineBlockLayoutFlowable::gap_before(size_t i, const InlineContentWidths& widths) const {
  const std::vector<Pt>& spaces = space_list();
  if (i >= spaces.size() || spaces[i] <= Pt() || !(widths[i - 1] || widths[i])) return gap;
  return gap + spaces[i];
}

InlineLayoutCache InlineBlockLayoutFlowable::compute_layout(Pt avail_w) const {
  InlineLayoutCache out;
  out.key_width = avail_w.to_milli();
  if (box_count() == 0) return out;
  NestingGuard guard(this);
  const Pt unbounded = kUnboundedHeight;
  // A box as wide as its content is wrapped at that width, or at the whole width when the content asks more.
  const std::shared_ptr<const InlineContentWidths> widths =
      guard.deep() ? std::make_shared<const InlineContentWidths>(end_box()) : content_widths();
  InlineLineLayout line;
  Pt end, total, widest;
  auto close = [&] {
    total = total + line.height;
    widest = std::max(widest, end);
    out.lines.push_back(std::move(line));
  };
  for (size_t i = first_box(); i < end_box(); ++i) {
    const auto& [f, align] = entry(i);
    const std::optional<Pt>& content = (*widths)[i];
    const Pt offer = content ? std::min(*content, avail_w) : avail_w;
    const WrapSize ws = (f && !guard.deep()) ? f->wrap(offer, unbounded) : WrapSize{};
    const types::Size s{ws.first, ws.second};
    Pt x;
    if (!line.items.empty()) {
      x = end + gap_before(i, *widths);
      if (x + s.width > avail_w) {
        close();
        line = InlineLineLayout{};
        x = Pt();
      }
    }
    line.items.push_back(InlinePlacement{i, x, s.width, s.height, align});
    end = x + s.width;
    line.height = std::max(line.height, s.height);
  }
  close();
  // The floor is the height of the box the run fills: one line takes it, so its boxes align within the box; the
  // lines of a run that wraps keep their own heights and stay inside.
  if (min_line_height && out.lines.size() == 1 && out.lines.front().height < *min_line_height) {
    out.lines.front().height = *min_line_height;
    total = *min_line_height;
  }
  out.width = widest;
  out.height = total;
  return out;
}

WrapSize InlineBlockLayoutFlowable::wrap(Pt avail_w, Pt) const {
  PerfSpan span("layout.inline.wrap");
  const InlineLinesView v = layout_view(avail_w);
  perf_counts("layout.inline.counts", {{"items", box_count()}});
  return {std::min(v.width, avail_w), v.height};
}

void InlineBlockLayoutFlowable::draw(canvas::Canvas& canvas, Pt x, Pt y, Pt avail_w, Pt avail_h) const {
  PerfSpan span("layout.inline.draw");
  NestingGuard guard(this);
  if (guard.deep()) return;
  const InlineLinesView v = layout_view(avail_w);
  Pt top = y;
  for (size_t k = v.first; k < v.last; ++k) {
    const InlineLineLayout& line = v.lines->layout.lines[k];
    const Pt left = x + line_shift(line, avail_w);
    for (const InlinePlacement& p : line.items) {
      Pt off;
      if (p.align == VerticalAlign::Middle) {
        off = (line.height - p.height) / 2;
      } else if (p.align != VerticalAlign::Top) {
        off = line.height - p.height;
      }
      const BoxedFlowable& f = entry(p.index).first;
      if (f) f->draw(canvas, left + p.x, top + off, std::min(p.width, avail_w), std::min(p.height, avail_h));
    }
    top = top + line.height;
  }
}

Pt InlineBlockLayoutFlowable::line_shift(const InlineLineLayout& line, Pt avail_w) const {
  if (text_align == 0 || line.items.empty()) return Pt();
  const InlinePlacement& last = line.items.back();
  return align_offset(text_align, avail_w, last.x + last.width);
}

BoxedFlowable InlineBlockLayoutFlowable::piece(const std::shared_ptr<const InlineBlockLayoutFlowable>& whole,
                                               size_t from, size_t to, const InlineLinesView& at, size_t first,
                                               size_t last, bool clear_break_after) const {
  // A piece of a cut run no longer fills the box: it takes no floor.
  auto run = std::make_unique<InlineBlockLayoutFlowable>(new_pt({}, gap, std::nullopt));
  run->run_ = whole;
  run->from_ = from;
  run->to_ = to;
  run->cut_lines_ = at.lines;
  run->line_from_ = first;
  run->line_to_ = last;
  run->text_align = text_align;
  run->pagination_spec = pagination_spec;
  run->pagination_spec.break_before = BreakAfter::Auto;
  if (clear_break_after) run->pagination_spec.break_after = BreakAfter::Auto;
  return run;
}

std::optional<SplitPair> InlineBlockLayoutFlowable::forced_split(Pt avail_w, Pt avail_h) const {
  if (avail_h <= Pt() || box_count() == 0) return std::nullopt;
  NestingGuard guard(this);
  if (guard.deep()) return std::nullopt;
  const InlineLinesView v = layout_view(avail_w);
  if (v.first == v.last || v.height <= avail_h) return std::nullopt;
  const std::vector<InlineLineLayout>& lines = v.lines->layout.lines;
  const std::vector<InlinePlacement>& first = lines[v.first].items;
  const size_t next = first.empty() ? end_box() : first.back().index + 1;  // the first box of the next line
  if (lines[v.first].height <= avail_h) {
    Pt used;
    size_t fitted = v.first;
    while (fitted < v.last && used + lines[fitted].height <= avail_h) used = used + lines[fitted++].height;
    if (fitted >= v.last || lines[fitted].items.empty()) return std::nullopt;
    const size_t cut_at = lines[fitted].items.front().index;
    const auto whole = shared_run();
    return std::make_pair(piece(whole, first_box(), cut_at, v, v.first, fitted, true),
                          piece(whole, cut_at, end_box(), v, fitted, v.last, false));
  }
  // The first line is taller than the room: its boxes become a row of fixed widths, each where the line put it
  // (empty items stand for the space before and between them), whose pieces draw top-aligned; the later lines
  // follow its rest.
  FlexFlowable row;
  row.gap = LengthSpec::Points(Pt());
  row.align_items = AlignItems::FlexStart;
  row.pagination_spec = pagination_spec;
  std::vector<size_t> all;
  const Pt shift = line_shift(lines[v.first], avail_w);
  Pt end;
  for (const InlinePlacement& p : first) {
    const Pt at = shift + p.x;
    if (at > end) {
      all.push_back(row.items.size());
      row.items.emplace_back(nullptr, 0.0f, 0.0f, LengthSpec::Points(at - end), std::nullopt);
    }
    const BoxedFlowable& f = entry(p.index).first;
    all.push_back(row.items.size());
    row.items.emplace_back(f ? f->clone_box() : nullptr, 0.0f, 0.0f, LengthSpec::Points(p.width), std::nullopt);
    end = at + p.width;
  }
  const FlexLineLayout layout = row.row_line_layout(all, avail_w, kUnboundedHeight);
  const auto whole = shared_run();
  BoxedFlowable later = next < end_box() ? piece(whole, next, end_box(), v, v.first + 1, v.last, true) : nullptr;
  std::optional<SplitPair> parts =
      row.cut_row(layout, avail_h, style::AlignContentMode::FlexStart, std::move(later));
  if (!parts) {
    // None of its boxes can be cut: the line goes alone, drawn over the frame's foot, and the later lines start
    // the next frame, as a paragraph's tall line does.
    if (next >= end_box()) return std::nullopt;
    return std::make_pair(piece(whole, first_box(), next, v, v.first, v.first + 1, true),
                          piece(whole, next, end_box(), v, v.first + 1, v.last, false));
  }
  // A row takes whatever bounded height it is offered; inside a block it is measured at its own height.
  auto in_block = [](BoxedFlowable piece) -> BoxedFlowable {
    const PaginationSpec spec = piece->pagination();
    std::vector<BoxedFlowable> kids;
    kids.push_back(std::move(piece));
    auto box = std::make_unique<ContainerFlowable>(ContainerFlowable::new_pt(std::move(kids), Pt(), Pt()));
    box->pagination_spec = spec;
    return box;
  };
  return std::make_pair(in_block(std::move(parts->first)), in_block(std::move(parts->second)));
}

}  // namespace vellora::flowable
