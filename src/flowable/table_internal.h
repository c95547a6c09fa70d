// Helpers shared by the table files: debug-line text, the row measuring of both border models, and spacing.
// Internal to src/flowable.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "flowable/table_model.h"

namespace vellora::flowable::table_detail {

// The address of the shared table data in lower-case hexadecimal, without "0x".
std::string data_ptr_hex(const void* p);
// A length as a 32-bit float with three decimals, as the debug lines print it.
std::string f32_3(types::Pt v);
std::string f32_3(float v);
// One whole line to standard error.
void write_stderr(const std::string& line);

// The column count of the rows: the largest sum of spans of any row, at least 1 and at most the column cap.
size_t column_count(const TableFlowableData& data);

// Border widths of a cell in top, right, bottom, left order, given its first column and span.
using BorderWidthsFn = std::function<std::array<types::Pt, 4>(size_t cell_index, size_t col, size_t span,
                                                              types::Pt cell_width, const TableCell& cell)>;

// A cell's padding plus border on each side and the width left for its content.
struct CellInsets {
  std::array<types::Pt, 4> top_right_bottom_left;
  types::Pt content_width;
  types::Pt top() const { return top_right_bottom_left[0]; }
  types::Pt right() const { return top_right_bottom_left[1]; }
  types::Pt bottom() const { return top_right_bottom_left[2]; }
  types::Pt left() const { return top_right_bottom_left[3]; }
};
// The insets of a cell of a given width (padding resolved against it) with the given border widths.
CellInsets cell_insets(const TableCell& cell, types::Pt cell_width, const std::array<types::Pt, 4>& borders);

// A row's height and (when wanted) its cells' lines at the column widths, with borders from `borders`.
types::Pt measure_row(const TableRow& row, const std::vector<types::Pt>& widths, const BorderWidthsFn& borders,
                      std::vector<SharedLines>* lines);

// A cell's own four border widths resolved against a percent base.
std::array<types::Pt, 4> own_border_widths(const TableCell& cell, types::Pt percent_base);

// The first column and span of every cell of a row, placed left to right; cells past the last column span 1.
std::vector<std::pair<size_t, size_t>> place_cells(const TableRow& row, size_t n);

// The sum of the widths of columns [c, e); columns past the list count 0.
types::Pt sum_widths(const std::vector<types::Pt>& widths, size_t c, size_t e);

// Resolved spacings and content width of one layout of a fragment.
struct TableGeometry {
  size_t columns = 1;
  types::Pt spacing_x;
  types::Pt spacing_y;
  types::Pt content_width;
};
TableGeometry table_geometry(const TableFlowable& t, types::Pt avail_w);

// A row as the memo names it: header row i is 2i, body row j is 2j + 1; no row is kNoRow.
inline constexpr uint64_t kNoRow = UINT64_MAX;

// What a measured row height depends on besides the row's cells: the column widths, and in the collapsed model
// the row drawn after it and whether it is the fragment's first drawn row.
struct RowMemoKey {
  uint64_t widths_id = 0;
  uint64_t row = kNoRow;
  uint64_t next = kNoRow;
  bool first_drawn = false;
  bool collapse = false;
  bool operator==(const RowMemoKey&) const = default;
};

struct RowMemoKeyHash {
  size_t operator()(const RowMemoKey& k) const;
};

// The sums of a table's column minimums and maximums, in milli-points.
struct ColumnSums {
  int64_t min = 0;
  int64_t max = 0;
};

// The column sums of a table measured without a width to share (what it needs at least and unwrapped).
ColumnSums measure_column_sums(const TableFlowableData& data, size_t column_count);

// Column widths and row heights measured outside the cache, shared by every fragment of one table.
struct LayoutMemo {
  struct Widths {
    int64_t width_milli = 0;
    size_t columns = 0;
    TableLayoutMode mode = TableLayoutMode::Auto;
    uint64_t id = 0;
    std::shared_ptr<const std::vector<types::Pt>> widths;
  };
  std::mutex mutex;
  std::atomic<size_t> columns{0};  // the column count once counted; 0 until then
  std::deque<Widths> widths;
  uint64_t next_widths_id = 1;
  std::unordered_map<RowMemoKey, types::Pt, RowMemoKeyHash> heights;
  // Running milli-point sums of the body rows' heights as drawn between two rows of the model (neither first
  // drawn nor last of a fragment), per column-width set: entry j sums rows [0, j), modulo 2^64.
  struct RowSums {
    uint64_t widths_id = 0;
    std::vector<uint64_t> milli;
    uint64_t magnitude = 0;  // the sum of every row's |height| (saturating), a bound on every partial sum
  };
  std::vector<std::shared_ptr<const RowSums>> row_sums;
  // The column sums, measured once: a table nested in cells is asked for its widths by every layout around it.
  std::optional<ColumnSums> column_sums;
};

// While the magnitudes of some row heights sum to at most this (2e9 pt), no partial sum of them reaches the range
// where Pt saturates, so their sum in one step equals their sum added one by one.
inline constexpr uint64_t kExactRowSumLimitMilli = 2'000'000'000'000;

// The column widths of a content width, computed once per (width, column count, mode) and then remembered;
// returns them with the id row heights measured at them are remembered under.
std::pair<std::shared_ptr<const std::vector<types::Pt>>, uint64_t> memo_column_widths(const TableFlowableData& data,
                                                                                      types::Pt content_width,
                                                                                      size_t columns,
                                                                                      TableLayoutMode mode);

// The two pieces of a fragment's first body row cut so that the first fits `space` (the height left below the
// header block): every cell's content is cut by its own split (text by lines), a cell that cannot be cut keeps
// all of it for the second piece, and a cell with nothing left holds empty content. Both pieces draw top-aligned.
// `head` is the fragment the first piece will end. Nothing when the cut moves nothing or the piece would not fit.
std::optional<std::pair<TableRow, TableRow>> cut_first_row(const TableFlowable& head,
                                                           const std::vector<types::Pt>& widths, types::Pt space);

// The table's column sums, measured on first use and then remembered; nothing when the table lies too deep among
// boxes to be measured.
std::optional<ColumnSums> memo_column_sums(const TableFlowable& t);

// A row's height at a draw index of a fragment, measured once per memo key and then remembered; a cut row, or a
// row whose neighbour below is one, is measured afresh.
types::Pt memo_row_height(const TableFlowable& t, uint64_t widths_id, size_t draw_index, const TableRow& row,
                          const std::vector<types::Pt>& widths);

// The milli-point height of body rows [a, b) (a >= 1) of a fragment in which each of them is drawn between two
// of its rows, from running sums measured once per column-width set; with the magnitude bound of the sums.
std::pair<int64_t, uint64_t> memo_inner_rows_height(const TableFlowable& t, uint64_t widths_id,
                                                    const std::vector<types::Pt>& widths, size_t a, size_t b);

}  // namespace vellora::flowable::table_detail
