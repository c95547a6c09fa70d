// Laid-out lines and the two small per-text caches of paragraphs and table cells (widths by text, line layouts
// by width), each behind its own mutex in a handle that copies share.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "flowable/lazy_shared.h"
#include "flowable/limits.h"
#include "layout_values/text_style.h"
#include "types/pt.h"

namespace vellora::flowable {

// One laid-out line: its text and measured width, and the sum the breaker filled it with when that is larger
// (word widths and spaces summed apart can exceed the line measured whole); 0 otherwise.
struct LineLayout {
  std::string text;
  types::Pt width;
  types::Pt fill;
  // The width the line needs to stay one line: the larger of the two.
  types::Pt needed() const { return std::max(width, fill); }
  bool operator==(const LineLayout&) const = default;
};

// A line layout as handed out and cached: never changed once made.
using SharedLines = std::shared_ptr<const std::vector<LineLayout>>;

// Widths of texts, oldest first, at most kTextWidthCacheEntries distinct texts. Not locked itself.
class TextWidthCache {
 public:
  // The width stored for a text; a hit does not refresh the entry.
  std::optional<types::Pt> find(std::string_view text) const;
  // Removes an entry with the same text, appends this one and drops the oldest beyond the bound.
  void insert(std::string_view text, types::Pt width);

  size_t size() const { return entries_.size(); }
  const std::vector<std::pair<SharedString, types::Pt>>& entries() const { return entries_; }

  // The box's minimum content width (its widest word, character or line) and its unwrapped width once worked
  // out: like the widths above, they depend only on the text and its style.
  std::optional<types::Pt> min_content;
  std::optional<types::Pt> max_content;

 private:
  // A vector, not a deque: an empty one allocates nothing, and most text boxes are measured once or never.
  std::vector<std::pair<SharedString, types::Pt>> entries_;
};

// Line layouts keyed by the effective width in milli-points, oldest first, at most kTextLayoutCacheEntries.
class TextLayoutCache {
 public:
  // The lines stored under a key (a new reference); a hit does not refresh the entry.
  SharedLines find(int64_t key) const;
  // Removes an entry with the same key, appends this one and drops the oldest beyond the bound.
  void insert(int64_t key, SharedLines lines);

  size_t size() const { return entries_.size(); }
  const std::vector<std::pair<int64_t, SharedLines>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<int64_t, SharedLines>> entries_;
};

// A cache with its mutex; held only for a look-up or an insert, never while measuring or breaking.
template <class Cache>
struct Guarded {
  std::mutex mutex;
  Cache cache;
};

// The shared handles copies of a paragraph or cell hold; the cache is made when first used.
using WidthCacheHandle = LazyShared<Guarded<TextWidthCache>>;
using LayoutCacheHandle = LazyShared<Guarded<TextLayoutCache>>;

// A handle to a cache of its own (made on first use), shared with nothing yet.
inline WidthCacheHandle new_width_cache() { return {}; }
inline LayoutCacheHandle new_layout_cache() { return {}; }

}  // namespace vellora::flowable
