// Breaking a text into lines at a width, shared by paragraphs and table cells: the three modes (no-wrap with
// optional ellipsis, word wrap and space-keeping wrap, both with optional long-word cutting), the cutting of one
// long word, and the cached layout with its counts and span.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "flowable/text_cache.h"
#include "layout_values/text_style.h"
#include "types/pt.h"

namespace vellora::flowable {

// How the hard segments of a text (its pieces between line feeds) become lines.
enum class LineBreakMode : uint8_t {
  NoWrap,     // each segment is one line
  WordWrap,   // words packed greedily, white-space runs collapsed to one space
  SpaceWrap,  // a segment that fits is one line as written; a wider one wraps as words, its spaces kept
};

// The rules of one breaking: the mode, whether a no-wrap segment too wide ends in "…", whether word wrap cuts
// a word wider than the line, and the letter spacing the line adds between two characters measured apart (a word
// and the white space beside it, two characters of a word cut by width).
struct LineBreakRules {
  LineBreakMode mode = LineBreakMode::WordWrap;
  bool ellipsis = false;
  bool break_long = false;
  types::Pt spacing = types::Pt::zero();
  bool operator==(const LineBreakRules&) const = default;
};

// White space that separates words, collapses and is trimmed: Unicode White_Space less the no-break spaces
// U+00A0 and U+202F, which join the word they stand in (amounts such as "1 234,00 EUR" stay whole).
bool is_breaking_white_space(char32_t c);

// A text without the breaking white space at its ends.
std::string_view trim_breaking_white_space(std::string_view utf8);

// Whether a text holds a soft hyphen (U+00AD). Soft hyphens mark where a wrapping line may cut a word (drawing "-"
// at the cut); they are never drawn, measured or extracted themselves.
bool has_soft_hyphen(std::string_view text);

// The text without its soft hyphens; text without one comes back as it is.
std::string without_soft_hyphens(std::string text);

// The byte length of the break mark starting at `pos`, 0 when none does. The break marks are the soft hyphen and
// the zero-width space U+200B (which `<wbr>` becomes): a wrapping line may end inside a word there, with "-" after
// a soft hyphen and nothing after a zero-width space; no line shows either.
size_t break_mark_length(std::string_view text, size_t pos);

// Whether a text holds a soft hyphen or a zero-width space.
bool has_break_mark(std::string_view text);

// The text without its break marks; text without one comes back as it is.
std::string without_break_marks(std::string text);

// Whether a word-break setting lets a word wider than the line be cut (BreakWord, BreakAll, Anywhere).
bool word_break_cuts_long_words(WordBreakMode mode);

// Whether a word-break setting lets a word break between any two characters (BreakAll, Anywhere), so its text
// needs no more width than its widest character.
bool word_break_breaks_anywhere(WordBreakMode mode);

// A paragraph's rules: no_wrap gives NoWrap (ellipsis when the style's overflow is ellipsis); preserve_spaces
// gives SpaceWrap, otherwise WordWrap; long words are cut under a cutting word-break.
LineBreakRules paragraph_line_rules(bool no_wrap, bool preserve_spaces, const TextStyle& style);

// A table cell's rules: no_wrap gives NoWrap (never an ellipsis), preserve_spaces SpaceWrap, otherwise WordWrap;
// long words are always cut.
LineBreakRules cell_line_rules(bool no_wrap, bool preserve_spaces);

// The width lines are broken at: the available width, at least 1 pt.
types::Pt effective_line_width(types::Pt avail_w);

// The layout-cache key of an available width: the effective width in whole milli-points (0 and -5 give 1000).
int64_t line_cache_key(types::Pt avail_w);

// The width of a text as the box measures it (through its style, registry and width cache).
using MeasureText = std::function<types::Pt(std::string_view)>;

// The widest word of a text, words being the runs between breaking white space (line feeds included); 0 when
// the text holds none. A word with break marks or hyphens between letters needs only its widest part, each part
// but the last as it ends a line (with "-" after a soft hyphen, with its own hyphen after a hyphen).
types::Pt widest_word(std::string_view text, const MeasureText& measure);

// The widest single character of a text's words (breaking white space and break marks left out).
types::Pt widest_word_character(std::string_view text, const MeasureText& measure);

// The widest line-feed piece of a text laid out unwrapped: measured whole, or in word wrap the sum it fills a
// line with (its words plus one space per gap) when that is larger, so a box given this width keeps every piece
// on one line.
types::Pt unwrapped_width(std::string_view text, const LineBreakRules& rules, const MeasureText& measure);

// The lines of a text at an available width: at least one line, each with the measured width of its text and,
// when larger, the sum the breaker filled it with. No line holds a break mark. A wrapping line may end with the
// head of a word that does not fit the rest of it, up to a soft hyphen (drawing "-" there) or a zero-width space,
// or just after a hyphen (U+002D, U+2010) between two letters; a word wider than a line goes on that way line by
// line, a part too wide for a line of its own being cut by width where long words are cut, else standing whole.
// Space-keeping wrap keeps a segment's white space as written: its leading run on its first line, the runs between
// the words of a line; the run where a line wraps and the one ending the segment hang (they are left out), and a
// segment of white space only that does not fit gives one empty line.
std::vector<LineLayout> break_text_into_lines(std::string_view text, types::Pt avail_w, const LineBreakRules& rules,
                                              const MeasureText& measure);

// A word cut into pieces no wider than max_width, measuring single characters and adding `spacing` between two of
// a piece; at least one piece (an empty word gives one empty piece); a character wider than max_width is a piece
// of its own.
std::vector<std::string> split_word_by_width(std::string_view word, types::Pt max_width, const MeasureText& measure,
                                             types::Pt spacing = types::Pt::zero());

// The lines of a text through a layout cache (null means none): looked up and inserted under its lock, broken
// outside it. When the performance context is set, writes the counts `counts_name` {"bytes", "lines",
// "cache_hit" or "cache_miss"} and the span `span_name` over the whole call.
SharedLines layout_lines_cached(std::string_view text, types::Pt avail_w, const LineBreakRules& rules,
                                const MeasureText& measure, Guarded<TextLayoutCache>* cache,
                                std::string_view counts_name, std::string_view span_name);

// The same with the lines of a miss made by `make`; `text_bytes` is the byte length the counts report.
SharedLines layout_lines_cached(size_t text_bytes, types::Pt avail_w,
                                const std::function<std::vector<LineLayout>()>& make,
                                Guarded<TextLayoutCache>* cache, std::string_view counts_name,
                                std::string_view span_name);

}  // namespace vellora::flowable
