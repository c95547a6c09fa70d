// Line breaking of text boxes.
#include "flowable/line_break.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>

#include "base/unicode.h"
#include "flowable/flowable.h"
#include "font/winansi.h"

namespace vellora::flowable {

namespace {

constexpr std::string_view kEllipsis = "\u2026";

// The byte length of the character starting at `pos` (an invalid sequence counts as its maximal prefix).
size_t char_len(std::string_view text, size_t pos) {
  if (static_cast<unsigned char>(text[pos]) < 0x80) return 1;
  size_t next = pos;
  base::next_code_point(text, next);
  return next - pos;
}

bool is_white_space(std::string_view text, size_t pos, size_t& len) {
  const auto b = static_cast<unsigned char>(text[pos]);
  if (b < 0x80) {
    len = 1;
    return b == ' ' || (b >= 0x09 && b <= 0x0D);
  }
  size_t next = pos;
  const char32_t c = base::next_code_point(text, next);
  len = next - pos;
  return is_breaking_white_space(c);
}

// Widths of single characters within one call: a plain table for ASCII, a map for the rest.
class CharWidthMemo {
 public:
  explicit CharWidthMemo(const MeasureText& measure) : measure_(measure) {}
  types::Pt width(std::string_view ch) {
    if (ch.size() == 1 && static_cast<unsigned char>(ch[0]) < 0x80) {
      std::optional<types::Pt>& slot = ascii_[static_cast<unsigned char>(ch[0])];
      if (!slot) slot = measure_(ch);
      return *slot;
    }
    auto it = other_.find(ch);
    if (it != other_.end()) return it->second;
    const types::Pt w = measure_(ch);
    other_.emplace(ch, w);
    return w;
  }

 private:
  const MeasureText& measure_;
  std::array<std::optional<types::Pt>, 128> ascii_{};
  std::unordered_map<std::string_view, types::Pt> other_;
};

// The pieces of a text between line feeds, empty ones included.
std::vector<std::string_view> hard_segments(std::string_view text) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (true) {
    const size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      out.push_back(text.substr(start));
      return out;
    }
    out.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
}

LineLayout ellipsis_line(std::string_view s, types::Pt w_eff, const MeasureText& measure) {
  if (measure(kEllipsis) >= w_eff) return {std::string(kEllipsis), measure(kEllipsis)};
  std::vector<size_t> bounds;  // b(0) .. b(n)
  for (size_t pos = 0; pos < s.size(); pos += char_len(s, pos)) bounds.push_back(pos);
  bounds.push_back(s.size());
  const size_t n = bounds.size() - 1;
  size_t lo = 0;
  size_t hi = n;
  size_t best = 0;
  std::string candidate;
  while (lo <= hi) {
    const size_t mid = (lo + hi) / 2;
    candidate.assign(s.substr(0, bounds[mid]));
    candidate += kEllipsis;
    if (measure(candidate) <= w_eff) {
      best = mid;
      lo = mid + 1;
    } else if (lo + hi < 2) {
      break;
    } else {
      hi = mid - 1;
    }
  }
  std::string line(s.substr(0, bounds[best]));
  line += kEllipsis;
  const types::Pt width = measure(line);
  return {std::move(line), width};
}

void char_wrap_segment(std::string_view s, types::Pt w_eff, CharWidthMemo& memo, std::vector<std::string>& out) {
  if (s.empty()) {
    out.emplace_back();
    return;
  }
  std::string line;
  types::Pt lw;
  for (size_t pos = 0; pos < s.size();) {
    const size_t len = char_len(s, pos);
    const std::string_view c = s.substr(pos, len);
    const types::Pt wc = memo.width(c);
    const types::Pt candidate = lw + wc;
    if (!line.empty() && candidate > w_eff) {
      out.push_back(std::move(line));
      line.clear();
      lw = wc;
    } else {
      lw = candidate;
    }
    line.append(c);
    pos += len;
  }
  out.push_back(std::move(line));
}

void word_wrap_segment(std::string_view s, types::Pt w_eff, types::Pt space, bool break_long,
                       std::unordered_map<std::string_view, types::Pt>& word_memo, const MeasureText& measure,
                       std::vector<std::string>& out) {
  if (s.empty()) {
    out.emplace_back();
    return;
  }
  std::string line;
  types::Pt lw;
  auto place_alone = [&](std::string_view word, types::Pt w) {
    if (w <= w_eff) {
      line.assign(word);
      lw = w;
    } else if (break_long) {
      for (std::string& piece : split_word_by_width(word, w_eff, measure)) out.push_back(std::move(piece));
    } else {
      out.emplace_back(word);
    }
  };
  size_t pos = 0;
  while (pos < s.size()) {
    size_t len = 0;
    if (is_white_space(s, pos, len)) {
      pos += len;
      continue;
    }
    const size_t start = pos;
    while (pos < s.size() && !is_white_space(s, pos, len)) pos += len;
    const std::string_view word = s.substr(start, pos - start);
    types::Pt w;
    auto it = word_memo.find(word);
    if (it != word_memo.end()) {
      w = it->second;
    } else {
      w = measure(word);
      word_memo.emplace(word, w);
    }
    if (line.empty()) {
      place_alone(word, w);
      continue;
    }
    const types::Pt candidate = (lw + space) + w;
    if (candidate <= w_eff) {
      line += ' ';
      line.append(word);
      lw = candidate;
    } else {
      out.push_back(std::move(line));
      line.clear();
      lw = types::Pt::zero();
      place_alone(word, w);
    }
  }
  if (!line.empty()) out.push_back(std::move(line));
}

}  // namespace

bool is_breaking_white_space(char32_t c) {
  return !font::is_no_break_space(c) && base::is_unicode_white_space(c);
}

std::string_view trim_breaking_white_space(std::string_view utf8) {
  size_t start = 0;
  size_t len = 0;
  while (start < utf8.size() && is_white_space(utf8, start, len)) start += len;
  size_t end = start;  // just past the last character that is not breaking white space
  for (size_t pos = start; pos < utf8.size(); pos += len) {
    if (!is_white_space(utf8, pos, len)) end = pos + len;
  }
  return utf8.substr(start, end - start);
}

bool word_break_cuts_long_words(WordBreakMode mode) {
  const auto v = static_cast<unsigned>(mode);
  return v < 8 && ((22u >> v) & 1u) != 0;
}

LineBreakRules paragraph_line_rules(bool no_wrap, bool preserve_spaces, const TextStyle& style) {
  const bool cut = word_break_cuts_long_words(style.word_break);
  if (no_wrap) return {LineBreakMode::NoWrap, style.text_overflow == style::TextOverflowMode::Ellipsis, cut};
  if (preserve_spaces) return {cut ? LineBreakMode::CharWrap : LineBreakMode::Verbatim, false, cut};
  return {LineBreakMode::WordWrap, false, cut};
}

LineBreakRules cell_line_rules(bool no_wrap, bool preserve_spaces) {
  if (no_wrap) return {LineBreakMode::NoWrap, false, true};
  if (preserve_spaces) return {LineBreakMode::CharWrap, false, true};
  return {LineBreakMode::WordWrap, false, true};
}

types::Pt effective_line_width(types::Pt avail_w) { return std::max(avail_w, types::Pt::one()); }

int64_t line_cache_key(types::Pt avail_w) { return effective_line_width(avail_w).to_milli(); }

std::vector<std::string> split_word_by_width(std::string_view word, types::Pt max_width,
                                             const MeasureText& measure) {
  CharWidthMemo memo(measure);
  std::vector<std::string> pieces;
  std::string piece;
  types::Pt pw;
  for (size_t pos = 0; pos < word.size();) {
    const size_t len = char_len(word, pos);
    const std::string_view c = word.substr(pos, len);
    const types::Pt wc = memo.width(c);
    const types::Pt candidate = pw + wc;
    if (!piece.empty() && candidate > max_width) {
      pieces.push_back(std::move(piece));
      piece.clear();
      pw = wc;
    } else {
      pw = candidate;
    }
    piece.append(c);
    pos += len;
  }
  pieces.push_back(std::move(piece));
  return pieces;
}

types::Pt widest_word(std::string_view text, const MeasureText& measure) {
  types::Pt widest;
  size_t pos = 0;
  size_t len = 0;
  while (pos < text.size()) {
    if (is_white_space(text, pos, len)) {
      pos += len;
      continue;
    }
    const size_t start = pos;
    while (pos < text.size() && !is_white_space(text, pos, len)) pos += len;
    widest = std::max(widest, measure(text.substr(start, pos - start)));
  }
  return widest;
}

types::Pt widest_character(std::string_view text, const MeasureText& measure) {
  types::Pt widest;
  for (size_t pos = 0; pos < text.size();) {
    const size_t len = char_len(text, pos);
    if (text[pos] != '\n') widest = std::max(widest, measure(text.substr(pos, len)));
    pos += len;
  }
  return widest;
}

std::vector<LineLayout> break_text_into_lines(std::string_view text, types::Pt avail_w, const LineBreakRules& rules,
                                              const MeasureText& measure) {
  const types::Pt w_eff = effective_line_width(avail_w);
  const std::vector<std::string_view> segments = hard_segments(text);
  std::vector<LineLayout> result;
  if (rules.mode == LineBreakMode::NoWrap) {
    result.reserve(segments.size());
    for (std::string_view s : segments) {
      if (s.empty()) {
        result.push_back({});
        continue;
      }
      const types::Pt w = measure(s);
      if (rules.ellipsis && w > w_eff) {
        result.push_back(ellipsis_line(s, w_eff, measure));
      } else {
        result.push_back({std::string(s), w});
      }
    }
    return result;
  }
  std::vector<std::string> lines;
  switch (rules.mode) {
    case LineBreakMode::Verbatim:
      for (std::string_view s : segments) lines.emplace_back(s);
      break;
    case LineBreakMode::CharWrap: {
      CharWidthMemo memo(measure);
      for (std::string_view s : segments) char_wrap_segment(s, w_eff, memo, lines);
      break;
    }
    default: {
      const types::Pt space = measure(" ");
      std::unordered_map<std::string_view, types::Pt> word_memo;
      for (std::string_view s : segments) {
        word_wrap_segment(s, w_eff, space, rules.break_long, word_memo, measure, lines);
      }
      break;
    }
  }
  if (lines.empty()) lines.emplace_back();
  result.reserve(lines.size());
  for (std::string& l : lines) {
    const types::Pt w = l.empty() ? types::Pt::zero() : measure(l);
    result.push_back({std::move(l), w});
  }
  return result;
}

SharedLines layout_lines_cached(std::string_view text, types::Pt avail_w, const LineBreakRules& rules,
                                const MeasureText& measure, Guarded<TextLayoutCache>* cache,
                                std::string_view counts_name, std::string_view span_name) {
  return layout_lines_cached(
      text.size(), avail_w, [&] { return break_text_into_lines(text, avail_w, rules, measure); }, cache,
      counts_name, span_name);
}

SharedLines layout_lines_cached(size_t text_bytes, types::Pt avail_w,
                                const std::function<std::vector<LineLayout>()>& make,
                                Guarded<TextLayoutCache>* cache, std::string_view counts_name,
                                std::string_view span_name) {
  PerfSpan span(span_name);
  const int64_t key = line_cache_key(avail_w);
  if (cache != nullptr) {
    std::lock_guard<std::mutex> lock(cache->mutex);
    if (SharedLines hit = cache->cache.find(key)) {
      perf_counts(counts_name, {{"bytes", text_bytes}, {"lines", hit->size()}, {"cache_hit", 1}});
      span.finish();
      return hit;
    }
  }
  SharedLines lines = std::make_shared<const std::vector<LineLayout>>(make());
  if (cache != nullptr) {
    std::lock_guard<std::mutex> lock(cache->mutex);
    cache->cache.insert(key, lines);
  }
  perf_counts(counts_name, {{"bytes", text_bytes}, {"lines", lines->size()}, {"cache_miss", 1}});
  span.finish();
  return lines;
}

}  // namespace vellora::flowable
