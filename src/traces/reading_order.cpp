// Reading-order trace: text blocks per page, form and artifact counts, and one warning when forms are drawn.
#include "traces/reading_order.h"

#include "traces/dict_parts.h"
#include "traces/fields.h"
#include "traces/text_blocks.h"

namespace vellora::traces {

namespace {

// Takes the row apart: its strings move into the dict.
TraceValue block_dict(TraceTextBlockRow&& row) {
  // Width and height come from the box corners. They feed both the flat x/y/w/h fields and the
  // nested bbox dict, so the two carry the same numbers.
  const float w = row.bbox.max_x - row.bbox.min_x;
  const float h = row.bbox.max_y - row.bbox.min_y;
  TraceList path;
  path.reserve(row.tag_path.size());
  // The roles are moved out, so the row's own tag_path strings are spent after this call.
  for (std::string& role : row.tag_path) path.push_back(TraceValue::text(std::move(role)));
  return trace_dict(
      "index", TraceValue::u64(row.index),
      "command_index", TraceValue::u64(row.command_index),
      "kind", TraceValue::text(row.kind),
      "text", TraceValue::text(std::move(row.text)),
      "x", TraceValue::f32(row.bbox.min_x),
      "y", TraceValue::f32(row.bbox.min_y),
      "w", TraceValue::f32(w),
      "h", TraceValue::f32(h),
      "bbox", trace_rect_dict(row.bbox.min_x, row.bbox.min_y, w, h),
      "top_role", TraceValue::opt_text(std::move(row.top_role)),
      "tag_path", TraceValue::list(std::move(path)),
      "owner", trace_owner_value(std::move(row.owner)));
}

}  // namespace

TraceValue build_render_time_reading_order_trace(const canvas::Document& document,
                                                 const font::FontRegistry& registry) {
  TraceValue trace = trace_head("vellora.pdf.reading_order_trace.v1", true, "render_time_commands",
                                "engine_render_time");
  // The single page size of the document is reported for every page.
  const float width = document.page_size.width.to_f32();
  const float height = document.page_size.height.to_f32();
  uint64_t total_blocks = 0, non_empty = 0, excluded = 0, untagged = 0, drawn_forms = 0, defined_forms = 0;
  TraceList pages;
  pages.reserve(document.pages.size());
  for (size_t i = 0; i < document.pages.size(); ++i) {
    TracePageTextCollection c = collect_render_time_text_blocks_for_page(document.pages[i].commands, registry);
    TraceList blocks;
    blocks.reserve(c.blocks.size());
    // The count is recorded separately because block_dict consumes the rows on the next line.
    const uint64_t block_count = c.blocks.size();
    for (TraceTextBlockRow& row : c.blocks) blocks.push_back(block_dict(std::move(row)));
    sat_add(total_blocks, block_count);
    // Counts pages that have at least one block.
    if (block_count > 0) sat_add(non_empty);
    sat_add(excluded, c.artifact_text_blocks_excluded);
    sat_add(untagged, c.untagged_text_blocks);
    sat_add(drawn_forms, c.draw_form_count);
    sat_add(defined_forms, c.define_form_count);
    // page is 1-based and page_index 0-based.
    pages.push_back(trace_dict(
        "page_index", TraceValue::u64(i),
        "page", TraceValue::u64(i + 1),
        "width", TraceValue::f32(width),
        "height", TraceValue::f32(height),
        "block_count", TraceValue::u64(block_count),
        "blocks", TraceValue::list(std::move(blocks)),
        "draw_form_count", TraceValue::u64(c.draw_form_count),
        "define_form_count", TraceValue::u64(c.define_form_count),
        "artifact_text_blocks_excluded", TraceValue::u64(c.artifact_text_blocks_excluded)));
  }
  TraceValue warnings = TraceValue::list();
  // A single warning is added when any page draws a form, however many forms there are.
  if (drawn_forms > 0) {
    warnings.push(TraceValue::dict(
        {{"code", TraceValue::text("RENDER_TIME_TRACE_DRAW_FORM_PRESENT")},
         {"message", TraceValue::text("Render-time reading-order trace excludes text inside drawn form XObjects "
                                      "(seed limitation).")}}));
  }
  // The summary fields are the per-page counts summed over all pages; page_count is the document's
  // page total.
  trace.set("ok", TraceValue::boolean(true))
      .set("pages", TraceValue::list(std::move(pages)))
      .set("summary", trace_dict(
          "page_count", TraceValue::u64(document.pages.size()),
          "total_blocks", TraceValue::u64(total_blocks),
          "non_empty_pages", TraceValue::u64(non_empty),
          "artifact_text_blocks_excluded", TraceValue::u64(excluded),
          "untagged_text_blocks", TraceValue::u64(untagged),
          "draw_form_count_total", TraceValue::u64(drawn_forms),
          "define_form_count_total", TraceValue::u64(defined_forms)))
      .set("warnings", std::move(warnings));
  return trace;
}

}  // namespace vellora::traces
