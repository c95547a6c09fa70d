// Styled text widths with the per-box width cache.
#include "flowable/text_measure.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/unicode.h"
#include "flowable/flowable.h"
#include "flowable/font_stack.h"
#include "font/registry.h"
#include "font/standard_fonts.h"

namespace vellora::flowable {

namespace {

// Letter-spaced text measures each character alone per box and line: the widths of single characters are kept per
// thread across boxes, for this many fonts and sizes, and this many characters beyond ASCII each.
constexpr size_t kCharWidthTables = 8;
constexpr size_t kCharWidthOthers = 4096;

// A character width not measured yet.
constexpr int64_t kUnknownWidth = std::numeric_limits<int64_t>::min();

// The widths of single characters in one registered font at one size, in milli-points. The font is known by its
// parsed face, held weakly: a table never answers for another face that came to live at the same address.
struct CharWidthTable {
  std::weak_ptr<const void> face;
  const void* face_address = nullptr;
  int64_t size_milli = 0;
  bool unicode_metrics = false;
  std::array<int64_t, 128> ascii{};
  std::unordered_map<char32_t, int64_t> others{};

  int64_t find(char32_t c) const {
    if (c < 0x80) return ascii[c];
    auto it = others.find(c);
    return it == others.end() ? kUnknownWidth : it->second;
  }
  void keep(char32_t c, int64_t width) {
    if (c < 0x80) {
      ascii[c] = width;
      return;
    }
    if (others.size() >= kCharWidthOthers) others.clear();
    others.emplace(c, width);
  }
};

// The thread's table for the font at `index` at a size, made (replacing the oldest) when there is none; null for
// a font without a parsed face, whose characters are then measured each time.
CharWidthTable* char_width_table(const font::FontRegistry& registry, size_t index, types::Pt size) {
  thread_local std::vector<CharWidthTable> tables;
  const font::RegisteredFont& font = registry.fonts()[index];
  const void* address = font.face ? static_cast<const void*>(font.face.get()) : font.freetype_face.get();
  if (address == nullptr) return nullptr;
  const int64_t size_milli = size.to_milli();
  for (CharWidthTable& t : tables) {
    if (t.face_address == address && t.size_milli == size_milli &&
        t.unicode_metrics == registry.unicode_metrics() && !t.face.expired()) {
      return &t;
    }
  }
  if (tables.size() == kCharWidthTables) tables.pop_back();
  std::weak_ptr<const void> face;
  if (font.face) {
    face = font.face;
  } else {
    face = font.freetype_face;
  }
  tables.insert(tables.begin(), CharWidthTable{std::move(face), address, size_milli, registry.unicode_metrics()});
  tables.front().ascii.fill(kUnknownWidth);
  return &tables.front();
}

// The width of a run drawn in one font, letter-spaced: in a registered font the sum of its characters' widths,
// each measured alone as drawing advances them; in any other font the run measured whole, as without spacing.
types::Pt spaced_run_width(const font::FontRegistry& registry, std::string_view font_name, types::Pt size,
                           std::string_view text) {
  const std::optional<size_t> index = registry.resolve_index(font_name);
  if (!index) return registry.measure_text_width(font_name, size, text);
  CharWidthTable* table = char_width_table(registry, *index, size);
  // Widths are whole milli-points, so their sum is the drawn pen's advance.
  __int128 milli = 0;
  std::string ch;
  for (size_t pos = 0; pos < text.size();) {
    const auto b = static_cast<unsigned char>(text[pos]);
    char32_t c = b;
    if (b < 0x80) {
      ++pos;
    } else {
      c = base::next_code_point(text, pos);
    }
    int64_t width = table != nullptr ? table->find(c) : kUnknownWidth;
    if (width == kUnknownWidth) {
      // An invalid sequence decodes to U+FFFD, which the drawn run carries in its place.
      ch.clear();
      base::append_utf8(ch, c);
      width = registry.measure_text_width(font_name, size, ch).to_milli();
      if (table != nullptr) table->keep(c, width);
    }
    milli += width;
  }
  return types::Pt::from_milli(milli);
}

}  // namespace

size_t count_chars(std::string_view text) {
  size_t n = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    const auto b = static_cast<unsigned char>(text[pos]);
    if (b < 0x80) {
      ++pos;
    } else {
      base::next_code_point(text, pos);
    }
    ++n;
  }
  return n;
}

types::Pt measure_styled_text_uncached(const TextStyle& style, const font::FontRegistry* registry,
                                       std::string_view text) {
  const size_t n = count_chars(text);
  // Drawing sets letter-spaced text in registered fonts one character at a time.
  const bool spaced = n > 1 && style.letter_spacing != types::Pt::zero();
  types::Pt width;
  if (registry != nullptr && style.fallback_families.empty()) {
    SharedString hold;
    const std::string& name = resolve_single_font_name(*registry, style, hold);
    width = spaced ? spaced_run_width(*registry, name, style.font_size, text)
                   : registry->measure_text_width(name, style.font_size, text);
  } else if (registry != nullptr) {
    const ResolvedFontStack stack = resolve_font_stack(registry, style);
    if (stack.second.empty()) {
      width = spaced ? spaced_run_width(*registry, *stack.first, style.font_size, text)
                     : registry->measure_text_width(*stack.first, style.font_size, text);
    } else {
      std::vector<std::string> fallbacks;
      fallbacks.reserve(stack.second.size());
      for (const SharedString& f : stack.second) fallbacks.push_back(f ? *f : std::string());
      if (spaced) {
        for (const font::FontRun& run : registry->split_text_by_fallbacks(*stack.first, fallbacks, text)) {
          width += spaced_run_width(*registry, run.font, style.font_size, run.text);
        }
      } else {
        width = registry->measure_text_width_with_fallbacks(*stack.first, fallbacks, style.font_size, text);
      }
    }
  } else {
    // Without a registry the line is drawn in the style's variant name; a standard one has its own widths.
    const bool italic = style.font_style == style::FontStyleMode::Italic;
    const SharedString name = resolve_font_variant_name(nullptr, style.font_name, style.font_weight, italic);
    std::optional<types::Pt> standard;
    if (name) standard = font::standard_font_text_width(*name, style.font_size, text);
    if (standard) {
      width = *standard;
    } else {
      const types::Pt per_char = std::max(style.font_size * 0.6f, types::Pt::one());
      width = per_char * static_cast<int64_t>(n);
    }
  }
  if (n > 1 && style.letter_spacing != types::Pt::zero()) {
    width = width + style.letter_spacing * static_cast<int64_t>(n - 1);
  }
  return width;
}

types::Pt joining_letter_spacing(const TextStyle& style, const font::FontRegistry* registry) {
  if (registry == nullptr || style.letter_spacing == types::Pt::zero()) return types::Pt::zero();
  bool registered = false;
  if (style.fallback_families.empty()) {
    SharedString hold;
    registered = registry->resolve(resolve_single_font_name(*registry, style, hold)) != nullptr;
  } else {
    const ResolvedFontStack stack = resolve_font_stack(registry, style);
    registered = registry->resolve(*stack.first) != nullptr;
    for (const SharedString& f : stack.second) registered = registered || (f && registry->resolve(*f) != nullptr);
  }
  return registered ? style.letter_spacing : types::Pt::zero();
}

types::Pt measure_styled_text(const TextStyle& style, const font::FontRegistry* registry,
                              Guarded<TextWidthCache>* cache, std::string_view text, std::string_view counts_name) {
  if (cache != nullptr) {
    std::lock_guard<std::mutex> lock(cache->mutex);
    if (std::optional<types::Pt> hit = cache->cache.find(text)) {
      perf_counts(counts_name, {{"cache_hit", 1}});
      return *hit;
    }
  }
  const types::Pt width = measure_styled_text_uncached(style, registry, text);
  if (cache != nullptr) {
    std::lock_guard<std::mutex> lock(cache->mutex);
    cache->cache.insert(text, width);
  }
  perf_counts(counts_name, {{"cache_miss", 1}});
  return width;
}

}  // namespace vellora::flowable
