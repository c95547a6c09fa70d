// Text showing: glyph runs for fonts with a program and a glyph map, per-code texts for other known fonts, the
// whole decoded string otherwise; then the text matrix moves by the PDF widths or an estimate.
#include "pdf_raster/text.h"

#include <algorithm>
#include <cmath>

#include "base/unicode.h"
#include "font/freetype.h"
#include "pdf_raster/limits.h"

namespace vellora::pdf_raster {

namespace {

using types::Pt;

// Affine matrix in PDF order: device X = a*x + c*y + e and device Y = b*x + d*y + f.
struct M4 {
  float a, b, c, d, e, f;
};

// Tm × CTM.
M4 text_space_matrix(const ParseState& s) {
  const Matrix& t = s.text_matrix;
  const Matrix& m = s.ctm;
  // Row-vector product Tm × CTM. For example, Tm = [2 0 0 2 10 20] and CTM = [1 0 0 1 5 5] give [2
  // 0 0 2 15 25].
  return M4{t.a * m.a + t.b * m.c, t.a * m.b + t.b * m.d, t.c * m.a + t.d * m.c,
            t.c * m.b + t.d * m.d, t.e * m.a + t.f * m.c + m.e, t.e * m.b + t.f * m.d + m.f};
}

float fs_of(const ParseState& s) { return s.font_size.to_f32(); }
// A negative horizontal scale is clamped to 0, so such text adds no advance at all instead of
// moving backwards.
float tz_of(const ParseState& s) { return std::max(s.horizontal_scale, 0.0f); }

// Render modes 3 and 7 paint nothing, so the emitters draw nothing for them, but callers still
// advance the text matrix.
bool invisible(const ParseState& s) { return s.render_mode == 3 || s.render_mode == 7; }

// Widths are in thousandths of the font size; a code without its own width takes the font's
// default width.
float width_of(const PdfFontResource& font, uint16_t code) {
  auto it = font.metrics.widths.find(code);
  return it != font.metrics.widths.end() ? it->second : font.metrics.default_width;
}

std::string char_text(uint32_t c) {
  std::string s;
  base::append_utf8(s, c);
  return s;
}

// An empty string also counts as only spaces. U+00A0 counts as a space here.
bool only_spaces(const std::string& text) {
  size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = base::next_code_point(text, pos);
    if (c != 0x20 && c != 0xA0) return false;
  }
  return true;
}

// Upright text wholly outside the page draws nothing; leaving it out keeps a huge string from filling memory
// with commands. Glyphs are taken to reach at most four font sizes from their origin.
bool off_page(const ParseState& s, const std::string& text, float x, float top, float size, float page_height) {
  const float reach = 4.0f * size;
  // Non-finite positions are never culled; they go on to be drawn.
  if (!std::isfinite(x) || !std::isfinite(top)) return false;
  // `top` grows downward, so the three tests cover text past the right edge, below the bottom and
  // above the top.
  if (x > s.page_width + reach || top > page_height + reach || top + size < -reach) return true;
  // Left of the page, the string's extent is taken as chars × reach. For example, x = -500 at size
  // 10 (reach 40) with 10 characters ends at -100, which is below -40, so the text is dropped.
  if (x < 0.0f) {
    size_t chars = 0, pos = 0;
    while (pos < text.size()) {
      base::next_code_point(text, pos);
      ++chars;
    }
    if (x + static_cast<float>(chars) * reach < -reach) return true;
  }
  return false;
}

// Only programs of a stated kind are handed to FreeType.
bool freetype_reads(FontProgramKind kind) { return kind != FontProgramKind::Unstated; }

// With tables, faces are cached per program pointer and the library is created once; a failed open
// is cached as null, so it is not retried. Without tables, a fresh library is made on each call
// and nothing is kept.
std::shared_ptr<const font::FreeTypeFace> program_face(const PdfFontResource& font, CallTables* tables) {
  if (!font.program || !freetype_reads(font.program_kind)) return nullptr;
  if (tables != nullptr) {
    auto it = tables->faces.find(font.program.get());
    if (it != tables->faces.end()) return it->second;
    if (!tables->freetype) tables->freetype = font::FreeTypeLibrary::create();
    std::shared_ptr<const font::FreeTypeFace> face = tables->freetype ? tables->freetype->open(font.program) : nullptr;
    tables->faces.emplace(font.program.get(), face);
    return face;
  }
  auto lib = font::FreeTypeLibrary::create();
  return lib ? lib->open(font.program) : nullptr;
}

}  // namespace

std::string single_byte_text(uint8_t byte, bool win_ansi) {
  // Only 0x80–0x9F differ between Windows-1252 and Latin-1; every other byte becomes the code
  // point of the same value.
  if (win_ansi && byte >= 0x80 && byte <= 0x9F) return char_text(base::windows1252_to_unicode(byte));
  return char_text(byte);
}

// Single-byte input never fails, and empty bytes give an empty vector. Two-byte input needs at
// least two bytes, is read big-endian, and drops an odd trailing byte: 01 02 03 gives the single
// code 0x0102.
std::optional<std::vector<uint16_t>> pdf_string_codes(std::string_view bytes, bool two_byte) {
  std::vector<uint16_t> out;
  if (!two_byte) {
    out.reserve(bytes.size());
    for (char c : bytes) out.push_back(static_cast<uint8_t>(c));
    return out;
  }
  if (bytes.size() < 2) return std::nullopt;
  out.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    out.push_back(static_cast<uint16_t>((static_cast<uint8_t>(bytes[i]) << 8) | static_cast<uint8_t>(bytes[i + 1])));
  return out;
}

std::optional<std::vector<uint16_t>> decode_operand_codes(const Operand* operand, const PdfFontResource* font) {
  if (operand == nullptr || operand->kind != Operand::Kind::String) return std::nullopt;
  // Without a font, codes are read as single bytes.
  return pdf_string_codes(operand->bytes, font != nullptr && font->metrics.two_byte_codes);
}

std::optional<std::string> decode_text_operand(const Operand* operand, const PdfFontResource* font) {
  if (operand == nullptr || operand->kind != Operand::Kind::String) return std::nullopt;
  const std::string& b = operand->bytes;
  // ToUnicode comes first. An even-length string is tried as two-byte codes, then every string as
  // single bytes. Each attempt counts only if at least one code hit the map; otherwise the next
  // way is tried.
  if (font != nullptr && !font->to_unicode.empty()) {
    if (b.empty()) return std::string();
    const auto& tu = font->to_unicode;
    if (b.size() % 2 == 0) {
      std::string out;
      bool mapped = false;
      for (size_t i = 0; i + 1 < b.size(); i += 2) {
        const uint16_t code = static_cast<uint16_t>((static_cast<uint8_t>(b[i]) << 8) | static_cast<uint8_t>(b[i + 1]));
        auto it = tu.find(code);
        if (it != tu.end()) {
          out += it->second;
          mapped = true;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
          // A lone surrogate cannot be encoded as UTF-8, so it shows as '?'.
          out += '?';
        } else {
          base::append_utf8(out, code);
        }
      }
      if (mapped) return out;
    }
    std::string out;
    bool mapped = false;
    for (char c : b) {
      const uint8_t code = static_cast<uint8_t>(c);
      auto it = tu.find(code);
      if (it != tu.end()) {
        out += it->second;
        mapped = true;
      } else {
        base::append_utf8(out, code);
      }
    }
    if (mapped) return out;
  }
  // For a simple font, each byte takes its Differences text, else its Windows-1252 or Latin-1
  // character.
  if (font != nullptr && !font->metrics.two_byte_codes) {
    std::string out;
    for (char c : b) {
      const uint8_t code = static_cast<uint8_t>(c);
      auto it = font->metrics.code_text.find(code);
      out += it != font->metrics.code_text.end() ? it->second : single_byte_text(code, font->metrics.win_ansi);
    }
    return out;
  }
  std::string text = pdfobj::pdf_text_string_to_utf8(b);
  // If the result is invalid UTF-8, or non-empty bytes decoded to nothing, the raw bytes are read
  // lossily instead.
  if (!base::is_valid_utf8(text) || (text.empty() && !b.empty())) return base::utf8_lossy(b);
  return text;
}

bool emit_glyph_run(Commands& commands, const ParseState& state, const std::vector<uint16_t>& codes,
                    const PdfFontResource* font, float page_height) {
  // Drawing is left to the text paths when the font has no program or no glyph mapping.
  if (codes.empty() || invisible(state) || font == nullptr || !font->program ||
      font->code_to_glyph.kind == PdfCodeToGlyphMap::Kind::Unmapped)
    return false;
  const M4 m = text_space_matrix(state);
  canvas::DrawGlyphRun run;
  run.glyph_ids.reserve(codes.size());
  run.advances.reserve(codes.size());
  const auto& table = font->code_to_glyph.table;
  for (uint16_t code : codes) {
    uint16_t gid = code;
    // A Table map translates codes inside the table. Codes past its end, and every other kind of
    // map, use the code itself as the glyph id.
    if (font->code_to_glyph.kind == PdfCodeToGlyphMap::Kind::Table && code < table.size()) gid = table[code];
    run.glyph_ids.push_back(gid);
    const float w = glyph_advance_text_space(code, state, font);
    // Each advance is the text-space advance carried along the text x axis into device space. For
    // example, m.a = 2, m.b = 0 and w = 6 give (12, 0).
    run.advances.emplace_back(Pt::from_f32(m.a * w), Pt::from_f32(m.b * w));
  }
  // Rise moves the origin along the text y axis (c, d); y is then flipped against the page height.
  run.x = Pt::from_f32(m.e + m.c * state.rise);
  run.y = Pt::from_f32(page_height - (m.f + m.d * state.rise));
  run.m00 = m.a;
  run.m01 = m.b;
  run.m10 = m.c;
  run.m11 = m.d;
  commands.push_back(std::move(run));
  return true;
}

void emit_text_auto(Commands& commands, const ParseState& state, const std::string& text, float page_height) {
  if (invisible(state)) return;
  const M4 m = text_space_matrix(state);
  const float ts = state.rise;
  // Rotated or skewed text carries its whole matrix; only upright text goes through the size and
  // culling path below.
  if (std::fabs(m.b) > 0.0001f || std::fabs(m.c) > 0.0001f) {
    canvas::DrawStringTransformed d;
    d.x = Pt::from_f32(m.e + m.c * ts);
    d.y = Pt::from_f32(m.f + m.d * ts);
    d.text = text;
    d.m00 = m.a;
    d.m01 = m.b;
    d.m10 = m.c;
    d.m11 = m.d;
    commands.push_back(std::move(d));
    return;
  }
  const Matrix& tm = state.text_matrix;
  const Matrix& ctm = state.ctm;
  const float sx = std::sqrt(tm.a * tm.a + tm.b * tm.b);
  const float sy = std::sqrt(tm.c * tm.c + tm.d * tm.d);
  // The size comes from the text matrix's y-axis length, else its x-axis length, else 1; the CTM's
  // scale is not applied. For example, Tm = [2 0 0 3 ...] with a font size of 12 gives 36.
  const float scale = sy > 0.0001f ? sy : (sx > 0.0001f ? sx : 1.0f);
  float size = std::max(scale * fs_of(state), 0.01f);
  if (std::isinf(size)) size = 0.0f;
  // The risen origin goes through Tm and then the CTM, like map_point.
  const float tx = tm.e + tm.c * ts, ty = tm.f + tm.d * ts;
  const float px = ctm.a * tx + ctm.c * ty + ctm.e;
  const float py = ctm.b * tx + ctm.d * ty + ctm.f;
  if (off_page(state, text, px, page_height - py - size, size, page_height)) return;
  commands.push_back(canvas::SetFontSize{Pt::from_f32(size)});
  // The y passed on is the baseline less the size. For example, page height 792, py 700 and size
  // 12 give 80.
  commands.push_back(canvas::DrawString{Pt::from_f32(px), Pt::from_f32(page_height - py - size), text});
}

bool emit_text_by_codes(Commands& commands, const ParseState& state, const std::vector<uint16_t>& codes,
                        const PdfFontResource* font, float page_height) {
  if (font == nullptr) return false;
  // The loop works on a copy, so the caller's text matrix is left as it was; show_text_operand
  // advances it afterwards.
  ParseState s = state;
  bool handed = false;
  for (uint16_t code : codes) {
    // A page's commands are bounded; a huge string stops adding once the bound is reached.
    if (commands.size() >= max_commands_per_page()) break;
    std::optional<std::string> text;
    auto tu = font->to_unicode.find(code);
    if (!font->to_unicode.empty() && tu != font->to_unicode.end()) {
      // A ToUnicode entry that maps to an empty string draws nothing, but the code still advances
      // the copy.
      if (!tu->second.empty()) text = tu->second;
    } else if (font->metrics.two_byte_codes) {
      // A two-byte code without a ToUnicode entry is drawn as the code point of the same value,
      // except surrogates.
      if (code < 0xD800 || code > 0xDFFF) text = char_text(code);
    } else if (auto ct = font->metrics.code_text.find(static_cast<uint8_t>(code));
               code < 256 && ct != font->metrics.code_text.end()) {
      if (!ct->second.empty()) text = ct->second;
    } else {
      text = single_byte_text(static_cast<uint8_t>(code), font->metrics.win_ansi);
    }
    if (text && !text->empty()) {
      emit_text_auto(commands, s, *text, page_height);
      handed = true;
    }
    advance_text_matrix(s, glyph_advance_text_space(code, s, font));
  }
  return handed;
}

// Advance = (w/1000 × size + Tc, plus Tw for a space) × horizontal scale. For example, w = 500,
// size 12, Tc 1, Tw 2 on a space and scale 1 give 6 + 1 + 2 = 9. With no font, only the spacing
// counts.
float glyph_advance_text_space(uint16_t code, const ParseState& state, const PdfFontResource* font) {
  const float w = font != nullptr ? width_of(*font, code) : 0.0f;
  float adv = std::max(w, 0.0f) / 1000.0f * fs_of(state) + state.char_spacing;
  if (code_is_space(font, code)) adv += state.word_spacing;
  return adv * tz_of(state);
}

bool code_is_space(const PdfFontResource* font, uint16_t code) {
  // Code 32 counts as a space for every font, two-byte fonts included.
  if (code == 32) return true;
  if (font == nullptr) return false;
  if (code < 256) {
    auto it = font->metrics.code_text.find(static_cast<uint8_t>(code));
    if (it != font->metrics.code_text.end() && only_spaces(it->second)) return true;
  }
  if (!font->to_unicode.empty()) {
    auto it = font->to_unicode.find(code);
    // Only a ToUnicode mapping to exactly one space counts here.
    return it != font->to_unicode.end() && it->second == " ";
  }
  return false;
}

std::optional<float> estimate_text_advance_from_operand(const Operand* operand, const ParseState& state,
                                                        const PdfFontResource* font, const std::string& text,
                                                        CallTables* tables) {
  // nullopt sends the caller to the text-based fallback. A string with no codes advances by 0.
  if (operand == nullptr || operand->kind != Operand::Kind::String || font == nullptr) return std::nullopt;
  if (font->metrics.two_byte_codes && operand->bytes.size() < 2)
    return estimate_text_advance_fallback(text, state, font, tables);
  auto codes = pdf_string_codes(operand->bytes, font->metrics.two_byte_codes);
  if (!codes || codes->empty()) return 0.0f;
  const float fs = fs_of(state);
  float sum = 0.0f;
  for (uint16_t code : *codes) {
    float adv = std::max(width_of(*font, code), 0.0f) / 1000.0f * fs + state.char_spacing;
    if (code_is_space(font, code)) adv += state.word_spacing;
    sum += adv;
  }
  // The sum follows the same formula as glyph_advance_text_space, but the horizontal scale is
  // applied once to the total.
  return sum * tz_of(state);
}

float estimate_text_advance_fallback(const std::string& text, const ParseState& state, const PdfFontResource* font,
                                     CallTables* tables) {
  if (text.empty()) return 0.0f;
  const float fs = fs_of(state);
  // Each character counts as half the font size unless the font program has a glyph for it.
  const float d = 0.5f * std::max(fs, 0.01f);
  std::shared_ptr<const font::FreeTypeFace> face = font != nullptr ? program_face(*font, tables) : nullptr;
  // FreeType advances are in font units and are scaled by size/units-per-em. For example, an
  // advance of 600 at 1000 units and size 12 gives 7.2.
  const float scale = face ? fs / static_cast<float>(std::max<uint32_t>(face->units_per_em(), 1)) : 0.0f;
  float adv = 0.0f;
  size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = base::next_code_point(text, pos);
    float w = d;
    if (face) {
      const uint32_t g = face->char_index(c);
      if (g != 0) {
        if (auto a = face->advance(g)) w = static_cast<float>(*a) * scale;
      }
    }
    adv += state.char_spacing + w;
    // Here, word spacing applies only to U+0020.
    if (c == 0x20) adv += state.word_spacing;
  }
  return adv * tz_of(state);
}

void show_text_operand(Commands& commands, ParseState& state, const Operand* operand, const PdfFontResource* font,
                       float page_height, bool tj_element, CallTables* tables) {
  auto codes = decode_operand_codes(operand, font);
  // The order of attempts is: glyph run, then per-code texts, then the whole decoded string.
  bool drawn = codes ? emit_glyph_run(commands, state, *codes, font, page_height) : false;
  const std::string text = decode_text_operand(operand, font).value_or(std::string());
  if (!drawn) {
    bool handed = false;
    if (codes && font != nullptr) {
      handed = emit_text_by_codes(commands, state, *codes, font, page_height);
      if (!handed && !text.empty()) {
        emit_text_auto(commands, state, text, page_height);
        handed = true;
      }
    } else if (!text.empty()) {
      emit_text_auto(commands, state, text, page_height);
      handed = true;
    }
    if (tj_element && !handed && text.empty()) {
      if (operand != nullptr && operand->is_number()) {
        // A TJ number is a kerning adjustment: it moves by -n/1000 × size × scale. For example,
        // -250 at size 12 moves 3 to the right. It skips the width estimate below.
        advance_text_matrix(state, operand->number_f32() / -1000.0f * fs_of(state) * tz_of(state));
      }
      return;
    }
  }
  std::optional<float> adv = estimate_text_advance_from_operand(operand, state, font, text, tables);
  // Invisible text still reaches here, so the matrix moves even when nothing was drawn.
  advance_text_matrix(state, adv ? *adv : estimate_text_advance_fallback(text, state, font, tables));
}

}  // namespace vellora::pdf_raster
