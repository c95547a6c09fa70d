// Text output helpers: WinAnsi literal strings with their loss counts, the shaped-run cache key and the preview
// of text in debug lines.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "types/pt.h"

namespace vellora::font {
struct RegisteredFont;
}

namespace vellora::pdf {

// One shaped run: its complete TJ operator line and the text each glyph stands for.
struct ShapedText {
  std::string tj;
  std::map<uint16_t, std::string> glyph_text;
};

// A string body in WinAnsi bytes, with the counts of characters replaced by "?" and of two-character fallbacks.
struct WinAnsiText {
  std::string bytes;
  uint64_t replaced = 0;
  uint64_t fallbacks = 0;
};

// Encodes UTF-8 text for a simple font; escapes are applied, so the result goes between "(" and ")" as it is.
WinAnsiText encode_winansi_pdf_string(std::string_view text);

// font key NUL size-in-milli-points NUL text.
std::string tj_cache_key(std::string_view font_key, types::Pt size, std::string_view text);

// Shapes the text (no features, language "und") and builds its TJ line; nothing when no glyph other than 0
// comes out. HarfBuzz keeps the shaping plans of a face cached, so no cache of our own is held.
std::optional<ShapedText> shape_text_with_plans(const font::RegisteredFont& face, std::string_view text);

// The first 80 characters followed by "..." when the text is longer; else the whole text.
std::string truncate_preview(std::string_view text);

}  // namespace vellora::pdf
