// Font resources of existing PDFs: how shown strings split into codes, the text, glyph and width of each code,
// and the embedded program with the kind the PDF states for it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/result.h"
#include "pdf_raster/objects.h"

namespace vellora::pdf_raster {

struct PdfFontMetrics {
  std::unordered_map<uint16_t, float> widths;  // thousandths of text space, never negative
  std::map<uint8_t, std::string> code_text;    // from the Differences array
  float default_width = 0;
  bool two_byte_codes = false;
  bool win_ansi = false;
};

struct PdfCodeToGlyphMap {
  enum class Kind : uint8_t { Unmapped, Identity, Table };
  Kind kind = Kind::Unmapped;
  std::vector<uint16_t> table;
};

struct PdfFontResource {
  std::string name = "Helvetica";
  std::unordered_map<uint16_t, std::string> to_unicode;
  std::shared_ptr<const std::string> program;
  FontProgramKind program_kind = FontProgramKind::TrueType;
  PdfFontMetrics metrics;
  PdfCodeToGlyphMap code_to_glyph;
};

// Resolves one /Font entry; only a font object that cannot be resolved fails.
base::Result<PdfFontResource> resolve_font_resource(const Doc& doc, const pdfobj::Object& font);

// The first non-empty program of FontFile2, FontFile3, FontFile, with its stated kind.
std::optional<FontProgram> font_descriptor_file_bytes(const Doc& doc, const pdfobj::Object& descriptor);

std::optional<std::string> glyph_name_to_unicode(std::string_view name);
std::optional<uint16_t> resolved_obj_to_u16(const Doc& doc, const pdfobj::Object& o);
std::vector<std::string> extract_hex_tokens(std::string_view line);
std::string hex_bytes_to_unicode(std::string_view bytes);

// The ToUnicode CMap text read into a code map; at most `budget` codes are assigned by ranges.
void parse_to_unicode_cmap(std::string_view text, std::unordered_map<uint16_t, std::string>& out);

// The base font name with white space, slashes and quotes trimmed and a six-letter subset prefix dropped.
std::string font_name_from_base_font(std::string_view base_font);

// The fixed glyph-name table (72 names); none for other names.
std::optional<std::string_view> glyph_name_table_lookup(std::string_view name);

}  // namespace vellora::pdf_raster
