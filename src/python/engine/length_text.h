// Pure text parsers of the constructor options (no Python objects): length texts converted exactly to
// thousandths of a point, "#RRGGBB" colours, and the trim-and-lower-case of option words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "types/values.h"

namespace vellora::python {

// n / |d| rounded to nearest, halves away from zero; absent for d = 0 or a quotient beyond 64 bits.
std::optional<int64_t> div_round_i128(__int128 n, __int128 d);
// "8.5in", "210mm", " 12 PT ", ".5in" ... to points; absent when the text is no length.
std::optional<float> parse_length_to_points(std::string_view text);
// "#RRGGBB" (trimmed) to components byte / 255; absent otherwise.
std::optional<types::Color> parse_color_hex(std::string_view text);
// Unicode white-space trim, then ASCII lower-case.
std::string trim_lower(std::string_view text);

}  // namespace vellora::python
