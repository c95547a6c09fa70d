// The flex flowable: CSS flexible box layout in a reduced form (rows with optional wrapping, columns, items that
// grow into free space and shrink to fit their row down to their minimum width, justify-content, align-items /
// align-self, align-content), with its single-entry layout cache.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "flowable/align.h"
#include "flowable/flowable.h"
#include "flowable/index_iterator.h"
#include "layout_values/length.h"
#include "layout_values/style_values.h"

namespace vellora::flowable {

// One flex item: its flowable and flex settings. A shrink of 0 keeps the item's size in a row too wide for it.
struct FlexItem {
  BoxedFlowable flowable;
  float grow = 0.0f;
  float shrink = 1.0f;
  std::optional<LengthSpec> basis;
  std::optional<AlignItems> align_self;  // none: the container's align_items

  FlexItem() = default;
  FlexItem(BoxedFlowable f, float grow, float shrink, std::optional<LengthSpec> basis,
           std::optional<AlignItems> align_self);
  FlexItem(const FlexItem& o);
  FlexItem& operator=(const FlexItem& o);
  FlexItem(FlexItem&&) = default;
  FlexItem& operator=(FlexItem&&) = default;
};

struct FlexItemStore;
struct FlexLineMemo;
struct FlexStoredLine;

// The items of a flex container. A builder fills it like a vector; the items are then kept once and shared,
// read-only, by the box, its copies and every piece a split of a wrapping row cuts from it, so a cut copies no
// item. A piece sees a window of the shared items with items of its own before it (a cut item, or the truncated
// items of a first line). Changing an item through a list that shares them first gives the list items of its own.
class FlexItems {
 public:
  FlexItems() = default;
  FlexItems(std::vector<FlexItem> items);  // NOLINT(google-explicit-constructor): builders hand a vector

  size_t size() const;
  bool empty() const { return size() == 0; }
  const FlexItem& operator[](size_t i) const;
  FlexItem& operator[](size_t i);
  void push_back(FlexItem item);
  template <class... A>
  FlexItem& emplace_back(A&&... args) {
    push_back(FlexItem(std::forward<A>(args)...));
    return (*this)[size() - 1];
  }

  using Iterator = IndexIterator<FlexItems>;
  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, size()); }

  // The narrowest width item i lays out at (its flowable's minimum width, but a picture sized from its own size
  // keeps that size); none without one. Asked once per shared item.
  std::optional<types::Pt> minimum(size_t i) const;

  // Items [from, to) of this list, sharing them.
  FlexItems slice(size_t from, size_t to) const;
  // `pieces`, then items [from, end) of this list, sharing them.
  FlexItems after_pieces(std::vector<FlexItem> pieces, size_t from) const;

 private:
  friend class FlexFlowable;
  // The position in the shared items of item i, which is not one of the leading pieces.
  size_t shared_position(size_t i) const { return first_ + i - lead_count(); }
  // The position after the last shared item of this list.
  size_t shared_end() const;
  size_t lead_count() const { return lead_ ? lead_->size() : 0; }
  // Every shared item, without the window or the leading pieces.
  FlexItems shared_all() const;
  // The items made this list's own (copied when shared or a window).
  std::vector<FlexItem>& own();

  std::shared_ptr<FlexItemStore> store_;
  bool piece_ = false;  // a window [first_, last_) (after lead_ when given) rather than every shared item
  size_t first_ = 0;
  size_t last_ = 0;
  std::shared_ptr<const std::vector<FlexItem>> lead_;
};

// One laid-out row: per item its base and final main size (equal after flexing) and its wrapped size.
struct FlexLineLayout {
  std::vector<size_t> item_indices;
  std::vector<types::Pt> base_sizes;
  std::vector<types::Pt> main_sizes;
  std::vector<types::Size> item_sizes;
  types::Pt cross_size;
};

// A row without wrapping: one line of every item; cross_size is the layout's height.
struct FlexRowLayout {
  std::vector<types::Pt> base_sizes;
  std::vector<types::Pt> main_sizes;
  std::vector<types::Size> item_sizes;
  types::Pt cross_size;
};

// A wrapping row: its lines and its height.
struct FlexLinesLayout {
  std::vector<FlexLineLayout> lines;
  types::Pt height;
};

struct FlexColumnSizes;

// A column: every item's wrapped size, the sum of their heights and the height. The sizes of the shared items are
// those the whole column measured at this size, shared with every piece cut from it.
struct FlexColumnLayout {
  std::vector<types::Size> lead_sizes;            // of the leading pieces
  std::shared_ptr<const FlexColumnSizes> shared;  // null: every shared item is 0 by 0
  size_t first = 0;                               // the position of the first shared item
  types::Pt item_heights;
  types::Pt height;

  // The wrapped size of item k.
  types::Size item_size(size_t k) const;
};

using FlexLayout = std::variant<FlexRowLayout, FlexLinesLayout, FlexColumnLayout>;

// A computed layout with its line count (rows only) and the available size it was made for (milli-points).
struct FlexLayoutCache {
  std::optional<size_t> line_count;
  FlexLayout layout;
  int64_t key_width = 0;
  int64_t key_height = 0;
};

class FlexFlowable;

// The single-entry memo shared by a flex flowable and its copies.
struct FlexCacheSlot {
  std::mutex mutex;
  std::optional<FlexLayoutCache> entry;
  // For a flex container's items: whether one has a percentage margin or padding (0 not asked yet, 1 none,
  // 2 some), and the flowable with those edges in points of the width last offered (in milli-points).
  std::atomic<uint8_t> percent_edges{0};
  int64_t edges_key = 0;
  std::shared_ptr<const FlexFlowable> with_edges;
  // The intrinsic and the minimum width the container answers, each once asked (none inside: no answer).
  std::optional<std::optional<types::Pt>> intrinsic, minimum;
};

// A flex container's items laid out in a row, wrapped rows or a column.
class FlexFlowable : public Flowable {
 public:
  FlexItems items;
  LengthSpec gap = LengthSpec::Points({});
  PaginationSpec pagination_spec;
  std::shared_ptr<FlexCacheSlot> layout_cache = std::make_shared<FlexCacheSlot>();
  types::Pt em_base, rem_base;
  style::FlexDirectionMode direction = style::FlexDirectionMode::Row;
  style::FlexWrapMode wrap_mode = style::FlexWrapMode::NoWrap;  // CSS flex-wrap (`wrap` names the operation)
  AlignItems align_items = AlignItems::Stretch;
  style::AlignContentMode justify_content = style::AlignContentMode::FlexStart;
  style::AlignContentMode align_content = style::AlignContentMode::FlexStart;
  // A flex container's (not a grid's, whose items take theirs of their cell): the percentage margins and padding
  // of its items' boxes are of its width, not of the item's.
  bool item_edges_of_container = false;
  // Built for an element's flex or grid container (not for a row of table cells): the container answers its
  // widths from its items', so a box that sizes itself by its content sizes it by them.
  bool answers_widths = false;
  // A grid's column count (its items are its cells); 0 for a flex container.
  uint64_t grid_columns = 0;

  FlexFlowable() = default;
  FlexFlowable(const FlexFlowable&) = default;  // items and cache are shared
  FlexFlowable(FlexFlowable&&) = default;

  // A flowable with these items and every setting copied, a fresh cache, and the pagination of a split piece.
  FlexFlowable with_items(FlexItems new_items, bool clear_break_after) const;
  // Greedy line breaking of a row; each line an ascending list of item positions.
  std::vector<std::vector<size_t>> row_lines(types::Pt avail_w, types::Pt avail_h) const;
  // One line's sizes after growing and shrinking.
  FlexLineLayout row_line_layout(const std::vector<size_t>& line, types::Pt avail_w, types::Pt avail_h) const;
  // The layout at an available size, reusing the cached one when the size matches.
  FlexLayoutCache cached_layout(types::Pt avail_w, types::Pt avail_h) const;

  BoxedFlowable clone_box() const override;
  WrapSize wrap(types::Pt avail_w, types::Pt avail_h) const override;
  std::optional<SplitPair> split(types::Pt avail_w, types::Pt avail_h) const override;
  // A column: as split, but a first item that refuses to be cut is forced, or goes alone into the head. A row (or
  // the first line of a wrapping row) taller than the room: every item of it cut at its own width, see cut_row; a
  // line none of whose items can be cut goes alone into the head, and the lines after it into the tail.
  std::optional<SplitPair> forced_split(types::Pt avail_w, types::Pt avail_h) const override;
  // Cuts the row laid out as `layout` at avail_h: an item that fits, or that cannot be cut at all, goes whole into
  // the head and leaves an empty slot of its width (nothing drawn); any other gives its split, else its forced
  // split, the first piece taken even when taller than the room. Pieces keep the width and place the row gave
  // their item, drawn with `justify`.
  // The tail ends with `after` when given. Nothing when no item leaves anything for the tail.
  std::optional<SplitPair> cut_row(const FlexLineLayout& layout, types::Pt avail_h, style::AlignContentMode justify,
                                   BoxedFlowable after) const;
  // Forced only: the items of the first line (a column's first item) truncated, each at the width the line gives
  // it; the items after them stay shared.
  BoxedFlowable top_truncated(const TopCut& cut) const override;
  void draw(canvas::Canvas& canvas, types::Pt x, types::Pt y, types::Pt avail_w, types::Pt avail_h) const override;
  // With answers_widths: a row, its items' widths side by side with the gaps between them (an item's basis when
  // it is a length, at least the item's own width when it grows; else the item's own width); a column, its widest
  // item; a grid, its column count times its widest item, with the gaps. None when an item has none (a length
  // basis stands for it). Without: none.
  std::optional<types::Pt> intrinsic_width() const override;
  // With answers_widths: as intrinsic_width, with the items' minimums (an item keeps its length basis only when
  // it cannot shrink), and a wrapping row as wide as its widest item. Without: a row on one line, its items'
  // minimums side by side with the gaps between them; a wrapping row or a column, the widest item minimum; an
  // item without one counts 0.
  std::optional<types::Pt> min_content_width() const override;
  PaginationSpec pagination() const override { return pagination_spec; }
  std::string_view debug_name() const override { return "vellora::flowable::FlexFlowable"; }

 private:
  // With item_edges_of_container and an item whose box has a percentage margin or padding: this flowable with
  // those edges in points of avail_w, which lays out, draws and cuts in its place (made once per width); else
  // null.
  std::shared_ptr<const FlexFlowable> with_item_edges_at(types::Pt avail_w) const;
  types::Pt resolved_gap(types::Pt avail_w) const;
  // The width answers of answers_widths (see intrinsic_width and min_content_width), each measured once and kept
  // by the flowable and its copies; and item i's part of them, as an item of a row or of a column.
  std::optional<types::Pt> content_width(bool minimum) const;
  std::optional<types::Pt> item_width(size_t i, bool minimum, bool in_row) const;
  // The end of the greedy line of `list` that starts at its item `from`.
  size_t line_end(const FlexItems& list, size_t from, types::Pt avail_w, types::Pt avail_h) const;
  // The items `line` of `list` laid out as one line.
  FlexLineLayout line_layout(const FlexItems& list, const std::vector<size_t>& line, types::Pt avail_w,
                             types::Pt avail_h) const;
  // The main sizes of the items `line` of `list` after growing and shrinking, before they are wrapped.
  std::vector<types::Pt> line_main_sizes(const FlexItems& list, const std::vector<size_t>& line, types::Pt avail_w,
                                         types::Pt avail_h) const;
  // The memo of the lines of the shared items at this size; null without items.
  std::shared_ptr<FlexLineMemo> line_memo(types::Pt avail_w, types::Pt avail_h) const;
  // The line of the shared items starting at position p, from the memo or laid out now and remembered.
  FlexStoredLine shared_line(FlexLineMemo& memo, size_t p, types::Pt avail_w, types::Pt avail_h) const;
  // The end of the line of this box's items that starts at item `from`, and that line's layout.
  size_t next_line_end(FlexLineMemo* memo, size_t from, types::Pt avail_w, types::Pt avail_h) const;
  FlexLineLayout line_at(FlexLineMemo* memo, size_t from, size_t to, types::Pt avail_w, types::Pt avail_h) const;
  // The summed cross sizes of this box's lines and their number.
  std::pair<types::Pt, size_t> lines_summary(types::Pt avail_w, types::Pt avail_h) const;
  std::optional<SplitPair> split_items(types::Pt avail_w, types::Pt avail_h, bool forced) const;
  FlexLayoutCache compute_layout(types::Pt avail_w, types::Pt avail_h) const;
};

}  // namespace vellora::flowable
