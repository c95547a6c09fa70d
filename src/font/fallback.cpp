// Fallback runs over a font stack and the report of characters no font of the stack has.
#include <limits>
#include <optional>

#include "base/unicode.h"
#include "font/detail/loaded_face.h"
#include "font/registry.h"
#include "font/winansi.h"

namespace vellora::font {

namespace {

// One font of a stack: the name as the stack spells it and the parsed face it resolves to (null when
// unregistered). Faces are parsed at registration, so a coverage test is a cmap look-up.
struct Candidate {
  const std::string* name;
  const LoadedFace* face;
  std::optional<size_t> index;  // in the registry's fonts

  bool has(char32_t c) const { return face != nullptr && face->covers(c); }
};

// Each name of the stack is resolved once per call, not once per character or run.
std::vector<Candidate> candidates(const FontRegistry& registry, const std::string& primary,
                                  const std::vector<std::string>& fallbacks) {
  std::vector<Candidate> out;
  out.reserve(fallbacks.size() + 1);
  auto add = [&](const std::string& name) {
    const std::optional<size_t> index = registry.resolve_index(name);
    out.push_back(Candidate{&name, index ? registry.fonts()[*index].face.get() : nullptr, index});
  };
  add(primary);
  for (const std::string& f : fallbacks) add(f);
  return out;
}

// The candidate that draws a character: the first that has it, else the primary.
const Candidate& chosen_for(const std::vector<Candidate>& stack, char32_t c) {
  for (const Candidate& cand : stack) {
    if (cand.has(c)) return cand;
  }
  return stack.front();
}

// Invalid UTF-8 decodes to U+FFFD, which runs carry instead of the bytes.
bool replaced(std::string_view text, size_t start, size_t end, char32_t c) {
  return c == 0xFFFD && text.substr(start, end - start) != "\xEF\xBF\xBD";
}

}  // namespace

std::vector<FontRun> FontRegistry::split_text_by_fallbacks(const std::string& primary,
                                                           const std::vector<std::string>& fallbacks,
                                                           std::string_view text) const {
  std::vector<FontRun> runs;
  if (text.empty()) return runs;
  if (fallbacks.empty()) {
    // The primary alone draws every character: one run, the text copied whole unless bytes need replacing.
    size_t pos = 0;
    bool clean = true;
    while (clean && pos < text.size()) {
      if (static_cast<unsigned char>(text[pos]) < 0x80) {
        ++pos;
        continue;
      }
      const size_t start = pos;
      clean = !replaced(text, start, pos, base::next_code_point(text, pos));
    }
    if (clean) {
      runs.push_back(FontRun{std::string(text), primary});
      return runs;
    }
  }
  std::vector<Candidate> stack = candidates(*this, primary, fallbacks);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t start = pos;
    char32_t c = base::next_code_point(text, pos);
    const std::string* chosen = chosen_for(stack, c).name;
    if (runs.empty() || runs.back().font != *chosen) runs.push_back(FontRun{{}, *chosen});
    if (replaced(text, start, pos, c)) {
      base::append_utf8(runs.back().text, c);
    } else {
      runs.back().text.append(text.substr(start, pos - start));
    }
  }
  return runs;
}

types::Pt FontRegistry::measure_text_width_with_fallbacks(const std::string& primary,
                                                          const std::vector<std::string>& fallbacks, types::Pt size,
                                                          std::string_view text) const {
  if (text.empty()) return types::Pt();
  const std::vector<Candidate> stack = candidates(*this, primary, fallbacks);
  // Mostly one font of the stack draws every character: the text is then one run, measured as it is, with the
  // font already resolved.
  const Candidate* single = nullptr;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t start = pos;
    const char32_t c = base::next_code_point(text, pos);
    const Candidate& chosen = chosen_for(stack, c);
    if (replaced(text, start, pos, c) || (single != nullptr && *single->name != *chosen.name)) {
      single = nullptr;
      break;
    }
    single = &chosen;
  }
  if (single != nullptr) {
    return single->index ? measure_text_width_at(*single->index, size, text)
                         : measure_text_width(*single->name, size, text);
  }
  types::Pt total;
  for (const FontRun& run : split_text_by_fallbacks(primary, fallbacks, text)) {
    total += measure_text_width(run.font, size, run.text);
  }
  return total;
}

void FontRegistry::report_missing_glyphs(const std::string& primary, const std::vector<std::string>& fallbacks,
                                         std::string_view text, glyph_report::GlyphReport& report) const {
  const std::vector<Candidate> stack = candidates(*this, primary, fallbacks);
  std::vector<Candidate> tried;
  for (const Candidate& cand : stack) {
    if (cand.face != nullptr) tried.push_back(cand);
  }
  if (tried.empty()) return;
  size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = base::next_code_point(text, pos);
    // A no-break space a face lacks is drawn as its space, so nothing is missing; an invisible format character
    // (a zero-width space, a joiner, a variation selector ...) is drawn as nothing in every font.
    if (c < 0x80 || is_no_break_space(c) || is_invisible_format_char(c)) continue;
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
