// The first-in-first-out width and layout caches of text boxes.
#include "flowable/text_cache.h"

#include <algorithm>

namespace vellora::flowable {

std::optional<types::Pt> TextWidthCache::find(std::string_view text) const {
  for (const auto& [t, w] : entries_) {
    // Sizes are compared first to skip most byte comparisons; insert keeps texts distinct, so the
    // first match is the only one.
    if (t->size() == text.size() && std::string_view(*t) == text) return w;
  }
  return std::nullopt;
}

void TextWidthCache::insert(std::string_view text, types::Pt width) {
  auto same = std::find_if(entries_.begin(), entries_.end(),
                           [&](const auto& e) { return std::string_view(*e.first) == text; });
  // Erasing before appending keeps each text once and makes a re-inserted text the newest, so it
  // is dropped last.
  if (same != entries_.end()) entries_.erase(same);
  entries_.emplace_back(std::make_shared<const std::string>(text), width);
  // Each insert adds at most one entry net, so dropping the front one restores the bound.
  if (entries_.size() > kTextWidthCacheEntries) entries_.erase(entries_.begin());
}

SharedLines TextLayoutCache::find(int64_t key) const {
  for (const auto& [k, lines] : entries_) {
    if (k == key) return lines;
  }
  return nullptr;
}

void TextLayoutCache::insert(int64_t key, SharedLines lines) {
  auto same = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == key; });
  // As with widths, a re-inserted key moves to the newest end, and this entry's reference to its
  // old lines is dropped.
  if (same != entries_.end()) entries_.erase(same);
  entries_.emplace_back(key, std::move(lines));
  if (entries_.size() > kTextLayoutCacheEntries) entries_.erase(entries_.begin());
}

}  // namespace vellora::flowable
