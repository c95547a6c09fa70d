// Lines kept across page cuts: a paragraph or table cell cut between its lines hands each piece its run of the
// lines it was broken into, so a long text is broken once, not once per page.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "flowable/text_cache.h"
#include "types/pt.h"

namespace vellora::flowable {

// Greedy breaking from the start of a line gives that line again, so a piece laid out at the width it was cut at
// has exactly its run of these lines: they are kept once, with per-line tables that let a piece give its widest
// line, its byte length and its last line with text without walking its lines.
struct LineStore {
  int64_t key = 0;  // the layout-cache key of the width the lines were broken at
  SharedLines lines;
  std::vector<types::Pt> widest_from;  // [i]: the widest needed width of lines i to the end (at least 0)
  std::vector<uint64_t> joined_start;  // [i]: where line i starts in all lines joined with line feeds; size + 1
  std::vector<size_t> text_end_at;     // [i]: one past the last line before i that is not blank, or 0; size + 1

  static std::shared_ptr<const LineStore> make(int64_t key, SharedLines lines);

  // The byte length of lines [from, to) joined with line feeds.
  uint64_t joined_bytes(size_t from, size_t to) const { return joined_start[to] - joined_start[from] - 1; }
};

// A piece's run [from, to) of a store's lines. Copies of the piece share it, so the joined text is made at most
// once, on the first thread that asks.
class LineSlice {
 public:
  LineSlice(std::shared_ptr<const LineStore> store, size_t from, size_t to);

  // The run's lines joined with line feeds: a text that breaks into exactly these lines at the store's width.
  const std::string& text() const;

  const std::shared_ptr<const LineStore> store;
  const size_t from;
  const size_t to;

 private:
  mutable std::once_flag text_once_;
  mutable std::string text_;
};

// Lines at one width: a run of a shared list, and the store when the run came from a slice.
struct LineRun {
  SharedLines all;
  size_t from = 0;
  size_t to = 0;
  std::shared_ptr<const LineStore> store;
  int64_t key = 0;

  std::span<const LineLayout> lines() const { return std::span<const LineLayout>(*all).subspan(from, to - from); }
  size_t size() const { return to - from; }
  // One past the run's last line that is not blank (spaces and tabs only), or `from` when all are. From the
  // store's table when there is one; otherwise the blank lines at the run's end are walked.
  size_t text_end() const;
  // The store the run's lines are kept in, made from them when the run has none yet.
  std::shared_ptr<const LineStore> kept() const { return store ? store : LineStore::make(key, all); }
};

// The run of a slice cut at this width, reported under the two perf names as a cache hit of that many lines;
// nothing when there is no slice or it was cut at another width.
std::optional<LineRun> slice_run(const LineSlice* slice, types::Pt avail_w, std::string_view counts_name,
                                 std::string_view span_name);

// A whole layout at a width as a run.
LineRun whole_run(SharedLines lines, types::Pt avail_w);

// The lines of a slice cut at this width as a list of their own, made once through the layout cache and reported
// as layout_lines_cached reports; null when there is no slice or it was cut at another width.
SharedLines slice_lines_cached(const LineSlice* slice, types::Pt avail_w, Guarded<TextLayoutCache>* cache,
                               std::string_view counts_name, std::string_view span_name);

}  // namespace vellora::flowable
