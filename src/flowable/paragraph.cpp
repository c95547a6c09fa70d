// Paragraph measuring, wrapping and splitting.
#include "flowable/paragraph.h"

#include <algorithm>
#include <mutex>

#include "flowable/frame_slack.h"
#include "flowable/line_break.h"
#include "flowable/line_slice.h"
#include "flowable/text_measure.h"
#include "font/registry.h"

namespace vellora::flowable {

namespace {

// A paragraph inside a table cell wraps as the cell's text does, unless it never wraps.
LineBreakRules line_rules(const Paragraph& p) {
  LineBreakRules rules = p.cell_wrap != 0 && p.no_wrap == 0
                             ? cell_line_rules(false, p.preserve_spaces != 0)
                             : paragraph_line_rules(p.no_wrap != 0, p.preserve_spaces != 0, p.style);
  rules.spacing = joining_letter_spacing(p.style, p.font_registry.get());
  return rules;
}

}  // namespace

Paragraph::Paragraph(std::string t)
    : width_cache(new_width_cache()), lines_cache(new_layout_cache()), text_(std::move(t)) {}

const std::string& Paragraph::text() const { return slice_ ? slice_->text() : text_; }

Paragraph Paragraph::with_style(TextStyle s) && {
  style = std::move(s);
  return std::move(*this);
}

Paragraph Paragraph::with_tag_role(std::string_view role) && {
  tag_role = std::make_shared<const std::string>(role);
  return std::move(*this);
}

Paragraph Paragraph::with_font_registry(std::shared_ptr<const font::FontRegistry> registry) && {
  font_registry = std::move(registry);
  return std::move(*this);
}

types::Pt Paragraph::measure_text_width(std::string_view t) const {
  return measure_styled_text(style, font_registry.get(), width_cache.get(), t, "layout.text.width");
}

SharedLines Paragraph::layout_lines(types::Pt avail_w) const {
  if (SharedLines cut = slice_lines_cached(slice_.get(), avail_w, lines_cache.get(), "layout.text.counts",
                                           "layout.text.lines")) {
    return cut;
  }
  const MeasureText measure = [this](std::string_view t) { return measure_text_width(t); };
  return layout_lines_cached(text(), avail_w, line_rules(*this), measure, lines_cache.get(), "layout.text.counts",
                             "layout.text.lines");
}

LineRun Paragraph::line_run(types::Pt avail_w) const {
  // The run cut from the store is the layout a fresh break at this width would give.
  if (std::optional<LineRun> run = slice_run(slice_.get(), avail_w, "layout.text.counts", "layout.text.lines")) {
    return *std::move(run);
  }
  return whole_run(layout_lines(avail_w), avail_w);
}

types::Pt Paragraph::used_line_height() const {
  if (!style.line_height_normal) return style.line_height;
  if (!font_registry) return style.font_size.mul_ratio(6, 5);
  const font::RegisteredFont* f = style.font_name ? font_registry->resolve(*style.font_name) : nullptr;
  if (f == nullptr) return style.line_height;
  const int32_t sum = int32_t{f->metrics.ascent} - int32_t{f->metrics.descent} + int32_t{f->metrics.line_gap};
  if (sum > 0) return std::max(style.line_height, style.font_size.mul_ratio(sum, 1000));
  return std::max(style.line_height, types::Pt::zero());
}

WrapSize Paragraph::wrap(types::Pt avail_w, types::Pt) const {
  PerfSpan span("layout.text.wrap");
  const LineRun run = line_run(avail_w);
  types::Pt widest;
  if (run.store && run.to == run.all->size()) {
    widest = run.store->widest_from[run.from];
  } else {
    for (const LineLayout& l : run.lines()) widest = std::max(widest, l.needed());
  }
  const types::Pt height = used_line_height() * static_cast<int64_t>(run.to - run.from);
  return {std::min(avail_w, widest), height};
}

std::optional<types::Pt> Paragraph::intrinsic_width() const {
  Guarded<TextWidthCache>* cache = width_cache.get();
  {
    std::lock_guard<std::mutex> lock(cache->mutex);
    if (cache->cache.max_content) return cache->cache.max_content;
  }
  const MeasureText measure = [this](std::string_view t) { return measure_text_width(t); };
  const types::Pt widest = unwrapped_width(text(), line_rules(*this), measure);
  std::lock_guard<std::mutex> lock(cache->mutex);
  cache->cache.max_content = widest;
  return widest;
}

std::optional<types::Pt> Paragraph::min_content_width() const {
  Guarded<TextWidthCache>* cache = width_cache.get();
  {
    std::lock_guard<std::mutex> lock(cache->mutex);
    if (cache->cache.min_content) return cache->cache.min_content;
  }
  const MeasureText measure = [this](std::string_view t) { return measure_text_width(t); };
  types::Pt min;
  if (line_rules(*this).mode == LineBreakMode::NoWrap) {
    min = *intrinsic_width();
  } else {
    // The style decides, not the rules: a paragraph in a cell cuts long words but still asks for its widest.
    min = word_break_breaks_anywhere(style.word_break) ? widest_word_character(text(), measure)
                                                       : widest_word(text(), measure);
  }
  std::lock_guard<std::mutex> lock(cache->mutex);
  cache->cache.min_content = min;
  return min;
}

std::optional<SplitPair> Paragraph::split(types::Pt avail_w, types::Pt avail_h) const {
  const LineRun run = line_run(avail_w);
  const int64_t k = static_cast<int64_t>(run.to - run.from);
  const int64_t h = used_line_height().to_milli();
  const int64_t room = avail_h.to_milli();
  if (room <= 0 || h <= 0) return std::nullopt;
  const int64_t fit = room / h;
  if (fit == 0 || fit >= k) return std::nullopt;
  // Values beyond the line count behave alike; clamping keeps the arithmetic in range.
  const int64_t n = static_cast<int64_t>(std::clamp<uint64_t>(pagination_spec.orphans, 1, uint64_t(k) + 1));
  const int64_t p = static_cast<int64_t>(std::clamp<uint64_t>(pagination_spec.widows, 1, uint64_t(k) + 1));
  int64_t head = fit >= n ? fit : 0;
  bool skip_reset = false;
  if (k - head < p) {
    if (fit < n) {
      head = std::min(k - 1, fit);
      skip_reset = true;
    } else {
      head = std::max(k > p ? k - p : 0, n);
    }
  }
  if (!skip_reset && (head == 0 || head >= k)) head = std::min(k - 1, fit);
  if (k - head < p && head >= 2) {
    if (k < p) return std::nullopt;
    head = k == p ? 1 : k - p;
  }
  if (head == 0 || head >= k) return std::nullopt;
  // The next piece never holds only blank lines: the cut moves before the last line with text, where that keeps
  // the orphans a cut kept, or the paragraph moves whole.
  const int64_t text_lines = static_cast<int64_t>(run.text_end() - run.from);
  if (head >= text_lines) {
    const int64_t before_last = text_lines - 1;
    if (before_last <= 0 || (before_last < n && head >= n)) return std::nullopt;
    head = before_last;
  }
  return cut_after(run, static_cast<size_t>(head));
}

std::optional<SplitPair> Paragraph::forced_split(types::Pt avail_w, types::Pt avail_h) const {
  if (std::optional<SplitPair> parts = split(avail_w, avail_h)) return parts;
  const LineRun run = line_run(avail_w);
  const int64_t k = static_cast<int64_t>(run.to - run.from);
  const int64_t h = used_line_height().to_milli();
  if (k < 2 || h <= 0) return std::nullopt;
  const int64_t fit = std::max<int64_t>(avail_h.to_milli(), 0) / h;
  // A first line taller than the room goes alone: it is drawn over the frame's foot, the next line starts the
  // next frame.
  if (fit == 0) return cut_after(run, 1);
  if (fit >= k) return std::nullopt;
  // Orphans and widows yield only where they would refuse every cut on an empty frame too; otherwise the
  // paragraph waits for that frame, which holds it whole or cuts it keeping them.
  const types::Pt empty_frame = avail_h + FRAME_SLACK.whole;
  if (FRAME_SLACK.whole > types::Pt() &&
      (types::Pt::from_milli(__int128{h} * k) <= empty_frame || split(avail_w, empty_frame))) {
    return std::nullopt;
  }
  return cut_after(run, static_cast<size_t>(fit));
}

SplitPair Paragraph::cut_after(const LineRun& run, size_t head) const {
  // Both fragments keep the lines they were cut from instead of their joined text.
  const std::shared_ptr<const LineStore> store = run.kept();
  auto make_half = [&](size_t from, size_t to) {
    auto half = std::make_unique<Paragraph>(std::string());
    half->slice_ = std::make_shared<const LineSlice>(store, from, to);
    half->style = style;
    half->tag_role = tag_role;
    half->font_registry = font_registry;
    half->preserve_spaces = preserve_spaces;
    half->no_wrap = no_wrap;
    half->cell_wrap = cell_wrap;
    half->text_align = text_align;
    half->pagination_spec = pagination_spec;
    half->pagination_spec.break_before = BreakAfter::Auto;
    return half;
  };
  const size_t cut = run.from + head;
  auto first = make_half(run.from, cut);
  first->pagination_spec.break_after = BreakAfter::Auto;
  auto rest = make_half(cut, run.to);
  return SplitPair(std::move(first), std::move(rest));
}

std::vector<std::string> split_long_word_by_width(const Paragraph& paragraph, std::string_view word,
                                                  types::Pt width) {
  const MeasureText measure = [&paragraph](std::string_view t) { return paragraph.measure_text_width(t); };
  return split_word_by_width(word, width, measure,
                             joining_letter_spacing(paragraph.style, paragraph.font_registry.get()));
}

}  // namespace vellora::flowable
