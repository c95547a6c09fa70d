// The text commands of a content stream: font selection, the text object and its string operand (WinAnsi bytes,
// shaped TJ arrays or glyph-id strings), with the glyph usage recorded for the font objects.
#include "pdf/text.h"

#include <array>

#include "base/unicode.h"
#include "font/registry.h"
#include "debug/json.h"
#include "pdf/detail/render_state.h"
#include "pdf/fonts.h"
#include "pdf/limits.h"
#include "pdf/writer.h"

namespace vellora::pdf {

namespace {

struct WinAnsiMapping {
  char32_t code_point;
  uint8_t byte;
};

// Characters outside Latin-1 that Windows-1252 holds.
constexpr std::array<WinAnsiMapping, 27> kWinAnsiExtras = {{
    {0x0152, 140}, {0x0153, 156}, {0x0160, 138}, {0x0161, 154}, {0x0178, 159}, {0x017D, 142}, {0x017E, 158},
    {0x0192, 131}, {0x02C6, 136}, {0x02DC, 152}, {0x2013, 150}, {0x2014, 151}, {0x2018, 145}, {0x2019, 146},
    {0x201A, 130}, {0x201C, 147}, {0x201D, 148}, {0x201E, 132}, {0x2020, 134}, {0x2021, 135}, {0x2022, 149},
    {0x2026, 133}, {0x2030, 137}, {0x2039, 139}, {0x203A, 155}, {0x20AC, 128}, {0x2122, 153},
}};

void append_octal(std::string& out, uint8_t b) {
  out += '\\';
  out += static_cast<char>('0' + (b >> 6));
  out += static_cast<char>('0' + ((b >> 3) & 7));
  out += static_cast<char>('0' + (b & 7));
}

}  // namespace

WinAnsiText encode_winansi_pdf_string(std::string_view text) {
  WinAnsiText out;
  out.bytes.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = base::next_code_point(text, pos);
    if (c == 0x2264 || c == 0x2265) {
      out.bytes += c == 0x2264 ? "<=" : ">=";
      ++out.fallbacks;
    } else if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      const auto b = static_cast<uint8_t>(c);
      switch (b) {
        case '\n': out.bytes += "\\n"; break;
        case '\r': out.bytes += "\\r"; break;
        case '(': out.bytes += "\\("; break;
        case ')': out.bytes += "\\)"; break;
        case '\\': out.bytes += "\\\\"; break;
        default:
          if (b < 32 || b > 126) {
            append_octal(out.bytes, b);
          } else {
            out.bytes += static_cast<char>(b);
          }
      }
    } else {
      bool found = false;
      for (const auto& m : kWinAnsiExtras) {
        if (m.code_point == c) {
          append_octal(out.bytes, m.byte);
          found = true;
          break;
        }
      }
      if (!found) {
        out.bytes += '?';
        ++out.replaced;
      }
    }
  }
  return out;
}

std::string tj_cache_key(std::string_view font_key, types::Pt size, std::string_view text) {
  std::string key(font_key);
  key += '\0';
  key += std::to_string(size.to_milli());
  key += '\0';
  key.append(text);
  return key;
}

std::string truncate_preview(std::string_view text) {
  size_t pos = 0;
  for (size_t n = 0; n < kPreviewChars; ++n) {
    if (pos >= text.size()) return std::string(text);
    base::next_code_point(text, pos);
  }
  if (pos >= text.size()) return std::string(text);
  return std::string(text.substr(0, pos)) + "...";
}

IoResult PdfStreamWriter::draw_string(const canvas::DrawString& cmd, RenderState& st, std::string& out) {
  const std::string key = normalize_font_key(canonical_font_name(font_registry.get(), st.current_font_name));
  auto it = fonts.find(key);
  if (it == fonts.end()) {
    if (auto r = ensure_font(st.current_font_name); !r) return r;
    it = fonts.find(key);
    if (it == fonts.end()) return {};
  }
  StreamFont& font = it->second;
  out += "BT\n/" + font.resource_name + ' ';
  append_pt(out, st.current_font_size);
  out += " Tf\n";
  append_pt(out, cmd.x);
  out += ' ';
  append_pt(out, (st.flip_height - cmd.y) - st.current_font_size);
  out += " Td\n";
  if (!font.two_byte) {
    const WinAnsiText enc = encode_winansi_pdf_string(cmd.text);
    if (debug && (enc.replaced > 0 || enc.fallbacks > 0)) {
      const std::string font_json = debug::json_escape(st.current_font_name);
      const std::string sample = debug::json_escape(truncate_preview(cmd.text));
      if (enc.replaced > 0) {
        debug->log_json("{\"type\":\"pdf.winansi.lossy\",\"font\":\"" + font_json +
                        "\",\"replaced\":" + std::to_string(enc.replaced) + ",\"sample\":\"" + sample + "\"}");
        debug->increment("pdf.winansi.lossy", enc.replaced);
      }
      if (enc.fallbacks > 0) {
        const std::string n = std::to_string(enc.fallbacks);
        debug->log_json("{\"type\":\"pdf.winansi.fallback\",\"font\":\"" + font_json + "\",\"fallbacks\":" + n +
                        ",\"sample\":\"" + sample + "\"}");
        debug->increment("pdf.winansi.fallback", enc.fallbacks);
        debug->log_json("{\"type\":\"jit.known_loss\",\"code\":\"FONT_FALLBACK_USED\",\"font\":\"" + font_json +
                        "\",\"fallbacks\":" + n + ",\"sample\":\"" + sample + "\"}");
        debug->increment("jit.known_loss.font_fallback_used", enc.fallbacks);
      }
    }
    out += '(' + enc.bytes + ") Tj\n";
  } else {
    glyph_operand(font, key, st, cmd.text, out);
  }
  out += "ET\n";
  return {};
}

}  // namespace vellora::pdf
