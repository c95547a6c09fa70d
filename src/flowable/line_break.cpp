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
// The UTF-8 of U+00AD: its lead byte is never a continuation byte, so a byte search finds exactly the soft hyphens.
constexpr std::string_view kSoftHyphen = "\xC2\xAD";
// The UTF-8 of U+200B ZERO WIDTH SPACE.
constexpr std::string_view kZeroWidthSpace = "\xE2\x80\x8B";

// The byte length of the character starting at `pos` (an invalid sequence counts as its maximal prefix).
size_t char_len(std::string_view text, size_t pos) {
  if (static_cast<unsigned char>(text[pos]) < 0x80) return 1;
  size_t next = pos;
  base::next_code_point(text, next);
  return next - pos;
}

constexpr bool is_ascii_white_space(unsigned char b) { return b == ' ' || (b >= 0x09 && b <= 0x0D); }

bool is_white_space(std::string_view text, size_t pos, size_t& len) {
  const auto b = static_cast<unsigned char>(text[pos]);
  if (b < 0x80) {
    len = 1;
    return is_ascii_white_space(b);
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
  if (measure(kEllipsis) >= w_eff) return {std::string(kEllipsis), measure(kEllipsis), types::Pt::zero()};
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
  return {std::move(line), width, types::Pt::zero()};
}

// A line the breaker has finished: its text and the sum it was filled with (0 when none was kept).
struct PendingLine {
  std::string text;
  types::Pt fill;
};

// The next word of a segment from `pos` on (moved past it), or an empty view at the segment's end.
std::string_view next_word(std::string_view s, size_t& pos) {
  size_t len = 0;
  while (pos < s.size() && is_white_space(s, pos, len)) pos += len;
  const size_t start = pos;
  // Words are mostly ASCII letters: step over those without the general test.
  while (pos < s.size()) {
    const auto b = static_cast<unsigned char>(s[pos]);
    if (b < 0x80) {
      if (is_ascii_white_space(b)) break;
      ++pos;
    } else if (is_white_space(s, pos, len)) {
      break;
    } else {
      pos += len;
    }
  }
  return s.substr(start, pos - start);
}

// A word's (or gap's) width from a per-call memo keyed by it as written, measuring `shown` (as drawn) once.
types::Pt memo_width(std::unordered_map<std::string_view, types::Pt>& memo, std::string_view word,
                     std::string_view shown, const MeasureText& measure) {
  if (auto it = memo.find(word); it != memo.end()) return it->second;
  const types::Pt w = measure(shown);
  memo.emplace(word, w);
  return w;
}

// The UTF-8 of U+2010 HYPHEN.
constexpr std::string_view kHyphen = "\xE2\x80\x90";

bool is_letter(char32_t c) {
  if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
  return base::is_unicode_alphabetic(c);
}

// Whether the character just before `end` is a letter.
bool letter_before(std::string_view word, size_t end) {
  if (end == 0) return false;
  size_t start = end - 1;
  // Back over at most three continuation bytes to the lead byte of the last character.
  while (start > 0 && end - start < 4 && (static_cast<unsigned char>(word[start]) & 0xC0) == 0x80) --start;
  size_t pos = start;
  const char32_t c = base::next_code_point(word, pos);
  return pos == end && is_letter(c);
}

// Whether the character at `pos` is a letter.
bool letter_at(std::string_view word, size_t pos) {
  return pos < word.size() && is_letter(base::next_code_point(word, pos));
}

// Whether a text holds a hyphen-minus or U+2010, the hyphens a word may break after.
bool has_hyphen(std::string_view text) {
  return text.find('-') != std::string_view::npos || text.find(kHyphen) != std::string_view::npos;
}

// The places a word may be cut at, in order: its runs of break marks with shown text on both sides (the head
// then ends in an added "-" unless the run holds a zero-width space), and just after a hyphen between two letters
// (the head keeps its hyphen). They are found from the front only as far as asked, so a cut near the start of a
// long word reads only that much of it.
class WordCuts {
 public:
  explicit WordCuts(std::string_view word) : word_(word) {}

  // Whether the word has a cut number i (0-based).
  bool has(size_t i) {
    while (cuts_.size() <= i && scan_ < word_.size()) find_next();
    return i < cuts_.size();
  }
  // The number of cuts found so far (all of them once has() answered false).
  size_t count() const { return cuts_.size(); }
  // The word as written.
  std::string_view word() const { return word_; }
  // Where the head ending at cut i ends in the word as written, and where the rest after it starts.
  size_t head_end(size_t i) const { return cuts_[i].head_end; }
  size_t rest_at(size_t i) const { return cuts_[i].rest; }
  // The shown text from `from` (a position in the word as written) to cut i, a hyphen it breaks after included.
  std::string prefix(size_t from, size_t i) const { return shown(from, cuts_[i].head_end); }
  // The head from `from` that ends a line cut at i.
  std::string head(size_t from, size_t i) const { return with_mark(prefix(from, i), i); }
  // The shown text between cut i - 1 (or the start) and cut i, as it ends a line.
  std::string part(size_t i) const { return head(i == 0 ? 0 : cuts_[i - 1].rest, i); }
  // The word as written after cut i.
  std::string_view rest(size_t i) const { return word_.substr(cuts_[i].rest); }
  // The shown text from `from` to the word's end.
  std::string shown_from(size_t from) const { return shown(from, word_.size()); }

 private:
  struct Cut {
    size_t head_end;  // the head is the word up to here
    size_t rest;      // the rest starts here
    bool soft;
  };

  std::string shown(size_t from, size_t to) const {
    return without_break_marks(std::string(word_.substr(from, to - from)));
  }
  std::string with_mark(std::string text, size_t i) const {
    if (cuts_[i].soft) text += '-';
    return text;
  }

  // Reads up to the next break mark or hyphen and records it when it is a cut.
  void find_next() {
    size_t at = scan_;
    for (; at < word_.size(); ++at) {
      const char b = word_[at];
      if (b == '-' || break_mark_length(word_, at) != 0 || (b == kHyphen[0] && word_.substr(at, 3) == kHyphen)) {
        break;
      }
    }
    if (at == word_.size()) {
      scan_ = at;
      return;
    }
    if (const size_t first = break_mark_length(word_, at); first != 0) {
      size_t end = at;
      bool soft = true;
      for (size_t len = first; len != 0; len = break_mark_length(word_, end)) {
        soft = soft && len == kSoftHyphen.size();
        end += len;
      }
      if (at > 0 && end < word_.size()) cuts_.push_back({at, end, soft});
      scan_ = end;
      return;
    }
    const size_t after = at + (word_[at] == '-' ? 1 : kHyphen.size());
    if (letter_before(word_, at) && letter_at(word_, after)) cuts_.push_back({after, after, false});
    scan_ = after;
  }

  std::string_view word_;
  size_t scan_ = 0;
  std::vector<Cut> cuts_;
};

// The largest i >= first with ok(i) among a word's cuts, ok holding for a run of cuts from `first` on: galloping
// from there, then halving, so the probes read about twice the text that fits, not the whole word.
std::optional<size_t> last_cut_where(WordCuts& cuts, size_t first, const std::function<bool(size_t)>& ok) {
  if (!cuts.has(first) || !ok(first)) return std::nullopt;
  size_t good = first;
  size_t bad = first;
  for (size_t step = 1;; step *= 2) {
    size_t probe = good + step;
    if (!cuts.has(probe)) {
      probe = cuts.count() - 1;  // every cut is found now
      if (probe == good) return good;
    }
    if (!ok(probe)) {
      bad = probe;
      break;
    }
    good = probe;
  }
  while (bad - good > 1) {
    const size_t mid = good + (bad - good) / 2;
    (ok(mid) ? good : bad) = mid;
  }
  return good;
}

// Word wrap of the segments of one text: words packed greedily; a word that does not fit the rest of its line ends
// it with its longest head that does (up to a break mark or after a hyphen between letters), else moves to the
// next line. A word too wide for any line is laid out piece by piece there: each line takes its longest head that
// fits, else a run of characters cut by width under the break-long flag, else its first part whole; a word without
// cut places is cut into pieces under the break-long flag, else left whole on a line of its own. With kept spaces
// a segment that fits is one line as written; in a wider one the words of a line are joined by their white space
// as written, the first line starts with the segment's leading white space, and the white space where a line ends
// hangs: it is left out of the line.
class WordWrapper {
 public:
  WordWrapper(types::Pt w_eff, bool break_long, bool keep_spaces, types::Pt spacing, const MeasureText& measure,
              std::vector<PendingLine>& out)
      : w_eff_(w_eff),
        space_(keep_spaces ? types::Pt::zero() : measure(" ")),
        spacing_(spacing),
        break_long_(break_long),
        keep_spaces_(keep_spaces),
        measure_(measure),
        out_(out) {}

  void segment(std::string_view s) {
    if (s.empty()) {
      out_.emplace_back();
      return;
    }
    // One look over the segment spares the look over each word in text without break marks or hyphens.
    const bool any_mark = has_break_mark(s);
    if (keep_spaces_ && fits_whole(s, any_mark)) return;
    const bool any_hyphen = has_hyphen(s);
    const size_t lines_before = out_.size();
    size_t pos = 0;
    size_t gap_from = 0;  // where the white space before the next word starts
    bool first = true;    // no word of the segment placed yet
    for (std::string_view word = next_word(s, pos); !word.empty(); word = next_word(s, pos)) {
      const bool marked = any_mark && has_break_mark(word);
      const bool cuttable = marked || (any_hyphen && has_hyphen(word));
      std::string shown_word;
      std::string_view shown = word;
      if (marked) {
        shown_word = without_break_marks(std::string(word));
        if (shown_word.empty()) continue;  // break marks only: no word, its white space joins the next gap
        shown = shown_word;
      }
      const types::Pt w = memo_width(memo_, word, shown, measure_);
      std::string_view gap = " ";
      types::Pt gap_w = space_;
      if (keep_spaces_) {
        const size_t word_at = static_cast<size_t>(word.data() - s.data());
        gap = kept_gap(s.substr(gap_from, word_at - gap_from), gap_w);
        gap_from = pos;
      }
      // Kept leading white space starts the first line as the gap before its first word; after a wrap the gap
      // hangs at the end of the line before.
      const bool indent = first && keep_spaces_ && !gap.empty();
      first = false;
      if (line_.empty() && !indent) {
        place_alone(word, shown, w, cuttable);
        continue;
      }
      if (!lw_known_) {
        lw_ = measure_(line_);
        lw_known_ = true;
      }
      types::Pt start = lw_ + gap_w;
      // Letter spacing stands between the white space and each word beside it on the line.
      if (spacing_ != types::Pt::zero()) start = start + (line_.empty() ? spacing_ : spacing_ + spacing_);
      const types::Pt candidate = start + w;
      if (candidate <= w_eff_) {
        line_.append(gap);
        line_.append(shown);
        lw_ = candidate;
        continue;
      }
      if (cuttable) {
        WordCuts cuts(word);
        if (std::optional<size_t> at = end_line_with_head(cuts, 0, 0, start, gap)) {
          place_pieces(cuts, cuts.rest_at(*at), *at + 1, false);
          continue;
        }
      }
      // The line ends before the word; leading white space alone on it hangs, leaving it empty.
      finish();
      place_alone(word, shown, w, cuttable);
    }
    if (!line_.empty()) {
      finish();
    } else if (keep_spaces_ && out_.size() == lines_before) {
      out_.emplace_back();  // white space only, wider than the line
    }
  }

 private:
  void finish() {
    out_.push_back({std::move(line_), lw_known_ ? lw_ : types::Pt::zero()});
    line_.clear();
    lw_ = types::Pt::zero();
    lw_known_ = true;
  }

  // With kept spaces: a segment whose text, without break marks, fits the line becomes one line as written.
  bool fits_whole(std::string_view s, bool any_mark) {
    std::string shown = any_mark ? without_break_marks(std::string(s)) : std::string(s);
    if (measure_(shown) > w_eff_) return false;
    out_.push_back({std::move(shown), types::Pt::zero()});
    return true;
  }

  // The white space before a word as drawn between two words (without the break marks it may hold), its width in
  // `width`.
  std::string_view kept_gap(std::string_view gap, types::Pt& width) {
    if (gap.empty()) {
      width = types::Pt::zero();
      return gap;
    }
    if (!has_break_mark(gap)) {
      width = memo_width(memo_, gap, gap, measure_);
      return gap;
    }
    gap_text_ = without_break_marks(std::string(gap));
    width = measure_(gap_text_);
    return gap_text_;
  }

  // Ends the current line (empty or not; `start` is where the head would begin, after `gap`) with the longest head
  // from `from` that fits, among the cuts from `first` on; returns the cut taken, nothing when no head fits.
  std::optional<size_t> end_line_with_head(WordCuts& cuts, size_t from, size_t first, types::Pt start,
                                           std::string_view gap = {}) {
    std::string best;
    types::Pt best_w;
    const std::optional<size_t> at = last_cut_where(cuts, first, [&](size_t i) {
      std::string head = cuts.head(from, i);
      const types::Pt hw = measure_(head);
      if (start + hw > w_eff_) return false;
      best = std::move(head);
      best_w = hw;
      return true;
    });
    if (!at) return std::nullopt;
    // The last probe that fitted is the cut chosen, so `best` holds its head.
    line_.append(gap);
    line_ += best;
    lw_ = start + best_w;
    finish();
    return at;
  }

  // Whether the word from `from` on is wider than a line, reading only as much of it as needed (its cuts from
  // `first` on); `width` gets its measure when it was taken whole.
  bool too_wide(WordCuts& cuts, size_t from, size_t first, std::optional<types::Pt>& width) {
    bool over = false;
    last_cut_where(cuts, first, [&](size_t i) {
      const bool fits = measure_(cuts.prefix(from, i)) <= w_eff_;
      over = over || !fits;
      return fits;
    });
    if (over) return true;
    width = measure_(cuts.shown_from(from));
    return *width > w_eff_;
  }

  types::Pt char_width(std::string_view c) {
    if (!chars_) chars_.emplace(measure_);
    return chars_->width(c);
  }

  // Whether the text from `from` to `to` is surely wider than a line: its characters (and the letter spacing after
  // each shown one) add up to more than two lines. Read only that far, so a long part cut by width line after line
  // is not measured whole for each line.
  bool surely_too_wide(std::string_view word, size_t from, size_t to) {
    const types::Pt limit = w_eff_ + w_eff_;
    types::Pt sum;
    for (size_t pos = from; pos < to;) {
      const size_t len = char_len(word, pos);
      sum = sum + char_width(word.substr(pos, len));
      if (sum > limit) return true;
      if (break_mark_length(word, pos) == 0) sum = sum + spacing_;
      pos += len;
    }
    return false;
  }

  // The end of the longest run of characters from `from` that fits a line, at least one character, break marks
  // taking no width and those just after the run taken with it.
  size_t width_run_end(std::string_view word, size_t from) {
    types::Pt sum;
    size_t pos = from;
    bool any = false;
    while (pos < word.size()) {
      const size_t len = char_len(word, pos);
      if (break_mark_length(word, pos) == 0) {
        const types::Pt candidate = (any ? sum + spacing_ : sum) + char_width(word.substr(pos, len));
        if (any && candidate > w_eff_) break;
        sum = candidate;
        any = true;
      }
      pos += len;
    }
    for (size_t len = break_mark_length(word, pos); len != 0; len = break_mark_length(word, pos)) pos += len;
    return pos;
  }

  // A word with cut places from `from` on (its cuts from `first` on lying ahead), on an empty line: each line takes
  // the longest head that fits; where none does, a run of characters cut by width under the break-long flag, else
  // the first part whole, past the line's end. The piece that fits whole stays open for the words that follow.
  // `over` when the word from `from` is known to be wider than a line.
  void place_pieces(WordCuts& cuts, size_t from, size_t first, bool over) {
    const std::string_view word = cuts.word();
    while (true) {
      while (cuts.has(first) && cuts.head_end(first) <= from) ++first;
      if (!cuts.has(first)) {
        std::string rest = cuts.shown_from(from);
        if (rest.empty()) return;
        const types::Pt w = measure_(rest);
        if (w <= w_eff_) {
          line_ = std::move(rest);
          lw_ = w;
        } else {
          place_too_wide(rest);
        }
        return;
      }
      if (!surely_too_wide(word, from, cuts.head_end(first))) {
        std::optional<types::Pt> w;
        if (!over && !too_wide(cuts, from, first, w)) {
          line_ = cuts.shown_from(from);
          lw_ = *w;
          return;
        }
        if (std::optional<size_t> at = end_line_with_head(cuts, from, first, types::Pt::zero())) {
          from = cuts.rest_at(*at);
          first = *at + 1;
          over = false;
          continue;
        }
      }
      if (break_long_) {
        const size_t end = width_run_end(word, from);
        out_.push_back({without_break_marks(std::string(word.substr(from, end - from))), types::Pt::zero()});
        from = end;
      } else {
        line_ = cuts.head(from, first);
        lw_ = measure_(line_);
        finish();
        from = cuts.rest_at(first);
        ++first;
      }
      over = false;
    }
  }

  // A word on an empty line; `cuttable` when it holds a break mark or a hyphen.
  void place_alone(std::string_view word, std::string_view shown, types::Pt w, bool cuttable) {
    if (w <= w_eff_) {
      line_.assign(shown);
      lw_ = w;
      return;
    }
    if (cuttable) {
      WordCuts cuts(word);
      if (cuts.has(0)) {
        place_pieces(cuts, 0, 0, true);
        return;
      }
    }
    place_too_wide(shown);
  }

  // A word wider than a line that no cut helps: cut into pieces under the break-long flag, the last left
  // open for the words that follow, else a line of its own.
  void place_too_wide(std::string_view shown) {
    if (!break_long_) {
      out_.push_back({std::string(shown), types::Pt::zero()});
      return;
    }
    std::vector<std::string> pieces = split_word_by_width(shown, w_eff_, measure_, spacing_);
    for (size_t i = 0; i + 1 < pieces.size(); ++i) out_.push_back({std::move(pieces[i]), types::Pt::zero()});
    // Measured whole only when a word comes to join it.
    line_ = std::move(pieces.back());
    lw_known_ = false;
  }

  const types::Pt w_eff_;
  const types::Pt space_;  // the one space between words, without kept spaces
  const types::Pt spacing_;  // the letter spacing on each side of the white space between two words
  const bool break_long_;
  const bool keep_spaces_;
  const MeasureText& measure_;
  std::vector<PendingLine>& out_;
  std::unordered_map<std::string_view, types::Pt> memo_;  // widths of the words and kept gaps as written
  std::string gap_text_;  // a kept gap that held break marks, as drawn
  std::optional<CharWidthMemo> chars_;  // widths of single characters, made for the first cut by width
  std::string line_;
  types::Pt lw_;
  bool lw_known_ = true;  // false while the line is the last piece of a cut word, not yet measured
};

// The sum word wrap fills a line with to hold a whole segment (without break marks): its words plus one space
// per gap and the letter spacing on each side of it, added in the breaker's order.
types::Pt word_fill(std::string_view s, types::Pt space, types::Pt spacing,
                    std::unordered_map<std::string_view, types::Pt>& memo, const MeasureText& measure) {
  types::Pt sum;
  bool first = true;
  size_t pos = 0;
  for (std::string_view word = next_word(s, pos); !word.empty(); word = next_word(s, pos)) {
    const types::Pt w = memo_width(memo, word, word, measure);
    sum = first ? w : (((sum + spacing) + space) + spacing) + w;
    first = false;
  }
  return sum;
}

// The minimum width of one word: measured whole, or with cuts, its widest part, each but the last as it ends a
// line.
types::Pt word_min_width(std::string_view word, const MeasureText& measure) {
  WordCuts cuts(word);
  if (!cuts.has(0)) return has_break_mark(word) ? measure(without_break_marks(std::string(word))) : measure(word);
  types::Pt widest;
  std::string_view rest = word;
  for (size_t i = 0; cuts.has(i); ++i) {
    widest = std::max(widest, measure(cuts.part(i)));
    rest = cuts.rest(i);
  }
  const std::string last = without_break_marks(std::string(rest));
  if (!last.empty()) widest = std::max(widest, measure(last));
  return widest;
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

bool has_soft_hyphen(std::string_view text) { return text.find(kSoftHyphen) != std::string_view::npos; }

std::string without_soft_hyphens(std::string text) {
  size_t hit = text.find(kSoftHyphen);
  if (hit == std::string::npos) return text;
  size_t out = hit;
  for (size_t pos = hit; pos < text.size();) {
    if (text.compare(pos, kSoftHyphen.size(), kSoftHyphen) == 0) {
      pos += kSoftHyphen.size();
    } else {
      text[out++] = text[pos++];
    }
  }
  text.resize(out);
  return text;
}

size_t break_mark_length(std::string_view text, size_t pos) {
  if (pos >= text.size()) return 0;
  if (text[pos] == kSoftHyphen[0]) return text.substr(pos, kSoftHyphen.size()) == kSoftHyphen ? kSoftHyphen.size() : 0;
  if (text[pos] != kZeroWidthSpace[0]) return 0;
  return text.substr(pos, kZeroWidthSpace.size()) == kZeroWidthSpace ? kZeroWidthSpace.size() : 0;
}

bool has_break_mark(std::string_view text) {
  return has_soft_hyphen(text) || text.find(kZeroWidthSpace) != std::string_view::npos;
}

std::string without_break_marks(std::string text) {
  if (!has_break_mark(text)) return text;
  size_t out = 0;
  for (size_t pos = 0; pos < text.size();) {
    if (const size_t len = break_mark_length(text, pos); len != 0) {
      pos += len;
    } else {
      text[out++] = text[pos++];
    }
  }
  text.resize(out);
  return text;
}

bool word_break_cuts_long_words(WordBreakMode mode) {
  const auto v = static_cast<unsigned>(mode);
  return v < 8 && ((22u >> v) & 1u) != 0;
}

bool word_break_breaks_anywhere(WordBreakMode mode) {
  return mode == WordBreakMode::BreakAll || mode == WordBreakMode::Anywhere;
}

LineBreakRules paragraph_line_rules(bool no_wrap, bool preserve_spaces, const TextStyle& style) {
  const bool cut = word_break_cuts_long_words(style.word_break);
  if (no_wrap) return {LineBreakMode::NoWrap, style.text_overflow == style::TextOverflowMode::Ellipsis, cut};
  return {preserve_spaces ? LineBreakMode::SpaceWrap : LineBreakMode::WordWrap, false, cut};
}

LineBreakRules cell_line_rules(bool no_wrap, bool preserve_spaces) {
  if (no_wrap) return {LineBreakMode::NoWrap, false, true};
  return {preserve_spaces ? LineBreakMode::SpaceWrap : LineBreakMode::WordWrap, false, true};
}

types::Pt effective_line_width(types::Pt avail_w) { return std::max(avail_w, types::Pt::one()); }

int64_t line_cache_key(types::Pt avail_w) { return effective_line_width(avail_w).to_milli(); }

std::vector<std::string> split_word_by_width(std::string_view word, types::Pt max_width, const MeasureText& measure,
                                             types::Pt spacing) {
  CharWidthMemo memo(measure);
  std::vector<std::string> pieces;
  std::string piece;
  types::Pt pw;
  for (size_t pos = 0; pos < word.size();) {
    const size_t len = char_len(word, pos);
    const std::string_view c = word.substr(pos, len);
    const types::Pt wc = memo.width(c);
    const types::Pt candidate = piece.empty() ? pw + wc : (pw + spacing) + wc;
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
  const bool any_cut = has_break_mark(text) || has_hyphen(text);
  types::Pt widest;
  size_t pos = 0;
  for (std::string_view word = next_word(text, pos); !word.empty(); word = next_word(text, pos)) {
    widest = std::max(widest, any_cut ? word_min_width(word, measure) : measure(word));
  }
  return widest;
}

types::Pt widest_word_character(std::string_view text, const MeasureText& measure) {
  CharWidthMemo memo(measure);
  types::Pt widest;
  size_t len = 0;
  for (size_t pos = 0; pos < text.size(); pos += len) {
    if (is_white_space(text, pos, len) || break_mark_length(text, pos) != 0) continue;
    widest = std::max(widest, memo.width(text.substr(pos, len)));
  }
  return widest;
}

types::Pt unwrapped_width(std::string_view text, const LineBreakRules& rules, const MeasureText& measure) {
  // Lines never show a break mark, and a word of break marks only is no word: the text without them has the same
  // words.
  if (has_break_mark(text)) return unwrapped_width(without_break_marks(std::string(text)), rules, measure);
  const bool words = rules.mode == LineBreakMode::WordWrap;
  const types::Pt space = words ? measure(" ") : types::Pt::zero();
  std::unordered_map<std::string_view, types::Pt> word_memo;
  types::Pt widest;
  for (size_t start = 0;;) {
    const size_t nl = text.find('\n', start);
    const std::string_view s = text.substr(start, nl == std::string_view::npos ? nl : nl - start);
    types::Pt w = measure(s);
    if (words) w = std::max(w, word_fill(s, space, rules.spacing, word_memo, measure));
    widest = std::max(widest, w);
    if (nl == std::string_view::npos) return widest;
    start = nl + 1;
  }
}

std::vector<LineLayout> break_text_into_lines(std::string_view text, types::Pt avail_w, const LineBreakRules& rules,
                                              const MeasureText& measure) {
  // Lines that never wrap show the text without its break marks.
  if (rules.mode == LineBreakMode::NoWrap && has_break_mark(text)) {
    return break_text_into_lines(without_break_marks(std::string(text)), avail_w, rules, measure);
  }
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
        result.push_back({std::string(s), w, types::Pt::zero()});
      }
    }
    return result;
  }
  std::vector<PendingLine> lines;
  WordWrapper wrapper(w_eff, rules.break_long, rules.mode == LineBreakMode::SpaceWrap, rules.spacing, measure,
                      lines);
  for (std::string_view s : segments) wrapper.segment(s);
  if (lines.empty()) lines.emplace_back();
  result.reserve(lines.size());
  for (PendingLine& l : lines) {
    const types::Pt w = l.text.empty() ? types::Pt::zero() : measure(l.text);
    result.push_back({std::move(l.text), w, l.fill > w ? l.fill : types::Pt::zero()});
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
