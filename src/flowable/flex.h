// The flex flowable: CSS flexible box layout in a reduced form (rows with optional wrapping, columns, grow-only
// flexing, justify-content, align-items / align-self, align-content), with its single-entry layout cache.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

#include "flowable/align.h"
#include "flowable/flowable.h"
#include "layout_values/length.h"
#include "layout_values/style_values.h"

namespace vellora::flowable {

// One flex item: its flowable and flex settings (shrink is carried but items never shrink).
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

// A column: every item's wrapped size and the height.
struct FlexColumnLayout {
  std::vector<types::Size> item_sizes;
  types::Pt height;
};

using FlexLayout = std::variant<FlexRowLayout, FlexLinesLayout, FlexColumnLayout>;

// A computed layout with its line count (rows only) and the available size it was made for (milli-points).
struct FlexLayoutCache {
  std::optional<size_t> line_count;
  FlexLayout layout;
  int64_t key_width = 0;
  int64_t key_height = 0;
};

// The single-entry memo shared by a flex flowable and its copies.
struct FlexCacheSlot {
  std::mutex mutex;
  std::optional<FlexLayoutCache> entry;
};

// A flex container's items laid out in a row, wrapped rows or a column.
class FlexFlowable : public Flowable {
 public:
  std::vector<FlexItem> items;
  LengthSpec gap = LengthSpec::Points({});
  PaginationSpec pagination_spec;
  std::shared_ptr<FlexCacheSlot> layout_cache = std::make_shared<FlexCacheSlot>();
  types::Pt em_base, rem_base;
  style::FlexDirectionMode direction = style::FlexDirectionMode::Row;
  style::FlexWrapMode wrap_mode = style::FlexWrapMode::NoWrap;  // CSS flex-wrap (`wrap` names the operation)
  AlignItems align_items = AlignItems::Stretch;
  style::AlignContentMode justify_content = style::AlignContentMode::FlexStart;
  style::AlignContentMode align_content = style::AlignContentMode::FlexStart;

  FlexFlowable() = default;
  FlexFlowable(const FlexFlowable&) = default;  // items are cloned, the cache is shared
  FlexFlowable(FlexFlowable&&) = default;

  // A flowable with these items and every setting copied, a fresh cache, and the pagination of a split piece.
  FlexFlowable with_items(std::vector<FlexItem> new_items, bool clear_break_after) const;
  // Greedy line breaking of a row; each line an ascending list of item positions.
  std::vector<std::vector<size_t>> row_lines(types::Pt avail_w, types::Pt avail_h) const;
  // One line's sizes after flexing.
  FlexLineLayout row_line_layout(const std::vector<size_t>& line, types::Pt avail_w, types::Pt avail_h) const;
  // The layout at an available size, reusing the cached one when the size matches.
  FlexLayoutCache cached_layout(types::Pt avail_w, types::Pt avail_h) const;

  BoxedFlowable clone_box() const override;
  WrapSize wrap(types::Pt avail_w, types::Pt avail_h) const override;
  std::optional<SplitPair> split(types::Pt avail_w, types::Pt avail_h) const override;
  // A column: as split, but a first item that refuses to be cut is forced, or goes alone into the head. A row (or
  // the first line of a wrapping row) taller than the room: every item of it cut at its own width, see cut_row.
  std::optional<SplitPair> forced_split(types::Pt avail_w, types::Pt avail_h) const override;
  // Cuts the row laid out as `layout` at avail_h: an item that fits, or that cannot be cut at all, goes whole into
  // the head and leaves its empty piece; any other gives its split, else its forced split, the first piece taken
  // even when taller than the room. Pieces keep the width and place the row gave their item, drawn with `justify`.
  // The tail ends with `after` when given. Nothing when no item leaves anything for the tail.
  std::optional<SplitPair> cut_row(const FlexLineLayout& layout, types::Pt avail_h, style::AlignContentMode justify,
                                   BoxedFlowable after) const;
  void draw(canvas::Canvas& canvas, types::Pt x, types::Pt y, types::Pt avail_w, types::Pt avail_h) const override;
  PaginationSpec pagination() const override { return pagination_spec; }
  std::string_view debug_name() const override { return "vellora::flowable::FlexFlowable"; }

 private:
  types::Pt resolved_gap(types::Pt avail_w) const;
  std::optional<SplitPair> split_items(types::Pt avail_w, types::Pt avail_h, bool forced) const;
  FlexLayoutCache compute_layout(types::Pt avail_w, types::Pt avail_h) const;
};

}  // namespace vellora::flowable
