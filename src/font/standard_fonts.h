// Widths of the standard PDF text fonts, for text set in a standard font that no registered font answers to.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "types/pt.h"

namespace vellora::font {

// The width of a text set at `size` in the standard font `font_name` (trimmed, unquoted, any ASCII case), as the
// PDF writer draws it: the sum of the WinAnsi codes' widths (1/1000 em) for the codes the writer encodes the text
// with (none for an invisible format character), times the size, rounded once to milli-points; no kerning. None
// for any other name and for Symbol and ZapfDingbats, whose text the callers estimate. Allocates nothing.
std::optional<types::Pt> standard_font_text_width(std::string_view font_name, types::Pt size, std::string_view text);

// Advance widths (1/1000 em) by WinAnsi code; codes below 32 are 0, 127 and the unused codes of 128..159 give the
// bullet's width.
using StandardFontWidths = std::array<uint16_t, 256>;

// The widths of the standard text font `font_name` (named as for standard_font_text_width); none for any other
// name and for Symbol and ZapfDingbats.
const StandardFontWidths* standard_font_widths(std::string_view font_name);

// The character a WinAnsi code shows in the standard text fonts: 128..159 as Windows-1252 has them, 127 and the
// unused codes of that range the bullet; none for codes below 32.
std::optional<char32_t> standard_font_character(uint8_t code);

}  // namespace vellora::font
