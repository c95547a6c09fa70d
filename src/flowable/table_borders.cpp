// Collapsed cell borders: every internal edge is drawn once, by the cell left of or above it, with the strictly
// wider of the two borders that meet there.
#include <algorithm>

#include "flowable/table_internal.h"
#include "flowable/table_model.h"

namespace vellora::flowable {

using types::Pt;

namespace {

// The first cell of a row whose columns include column j, with its first column and span; none when no cell
// covers it.
const TableCell* cell_covering(const TableRow& row, size_t n, size_t j, size_t* first, size_t* span) {
  size_t k = 0;
  for (const TableCell& cell : row) {
    const size_t s = std::min<size_t>(std::max<size_t>(k < n ? n - k : 0, 1), std::max<uint32_t>(cell.colspan, 1));
    if (j >= k && j < k + s) {
      *first = k;
      *span = s;
      return &cell;
    }
    k += s;
  }
  return nullptr;
}

// One border side of a neighbour cell, resolved against the sum of its own columns' widths.
Pt neighbour_side(const TableCell& cell, size_t first, size_t span, const std::vector<Pt>& widths, size_t side) {
  const Pt base = table_detail::sum_widths(widths, first, first + span);
  return cell.border_widths[side].resolve_height(base, cell.style.font_size, cell.rem_base);
}

}  // namespace

CollapsedBorder TableFlowable::collapsed_border_for_cell(size_t draw_index, size_t col, size_t span,
                                                         const std::vector<Pt>& widths, const TableCell& cell) const {
  enum { kTop = 0, kRight = 1, kBottom = 2, kLeft = 3 };
  const size_t n = std::max<size_t>(widths.size(), 1);
  const size_t room = std::max<size_t>(col < n ? n - col : 0, 1);
  const size_t e = col + std::min(room, span);
  CollapsedBorder out;
  out.widths = table_detail::own_border_widths(cell, table_detail::sum_widths(widths, col, e));
  out.colors.fill(cell.border_color);

  if (e < n) {
    if (const TableRow* row = row_at_draw_index(draw_index)) {
      size_t first = 0, s = 0;
      if (const TableCell* right = cell_covering(*row, n, e, &first, &s)) {
        const Pt w = neighbour_side(*right, first, s, widths, kLeft);
        if (w > out.widths[kRight]) {
          out.widths[kRight] = w;
          out.colors[kRight] = right->border_color;
        }
      }
    }
  }
  if (const TableRow* below = row_at_draw_index(draw_index + 1)) {
    for (size_t j = col; j < e; ++j) {
      size_t first = 0, s = 0;
      if (const TableCell* under = cell_covering(*below, n, j, &first, &s)) {
        const Pt w = neighbour_side(*under, first, s, widths, kTop);
        if (w > out.widths[kBottom]) {
          out.widths[kBottom] = w;
          out.colors[kBottom] = under->border_color;
        }
      }
    }
  }
  if (draw_index != 0) out.widths[kTop] = Pt();
  if (col != 0) out.widths[kLeft] = Pt();
  return out;
}

}  // namespace vellora::flowable
