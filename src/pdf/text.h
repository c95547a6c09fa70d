// Text output helpers: WinAnsi literal strings with their loss counts, shaped runs and the document's cache of
// them, and the preview of text in debug lines.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "types/pt.h"

namespace vellora::font {
struct RegisteredFont;
}

namespace vellora::pdf {

struct StreamFont;

// The bytes of a run's text one glyph stands for.
struct GlyphText {
  uint16_t glyph = 0;
  uint32_t start = 0;
  uint32_t length = 0;
  bool operator==(const GlyphText&) const = default;
};

// One shaped run: its complete TJ operator line and, for each glyph in order of first appearance, the text of
// its cluster.
struct ShapedText {
  std::string tj;
  std::vector<GlyphText> glyph_text;
};

// The shaped runs of one document, kept under (font, size, text), and the pieces runs are built from: words,
// kept under (font, script, piece) when a run may be shaped word by word, and the directional runs of a text
// holding a right-to-left character, kept under (font, direction, run). Emptied at the start of every document;
// its memory comes from one arena, released then.
class TjCache {
 public:
  TjCache();
  ~TjCache();
  TjCache(TjCache&&) noexcept;
  TjCache& operator=(TjCache&&) noexcept;

  // Appends the TJ line of `text` in a composite font, shaping it at its first use in the document, and adds
  // the texts of glyphs new to `font.used_glyphs`. Glyph 0 draws nothing; with `notdef_advances` (the same for
  // every call on one cache) it moves the pen by its shaped advance. False, with nothing appended, recorded or
  // cached, when the line would hold nothing.
  bool append_shaped(StreamFont& font, const font::RegisteredFont& face, types::Pt size, std::string_view text,
                     bool notdef_advances, std::string& out);

  // Appends the TJ line cached for the run, if any; reads only, so calls may run at once on several threads
  // while nothing is shaped.
  bool append_cached(const StreamFont& font, types::Pt size, std::string_view text, std::string& out) const;

  // Number of runs held.
  size_t size() const;
  void clear();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A string body in WinAnsi bytes, with the counts of characters replaced by "?" and of two-character fallbacks.
struct WinAnsiText {
  std::string bytes;
  uint64_t replaced = 0;
  uint64_t fallbacks = 0;
};

// Encodes UTF-8 text for a simple font; escapes are applied, so the result goes between "(" and ")" as it is.
// For a standard font (one no registered font answers to) the invisible format characters are left out, as its
// measuring gave them no width.
WinAnsiText encode_winansi_pdf_string(std::string_view text, bool standard_font = false);

// font key NUL size-in-milli-points NUL text.
std::string tj_cache_key(std::string_view font_key, types::Pt size, std::string_view text);

// Shapes the text (no features, language "und"), whole or, when it holds a right-to-left character, run by run
// in bidi order, and builds its TJ line, glyph 0 written as the number that moves the pen by its shaped advance
// when `notdef_advances` is set, else left out; nothing when the line would hold nothing. HarfBuzz keeps the
// shaping plans of a face cached, so no cache of our own is held.
std::optional<ShapedText> shape_text_with_plans(const font::RegisteredFont& face, std::string_view text,
                                                bool notdef_advances);

// The first 80 characters followed by "..." when the text is longer; else the whole text.
std::string truncate_preview(std::string_view text);

}  // namespace vellora::pdf
