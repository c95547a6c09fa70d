// The table model: cells, the shared row data with its once-built layout cache, and the table flowable whose
// fragments (made by splitting) share that data and differ only by their body-row range and header flag.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "flowable/flowable.h"
#include "layout_values/layout_modes.h"
#include "layout_values/length.h"
#include "layout_values/pagination.h"
#include "flowable/shared_optional.h"
#include "flowable/shared_value.h"
#include "flowable/text_cache.h"
#include "layout_values/text_style.h"
#include "layout_values/style_values.h"
#include "types/pt.h"
#include "types/values.h"

namespace vellora::canvas {
class Canvas;
}
namespace vellora::font {
class FontRegistry;
}

namespace vellora::flowable {

class LineSlice;
struct LineRun;

// Four box edges in the order top, right, bottom, left.
using EdgeLengths = std::array<LengthSpec, 4>;

// One table cell: text in its own style (or nested content), its box settings and its text caches.
struct TableCell {
  std::string text;  // empty in a piece of a cut cell that keeps a slice
  TextStyle style;
  std::optional<std::string> scope;  // header scope of a th: "Column", "Row", "Both", "ColGroup", "RowGroup"
  SharedOptional<style::BoxShadowSpec> box_shadow;  // rare and large: kept behind a pointer
  std::optional<types::Color> background;
  SharedValue<EdgeLengths> padding;  // shared with the cells of the same style; changed through edit()
  SharedValue<EdgeLengths> border_widths;
  types::Color border_color;
  std::optional<LengthSpec> width;  // the CSS width, unless auto
  WidthCacheHandle width_cache = new_width_cache();
  LayoutCacheHandle lines_cache = new_layout_cache();
  SharedString role;  // "TD" or "TH"; null for none
  uint32_t colspan = 1;
  types::Pt rem_base;  // rem base of padding and borders (their em base is the style's font size)
  types::Pt min_height;
  types::Pt width_em_base;
  types::Pt width_rem_base;
  BoxedFlowable content;  // nested content laid out in place of the text
  // A piece of a text cell cut across pages: its run of the lines the cell was broken into, in place of `text`.
  std::shared_ptr<const LineSlice> slice;
  std::shared_ptr<const font::FontRegistry> font_registry;
  types::Pt line_height;
  bool preserve_spaces = false;
  bool no_wrap = false;
  // Positioned: its padding box, at the row's height, is the containing block of its absolute descendants.
  bool containing_block = false;
  uint8_t text_align = 0;      // 0 left, 1 centre, any other right
  uint8_t vertical_align = 0;  // 0 top, 1 middle, any other bottom

  TableCell() = default;
  TableCell(const TableCell& other);
  TableCell& operator=(const TableCell& other);
  TableCell(TableCell&&) noexcept = default;
  TableCell& operator=(TableCell&&) noexcept = default;
  ~TableCell();

  // A cell as the HTML layer builds it; the span is clamped into 1..1000 and the line height raised to the
  // registered font's natural height when the style's is "normal".
  static TableCell create(std::string text, TextStyle style, uint8_t text_align, uint8_t vertical_align,
                          EdgeLengths padding, std::optional<types::Color> background, EdgeLengths border_widths,
                          types::Color border_color, std::optional<style::BoxShadowSpec> box_shadow,
                          SharedString role, std::optional<std::string> scope, uint64_t colspan, types::Pt rem_base,
                          std::shared_ptr<const font::FontRegistry> font_registry, bool preserve_spaces,
                          bool no_wrap);

  // A copy of everything but the nested content (which a copy would clone); the caches stay shared.
  TableCell without_content() const;

  // The width of a text in the cell's style, letter spacing included; memoised in the cell's width cache.
  types::Pt measure_text_width(std::string_view text) const;
  // The cell's text broken into lines for a width (at least 1 pt); memoised per width in the lines cache.
  SharedLines layout_lines(types::Pt avail_width) const;
  // The same lines as a run, taken from the slice without copying when the piece was cut at this width.
  LineRun line_run(types::Pt avail_width) const;
  // The unwrapped width: the nested content's intrinsic width, or the widest line-feed piece of the text.
  types::Pt max_line_width() const;
  // Lets this cell's width and lines caches go (copies sharing them keep theirs); they fill again on next use.
  void release_text_caches() const;

 private:
  struct WithoutContent {};
  TableCell(const TableCell& other, WithoutContent);
};

// A row of cells, left to right.
using TableRow = std::vector<TableCell>;
// Metadata pairs drawn as Meta commands before a body row.
using RowMeta = std::vector<std::pair<std::string, std::string>>;

// The pieces of a word that each fit a width, measured character by character in the cell's style.
std::vector<std::string> split_long_word_by_width_paragraph(const TableCell& cell, std::string_view word,
                                                            types::Pt max_width);

struct TableFlowableData;
namespace table_detail {
struct LayoutMemo;
}

// Column widths, row heights and cell lines of a whole table, built once at the first layout's width.
struct TableLayoutCache {
  std::vector<types::Pt> col_widths;
  std::vector<types::Pt> header_heights;
  std::vector<types::Pt> body_heights;
  std::vector<std::vector<SharedLines>> header_lines;
  std::vector<std::vector<SharedLines>> body_lines;
  std::vector<types::Pt> body_offsets;  // 0, then the running sums of body_heights
  int64_t width_milli = 0;
  types::Pt header_height;
  TableLayoutMode mode = TableLayoutMode::Auto;

  // Lays out every header and body row at the columns computed for the width; groups above 31 rows in parallel.
  static TableLayoutCache create(const TableFlowableData& data, types::Pt avail_width, size_t column_count,
                                 TableLayoutMode mode);
  // A row's height and its cells' lines with the cells' own borders (separate model).
  static std::pair<types::Pt, std::vector<SharedLines>> row_height_and_lines(const TableRow& row,
                                                                             const std::vector<types::Pt>& widths);
  // Whether the cache was built for this width (rounded to milli-points), column count and mode.
  bool matches(types::Pt avail_width, size_t column_count, TableLayoutMode layout_mode) const;
};

// The rows shared by every fragment of one table; immutable once built apart from the once-filled cache and
// the memo of measured layouts.
struct TableFlowableData {
  std::vector<TableRow> header_rows;
  std::vector<TableRow> body_rows;
  std::vector<RowMeta> body_row_meta;

  TableFlowableData() = default;
  // A copy of the rows and metadata with an empty cache and memo.
  TableFlowableData(const TableFlowableData& other);

  // The cache, building it with the given arguments when it is still empty (once, whoever comes first).
  const TableLayoutCache& layout_cache(types::Pt avail_width, size_t column_count, TableLayoutMode mode) const;
  // The cache when it has been built, else null.
  const TableLayoutCache* built_layout_cache() const;

  // The memo of layouts measured outside the cache (internal to the table files).
  table_detail::LayoutMemo& layout_memo() const { return *memo_; }

  // Column widths for the content width: measured cells (Auto) or first-row widths (Fixed), summing exactly.
  std::vector<types::Pt> compute_column_widths(types::Pt avail_width, size_t column_count,
                                               TableLayoutMode mode) const;

 private:
  mutable std::once_flag cache_once_;
  mutable std::unique_ptr<TableLayoutCache> cache_;
  mutable std::atomic<const TableLayoutCache*> cache_ready_{nullptr};
  // Column widths and row heights measured outside the cache, remembered so a long table's pages do not measure
  // the same rows again; only ever holds what measuring would give.
  std::shared_ptr<table_detail::LayoutMemo> memo_ = new_memo();
  static std::shared_ptr<table_detail::LayoutMemo> new_memo();
};

// The process-wide table id counter; the first table gets 1.
extern std::atomic<uint32_t> TABLE_COUNTER;

// Four collapsed border widths and colours, top, right, bottom, left.
struct CollapsedBorder {
  std::array<types::Pt, 4> widths;
  std::array<types::Color, 4> colors;
  bool operator==(const CollapsedBorder&) const = default;
};

// A table fragment: a range of the shared body rows, with or without the header rows. A row taller than a page
// is cut by the forced split; its fragments then draw a piece of that row in place of their first body row.
class TableFlowable final : public Flowable {
 public:
  LengthSpec border_spacing_x = LengthSpec::Points({});
  LengthSpec border_spacing_y = LengthSpec::Points({});
  PaginationSpec pagination_spec;
  std::shared_ptr<TableFlowableData> data;
  size_t row_start = 0;
  size_t row_end = 0;
  SharedString tag_role;
  types::Pt em_base = types::Pt::from_milli(12000);
  types::Pt rem_base = types::Pt::from_milli(12000);
  uint32_t id = 0;
  bool include_header = true;
  bool repeat_header = false;
  BorderCollapseMode border_collapse = BorderCollapseMode::Separate;
  TableLayoutMode table_layout = TableLayoutMode::Auto;
  // The piece of body row `row_start` this fragment draws instead of the whole row (null: the row is whole). Its
  // height is always measured afresh: the cache and the memo hold whole rows only.
  std::shared_ptr<const TableRow> first_row_piece;

  // A table over the body rows, with a fresh id, no header rows and empty metadata.
  static TableFlowable create(std::vector<TableRow> body_rows);
  // Replaces the header rows (copying the shared data first when it is shared); empties the cache.
  TableFlowable with_header(std::vector<TableRow> header_rows) &&;
  // Stores one metadata list per body row, cut or padded with empty lists; empties the cache.
  TableFlowable with_body_row_meta(std::vector<RowMeta> meta) &&;
  TableFlowable with_tag_role(std::string_view role) &&;

  BoxedFlowable clone_box() const override;
  WrapSize wrap(types::Pt avail_w, types::Pt avail_h) const override;
  std::optional<SplitPair> split(types::Pt avail_w, types::Pt avail_h) const override;
  // As split; when not even the first body row fits, that row is cut inside its cells: the first piece ends the
  // head fragment and the rest starts the tail.
  std::optional<SplitPair> forced_split(types::Pt avail_w, types::Pt avail_h) const override;
  void draw(canvas::Canvas& canvas, types::Pt x, types::Pt y, types::Pt avail_w, types::Pt avail_h) const override;
  // The sum of the columns' maximum widths plus the spacing between them: the table with no cell wrapped.
  std::optional<types::Pt> intrinsic_width() const override;
  // The sum of the columns' minimum widths plus the spacing between them.
  std::optional<types::Pt> min_content_width() const override;
  // Forced and without header rows above it: the first body row with its cells' content truncated, as a piece.
  BoxedFlowable top_truncated(const TopCut& cut) const override;
  PaginationSpec pagination() const override { return pagination_spec; }
  std::string_view debug_name() const override { return "vellora::flowable::TableFlowable"; }

  // Body row j of the model as this fragment draws it: the piece in place of a cut first row.
  const TableRow& body_row(size_t j) const;

  // The row drawn at a draw index of this fragment: header rows first when included, then the body rows.
  const TableRow* row_at_draw_index(size_t draw_index) const;
  // The borders a cell draws in the collapsed model: the wider of two meeting borders, drawn by the cell left of
  // or above the edge.
  CollapsedBorder collapsed_border_for_cell(size_t draw_index, size_t col, size_t span,
                                            const std::vector<types::Pt>& widths, const TableCell& cell) const;
  // A row's height at a draw index, with collapsed borders in the collapsed model.
  types::Pt row_height_for_draw_index(size_t draw_index, const TableRow& row,
                                      const std::vector<types::Pt>& widths) const;
  std::pair<types::Pt, std::vector<SharedLines>> row_height_and_lines_for_draw_index(
      size_t draw_index, const TableRow& row, const std::vector<types::Pt>& widths) const;
  // Records one row with its top-left corner at (x, y); returns the height it was given.
  types::Pt draw_row_at(canvas::Canvas& canvas, types::Pt x, types::Pt y, const std::vector<types::Pt>& widths,
                        types::Pt spacing_x, const TableRow& row, types::Pt row_height, size_t draw_index,
                        const std::vector<SharedLines>* lines) const;
};

// VELLORA_TABLE_DEBUG: read once per process; on for "1", "true" or "yes" (trimmed, any ASCII case).
bool table_debug_enabled();
// VELLORA_TABLE_DEBUG_VERBOSE, read the same way; only ever consulted when table debugging is on.
bool table_debug_verbose_enabled();

}  // namespace vellora::flowable
