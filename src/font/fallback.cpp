// Fallback runs over a font stack and the report of characters no font of the stack has.
#include <limits>

#include "base/unicode.h"
#include "font/detail/loaded_face.h"
#include "font/registry.h"

namespace vellora::font {

namespace {

// One font of a stack: the name as the stack spells it and the parsed face it resolves to (null when
// unregistered). Faces are parsed at registration, so a coverage test is a cmap look-up.
struct Candidate {
  const std::string* name;
  const LoadedFace* face;

  bool has(char32_t c) const {
    return face != nullptr &&
           glyph_index_for_codepoint(face->face, static_cast<uint32_t>(c), face->selection.subtable).has_value();
  }
};

std::vector<Candidate> candidates(const FontRegistry& registry, const std::string& primary,
                                  const std::vector<std::string>& fallbacks) {
  std::vector<Candidate> out;
  out.reserve(fallbacks.size() + 1);
  auto add = [&](const std::string& name) {
    const RegisteredFont* font = registry.resolve(name);
    out.push_back(Candidate{&name, font ? font->face.get() : nullptr});
  };
  add(primary);
  for (const std::string& f : fallbacks) add(f);
  return out;
}

}  // namespace

std::vector<FontRun> FontRegistry::split_text_by_fallbacks(const std::string& primary,
                                                           const std::vector<std::string>& fallbacks,
                                                           std::string_view text) const {
  std::vector<FontRun> runs;
  if (text.empty()) return runs;
  std::vector<Candidate> stack = candidates(*this, primary, fallbacks);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t start = pos;
    char32_t c = base::next_code_point(text, pos);
    const std::string* chosen = &primary;
    for (const Candidate& cand : stack) {
      if (cand.has(c)) {
        chosen = cand.name;
        break;
      }
    }
    if (runs.empty() || runs.back().font != *chosen) runs.push_back(FontRun{{}, *chosen});
    // Invalid UTF-8 is carried as U+FFFD, the character that was tested.
    if (c == 0xFFFD && text.substr(start, pos - start) != "\xEF\xBF\xBD") {
      base::append_utf8(runs.back().text, c);
    } else {
      runs.back().text.append(text.substr(start, pos - start));
    }
  }
  return runs;
}

void FontRegistry::report_missing_glyphs(const std::string& primary, const std::vector<std::string>& fallbacks,
                                         std::string_view text, glyph_report::GlyphReport& report) const {
  std::vector<Candidate> tried;
  for (const Candidate& cand : candidates(*this, primary, fallbacks)) {
    if (cand.face != nullptr) tried.push_back(cand);
  }
  if (tried.empty()) return;
  size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = base::next_code_point(text, pos);
    if (c < 0x80) continue;
    bool covered = false;
    for (const Candidate& cand : tried) {
      if (cand.has(c)) {
        covered = true;
        break;
      }
    }
    if (covered) continue;
    auto it = report.find(static_cast<uint32_t>(c));
    if (it == report.end()) {
      glyph_report::MissingGlyph entry;
      entry.codepoint = static_cast<uint32_t>(c);
      entry.character = c;
      for (const Candidate& cand : tried) entry.fonts_tried.push_back(*cand.name);
      it = report.emplace(entry.codepoint, std::move(entry)).first;
    }
    if (it->second.count < std::numeric_limits<uint64_t>::max()) ++it->second.count;
  }
}

}  // namespace vellora::font
