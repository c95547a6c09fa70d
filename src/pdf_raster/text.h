// Shown strings become glyph runs, per-code texts or one whole text, and move the text matrix by their width.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/command.h"
#include "pdf_raster/font.h"
#include "pdf_raster/state.h"

namespace vellora::pdf_raster {

// `tables` (may be null) supplies the call's FreeType faces for the fallback estimate.
using Commands = std::vector<canvas::Command>;

std::optional<std::vector<uint16_t>> decode_operand_codes(const Operand* operand, const PdfFontResource* font);
std::optional<std::vector<uint16_t>> pdf_string_codes(std::string_view bytes, bool two_byte);
std::optional<std::string> decode_text_operand(const Operand* operand, const PdfFontResource* font);
bool emit_glyph_run(Commands& commands, const ParseState& state, const std::vector<uint16_t>& codes,
                    const PdfFontResource* font, float page_height);
bool emit_text_by_codes(Commands& commands, const ParseState& state, const std::vector<uint16_t>& codes,
                        const PdfFontResource* font, float page_height);
void emit_text_auto(Commands& commands, const ParseState& state, const std::string& text, float page_height);
float glyph_advance_text_space(uint16_t code, const ParseState& state, const PdfFontResource* font);
bool code_is_space(const PdfFontResource* font, uint16_t code);
std::optional<float> estimate_text_advance_from_operand(const Operand* operand, const ParseState& state,
                                                        const PdfFontResource* font, const std::string& text,
                                                        CallTables* tables);
float estimate_text_advance_fallback(const std::string& text, const ParseState& state, const PdfFontResource* font,
                                     CallTables* tables);

// The whole showing of one string operand (a `Tj` operand or one `TJ` element), text-matrix advance included.
void show_text_operand(Commands& commands, ParseState& state, const Operand* operand, const PdfFontResource* font,
                       float page_height, bool tj_element, CallTables* tables);

// The text of one code of a simple font byte without Differences text: Windows-1252 or Latin-1.
std::string single_byte_text(uint8_t byte, bool win_ansi);

}  // namespace vellora::pdf_raster
