// Table column widths: the automatic layout measures every cell into per-column minimum, maximum and preferred
// widths (from 64 rows in fixed chunks on the pool) and shares the width between them; the fixed layout reads
// only the first row's CSS widths. Everything is whole milli-points so the widths add up exactly.
#include <algorithm>
#include <cstdio>
#include <string>

#include "base/number_text.h"
#include "base/pool.h"
#include "base/unicode.h"
#include "flowable/limits.h"
#include "flowable/line_break.h"
#include "flowable/table_distribute.h"
#include "flowable/table_internal.h"
#include "flowable/table_model.h"

namespace vellora::flowable {

using table_detail::ColumnMeasures;
using types::Pt;

namespace {

// Rows folded together in one chunk of the parallel path; fixed, so the result never depends on the threads.
constexpr size_t kFoldChunkRows = 64;
// From this many header and body rows together the fold runs on the pool.
constexpr size_t kParallelFoldRows = 64;
// Characters of a cell's text shown in the verbose cell line.
constexpr size_t kPreviewChars = 24;

std::string milli_list(const std::vector<int64_t>& v) {
  std::string s = "[";
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) s += ", ";
    s += std::to_string(v[i]);
  }
  return s + "]";
}

std::string flag_list(const std::vector<bool>& v) {
  std::string s = "[";
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) s += ", ";
    s += v[i] ? "true" : "false";
  }
  return s + "]";
}

std::string preview(std::string_view text, size_t* char_count) {
  std::string out;
  size_t pos = 0, chars = 0;
  while (pos < text.size()) {
    const size_t start = pos;
    base::next_code_point(text, pos);
    if (chars < kPreviewChars) {
      if (text[start] == '\n') {
        out += "\\n";
      } else {
        out.append(text.substr(start, pos - start));
      }
    }
    ++chars;
  }
  *char_count = chars;
  return out;
}

// The (min, max) content widths of a cell whose span is span_width wide: the narrowest width its content lays
// out at without overflow, and its unwrapped width, at least the minimum. Nested content that has no unwrapped
// width (a box with a set width, a flex box, a picture sized by its column) takes its width wrapped to the span.
std::pair<Pt, Pt> content_widths(const TableCell& cell, Pt span_width) {
  if (cell.content) {
    const Pt min = cell.content->min_content_width().value_or(Pt());
    if (const std::optional<Pt> unwrapped = cell.content->intrinsic_width()) return {min, std::max(min, *unwrapped)};
    const Pt wrapped = cell.content->wrap(std::max(span_width, Pt::one()), kUnboundedHeight).first;
    return {min, std::max(min, wrapped)};
  }
  const Pt max = cell.max_line_width();
  if (cell.no_wrap) return {max, max};
  const MeasureText measure = [&cell](std::string_view t) { return cell.measure_text_width(t); };
  // Words end at breaking white space only, kept or not: no-break spaces hold an amount such as "1 234,00 EUR"
  // together.
  // Text that may break between any two characters needs room for its widest character only.
  Pt min = word_break_breaks_anywhere(cell.style.word_break) ? widest_word_character(cell.text, measure)
                                                             : widest_word(cell.text, measure);
  if (min == Pt()) min = cell.measure_text_width(cell.text);
  return {min, max};
}

struct FoldContext {
  const TableFlowableData* data;
  size_t n;
  Pt avail;
  int64_t approx_col;
  bool verbose;
};

void fold_row(const FoldContext& ctx, ColumnMeasures& m, const TableRow& row, const char* label, size_t row_index) {
  size_t c = 0;
  for (size_t k = 0; k < row.size(); ++k) {
    if (c >= ctx.n) break;
    const TableCell& cell = row[k];
    const size_t s = std::min<size_t>(std::max<uint32_t>(cell.colspan, 1), ctx.n - c);
    const Pt span_width = Pt::from_milli(static_cast<__int128>(ctx.approx_col) * static_cast<__int128>(s));
    int64_t pref_milli = 0;
    if (cell.width) {
      pref_milli = std::max(cell.width->resolve_width(ctx.avail, cell.width_em_base, cell.width_rem_base), Pt())
                       .to_milli();
      table_detail::spread_over_span(m.pref, c, s, pref_milli);
    }
    const Pt em = cell.style.font_size;
    const Pt h = ((cell.padding[3].resolve_width(span_width, em, cell.rem_base) +
                   cell.padding[1].resolve_width(span_width, em, cell.rem_base)) +
                  cell.border_widths[3].resolve_width(span_width, em, cell.rem_base)) +
                 cell.border_widths[1].resolve_width(span_width, em, cell.rem_base);
    const auto [min, max] = content_widths(cell, span_width);
    const int64_t min_milli = (min + h).to_milli();
    const int64_t max_milli = (max + h).to_milli();
    table_detail::spread_over_span(m.min, c, s, min_milli);
    table_detail::spread_over_span(m.max, c, s, max_milli);
    if (ctx.verbose) {
      size_t chars = 0;
      const std::string shown = preview(cell.text, &chars);
      std::string line = "[table.debug.widths.cell] data_ptr=0x" + table_detail::data_ptr_hex(ctx.data) +
                         " row=" + label + "#" + std::to_string(row_index) + " cell=" + std::to_string(k) +
                         " col_start=" + std::to_string(c) + " span=" + std::to_string(s) +
                         " pref_milli=" + std::to_string(pref_milli) +
                         " has_content=" + (cell.content ? "true" : "false") + " text_len=" + std::to_string(chars) +
                         " text_preview=\"" + shown + "\" min_milli=" + std::to_string(min_milli) +
                         " max_milli=" + std::to_string(max_milli) +
                         " span_width_pt=" + table_detail::f32_3(span_width) + "\n";
      table_detail::write_stderr(line);
    }
    c += s;
  }
  if (ctx.verbose) {
    table_detail::write_stderr("[table.debug.widths.row] data_ptr=0x" + table_detail::data_ptr_hex(ctx.data) +
                               " row=" + label + "#" + std::to_string(row_index) + " min=" + milli_list(m.min) +
                               " max=" + milli_list(m.max) + " pref=" + milli_list(m.pref) + "\n");
  }
}

// One group of rows folded in fixed chunks of rows, each chunk on its own arrays, merged by the maximum.
ColumnMeasures fold_group_parallel(const FoldContext& ctx, const std::vector<TableRow>& rows, const char* label) {
  const size_t chunks = (rows.size() + kFoldChunkRows - 1) / kFoldChunkRows;
  std::vector<ColumnMeasures> parts(chunks, ColumnMeasures(ctx.n));
  base::parallel_for(chunks, [&](size_t k) {
    const size_t end = std::min(rows.size(), (k + 1) * kFoldChunkRows);
    for (size_t r = k * kFoldChunkRows; r < end; ++r) fold_row(ctx, parts[k], rows[r], label, 0);
  });
  ColumnMeasures merged(ctx.n);
  for (const ColumnMeasures& p : parts) merged.merge_max(p);
  return merged;
}

// Every header and body row measured into the columns' minimum, maximum and CSS widths, a CSS width raising
// its column's minimum and maximum.
ColumnMeasures measure_columns(const FoldContext& ctx) {
  const TableFlowableData& d = *ctx.data;
  ColumnMeasures m(ctx.n);
  if (d.header_rows.size() + d.body_rows.size() >= kParallelFoldRows && !ctx.verbose) {
    m = fold_group_parallel(ctx, d.header_rows, "header");
    m.merge_max(fold_group_parallel(ctx, d.body_rows, "body"));
  } else {
    for (size_t r = 0; r < d.header_rows.size(); ++r) fold_row(ctx, m, d.header_rows[r], "header", r);
    for (size_t r = 0; r < d.body_rows.size(); ++r) fold_row(ctx, m, d.body_rows[r], "body", r);
  }
  for (size_t i = 0; i < ctx.n; ++i) {
    if (m.pref[i] > 0) {
      m.min[i] = std::max(m.min[i], m.pref[i]);
      m.max[i] = std::max(m.max[i], m.pref[i]);
    }
  }
  return m;
}

std::vector<Pt> to_points(const std::vector<int64_t>& milli) {
  std::vector<Pt> out;
  out.reserve(milli.size());
  for (int64_t v : milli) out.push_back(Pt::from_milli(v));
  return out;
}

}  // namespace

std::vector<Pt> TableFlowableData::compute_column_widths(Pt avail_width, size_t column_count,
                                                         TableLayoutMode mode) const {
  const size_t n = std::clamp<size_t>(column_count, 1, kMaxTableColumns);
  const int64_t avail = std::max<int64_t>(avail_width.to_milli(), 1);
  const int64_t approx_col = table_detail::div_round_half_away(avail, static_cast<int64_t>(n));
  const Pt approx_col_pt = Pt::from_milli(approx_col);
  const bool verbose = table_debug_enabled() && table_debug_verbose_enabled();
  const std::string ptr = verbose ? table_detail::data_ptr_hex(this) : std::string();

  if (mode == TableLayoutMode::Fixed) {
    std::vector<int64_t> hinted(n, 0);
    std::vector<bool> hinted_cols(n, false);
    if (verbose) {
      table_detail::write_stderr("[table.debug.widths.fixed.begin] data_ptr=0x" + ptr + " columns=" +
                                 std::to_string(n) + " avail_width_pt=" + table_detail::f32_3(avail_width) +
                                 " approx_col_pt=" + table_detail::f32_3(approx_col_pt) +
                                 " header_rows=" + std::to_string(header_rows.size()) +
                                 " body_rows=" + std::to_string(body_rows.size()) + "\n");
    }
    const TableRow* first = !header_rows.empty() ? &header_rows.front()
                            : !body_rows.empty() ? &body_rows.front()
                                                 : nullptr;
    if (first) {
      size_t c = 0;
      for (const TableCell& cell : *first) {
        if (c >= n) break;
        const size_t s = std::min<size_t>(std::max<uint32_t>(cell.colspan, 1), n - c);
        if (cell.width) {
          const int64_t w =
              std::max(cell.width->resolve_width(avail_width, cell.width_em_base, cell.width_rem_base), Pt())
                  .to_milli();
          const int64_t each = w / static_cast<int64_t>(s);
          const int64_t rest = w % static_cast<int64_t>(s);
          for (size_t i = 0; i < s; ++i) {
            hinted_cols[c + i] = true;
            hinted[c + i] = std::max(hinted[c + i], each + (static_cast<int64_t>(i) < rest ? 1 : 0));
          }
        }
        c += s;
      }
    }
    const std::vector<int64_t> out = table_detail::distribute_fixed(hinted, hinted_cols, avail);
    if (verbose) {
      __int128 total = 0;
      for (int64_t v : out) total += v;
      table_detail::write_stderr("[table.debug.widths.fixed.end] data_ptr=0x" + ptr +
                                 " avail_milli=" + std::to_string(avail) + " hinted=" + milli_list(hinted) +
                                 " hinted_cols=" + flag_list(hinted_cols) +
                                 " total_milli=" + std::to_string(static_cast<int64_t>(total)) +
                                 " out=" + milli_list(out) + "\n");
    }
    return to_points(out);
  }

  if (verbose) {
    table_detail::write_stderr("[table.debug.widths.begin] data_ptr=0x" + ptr + " mode=Auto columns=" +
                               std::to_string(n) + " avail_width_pt=" + table_detail::f32_3(avail_width) +
                               " approx_col_pt=" + table_detail::f32_3(approx_col_pt) +
                               " header_rows=" + std::to_string(header_rows.size()) +
                               " body_rows=" + std::to_string(body_rows.size()) + "\n");
  }
  const ColumnMeasures m = measure_columns({this, n, avail_width, approx_col, verbose});
  const std::vector<int64_t> out = table_detail::distribute_auto(m.min, m.max, avail);
  if (verbose) {
    __int128 total_min = 0, total_max = 0;
    for (size_t i = 0; i < n; ++i) {
      total_min += m.min[i];
      total_max += m.max[i];
    }
    table_detail::write_stderr("[table.debug.widths.end] data_ptr=0x" + ptr + " mode=Auto avail_milli=" +
                               std::to_string(avail) + " total_min=" + std::to_string(static_cast<int64_t>(total_min)) +
                               " total_max=" + std::to_string(static_cast<int64_t>(total_max)) +
                               " min=" + milli_list(m.min) + " max=" + milli_list(m.max) +
                               " pref=" + milli_list(m.pref) + " out=" + milli_list(out) + "\n");
  }
  return to_points(out);
}

namespace table_detail {

ColumnSums measure_column_sums(const TableFlowableData& data, size_t column_count) {
  // Measured with no width to share: percentages of the table and of the spans count 0, and content without an
  // unwrapped width is wrapped at the narrowest width.
  const size_t n = std::clamp<size_t>(column_count, 1, kMaxTableColumns);
  const ColumnMeasures m = measure_columns({&data, n, Pt(), 0, false});
  ColumnSums sums;
  __int128 min = 0, max = 0;
  for (size_t i = 0; i < n; ++i) {
    min += m.min[i];
    max += m.max[i];
  }
  sums.min = static_cast<int64_t>(std::min<__int128>(min, INT64_MAX));
  sums.max = static_cast<int64_t>(std::min<__int128>(max, INT64_MAX));
  return sums;
}

}  // namespace table_detail

}  // namespace vellora::flowable
