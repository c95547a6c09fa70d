// Region alignment: select table-like blocks, sort, form rows against the newest row only, then score rows.
#include "traces/region_alignment.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "traces/dict_parts.h"
#include "traces/fields.h"
#include "traces/limits.h"
#include "traces/order.h"
#include "traces/token_stats.h"

namespace vellora::traces {

namespace {

// A block is table-like when any role on its tag path is exactly one of these four names,
// case-sensitive, at any depth.
bool table_like(const TraceTextBlockRow& row) {
  for (const std::string& role : row.tag_path) {
    if (role == "TR" || role == "TH" || role == "TD" || role == "TABLE") return true;
  }
  return false;
}

// The vertical midpoint of the box is the coordinate rows are matched on.
float centre(const TraceTextBlockRow& row) { return (row.bbox.min_y + row.bbox.max_y) * 0.5f; }

}  // namespace

std::vector<std::vector<size_t>> form_trace_rows(const std::vector<const TraceTextBlockRow*>& blocks) {
  std::vector<std::vector<size_t>> rows;
  // Running sum of the centres in the newest row only. It restarts when a row opens, so the mean
  // needs no second pass.
  float centre_sum = 0.0f;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const float c = centre(*blocks[i]);
    if (!rows.empty()) {
      const float row_centre = centre_sum / static_cast<float>(rows.back().size());
      // The tolerance comes from the joining block's font size, not the row's. If
      // kRowToleranceFactor is 0.8 and kRowToleranceMin is 6, a 10 pt block gets 8: centres 100
      // and 102 give a mean of 101, so a block at 108 joins and one at 110 opens a new row.
      const float tolerance = std::fmax(blocks[i]->font_size * kRowToleranceFactor, kRowToleranceMin);
      // A NaN distance fails the comparison and starts a new row.
      if (std::fabs(c - row_centre) <= tolerance) {
        rows.back().push_back(i);
        centre_sum += c;
        continue;
      }
    }
    // Opening a row closes the previous ones: a later block near an older row can still only join
    // the newest row or start another.
    rows.push_back({i});
    centre_sum = c;
  }
  return rows;
}

TraceValue build_render_time_region_text_alignment_trace(const canvas::Document& document,
                                                         const font::FontRegistry& registry) {
  uint64_t table_pages = 0, row_total = 0, dense_rows = 0, fragmented_total = 0, dense_pages = 0;
  TraceList pages;
  pages.reserve(document.pages.size());
  for (size_t i = 0; i < document.pages.size(); ++i) {
    TracePageTextCollection c = collect_render_time_text_blocks_for_page(document.pages[i].commands, registry);
    // These are pointers into c.blocks and stay valid only while c, this page's collection, lives.
    std::vector<const TraceTextBlockRow*> cells;
    for (const TraceTextBlockRow& row : c.blocks) {
      if (table_like(row)) cells.push_back(&row);
    }
    TraceList rows_out;
    TraceValue candidates = TraceValue::list();
    // Pages with no table-like block are only checked for dense text, meaning at least
    // kDenseTextPageMinBlocks blocks of any kind.
    if (cells.empty()) {
      if (c.blocks.size() >= kDenseTextPageMinBlocks) {
        candidates.push(trace_dict(
            "page", TraceValue::u64(i + 1),
            "text_block_count", TraceValue::u64(c.blocks.size()),
            "kind", TraceValue::text("dense_text_page")));
        sat_add(dense_pages);
      }
    } else {
      sat_add(table_pages);
      // Sorts top to bottom, then left to right, as form_trace_rows expects. The stable sort keeps
      // drawing order for equal positions.
      std::stable_sort(cells.begin(), cells.end(), [](const TraceTextBlockRow* a, const TraceTextBlockRow* b) {
        if (trace_float_less(a->bbox.min_y, b->bbox.min_y)) return true;
        if (trace_float_less(b->bbox.min_y, a->bbox.min_y)) return false;
        return trace_float_less(a->bbox.min_x, b->bbox.min_x);
      });
      // Row members are indexes into the sorted cells vector.
      for (std::vector<size_t>& members : form_trace_rows(cells)) {
        std::vector<const TraceTextBlockRow*> row;
        row.reserve(members.size());
        for (size_t m : members) row.push_back(cells[m]);
        // A row can take blocks whose min_y differs, so its members may arrive out of
        // left-to-right order and are sorted again by left edge.
        std::stable_sort(row.begin(), row.end(), [](const TraceTextBlockRow* a, const TraceTextBlockRow* b) {
          return trace_float_less(a->bbox.min_x, b->bbox.min_x);
        });
        sat_add(row_total);
        // The union box starts as NaN. fmin/fmax return the other operand when one is NaN, so the
        // first block sets every edge.
        TraceBox u{NAN, NAN, NAN, NAN};
        for (const TraceTextBlockRow* b : row) {
          u.min_x = std::fmin(u.min_x, b->bbox.min_x);
          u.min_y = std::fmin(u.min_y, b->bbox.min_y);
          u.max_x = std::fmax(u.max_x, b->bbox.max_x);
          u.max_y = std::fmax(u.max_y, b->bbox.max_y);
        }
        uint64_t chars = 0, tokens = 0, fragmented = 0;
        TraceList cell_dicts;
        cell_dicts.reserve(row.size());
        for (const TraceTextBlockRow* b : row) {
          const TraceTextTokenStats st = trace_text_token_stats(b->text);
          sat_add(chars, st.char_count);
          sat_add(tokens, st.token_count);
          const bool risk = trace_fragmentation_risk(st);
          if (risk) {
            sat_add(fragmented);
            sat_add(fragmented_total);
          }
          cell_dicts.push_back(trace_dict(
              "text", TraceValue::text(trace_text_sample(b->text)),
              "kind", TraceValue::text(b->kind),
              "top_role", TraceValue::opt_text(b->top_role),
              "owner", trace_owner_value(b->owner),
              "bbox", trace_box_dict(b->bbox, true),
              "token_count", TraceValue::u64(st.token_count),
              "char_count", TraceValue::u64(st.char_count),
              "fragmentation_risk", TraceValue::boolean(risk)));
        }
        // A row is dense when any one threshold is met: cell count, characters or tokens.
        const bool dense =
            row.size() >= kDenseRowMinCells || chars >= kDenseRowMinChars || tokens >= kDenseRowMinTokens;
        if (dense) sat_add(dense_rows);
        // row_index counts rows within this page, starting at 0.
        const uint64_t row_index = rows_out.size();
        // Width and height are clamped to at least 0 by fmax, which also turns a NaN difference
        // into 0.
        rows_out.push_back(TraceValue::dict(
            {{"row_index", TraceValue::u64(row_index)},
             {"page", TraceValue::u64(i + 1)},
             {"bbox", trace_rect_dict(u.min_x, u.min_y, std::fmax(u.max_x - u.min_x, 0.0f),
                                      std::fmax(u.max_y - u.min_y, 0.0f))},
             {"cell_count", TraceValue::u64(row.size())},
             {"char_count", TraceValue::u64(chars)},
             {"token_count", TraceValue::u64(tokens)},
             {"dense_row_risk", TraceValue::boolean(dense)},
             {"fragmented_cell_count", TraceValue::u64(fragmented)},
             {"cells", TraceValue::list(std::move(cell_dicts))}}));
      }
    }
    const uint64_t row_count = rows_out.size();
    pages.push_back(trace_dict(
        "page_index", TraceValue::u64(i),
        "page", TraceValue::u64(i + 1),
        "text_block_count", TraceValue::u64(c.blocks.size()),
        "table_row_count", TraceValue::u64(row_count),
        "table_rows", TraceValue::list(std::move(rows_out)),
        "dense_region_candidates", std::move(candidates)));
  }
  TraceValue warnings = TraceValue::list();
  // One warning carries the number of dense rows across all pages.
  if (dense_rows > 0) {
    warnings.push(trace_dict(
        "code", TraceValue::text("SEMANTIC_TABLE_ALIGNMENT_DRIFT"),
        "count", TraceValue::u64(dense_rows)));
  }
  TraceValue trace = trace_head("vellora.region_text_alignment_trace.v1", false, "render_time_commands",
                                "engine_render_time");
  trace.set("pages", TraceValue::list(std::move(pages)))
      .set("summary", trace_dict(
          "page_count", TraceValue::u64(document.pages.size()),
          "table_like_page_count", TraceValue::u64(table_pages),
          "row_count", TraceValue::u64(row_total),
          "dense_row_risk_count", TraceValue::u64(dense_rows),
          "fragmented_cell_count", TraceValue::u64(fragmented_total),
          "dense_region_candidate_page_count", TraceValue::u64(dense_pages)))
      .set("warnings", std::move(warnings));
  return trace;
}

}  // namespace vellora::traces
