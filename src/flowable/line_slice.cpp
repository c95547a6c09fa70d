// Line stores and slices of text boxes cut between their lines.
#include "flowable/line_slice.h"

#include <algorithm>

#include "flowable/flowable.h"
#include "flowable/line_break.h"

namespace vellora::flowable {

namespace {

// A line counts as blank when it holds only spaces and tabs; an empty line is blank too, since the
// search finds nothing.
bool is_blank_line(const LineLayout& line) {
  return line.text.find_first_not_of(" \t") == std::string::npos;
}

}  // namespace

std::shared_ptr<const LineStore> LineStore::make(int64_t key, SharedLines lines) {
  auto store = std::make_shared<LineStore>();
  const std::vector<LineLayout>& l = *lines;
  store->widest_from.resize(l.size());
  types::Pt widest;
  // Filled from the last line back with a running maximum, so each entry is the widest needed
  // width from that line to the end: needed widths 3, 7, 5 give 7, 7, 5.
  for (size_t i = l.size(); i-- > 0;) {
    widest = std::max(widest, l[i].needed());
    store->widest_from[i] = widest;
  }
  // Each line takes its bytes plus one for a line feed, and a final entry follows the last line:
  // lines "ab" and "c" give 0, 3, 5, so joined_bytes(0, 2) is 5 - 0 - 1 = 4, the length of
  // "ab\nc".
  store->joined_start.reserve(l.size() + 1);
  uint64_t at = 0;
  for (const LineLayout& line : l) {
    store->joined_start.push_back(at);
    at += line.text.size() + 1;
  }
  store->joined_start.push_back(at);
  store->text_end_at.reserve(l.size() + 1);
  size_t text_end = 0;
  store->text_end_at.push_back(0);
  for (size_t i = 0; i < l.size(); ++i) {
    if (!is_blank_line(l[i])) text_end = i + 1;
    store->text_end_at.push_back(text_end);
  }
  store->key = key;
  store->lines = std::move(lines);
  return store;
}

LineSlice::LineSlice(std::shared_ptr<const LineStore> s, size_t f, size_t t) : store(std::move(s)), from(f), to(t) {}

const std::string& LineSlice::text() const {
  // The text is built on the first call only; a thread calling meanwhile waits for it rather than
  // building it again.
  std::call_once(text_once_, [this] {
    const std::vector<LineLayout>& lines = *store->lines;
    text_.reserve(store->joined_bytes(from, to));
    for (size_t i = from; i < to; ++i) {
      if (i > from) text_ += '\n';
      text_ += lines[i].text;
    }
  });
  return text_;
}

size_t LineRun::text_end() const {
  // The table looks back past `from`, so when every line of the run is blank it may point before
  // the run; the max clamps it to `from`.
  if (store) return std::max(store->text_end_at[to], from);
  const std::vector<LineLayout>& l = *all;
  size_t end = to;
  while (end > from && is_blank_line(l[end - 1])) --end;
  return end;
}

std::optional<LineRun> slice_run(const LineSlice* slice, types::Pt avail_w, std::string_view counts_name,
                                 std::string_view span_name) {
  if (!slice) return std::nullopt;
  const int64_t key = line_cache_key(avail_w);
  // Lines broken at another width would differ from the kept ones, so the slice's run cannot be
  // used.
  if (slice->store->key != key) return std::nullopt;
  PerfSpan span(span_name);
  perf_counts(counts_name, {{"bytes", slice->store->joined_bytes(slice->from, slice->to)},
                            {"lines", slice->to - slice->from},
                            {"cache_hit", 1}});
  span.finish();
  // The run keeps the store so that text_end and kept use its tables instead of walking or
  // rebuilding them.
  return LineRun{slice->store->lines, slice->from, slice->to, slice->store, key};
}

LineRun whole_run(SharedLines lines, types::Pt avail_w) {
  const size_t n = lines->size();
  // A whole layout has no store yet; kept builds one only when asked.
  return {std::move(lines), 0, n, nullptr, line_cache_key(avail_w)};
}

SharedLines slice_lines_cached(const LineSlice* slice, types::Pt avail_w, Guarded<TextLayoutCache>* cache,
                               std::string_view counts_name, std::string_view span_name) {
  if (!slice || slice->store->key != line_cache_key(avail_w)) return nullptr;
  // Called only on a cache miss; it copies the run's lines into a list of their own.
  const auto make = [slice] {
    const auto first = slice->store->lines->begin();
    return std::vector<LineLayout>(first + static_cast<ptrdiff_t>(slice->from),
                                   first + static_cast<ptrdiff_t>(slice->to));
  };
  return layout_lines_cached(slice->store->joined_bytes(slice->from, slice->to), avail_w, make, cache, counts_name,
                             span_name);
}

}  // namespace vellora::flowable
