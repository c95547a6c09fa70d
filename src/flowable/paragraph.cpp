// Paragraph measuring, wrapping and splitting.
#include "flowable/paragraph.h"

#include <algorithm>

#include "flowable/line_break.h"
#include "flowable/text_measure.h"
#include "font/registry.h"

namespace vellora::flowable {

namespace {

std::string join_lines(const std::vector<LineLayout>& lines, size_t from, size_t to) {
  std::string out;
  for (size_t i = from; i < to; ++i) {
    if (i > from) out += '\n';
    out += lines[i].text;
  }
  return out;
}

}  // namespace

Paragraph::Paragraph(std::string t)
    : text(std::move(t)), width_cache(new_width_cache()), lines_cache(new_layout_cache()) {}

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
  const MeasureText measure = [this](std::string_view t) { return measure_text_width(t); };
  return layout_lines_cached(text, avail_w, paragraph_line_rules(no_wrap != 0, preserve_spaces != 0, style),
                             measure, lines_cache.get(), "layout.text.counts", "layout.text.lines");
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
  const SharedLines lines = layout_lines(avail_w);
  types::Pt widest;
  for (const LineLayout& l : *lines) widest = std::max(widest, l.width);
  const types::Pt height = used_line_height() * static_cast<int64_t>(lines->size());
  return {std::min(avail_w, widest), height};
}

std::optional<types::Pt> Paragraph::intrinsic_width() const {
  types::Pt widest;
  size_t start = 0;
  while (true) {
    const size_t nl = text.find('\n', start);
    const std::string_view piece = std::string_view(text).substr(start, nl == std::string::npos ? nl : nl - start);
    widest = std::max(widest, measure_text_width(piece));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return widest;
}

std::optional<SplitPair> Paragraph::split(types::Pt avail_w, types::Pt avail_h) const {
  const SharedLines lines = layout_lines(avail_w);
  const int64_t k = static_cast<int64_t>(lines->size());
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

  auto make_half = [&](std::string half_text) {
    auto half = std::make_unique<Paragraph>(std::move(half_text));
    half->style = style;
    half->tag_role = tag_role;
    half->font_registry = font_registry;
    half->preserve_spaces = preserve_spaces;
    half->no_wrap = no_wrap;
    half->text_align = text_align;
    half->pagination_spec = pagination_spec;
    half->pagination_spec.break_before = BreakAfter::Auto;
    return half;
  };
  auto first = make_half(join_lines(*lines, 0, static_cast<size_t>(head)));
  first->pagination_spec.break_after = BreakAfter::Auto;
  auto rest = make_half(join_lines(*lines, static_cast<size_t>(head), lines->size()));
  return SplitPair(std::move(first), std::move(rest));
}

std::vector<std::string> split_long_word_by_width(const Paragraph& paragraph, std::string_view word,
                                                  types::Pt width) {
  const MeasureText measure = [&paragraph](std::string_view t) { return paragraph.measure_text_width(t); };
  return split_word_by_width(word, width, measure);
}

}  // namespace vellora::flowable
