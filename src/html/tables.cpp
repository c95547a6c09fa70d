// HTML tables: header rows from thead, cells with text or nested content, body-row metadata, built from the rows
// and cells that show.
#include <limits>
#include <string>
#include <utility>

#include "base/ascii.h"
#include "base/unicode.h"
#include "flowable/limits.h"
#include "flowable/line_break.h"
#include "html/detail/structures.h"
#include "html/detail/table_parts.h"
#include "html/owner_metadata.h"
#include "html/text.h"

namespace vellora::html::detail {

namespace {

using flowable::LengthSpec;

// True only for a length strictly above zero: points against zero, percent, em and rem by their
// factor, calc when any one part is above zero even if another is negative. Every other kind
// counts as not positive.
bool positive(const LengthSpec& l) {
  using K = LengthSpec::Kind;
  switch (l.kind) {
    case K::Points:
      return l.pt > types::Pt::zero();
    case K::Percent:
    case K::Em:
    case K::Rem:
      return l.factor > 0.0f;
    case K::Calc:
      return l.calc.pt > types::Pt::zero() || l.calc.percent > 0.0f || l.calc.em > 0.0f || l.calc.rem > 0.0f;
    default:
      return false;
  }
}

// Order is top, right, bottom, left, so indexes 0 and 2 below are the top and bottom edges.
flowable::EdgeLengths edge_array(const style::BoxEdges& e) { return {e.top, e.right, e.bottom, e.left}; }

// Counts UTF-8 code points by skipping continuation bytes: "é1" is the bytes C3 A9 31, of which A9
// is skipped, giving 2.
std::uint64_t char_count(std::string_view s) {
  std::uint64_t n = 0;
  for (char ch : s) {
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
  }
  return n;
}

}  // namespace

// Missing, blank, non-digit, zero and uint64-overflowing values all give 1, and one leading '+' is
// allowed. " +3 " gives 3, "-2", "0" and "2x" give 1, and a large value that fits is cut to
// kMaxTableColspan.
std::uint32_t parse_colspan(std::optional<std::string_view> value) {
  if (!value) return 1;
  std::string_view v = base::trim_unicode_white_space(*value);
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  if (v.empty()) return 1;
  std::uint64_t n = 0;
  for (char ch : v) {
    if (ch < '0' || ch > '9') return 1;
    std::uint64_t d = static_cast<std::uint64_t>(ch - '0');
    // Stops before n * 10 + d could pass the uint64 maximum; that case returns 1, not the cap.
    if (n > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return 1;
    n = n * 10 + d;
  }
  if (n == 0) return 1;
  return n > flowable::kMaxTableColspan ? flowable::kMaxTableColspan : static_cast<std::uint32_t>(n);
}

// Matches the trimmed value against five keywords, ASCII case-insensitive, so " ROW " gives "Row".
// Absent or blank gives "Column", and any other value comes back trimmed but in its own case.
std::string th_scope(std::optional<std::string_view> value) {
  if (!value) return "Column";
  std::string_view v = base::trim_unicode_white_space(*value);
  if (v.empty()) return "Column";
  std::string lower = base::ascii_lower(v);
  if (lower == "row") return "Row";
  if (lower == "col") return "Column";
  if (lower == "rowgroup") return "RowGroup";
  if (lower == "colgroup") return "ColGroup";
  if (lower == "both") return "Both";
  return std::string(v);
}

// Walks the shown rows and, for each, drains its cells with next_cell before asking next_row
// again. Rows flagged as header go to header_rows and the rest to body_rows. body_meta gets one
// entry per body row, so it stays index-aligned with body_rows. The totals in t gather the timings
// and counts that are logged only when c.perf is set.
flowable::TableFlowable table_flowable(Converter& c, NodeId table, const style::ComputedStyle& table_style) {
  const bool timing = c.timing();
  SpanTimer whole(timing);

  TableTotals t;
  std::vector<flowable::TableRow> header_rows;
  std::vector<flowable::TableRow> body_rows;
  std::vector<flowable::RowMeta> body_meta;

  ShownTableParts parts(c, table, table_style, t);
  while (const ShownRow* shown = parts.next_row()) {
    const NodeId row = shown->node;
    MetadataPairs author_pairs;
    // Read for every row but kept only when the row lands in the body.
    if (auto vlr = c.dom.attribute(row, "data-vlr")) author_pairs = parse_author_pairs(*vlr);
    const style::ComputedStyle* row_style = shown->style;
    types::Pt row_height;
    // The definite height resolves against a zero base and is clamped at zero; without one,
    // row_height keeps its default value.
    if (is_definite(row_style->height)) {
      row_height = row_style->height.resolve_height(types::Pt::zero(), row_style->font_size,
                                                    row_style->root_font_size);
      if (row_height < types::Pt::zero()) row_height = types::Pt::zero();
    }

    flowable::TableRow cells;
    cells.reserve(shown->cell_count);
    while (const ShownCell* shown_cell = parts.next_cell()) {
      const NodeId cell = shown_cell->node;
      const bool is_th = shown_cell->is_th;
      const std::uint32_t colspan = parse_colspan(c.dom.attribute(cell, "colspan"));
      const style::ElementInfo& cell_record = shown_cell->record;
      const style::ComputedStyle& cs = *shown_cell->style;

      // Nested content when the cell has an element child that may be drawn; its text otherwise, or when nothing
      // came of it.
      flowable::BoxedFlowable content;
      bool has_element_child = false;
      bool only_text = true;  // no element child at all
      // only_text turns false at the first element child of any kind, but has_element_child needs
      // one that is not never_drawn. A cell whose only element is a script therefore has neither
      // flag and takes the collect_text path below.
      for (NodeId ch : c.dom.children(cell)) {
        if (!c.dom.is_element(ch)) continue;
        only_text = false;
        if (!never_drawn(c.dom.name(ch))) {
          has_element_child = true;
          break;
        }
      }
      if (has_element_child) {
        FlagScope in_cell(c.in_table_cell);
        // The pseudo items are computed with c.ancestors as they stand, before AncestorScope adds
        // the cell for its children.
        std::vector<LayoutItem> before =
            pseudo_items_for(c, cell_record, cs, c.ancestors, style::PseudoElement::Before);
        std::vector<LayoutItem> after = pseudo_items_for(c, cell_record, cs, c.ancestors, style::PseudoElement::After);
        std::vector<LayoutItem> children;
        {
          AncestorScope scope(c, cell_record, cell);
          children = collect_children(c, cell, cs);
        }
        children = inject_pseudo_items(std::move(children), before, after);
        std::vector<flowable::BoxedFlowable> boxes = layout_children_to_flowables(
            std::move(children), std::nullopt, static_cast<std::uint8_t>(cs.text_align));
        // A lone positioned box still needs a box of the cell around it: its static place is the cell's top, not
        // the page's. A positioned cell's row gives its boxes their containing block; a transform makes the content
        // box one.
        if (boxes.size() == 1 && !boxes.front()->out_of_flow()) {
          content = std::move(boxes.front());
        } else if (!boxes.empty()) {
          auto box = std::make_unique<flowable::ContainerFlowable>(
              flowable::ContainerFlowable::new_pt(std::move(boxes), cs.font_size, cs.root_font_size));
          box->establishes_containing_block = !cs.transform.empty();
          content = std::move(box);
        }
      }
      std::string text;
      // Reached when no child may be drawn, or when the nested layout gave no boxes. That second
      // case gathers the visible text in the cell's ancestor scope. Plain text cells use
      // text_content, and cells with only never-drawn elements use collect_text, which skips them.
      if (!content) {
        StepTimer st(timing, t.cell_text);
        std::string raw;
        if (has_element_child) {
          AncestorScope scope(c, cell_record, cell);
          FlagScope positioned_boxes_made(c.without_positioned_text);
          collect_visible_text(c, cell, cs, raw);
        } else if (only_text) {
          raw = c.dom.text_content(cell);
        } else {
          collect_text(c.dom, cell, raw);
        }
        std::string_view trimmed = flowable::trim_breaking_white_space(raw);
        // An all-white-space cell leaves text empty and adds nothing to text_chars.
        if (!trimmed.empty()) {
          text = finish_cell_text(trimmed, cs.white_space, cs.text_transform);
          t.text_chars = sat_inc(t.text_chars, char_count(text));
        }
      }
      flowable::TextStyle text_style = cs.to_text_style();
      // Only cells with text are checked for missing glyphs; nested content is not reported here.
      if (!text.empty()) {
        StepTimer st(timing, t.glyph_report);
        t.glyph_calls = sat_inc(t.glyph_calls);
        report_missing_glyphs(c.glyph_report, c.fonts.get(), text_style, text);
      }
      flowable::EdgeLengths borders = edge_array(cs.border_width);
      // Only the top and bottom edges fall back to the row's border, and only when the cell's own
      // width there is not positive. A cell top of 0 under a row top of 1pt gets 1pt; left and
      // right always stay the cell's own.
      if (!positive(cs.border_width.top) && positive(row_style->border_width.top)) {
        borders[0] = row_style->border_width.top;
      }
      if (!positive(cs.border_width.bottom) && positive(row_style->border_width.bottom)) {
        borders[2] = row_style->border_width.bottom;
      }
      // The first set value wins: the cell's border colour, then the row's, then the cell's text
      // colour.
      types::Color border_color = cs.border_color     ? *cs.border_color
                                  : row_style->border_color ? *row_style->border_color
                                                            : cs.color;
      std::optional<std::string> scope;
      // Only th cells get a scope; td cells pass none.
      if (is_th) scope = th_scope(c.dom.attribute(cell, "scope"));
      using style::WhiteSpaceMode;
      const WhiteSpaceMode ws = cs.white_space;
      // The last two arguments are keeps_white_space for the mode and a flag that is true for pre
      // and nowrap only.
      flowable::TableCell tc = flowable::TableCell::create(
          std::move(text), std::move(text_style), static_cast<std::uint8_t>(cs.text_align),
          static_cast<std::uint8_t>(cs.vertical_align), edge_array(cs.padding), cs.background, borders, border_color,
          cs.box_shadow, shared_role(is_th ? "TH" : "TD"), std::move(scope), colspan,
          cs.root_font_size, c.fonts,
          keeps_white_space(ws),
          ws == WhiteSpaceMode::Pre || ws == WhiteSpaceMode::NoWrap);
      // Every cell of the row carries the row's resolved height as its minimum.
      tc.min_height = row_height;
      tc.containing_block = cs.position != style::PositionMode::Static;
      // The em and rem bases go with the width so a relative width can still be resolved later.
      if (is_definite(cs.width)) {
        tc.width = cs.width;
        tc.width_em_base = cs.font_size;
        tc.width_rem_base = cs.root_font_size;
      }
      if (content) tc.content = std::move(content);
      cells.push_back(std::move(tc));
    }
    // A row with no shown cells is dropped from both lists, and its metadata with it, so body_meta
    // stays aligned with body_rows.
    if (!cells.empty()) {
      if (shown->header) {
        header_rows.push_back(std::move(cells));
      } else {
        body_rows.push_back(std::move(cells));
        body_meta.push_back(std::move(author_pairs));
      }
    }
  }

  // A table whose rows all sit in thead shows them as its body.
  if (body_rows.empty() && !header_rows.empty()) {
    // The clear that follows leaves header_rows definitely empty after the move. The body gets
    // empty metadata, since author pairs of header rows were never kept.
    body_rows = std::move(header_rows);
    header_rows.clear();
    body_meta.assign(body_rows.size(), {});
  }
  // Nothing is logged without a perf sink, though the timers and counters still ran.
  if (c.perf) {
    c.span("story.table", whole);
    c.perf->log_span_ms("story.table.row_style", c.doc_id, t.row_style);
    c.perf->log_span_ms("story.table.cell_style", c.doc_id, t.cell_style);
    c.perf->log_span_ms("story.table.cell_text", c.doc_id, t.cell_text);
    c.perf->log_span_ms("story.table.glyph_report", c.doc_id, t.glyph_report);
    c.perf->log_span_ms("story.table.row_info", c.doc_id, t.row_info);
    c.perf->log_span_ms("story.table.cell_info", c.doc_id, t.cell_info);
    c.perf->log_counts("story.table", c.doc_id,
                       {{"rows", t.rows},
                        {"cells", t.cells},
                        {"text_chars", t.text_chars},
                        {"row_style_cache_hit", t.row_hit},
                        {"row_style_cache_miss", t.row_miss},
                        {"cell_style_cache_hit", t.cell_hit},
                        {"cell_style_cache_miss", t.cell_miss},
                        {"glyph_report_calls", t.glyph_calls},
                        {"row_info_calls", t.row_info_calls},
                        {"cell_info_calls", t.cell_info_calls}});
  }
  // The metadata and pagination are set after the header, on the same result that is returned.
  flowable::TableFlowable result = flowable::TableFlowable::create(std::move(body_rows)).with_header(std::move(header_rows));
  // Header rows repeat on every page the table spans.
  result.repeat_header = true;
  result = std::move(result).with_body_row_meta(std::move(body_meta));
  result.pagination_spec = table_style.pagination;
  return result;
}

}  // namespace vellora::html::detail
