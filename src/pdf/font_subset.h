// Embedded font programs cut down to the glyphs a file can show, glyph ids unchanged, and the tag that names them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellora::pdf {

// What a subset keeps besides glyph 0 (and the components of composite glyphs).
struct SubsetRequest {
  std::vector<uint16_t> glyphs;
  // Characters whose glyphs stay reachable through the program's cmap.
  std::vector<char32_t> characters;
  // Keep the OpenType layout tables (for a program that text is shaped with again); glyph-id text drops them.
  bool keep_layout = false;
};

// The program with only the requested glyphs, every glyph keeping its id, so content streams, widths and glyph
// maps written for the whole program stay valid; none when the subsetter refuses the program.
std::optional<std::string> subset_font_program(std::string_view program, const SubsetRequest& request);

// Six upper-case letters for a subset's name ("ABCDEF+Name"), from a digest of its glyph set and its bytes, so the
// same text in the same font always gives the same name.
std::string subset_tag(const std::vector<uint16_t>& glyphs, std::string_view subset);

}  // namespace vellora::pdf
