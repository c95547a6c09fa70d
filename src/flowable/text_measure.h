// The width of a text set in a text style, as paragraphs and table cells measure it: through the font stack
// when there is a registry, else by the standard font's widths or an estimate, letter spacing added, memoised
// in the box's width cache.
#pragma once

#include <cstddef>
#include <string_view>

#include "flowable/text_cache.h"
#include "layout_values/text_style.h"
#include "types/pt.h"

namespace vellora::font {
class FontRegistry;
}

namespace vellora::flowable {

// The number of characters (Unicode scalar values; an invalid UTF-8 sequence counts as one) of a text.
size_t count_chars(std::string_view text);

// The width without any cache: the stack's fonts (without a registry: the widths of the standard font the line is
// drawn in, else n x max(0.6 x size, 1 pt)), plus the letter spacing once between each two neighbouring
// characters. With letter spacing, a run in a registered font is measured as it is drawn: each character alone,
// so without kerning or ligatures across characters.
types::Pt measure_styled_text_uncached(const TextStyle& style, const font::FontRegistry* registry,
                                       std::string_view text);

// The letter spacing a line adds where a word meets its white space: the style's when the text is drawn letter by
// letter, in a registered font of its stack; zero where words are measured without it at their ends.
types::Pt joining_letter_spacing(const TextStyle& style, const font::FontRegistry* registry);

// The same width, looked up in and added to `cache` (locked only for the look-up and the insert; null means no
// cache), with the counts `counts_name` {"cache_hit" or "cache_miss": 1} when the performance context is set.
types::Pt measure_styled_text(const TextStyle& style, const font::FontRegistry* registry,
                              Guarded<TextWidthCache>* cache, std::string_view text, std::string_view counts_name);

}  // namespace vellora::flowable
