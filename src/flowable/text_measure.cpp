// Styled text widths with the per-box width cache.
#include "flowable/text_measure.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/unicode.h"
#include "flowable/flowable.h"
#include "flowable/font_stack.h"
#include "font/registry.h"
#include "font/standard_fonts.h"

namespace vellora::flowable {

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
  types::Pt width;
  if (registry != nullptr && style.fallback_families.empty()) {
    SharedString hold;
    width = registry->measure_text_width(resolve_single_font_name(*registry, style, hold), style.font_size, text);
  } else if (registry != nullptr) {
    const ResolvedFontStack stack = resolve_font_stack(registry, style);
    if (stack.second.empty()) {
      width = registry->measure_text_width(*stack.first, style.font_size, text);
    } else {
      std::vector<std::string> fallbacks;
      fallbacks.reserve(stack.second.size());
      for (const SharedString& f : stack.second) fallbacks.push_back(f ? *f : std::string());
      width = registry->measure_text_width_with_fallbacks(*stack.first, fallbacks, style.font_size, text);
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
