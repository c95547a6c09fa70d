// The table flowable's wrap, split (also forced) and draw: column widths and row heights from the shared cache in
// the separate border model when it matches the layout, measured directly otherwise and always in the collapsed one.
#include <algorithm>
#include <chrono>
#include <limits>

#include "canvas/canvas.h"
#include "flowable/frame_slack.h"
#include "flowable/table_internal.h"
#include "flowable/table_model.h"

namespace vellora::flowable {

using types::Pt;

namespace {

// Where one wrap, split or draw takes its widths and heights from.
struct LayoutSource {
  const TableLayoutCache* cache = nullptr;  // set when the cache matches this layout
  std::shared_ptr<const std::vector<Pt>> direct_widths;
  uint64_t widths_id = 0;  // the memo's name for direct_widths

  const std::vector<Pt>& widths() const { return cache ? cache->col_widths : *direct_widths; }
};

// The fragment's row range kept inside the model, whatever its fields say.
std::pair<size_t, size_t> body_range(const TableFlowable& t) {
  const size_t n = t.data->body_rows.size();
  const size_t end = std::min(t.row_end, n);
  return {std::min(t.row_start, end), end};
}

LayoutSource choose_source(const TableFlowable& t, const table_detail::TableGeometry& g) {
  LayoutSource src;
  if (t.border_collapse == BorderCollapseMode::Separate) {
    const TableLayoutCache* cache = t.data->built_layout_cache();
    if (!cache) cache = &t.data->layout_cache(g.content_width, g.columns, t.table_layout);
    // A cache another thread built first at its own width is compared like any other. Running sums that reach the
    // range where they saturate no longer tell rows apart: such a table is measured row by row.
    if (cache->matches(g.content_width, g.columns, t.table_layout) &&
        cache->body_offsets.back() < Pt::from_milli(table_detail::kExactRowSumLimitMilli)) {
      src.cache = cache;
      return src;
    }
  }
  std::tie(src.direct_widths, src.widths_id) =
      table_detail::memo_column_widths(*t.data, g.content_width, g.columns, t.table_layout);
  return src;
}

size_t included_header_rows(const TableFlowable& t) { return t.include_header ? t.data->header_rows.size() : 0; }

Pt header_block_height(const TableFlowable& t, const LayoutSource& src, Pt spacing_y, bool has_body) {
  if (!t.include_header) return Pt();
  const auto& rows = t.data->header_rows;
  Pt h;
  if (src.cache) {
    h = src.cache->header_height;
  } else {
    for (size_t i = 0; i < rows.size(); ++i) {
      h += table_detail::memo_row_height(t, src.widths_id, i, rows[i], src.widths());
    }
  }
  if (rows.size() > 1) h += spacing_y * static_cast<int64_t>(rows.size() - 1);
  if (!rows.empty() && has_body) h += spacing_y;
  return h;
}

Pt spacing_times(Pt spacing, size_t count) { return count > 1 ? spacing * static_cast<int64_t>(count - 1) : Pt(); }

// The height of the fragment's cut first row, measured afresh.
Pt piece_height(const TableFlowable& t, const LayoutSource& src) {
  return t.row_height_for_draw_index(included_header_rows(t), *t.first_row_piece, src.widths());
}

// What the cut first row adds to the cache's running sums, which count the whole row.
Pt piece_correction(const TableFlowable& t, const LayoutSource& src, size_t s) {
  if (!t.first_row_piece || !src.cache) return Pt();
  return piece_height(t, src) - src.cache->body_heights[s];
}

Pt body_block_height(const TableFlowable& t, const LayoutSource& src, Pt spacing_y, size_t a, size_t b) {
  if (a >= b) return Pt();
  Pt h;
  if (src.cache) {
    h = src.cache->body_offsets[b] - src.cache->body_offsets[a];
    if (a == t.row_start) h += piece_correction(t, src, a);
  } else {
    const size_t first = included_header_rows(t) + (a - t.row_start);
    if (b - a > 2) {
      // The first and last rows meet the fragment's edges; the rows between come from running sums.
      const Pt top = table_detail::memo_row_height(t, src.widths_id, first, t.body_row(a), src.widths());
      const Pt bottom =
          table_detail::memo_row_height(t, src.widths_id, first + (b - 1 - a), t.body_row(b - 1), src.widths());
      const auto [inner, magnitude] =
          table_detail::memo_inner_rows_height(t, src.widths_id, src.widths(), a + 1, b - 1);
      const auto size = [](Pt p) { return static_cast<uint64_t>(p < Pt() ? -__int128(p.to_milli()) : p.to_milli()); };
      if (__int128(magnitude) + size(top) + size(bottom) <= table_detail::kExactRowSumLimitMilli) {
        return Pt::from_milli(__int128(top.to_milli()) + inner + bottom.to_milli()) + spacing_times(spacing_y, b - a);
      }
    }
    const Pt ceiling = Pt::from_raw(std::numeric_limits<int64_t>::max());
    for (size_t j = a; j < b && h < ceiling; ++j) {
      // No row is negative: a sum that reached the ceiling stays there.
      h += table_detail::memo_row_height(t, src.widths_id, first + (j - a), t.body_row(j), src.widths());
    }
  }
  return h + spacing_times(spacing_y, b - a);
}

// The end k of the longest run of body rows [s, k) whose block fits `space`.
size_t rows_fitting(const TableFlowable& t, const LayoutSource& src, Pt spacing_y, size_t s, size_t e, Pt space) {
  if (src.cache) {
    const auto& off = src.cache->body_offsets;
    const Pt correction = piece_correction(t, src, s);
    size_t lo = s, hi = e;
    while (lo < hi) {
      const size_t mid = lo + (hi - lo + 1) / 2;
      const Pt h = (off[mid] - off[s]) + correction + spacing_times(spacing_y, mid - s);
      if (h <= space) {
        lo = mid;
      } else {
        hi = mid - 1;
      }
    }
    return lo;
  }
  Pt running;
  const size_t first = included_header_rows(t);
  for (size_t j = s; j < e; ++j) {
    if (j > s) running += spacing_y;
    running += table_detail::memo_row_height(t, src.widths_id, first + (j - s), t.body_row(j), src.widths());
    if (running > space) return j;
  }
  return e;
}

// The head fragment over body rows [s, k) and the tail over [k, e), before any row piece is set.
SplitPair fragments(const TableFlowable& t, size_t s, size_t k, size_t e) {
  auto head = std::make_unique<TableFlowable>(t);
  head->row_start = s;
  head->row_end = k;
  head->pagination_spec.break_before = BreakAfter::Auto;
  head->pagination_spec.break_after = BreakAfter::Auto;
  auto tail = std::make_unique<TableFlowable>(t);
  tail->row_start = k;
  tail->row_end = e;
  tail->include_header = t.repeat_header;
  tail->pagination_spec.break_before = BreakAfter::Auto;
  if (k > s) tail->first_row_piece = nullptr;
  return SplitPair(std::move(head), std::move(tail));
}

// Whether the header rows leave an empty frame `frame` tall, `space` below them, room for the first piece of the
// first body row: the rows that fit, the first piece of its cut, or the row itself when it cannot be cut. A piece
// or row taller than the whole frame is drawn over its foot with or without them.
bool room_below_header(const TableFlowable& t, const LayoutSource& src, Pt spacing_y, Pt space, Pt frame) {
  if (space <= Pt()) return false;
  const auto [s, e] = body_range(t);
  if (rows_fitting(t, src, spacing_y, s, e, space) > s) return true;
  // Cut as on that empty frame, which gives the cells nothing beyond `space`.
  FrameSlackScope empty({Pt(), Pt()});
  const SplitPair halves = fragments(t, s, s + 1, e);
  const auto& head = static_cast<const TableFlowable&>(*halves.first);
  const auto pieces = table_detail::cut_first_row(head, src.widths(), space);
  const Pt h = head.row_height_for_draw_index(included_header_rows(t), pieces ? pieces->first : t.body_row(s),
                                              src.widths());
  return h <= space || h > frame;
}

// The table up to body row `e` with its header rows leading its body rows, drawn once: header rows taller than a
// frame are then cut between and inside rows as body rows are, instead of drawn whole below the frame's foot.
TableFlowable header_as_body(const TableFlowable& t, size_t e) {
  const TableFlowableData& d = *t.data;
  auto data = std::make_shared<TableFlowableData>();
  data->body_rows.reserve(d.header_rows.size() + d.body_rows.size());
  data->body_rows.insert(data->body_rows.end(), d.header_rows.begin(), d.header_rows.end());
  data->body_rows.insert(data->body_rows.end(), d.body_rows.begin(), d.body_rows.end());
  data->body_row_meta.assign(d.header_rows.size(), {});
  data->body_row_meta.insert(data->body_row_meta.end(), d.body_row_meta.begin(), d.body_row_meta.end());
  data->body_row_meta.resize(data->body_rows.size());
  TableFlowable out = t;
  out.data = std::move(data);
  out.row_start = 0;
  out.row_end = d.header_rows.size() + e;
  out.include_header = false;
  out.repeat_header = false;
  return out;
}

// The header rows alone, drawn once, and the body rows after them with no header rows on any page.
SplitPair header_alone(const TableFlowable& t, size_t s, size_t e) {
  SplitPair halves = fragments(t, s, s, e);
  auto& tail = static_cast<TableFlowable&>(*halves.second);
  tail.include_header = false;
  tail.repeat_header = false;
  return halves;
}

}  // namespace

WrapSize TableFlowable::wrap(Pt avail_w, Pt /*avail_h*/) const {
  PerfSpan span("layout.table.wrap");
  const auto g = table_detail::table_geometry(*this, avail_w);
  const LayoutSource src = choose_source(*this, g);
  const auto [a, b] = body_range(*this);
  const Pt height = header_block_height(*this, src, g.spacing_y, b > a) + body_block_height(*this, src, g.spacing_y, a, b);
  perf_counts("layout.table.counts",
              {{"cols", g.columns}, {"header_rows", data->header_rows.size()}, {"body_rows", b - a}});
  if (table_debug_enabled()) {
    table_detail::write_stderr("[table.debug.wrap] id=" + std::to_string(id) + " data_ptr=0x" +
                               table_detail::data_ptr_hex(data.get()) + " cols=" + std::to_string(g.columns) +
                               " avail_width_pt=" + table_detail::f32_3(avail_w) +
                               " body_rows=" + std::to_string(b - a) +
                               " include_header=" + (include_header ? "true" : "false") +
                               " height_pt=" + table_detail::f32_3(height) + "\n");
  }
  span.finish();
  return {avail_w, height};
}

std::optional<SplitPair> TableFlowable::split(Pt avail_w, Pt avail_h) const {
  const auto g = table_detail::table_geometry(*this, avail_w);
  const LayoutSource src = choose_source(*this, g);
  const auto [s, e] = body_range(*this);
  const Pt space = avail_h - header_block_height(*this, src, g.spacing_y, e > s);
  if (space <= Pt()) return std::nullopt;
  if (s == e) return std::nullopt;
  const size_t k = rows_fitting(*this, src, g.spacing_y, s, e, space);
  if (k == s || k == e) return std::nullopt;
  return fragments(*this, s, k, e);
}

std::optional<SplitPair> TableFlowable::forced_split(Pt avail_w, Pt avail_h) const {
  const auto g = table_detail::table_geometry(*this, avail_w);
  const LayoutSource src = choose_source(*this, g);
  const auto [s, e] = body_range(*this);
  if (s == e) return std::nullopt;
  const Pt header = header_block_height(*this, src, g.spacing_y, true);
  // Header rows that leave no room for body rows on an empty frame are drawn once, not over every piece.
  const Pt frame = avail_h + FRAME_SLACK.whole;
  if (included_header_rows(*this) > 0 && !room_below_header(*this, src, g.spacing_y, frame - header, frame)) {
    // Header rows taller than the frame at the table's start are cut as its first rows.
    if (header > frame && s == 0 && !first_row_piece) return header_as_body(*this, e).forced_split(avail_w, avail_h);
    return header_alone(*this, s, e);
  }
  const Pt space = avail_h - header;
  if (space <= Pt()) return std::nullopt;
  const size_t k = rows_fitting(*this, src, g.spacing_y, s, e, space);
  if (k == e) return std::nullopt;
  if (k > s) return fragments(*this, s, k, e);
  // Not even the first row fits: it is cut, its first piece ending the head and the rest starting the tail.
  SplitPair halves = fragments(*this, s, s + 1, e);
  auto& head = static_cast<TableFlowable&>(*halves.first);
  auto& tail = static_cast<TableFlowable&>(*halves.second);
  std::optional<std::pair<TableRow, TableRow>> pieces = table_detail::cut_first_row(head, src.widths(), space);
  // A row that cannot be cut goes alone into the head, drawn over the fragment's foot, so the rows after it start
  // the next fragment instead of being lost below this one.
  if (!pieces) return e - s > 1 ? std::optional<SplitPair>(std::move(halves)) : std::nullopt;
  head.first_row_piece = std::make_shared<const TableRow>(std::move(pieces->first));
  tail.row_start = s;
  tail.first_row_piece = std::make_shared<const TableRow>(std::move(pieces->second));
  return halves;
}

namespace {

// A sum of column widths plus the spacing between the columns (a percentage spacing has no base here).
Pt with_spacing(const TableFlowable& t, int64_t columns_milli) {
  const auto g = table_detail::table_geometry(t, Pt());
  const Pt spacing = g.columns < 2 ? Pt() : g.spacing_x * static_cast<int64_t>(g.columns - 1);
  return Pt::from_milli(columns_milli) + spacing;
}

}  // namespace

std::optional<Pt> TableFlowable::intrinsic_width() const {
  const std::optional<table_detail::ColumnSums> sums = table_detail::memo_column_sums(*this);
  if (!sums) return std::nullopt;
  return with_spacing(*this, sums->max);
}

std::optional<Pt> TableFlowable::min_content_width() const {
  const std::optional<table_detail::ColumnSums> sums = table_detail::memo_column_sums(*this);
  if (!sums) return std::nullopt;
  return with_spacing(*this, sums->min);
}

BoxedFlowable TableFlowable::top_truncated(const TopCut& cut) const {
  const auto [s, e] = body_range(*this);
  if (!cut.forced || s == e) return nullptr;
  const auto g = table_detail::table_geometry(*this, cut.avail_w);
  const LayoutSource src = choose_source(*this, g);
  const std::vector<Pt>& widths = src.widths();
  const TableRow& row = body_row(s);
  const auto placed = table_detail::place_cells(row, widths.size());
  const bool collapse = border_collapse == BorderCollapseMode::Collapse;
  const size_t first = included_header_rows(*this);  // the row's draw index, below the header rows drawn
  TableRow truncated;
  truncated.reserve(row.size());
  bool changed = false;
  for (size_t k = 0; k < row.size(); ++k) {
    const TableCell& cell = row[k];
    TableCell c = cell.without_content();
    if (cell.content) {
      // The content is truncated at the width the cell gives it as the fragment's first body row.
      const auto [col, span] = placed[k];
      const Pt cell_width = table_detail::sum_widths(widths, col, col + span);
      const std::array<Pt, 4> borders = collapse ? collapsed_border_for_cell(first, col, span, widths, cell).widths
                                                 : table_detail::own_border_widths(cell, cell_width);
      const TopCut inner{true, table_detail::cell_insets(cell, cell_width, borders).content_width};
      c.content = cell.content->top_truncated(inner);
      changed = changed || c.content != nullptr;
      if (!c.content) c.content = cell.content->clone_box();
    }
    truncated.push_back(std::move(c));
  }
  if (!changed) return nullptr;
  auto t = std::make_unique<TableFlowable>(*this);
  t->first_row_piece = std::make_shared<const TableRow>(std::move(truncated));
  return t;
}

void TableFlowable::draw(canvas::Canvas& canvas, Pt x, Pt y, Pt avail_w, Pt /*avail_h*/) const {
  PerfSpan span("layout.table.draw");
  if (tag_role) canvas.begin_tag(*tag_role, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true);
  const auto g = table_detail::table_geometry(*this, avail_w);
  const LayoutSource src = choose_source(*this, g);
  const std::vector<Pt>& widths = src.widths();
  const auto [s, e] = body_range(*this);
  if (table_debug_enabled()) {
    std::string cols;
    for (size_t i = 0; i < widths.size(); ++i) {
      if (i) cols += ",";
      cols += table_detail::f32_3(widths[i]);
    }
    table_detail::write_stderr("[table.debug.draw] id=" + std::to_string(id) + " data_ptr=0x" +
                               table_detail::data_ptr_hex(data.get()) + " cols=" + std::to_string(g.columns) +
                               " avail_width_pt=" + table_detail::f32_3(avail_w) + " col_widths_pt=[" + cols +
                               "] body_rows=" + std::to_string(e - s) +
                               " include_header=" + (include_header ? "true" : "false") +
                               " x_pt=" + table_detail::f32_3(x) + " y_pt=" + table_detail::f32_3(y) + "\n");
  }
  Pt cy = y;
  size_t d = 0;
  const auto& header = data->header_rows;
  if (include_header && !header.empty()) {
    if (tag_role) canvas.begin_tag("THead", std::nullopt, std::nullopt, id, std::nullopt, true);
    for (size_t i = 0; i < header.size(); ++i) {
      d = i;
      if (src.cache && i < src.cache->header_heights.size() && i < src.cache->header_lines.size()) {
        draw_row_at(canvas, x, cy, widths, g.spacing_x, header[i], src.cache->header_heights[i], d,
                    &src.cache->header_lines[i]);
        cy += src.cache->header_heights[i];
      } else {
        const auto [h, lines] = row_height_and_lines_for_draw_index(d, header[i], widths);
        draw_row_at(canvas, x, cy, widths, g.spacing_x, header[i], h, d, &lines);
        cy += h;
      }
      if (i + 1 < header.size() || e > s) cy += g.spacing_y;
    }
    if (tag_role) canvas.commands.push_back(canvas::EndTag{});
    d = header.size();
  }
  if (tag_role) canvas.begin_tag("TBody", std::nullopt, std::nullopt, id, std::nullopt, true);
  for (size_t j = s; j < e; ++j, ++d) {
    Pt h;
    std::vector<SharedLines> measured;
    const std::vector<SharedLines>* lines = nullptr;
    const TableRow& row = body_row(j);
    const bool whole = &row == &data->body_rows[j];
    if (whole && src.cache && j < src.cache->body_heights.size() && j < src.cache->body_lines.size()) {
      h = src.cache->body_heights[j];
      lines = &src.cache->body_lines[j];
    } else {
      std::tie(h, measured) = row_height_and_lines_for_draw_index(d, row, widths);
      lines = &measured;
    }
    if (h > Pt()) {
      if (j < data->body_row_meta.size()) {
        for (const auto& [key, value] : data->body_row_meta[j]) canvas.meta(key, value);
      }
      draw_row_at(canvas, x, cy, widths, g.spacing_x, row, h, d, lines);
      cy += h;
    }
    if (j + 1 < e) cy += g.spacing_y;
  }
  if (tag_role) {
    canvas.commands.push_back(canvas::EndTag{});
    canvas.commands.push_back(canvas::EndTag{});
  }
  span.finish();
}

}  // namespace vellora::flowable
