// The text commands of a content stream: font selection, the text object and its string operand (WinAnsi bytes,
// shaped TJ arrays or glyph-id strings), with the glyph usage recorded for the font objects.
#include "pdf/text.h"

#include "base/unicode.h"
#include "font/registry.h"
#include "font/winansi.h"
#include "debug/json.h"
#include "pdf/detail/render_state.h"
#include "pdf/fonts.h"
#include "pdf/limits.h"
#include "pdf/writer.h"

namespace vellora::pdf {

namespace {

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
    const font::WinAnsiCode code = font::winansi_code(base::next_code_point(text, pos));
    if (code.replaced) ++out.replaced;
    if (code.count == 2) ++out.fallbacks;
    for (uint8_t i = 0; i < code.count; ++i) {
      const uint8_t b = code.codes[i];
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
