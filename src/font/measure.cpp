// Text widths through the registry: the table or the shaper, the standard fonts' own widths or an estimate for
// names no registered font answers to, and the shared first-in-first-out width cache.
#include <algorithm>
#include <functional>
#include <limits>
#include <mutex>

#include "base/unicode.h"
#include "font/detail/cache_slot.h"
#include "font/detail/loaded_face.h"
#include "font/registry.h"
#include "font/shaping.h"
#include "font/standard_fonts.h"
#include "font/winansi.h"

namespace vellora::font {

namespace {

// An unknown font's characters are estimated at 0.6 em, but never below 1 pt; the writer draws it as a standard
// font, so an invisible format character takes no room.
constexpr float kEstimateEmFactor = 0.6f;

types::Pt estimate_width(types::Pt size, std::string_view text) {
  types::Pt unit = std::max(types::Pt::from_f32(size.to_f32() * kEstimateEmFactor), types::Pt::one());
  int64_t chars = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    if (!is_invisible_format_char(base::next_code_point(text, pos))) ++chars;
  }
  return unit * chars;
}

bool within_table(const FontMetrics& m, std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = base::next_code_point(text, pos);
    if (c < m.first_char || c > m.last_char) return false;
  }
  return true;
}

int32_t saturate32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// The width the writer and the rasteriser draw: every directional run shaped alone, its glyphs' advances summed
// in thousandths of an em over all runs.
types::Pt shaped_width(const RegisteredFont& font, types::Pt size, std::string_view text) {
  const int64_t u = units_per_em(font);
  int32_t total = 0;
  bool shaped = false;
  for_each_directional_run(text, [&](const DirectionalRun& run) {
    const std::vector<ShapedGlyph> glyphs = shape_text(font, text.substr(run.start, run.length), run.direction);
    shaped = shaped || !glyphs.empty();
    for (const ShapedGlyph& g : glyphs) {
      int64_t thousandths = (int64_t(g.x_advance) * 1000 + u / 2) / u;
      total = saturate32(int64_t(total) + saturate32(thousandths));
    }
  });
  // No glyph for a text of invisible characters alone; for any other text none means the shaper refused it.
  if (!shaped) return shapes_to_nothing(text) ? types::Pt() : font.metrics.measure_text_width(size, text);
  if (total < 1) return types::Pt();
  return size.mul_ratio(total, 1000);
}

}  // namespace

size_t TextWidthCache::KeyHash::operator()(const KeyView& k) const {
  size_t h = std::hash<std::string_view>()(k.text);
  h ^= std::hash<uint64_t>()(static_cast<uint64_t>(k.font_index) * 0x9E3779B97F4A7C15ull) + (h << 6) + (h >> 2);
  h ^= std::hash<int64_t>()(k.size_milli) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h;
}

std::optional<types::Pt> TextWidthCache::get(std::string_view text, size_t font_index, int64_t size_milli) const {
  auto it = entries_.find(KeyView{text, font_index, size_milli});
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

void TextWidthCache::insert(TextWidthKey key, types::Pt width) {
  auto [it, inserted] = entries_.try_emplace(std::move(key), width);
  if (!inserted) return;
  try {
    order_.push_back(&it->first);
  } catch (...) {
    entries_.erase(it);
    throw;
  }
  while (entries_.size() > capacity_ && !order_.empty()) {
    auto oldest = entries_.find(*order_.front());
    order_.pop_front();
    if (oldest != entries_.end()) entries_.erase(oldest);
  }
}

types::Pt FontRegistry::measure_text_width(std::string_view font_name, types::Pt size, std::string_view text) const {
  auto index = resolve_index(font_name);
  if (!index) {
    // A standard name is drawn with the viewer's own font, so it is measured with that font's widths.
    if (std::optional<types::Pt> standard = standard_font_text_width(font_name, size, text)) return *standard;
    return estimate_width(size, text);
  }
  return measure_text_width_at(*index, size, text);
}

types::Pt FontRegistry::measure_text_width_at(size_t index, types::Pt size, std::string_view text) const {
  const RegisteredFont& font = fonts_[index];
  int64_t size_milli = size.to_milli();
  {
    std::lock_guard<std::mutex> lock(cache_->mutex);
    if (auto hit = cache_->cache.get(text, index, size_milli)) return *hit;
  }
  types::Pt width;
  if (!unicode_metrics_ || within_table(font.metrics, text)) {
    width = font.metrics.measure_text_width(size, text);
  } else {
    width = shaped_width(font, size, text);
  }
  // A failed insert (out of memory) only costs the cache entry; the lock is released by the guard.
  try {
    std::lock_guard<std::mutex> lock(cache_->mutex);
    cache_->cache.insert(TextWidthKey{std::string(text), index, size_milli}, width);
  } catch (...) {
  }
  return width;
}

}  // namespace vellora::font
