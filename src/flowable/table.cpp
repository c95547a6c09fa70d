// The table flowable's wrap, split and draw: column widths and row heights from the shared cache in the
// separate border model when it matches the layout, measured directly otherwise and always in the collapsed one.
#include <algorithm>
#include <chrono>

#include "canvas/canvas.h"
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
    // A cache another thread built first at its own width is compared like any other.
    if (cache->matches(g.content_width, g.columns, t.table_layout)) {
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

Pt body_block_height(const TableFlowable& t, const LayoutSource& src, Pt spacing_y, size_t a, size_t b) {
  if (a >= b) return Pt();
  Pt h;
  if (src.cache) {
    h = src.cache->body_offsets[b] - src.cache->body_offsets[a];
  } else {
    const size_t first = included_header_rows(t) + (a - t.row_start);
    for (size_t j = a; j < b; ++j) {
      h += table_detail::memo_row_height(t, src.widths_id, first + (j - a), t.data->body_rows[j], src.widths());
    }
  }
  return h + spacing_times(spacing_y, b - a);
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
  size_t k;
  if (src.cache) {
    const auto& off = src.cache->body_offsets;
    size_t lo = s, hi = e;
    while (lo < hi) {
      const size_t mid = lo + (hi - lo + 1) / 2;
      const Pt h = (off[mid] - off[s]) + spacing_times(g.spacing_y, mid - s);
      if (h <= space) {
        lo = mid;
      } else {
        hi = mid - 1;
      }
    }
    k = lo;
  } else {
    k = e;
    Pt running;
    const size_t first = included_header_rows(*this);
    for (size_t j = s; j < e; ++j) {
      if (j > s) running += g.spacing_y;
      running += table_detail::memo_row_height(*this, src.widths_id, first + (j - s), data->body_rows[j],
                                               src.widths());
      if (running > space) {
        k = j;
        break;
      }
    }
  }
  if (k == s || k == e) return std::nullopt;
  auto head = std::make_unique<TableFlowable>(*this);
  head->row_start = s;
  head->row_end = k;
  head->pagination_spec.break_before = BreakAfter::Auto;
  head->pagination_spec.break_after = BreakAfter::Auto;
  auto tail = std::make_unique<TableFlowable>(*this);
  tail->row_start = k;
  tail->row_end = e;
  tail->include_header = repeat_header;
  tail->pagination_spec.break_before = BreakAfter::Auto;
  return SplitPair(std::move(head), std::move(tail));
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
    if (src.cache && j < src.cache->body_heights.size() && j < src.cache->body_lines.size()) {
      h = src.cache->body_heights[j];
      lines = &src.cache->body_lines[j];
    } else {
      std::tie(h, measured) = row_height_and_lines_for_draw_index(d, data->body_rows[j], widths);
      lines = &measured;
    }
    if (h > Pt()) {
      if (j < data->body_row_meta.size()) {
        for (const auto& [key, value] : data->body_row_meta[j]) canvas.meta(key, value);
      }
      draw_row_at(canvas, x, cy, widths, g.spacing_x, data->body_rows[j], h, d, lines);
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
