// Helpers shared by the table files: debug-line text, the row measuring of both border models, and spacing.
// Internal to src/flowable.
#pragma once

#include <array>
#include <functional>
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

}  // namespace vellora::flowable::table_detail
