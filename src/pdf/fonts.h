// Font naming and font objects of the PDF writer: keys and canonical names, the standard 14 fonts, the PDF/X-4
// embedding check, resource dictionaries, descriptors, width arrays and ToUnicode maps.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "canvas/command.h"
#include "pdf/options.h"
#include "pdf/primitives.h"

namespace vellora::font {
class FontRegistry;
struct RegisteredFont;
}  // namespace vellora::font

namespace vellora::pdf {

// The key a font is held under: trimmed of white space, then double, then single quotes, ASCII lower case.
std::string normalize_font_key(std::string_view name);

// One of the 14 standard PDF fonts (after trimming, any ASCII case).
bool is_base14_font(std::string_view name);

// Letters, digits and "-" kept, spaces as "-", the rest dropped; empty gives "Helvetica".
std::string sanitize_font_name(std::string_view name);

// Adds the font name in force at every DrawString (forms included, each starting from "Helvetica").
void collect_used_font_names_in_commands(const std::vector<canvas::Command>& commands, std::set<std::string>& names);

// Refuses, under PDF/X-4 and PDF/A-2B, a document whose drawn fonts the registry cannot provide (the messages
// name the profile).
IoResult validate_pdfx4_font_embedding(const std::vector<const std::vector<canvas::Command>*>& pages,
                                       const font::FontRegistry* registry, PdfProfile profile);

// "<< /F1 n 0 R ... >>"; an empty list gives "<<  >>".
std::string font_resources(const std::vector<std::pair<std::string, uint64_t>>& entries);

// The ToUnicode CMap of glyph ids to their texts less the invisible format characters, in blocks of at most 100
// entries; a glyph whose text is only such characters gets no entry.
std::string to_unicode_cmap(const std::map<uint16_t, std::string>& glyphs);

// The FontDescriptor dictionary of a registered font whose program is object `font_file_id`; a subset's name
// carries its tag prefix ("ABCDEF+").
std::string font_descriptor_object(const font::RegisteredFont& font, uint64_t font_file_id,
                                   std::string_view subset_prefix = {});

// The /Widths of a simple font, codes 32..255: the metrics' widths, except that under WinAnsiEncoding codes
// 128..159 take the widths of the Windows-1252 characters they show (0 for the five unused codes).
std::array<uint16_t, 224> simple_font_widths(const font::RegisteredFont& font);

// The simple (TrueType or Type1) font dictionary with its width table, named like its descriptor.
std::string truetype_font_object(const font::RegisteredFont& font, uint64_t descriptor_id,
                                 std::string_view subset_prefix = {});

}  // namespace vellora::pdf
