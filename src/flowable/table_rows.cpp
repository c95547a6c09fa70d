// Table row heights and the once-built layout cache: every cell laid out at the width of its columns, rows of a
// group above 31 on the pool, results kept in row order.
#include <algorithm>

#include "base/pool.h"
#include "flowable/line_slice.h"
#include "flowable/table_internal.h"
#include "flowable/table_model.h"

namespace vellora::flowable {

using types::Pt;

namespace {

// Groups of more rows than this are laid out on the pool.
constexpr size_t kSequentialRowGroup = 31;

// The separate model's borders: each cell's own.
std::array<Pt, 4> own_borders(size_t, size_t, size_t, Pt cell_width, const TableCell& cell) {
  // Border percentages resolve against the cell's own width; the row index, column and span play
  // no part in the separate model.
  return table_detail::own_border_widths(cell, cell_width);
}

SharedLines empty_lines() {
  // One shared empty list stands for every cell with nested content, so such cells allocate no
  // line vector.
  static const SharedLines kEmpty = std::make_shared<const std::vector<LineLayout>>();
  return kEmpty;
}

void layout_group(const std::vector<TableRow>& rows, const std::vector<Pt>& widths, std::vector<Pt>& heights,
                  std::vector<std::vector<SharedLines>>& lines) {
  // Both lists are sized before any work, so each row writes only its own slot; parallel_for then
  // needs no locking and the results stay in row order.
  heights.assign(rows.size(), Pt());
  lines.assign(rows.size(), {});
  auto one = [&](size_t r) {
    auto [h, l] = TableLayoutCache::row_height_and_lines(rows[r], widths);
    heights[r] = h;
    lines[r] = std::move(l);
    // The row's height and lines now live in the table's cache: the cells' own text caches would only hold a
    // second copy of the same measurements for the rest of the document (most of a long table's memory).
    for (const TableCell& cell : rows[r]) cell.release_text_caches();
  };
  // Groups of up to 31 rows run in this thread; 32 or more go to the pool.
  if (rows.size() > kSequentialRowGroup) {
    base::parallel_for(rows.size(), one);
  } else {
    for (size_t r = 0; r < rows.size(); ++r) one(r);
  }
}

}  // namespace

namespace table_detail {

std::vector<std::pair<size_t, size_t>> place_cells(const TableRow& row, size_t n) {
  n = std::max<size_t>(n, 1);
  std::vector<std::pair<size_t, size_t>> out;
  out.reserve(row.size());
  size_t c = 0;
  for (const TableCell& cell : row) {
    // Each span is cut to the columns left, and a cell past the last column still gets one: with 3
    // columns, spans 2, 2, 1 place at (0,2), (2,1), (3,1).
    const size_t room = c < n ? n - c : 1;
    const size_t s = std::min<size_t>(std::max<uint32_t>(cell.colspan, 1), room);
    out.emplace_back(c, s);
    c += s;
  }
  return out;
}

Pt sum_widths(const std::vector<Pt>& widths, size_t c, size_t e) {
  Pt w;
  // Columns past the width list add nothing, so a cell placed beyond the last column measures zero
  // wide.
  for (size_t j = c; j < e && j < widths.size(); ++j) w += widths[j];
  return w;
}

std::array<Pt, 4> own_border_widths(const TableCell& cell, Pt percent_base) {
  std::array<Pt, 4> out;
  for (size_t i = 0; i < 4; ++i) {
    // Percentages resolve against the given base, em lengths against the cell's font size.
    out[i] = cell.border_widths[i].resolve_height(percent_base, cell.style.font_size, cell.rem_base);
  }
  return out;
}

CellInsets cell_insets(const TableCell& cell, Pt cell_width, const std::array<Pt, 4>& borders) {
  CellInsets in;
  for (size_t i = 0; i < 4; ++i) {
    // Padding percentages resolve against the cell width; each side's inset is its padding plus
    // that side's border.
    in.top_right_bottom_left[i] =
        cell.padding[i].resolve_height(cell_width, cell.style.font_size, cell.rem_base) + borders[i];
  }
  // A 10 pt cell with 6 pt insets on each side gets 0 content width, not -2 pt.
  in.content_width = std::max(cell_width - in.left() - in.right(), Pt());
  return in;
}

Pt measure_row(const TableRow& row, const std::vector<Pt>& widths, const BorderWidthsFn& borders,
               std::vector<SharedLines>* lines) {
  // Every slot is filled below, so the list matches the row cell for cell.
  if (lines) lines->assign(row.size(), nullptr);
  const auto placed = place_cells(row, widths.size());
  Pt row_height;
  for (size_t k = 0; k < row.size(); ++k) {
    const TableCell& cell = row[k];
    const auto [c, s] = placed[k];
    const Pt cell_width = sum_widths(widths, c, c + s);
    const CellInsets in = cell_insets(cell, cell_width, borders(k, c, s, cell_width, cell));
    const Pt top = in.top(), bottom = in.bottom(), content_width = in.content_width;
    Pt content_height;
    if (cell.content) {
      // Nested content is wrapped at the content width with no height limit; its slot in the lines
      // list gets the shared empty list.
      content_height = cell.content->wrap(content_width, kUnboundedHeight).second;
      if (lines) (*lines)[k] = empty_lines();
    } else {
      // Only a count is needed for the height: a piece of a cut cell then copies none of the lines it keeps.
      size_t count;
      if (lines) {
        SharedLines l = cell.layout_lines(content_width);
        count = l->size();
        (*lines)[k] = std::move(l);
      } else {
        count = cell.line_run(content_width).size();
      }
      // The 128-bit product keeps line height times count from overflowing: 14 pt (14000 milli)
      // times 3 lines gives 42000 milli, 42 pt.
      content_height = Pt::from_milli(static_cast<__int128>(cell.line_height.to_milli()) *
                                      static_cast<__int128>(count));
    }
    // A cell is its top insets plus content plus bottom insets, raised to its min_height; the row
    // takes its tallest cell.
    const Pt cell_height = std::max((top + content_height) + bottom, cell.min_height);
    row_height = std::max(row_height, cell_height);
  }
  return std::max(row_height, Pt());
}

}  // namespace table_detail

std::pair<Pt, std::vector<SharedLines>> TableLayoutCache::row_height_and_lines(const TableRow& row,
                                                                               const std::vector<Pt>& widths) {
  std::vector<SharedLines> lines;
  // This path always uses each cell's own borders, whatever the table's collapse mode; collapsed
  // borders enter only through measure_at_draw_index.
  const Pt h = table_detail::measure_row(row, widths, own_borders, &lines);
  return {h, std::move(lines)};
}

TableLayoutCache TableLayoutCache::create(const TableFlowableData& data, Pt avail_width, size_t column_count,
                                          TableLayoutMode mode) {
  TableLayoutCache cache;
  // Column widths come first because every row of both groups is laid out at them.
  cache.col_widths = data.compute_column_widths(avail_width, column_count, mode);
  layout_group(data.header_rows, cache.col_widths, cache.header_heights, cache.header_lines);
  layout_group(data.body_rows, cache.col_widths, cache.body_heights, cache.body_lines);
  for (Pt h : cache.header_heights) cache.header_height += h;
  cache.body_offsets.reserve(cache.body_heights.size() + 1);
  cache.body_offsets.push_back(Pt());
  // body_offsets holds one more entry than there are rows: heights 10, 20 give 0, 10, 30, so rows
  // a up to b span offsets[b] minus offsets[a].
  for (Pt h : cache.body_heights) cache.body_offsets.push_back(cache.body_offsets.back() + h);
  // The width is kept in milli-points so matches() compares the same rounded integer.
  cache.width_milli = avail_width.to_milli();
  cache.mode = mode;
  return cache;
}

bool TableLayoutCache::matches(Pt avail_width, size_t column_count, TableLayoutMode layout_mode) const {
  // The column count is checked through col_widths, which was computed for the count the cache was
  // built with.
  return width_milli == avail_width.to_milli() && col_widths.size() == column_count && mode == layout_mode;
}

const TableRow* TableFlowable::row_at_draw_index(size_t draw_index) const {
  const TableFlowableData& d = *data;
  size_t body;
  if (include_header) {
    // Header rows take the first draw indices: with 2 header rows and row_start 5, draw index 3 is
    // body row 6.
    if (draw_index < d.header_rows.size()) return &d.header_rows[draw_index];
    body = row_start + (draw_index - d.header_rows.size());
  } else {
    body = row_start + draw_index;
  }
  // Null past the fragment's range or past the model's rows.
  if (body < row_start || body >= row_end || body >= d.body_rows.size()) return nullptr;
  return &body_row(body);
}

const TableRow& TableFlowable::body_row(size_t j) const {
  // The piece stands in for the cut row only at row_start; every other index reads the shared
  // rows.
  if (first_row_piece && j == row_start) return *first_row_piece;
  return data->body_rows[j];
}

namespace {

// A row's height at a draw index of a fragment, with its cells' lines when `lines` is set.
Pt measure_at_draw_index(const TableFlowable& t, size_t draw_index, const TableRow& row, const std::vector<Pt>& widths,
                         std::vector<SharedLines>* lines) {
  // Collapsed borders depend on neighbouring cells, so each cell asks collapsed_border_for_cell
  // with this draw index and its column and span.
  if (t.border_collapse == BorderCollapseMode::Collapse) {
    return table_detail::measure_row(
        row, widths,
        [&](size_t, size_t c, size_t s, Pt, const TableCell& cell) {
          return t.collapsed_border_for_cell(draw_index, c, s, widths, cell).widths;
        },
        lines);
  }
  return table_detail::measure_row(row, widths, own_borders, lines);
}

}  // namespace

std::pair<Pt, std::vector<SharedLines>> TableFlowable::row_height_and_lines_for_draw_index(
    size_t draw_index, const TableRow& row, const std::vector<Pt>& widths) const {
  std::vector<SharedLines> lines;
  const Pt h = measure_at_draw_index(*this, draw_index, row, widths, &lines);
  return {h, std::move(lines)};
}

Pt TableFlowable::row_height_for_draw_index(size_t draw_index, const TableRow& row,
                                            const std::vector<Pt>& widths) const {
  // With no lines list, measure_row only counts each cell's lines and keeps none.
  return measure_at_draw_index(*this, draw_index, row, widths, nullptr);
}

}  // namespace vellora::flowable
