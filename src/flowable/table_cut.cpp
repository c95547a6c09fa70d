// Cutting a table row taller than a page inside its cells, so that what lies below the page boundary starts the
// next fragment instead of being lost.
#include <algorithm>
#include <memory>

#include "flowable/frame_slack.h"
#include "flowable/leaf.h"
#include "flowable/line_slice.h"
#include "flowable/table_internal.h"
#include "flowable/table_model.h"

namespace vellora::flowable::table_detail {

namespace {

using types::Pt;

// A piece of a cell: its box, role and text settings, drawn top-aligned; the content is the cut's to give.
TableCell piece_of(const TableCell& cell) {
  TableCell p = cell.without_content();
  p.vertical_align = 0;
  return p;
}

// A piece with nothing left to show: only its box (background, borders, padding) is drawn.
void empty_content(TableCell& c) {
  c.text.clear();
  c.slice = nullptr;
  c.lines_cache = new_layout_cache();
  c.content = std::make_unique<Spacer>(Pt());
}

// A piece showing lines [a, b) of the store: it keeps them instead of a text it would break again on every page.
void text_lines(TableCell& c, const std::shared_ptr<const LineStore>& store, size_t a, size_t b) {
  c.text.clear();
  c.slice = std::make_shared<const LineSlice>(store, a, b);
  c.lines_cache = new_layout_cache();
}

// What cutting one cell did: whether its first piece took content, whether nothing is left for the rest, and
// whether the first piece is a forced one taller than the room.
struct CellCut {
  bool moved = false;
  bool rest_empty = false;
  bool over_tall = false;
};

// One cell cut at `room`, the content height its first piece may take.
CellCut cut_cell(const TableCell& cell, Pt content_width, Pt room, TableCell& head, TableCell& tail) {
  auto all_to_head = [&](bool moved) {
    empty_content(tail);
    return CellCut{moved, true};
  };
  auto all_to_rest = [&] {
    empty_content(head);
    return CellCut{false, false};
  };
  if (cell.content) {
    // Whole content moves by a copy; a cut hands each piece its own part.
    auto whole_to = [&](TableCell& piece) { piece.content = cell.content->clone_box(); };
    if (room <= Pt()) {
      whole_to(tail);
      return all_to_rest();
    }
    const Pt h = cell.content->wrap(content_width, kUnboundedHeight).second;
    if (h <= room) {
      whole_to(head);
      return all_to_head(h > Pt());
    }
    // Content that keeps whole and fits an empty frame waits for the next fragment; the other cells still cut.
    if (waits_for_empty_frame(cell.content->pagination().break_inside != BreakInside::Auto, h, room,
                              FRAME_SLACK.whole)) {
      whole_to(tail);
      return all_to_rest();
    }
    std::optional<SplitPair> parts = cell.content->split(content_width, room);
    if (!parts) parts = cell.content->forced_split(content_width, room);
    const Pt h1 = parts ? parts->first->wrap(content_width, kUnboundedHeight).second : Pt();
    if (!(h1 > Pt())) {
      whole_to(tail);
      return all_to_rest();
    }
    // A forced first piece may be taller than the room (a picture that cannot be cut): the row's first piece is
    // then drawn as a forced box is, and what followed the picture starts the next fragment.
    head.content = std::move(parts->first);
    tail.content = std::move(parts->second);
    return CellCut{true, false, h1 > room};
  }
  if (room <= Pt()) return all_to_rest();
  const LineRun run = cell.line_run(content_width);
  const size_t count = run.size();
  const int64_t lh = cell.line_height.to_milli();
  if (lh <= 0) return all_to_head(false);
  const size_t fit = static_cast<size_t>(room.to_milli() / lh);
  if (fit >= count) return all_to_head(true);
  if (fit == 0) {
    // A line taller than an empty frame goes first, alone, drawn over the fragment's foot; a shorter one waits.
    if (count == 0 || cell.line_height <= room + FRAME_SLACK.whole) return all_to_rest();
    if (count == 1) {
      empty_content(tail);
      return CellCut{true, true, true};
    }
  }
  const size_t head_lines = std::max<size_t>(fit, 1);
  const std::shared_ptr<const LineStore> store = run.kept();
  text_lines(head, store, run.from, run.from + head_lines);
  text_lines(tail, store, run.from + head_lines, run.to);
  return CellCut{true, false, fit == 0};
}

}  // namespace

std::optional<std::pair<TableRow, TableRow>> cut_first_row(const TableFlowable& head, const std::vector<Pt>& widths,
                                                           Pt space) {
  const TableRow& row = head.body_row(head.row_start);
  const size_t draw_index = head.include_header ? head.data->header_rows.size() : 0;
  const bool collapse = head.border_collapse == BorderCollapseMode::Collapse;
  const auto placed = place_cells(row, widths.size());
  TableRow first, rest;
  first.reserve(row.size());
  rest.reserve(row.size());
  bool moved = false;
  bool rest_empty = true;
  bool over_tall = false;
  for (size_t k = 0; k < row.size(); ++k) {
    const TableCell& cell = row[k];
    const auto [c, s] = placed[k];
    const Pt cell_width = sum_widths(widths, c, c + s);
    // The borders the cell has as the head's last row: at the cut, as at any fragment's edge.
    const std::array<Pt, 4> borders = collapse ? head.collapsed_border_for_cell(draw_index, c, s, widths, cell).widths
                                               : own_border_widths(cell, cell_width);
    const CellInsets in = cell_insets(cell, cell_width, borders);
    TableCell a = piece_of(cell), b = piece_of(cell);
    const CellCut cut = cut_cell(cell, in.content_width, (space - in.top()) - in.bottom(), a, b);
    moved |= cut.moved;
    rest_empty = rest_empty && cut.rest_empty;
    over_tall |= cut.over_tall;
    a.min_height = std::min(cell.min_height, space);
    first.push_back(std::move(a));
    rest.push_back(std::move(b));
  }
  const Pt first_height = head.row_height_for_draw_index(draw_index, first, widths);
  if (first_height > space && !over_tall) return std::nullopt;
  // A row's CSS height is a minimum for the whole row: the rest keeps what the first piece did not use.
  for (size_t k = 0; k < row.size(); ++k) {
    rest[k].min_height = std::max(row[k].min_height - first_height, Pt());
    if (rest[k].min_height < row[k].min_height) moved = true;
    if (rest[k].min_height > Pt()) rest_empty = false;
  }
  if (!moved || rest_empty) return std::nullopt;
  return std::make_pair(std::move(first), std::move(rest));
}

}  // namespace vellora::flowable::table_detail
