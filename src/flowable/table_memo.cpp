// The memo of table layouts measured outside the once-built cache: column widths per width and row heights per
// the facts they depend on, so the pages of a long table do not measure the same rows again and again; and the
// column sums that answer the table's own minimum and unwrapped widths.
#include <algorithm>

#include "flowable/limits.h"
#include "flowable/nesting.h"
#include "flowable/table_internal.h"
#include "flowable/table_model.h"

namespace vellora::flowable {

using types::Pt;

std::shared_ptr<table_detail::LayoutMemo> TableFlowableData::new_memo() {
  return std::make_shared<table_detail::LayoutMemo>();
}

namespace table_detail {

namespace {

uint64_t row_ref(const TableFlowableData& d, const TableRow* r) {
  if (!r) return kNoRow;
  const TableRow* h = d.header_rows.data();
  if (!d.header_rows.empty() && r >= h && r < h + d.header_rows.size()) return static_cast<uint64_t>(r - h) * 2;
  return static_cast<uint64_t>(r - d.body_rows.data()) * 2 + 1;
}

}  // namespace

size_t RowMemoKeyHash::operator()(const RowMemoKey& k) const {
  uint64_t h = k.widths_id * 0x9E3779B97F4A7C15ull;
  h ^= k.row + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  h ^= k.next + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  h ^= (uint64_t{k.first_drawn} << 1 | uint64_t{k.collapse}) + (h << 6) + (h >> 2);
  return static_cast<size_t>(h);
}

std::pair<std::shared_ptr<const std::vector<Pt>>, uint64_t> memo_column_widths(const TableFlowableData& data,
                                                                               Pt content_width, size_t columns,
                                                                               TableLayoutMode mode) {
  LayoutMemo& memo = data.layout_memo();
  const int64_t key = content_width.to_milli();
  {
    std::lock_guard<std::mutex> lock(memo.mutex);
    for (const LayoutMemo::Widths& w : memo.widths) {
      if (w.width_milli == key && w.columns == columns && w.mode == mode) return {w.widths, w.id};
    }
  }
  auto widths = std::make_shared<const std::vector<Pt>>(data.compute_column_widths(content_width, columns, mode));
  std::lock_guard<std::mutex> lock(memo.mutex);
  for (const LayoutMemo::Widths& w : memo.widths) {
    if (w.width_milli == key && w.columns == columns && w.mode == mode) return {w.widths, w.id};
  }
  const uint64_t id = memo.next_widths_id++;
  memo.widths.push_back({key, columns, mode, id, widths});
  if (memo.widths.size() > kTableWidthMemoEntries) {
    // Heights measured at the dropped widths can never be asked for again.
    const uint64_t dropped = memo.widths.front().id;
    memo.widths.pop_front();
    std::erase_if(memo.heights, [&](const auto& e) { return e.first.widths_id == dropped; });
    std::erase_if(memo.row_sums, [&](const auto& e) { return e->widths_id == dropped; });
  }
  return {widths, id};
}

std::optional<ColumnSums> memo_column_sums(const TableFlowable& t) {
  const TableFlowableData& d = *t.data;
  LayoutMemo& memo = d.layout_memo();
  {
    std::lock_guard<std::mutex> lock(memo.mutex);
    if (memo.column_sums) return memo.column_sums;
  }
  // Measuring reaches into the cells' content; a table past the nesting cap is not measured (and not remembered,
  // as the cap may fall elsewhere on another thread's stack).
  NestingGuard guard(&d);
  if (guard.deep()) return std::nullopt;
  const ColumnSums sums = measure_column_sums(d, column_count(d));
  std::lock_guard<std::mutex> lock(memo.mutex);
  if (!memo.column_sums) memo.column_sums = sums;
  return memo.column_sums;
}

Pt memo_row_height(const TableFlowable& t, uint64_t widths_id, size_t draw_index, const TableRow& row,
                   const std::vector<Pt>& widths) {
  const TableFlowableData& d = *t.data;
  // A cut row is not a row of the model: its height is never remembered nor taken for the whole row's.
  const TableRow* piece = t.first_row_piece.get();
  const TableRow* next = t.border_collapse == BorderCollapseMode::Collapse ? t.row_at_draw_index(draw_index + 1)
                                                                           : nullptr;
  if (piece && (&row == piece || next == piece)) return t.row_height_for_draw_index(draw_index, row, widths);
  RowMemoKey key;
  key.widths_id = widths_id;
  key.row = row_ref(d, &row);
  if (t.border_collapse == BorderCollapseMode::Collapse) {
    key.collapse = true;
    key.next = row_ref(d, next);
    key.first_drawn = draw_index == 0;
  }
  LayoutMemo& memo = d.layout_memo();
  {
    std::lock_guard<std::mutex> lock(memo.mutex);
    if (auto it = memo.heights.find(key); it != memo.heights.end()) return it->second;
  }
  const Pt h = t.row_height_for_draw_index(draw_index, row, widths);
  std::lock_guard<std::mutex> lock(memo.mutex);
  if (memo.heights.size() >= kTableRowMemoEntries) memo.heights.clear();
  memo.heights.emplace(key, h);
  return h;
}

std::pair<int64_t, uint64_t> memo_inner_rows_height(const TableFlowable& t, uint64_t widths_id,
                                                    const std::vector<Pt>& widths, size_t a, size_t b) {
  const TableFlowableData& d = *t.data;
  LayoutMemo& memo = d.layout_memo();
  std::shared_ptr<const LayoutMemo::RowSums> sums;
  {
    std::lock_guard<std::mutex> lock(memo.mutex);
    for (const auto& s : memo.row_sums) {
      if (s->widths_id == widths_id) sums = s;
    }
  }
  if (!sums) {
    // Every body row measured once as the whole table draws it, header included: from row 1 on, each is then
    // drawn between two rows of the model, as the inner rows of any fragment are.
    TableFlowable whole = t;
    whole.row_start = 0;
    whole.row_end = d.body_rows.size();
    whole.include_header = true;
    whole.first_row_piece = nullptr;
    auto built = std::make_shared<LayoutMemo::RowSums>();
    built->widths_id = widths_id;
    built->milli.resize(d.body_rows.size() + 1);
    const size_t header = d.header_rows.size();
    for (size_t j = 0; j < d.body_rows.size(); ++j) {
      const int64_t h = memo_row_height(whole, widths_id, header + j, d.body_rows[j], widths).to_milli();
      built->milli[j + 1] = built->milli[j] + static_cast<uint64_t>(h);
      const uint64_t m = h < 0 ? 0 - static_cast<uint64_t>(h) : static_cast<uint64_t>(h);
      built->magnitude = m > UINT64_MAX - built->magnitude ? UINT64_MAX : built->magnitude + m;
    }
    std::lock_guard<std::mutex> lock(memo.mutex);
    memo.row_sums.push_back(built);
    sums = std::move(built);
  }
  return {static_cast<int64_t>(sums->milli[b] - sums->milli[a]), sums->magnitude};
}

}  // namespace table_detail

}  // namespace vellora::flowable
