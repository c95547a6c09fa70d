// Widths of the standard PDF text fonts, for text set in a standard font that no registered font answers to.
#pragma once

#include <optional>
#include <string_view>

#include "types/pt.h"

namespace vellora::font {

// The width of a text set at `size` in the standard font `font_name` (trimmed, unquoted, any ASCII case), as the
// PDF writer draws it: the sum of the WinAnsi codes' widths (1/1000 em) for the codes the writer encodes the text
// with, times the size, rounded once to milli-points; no kerning. None for any other name and for Symbol and
// ZapfDingbats, whose text the callers estimate. Allocates nothing.
std::optional<types::Pt> standard_font_text_width(std::string_view font_name, types::Pt size, std::string_view text);

}  // namespace vellora::font
