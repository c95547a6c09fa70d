// HTML tables: rows gathered from the table and its sections, header rows from thead, cells with text or nested
// content, body-row metadata; styles of rows and cells that no rule tells apart reused from per-table slots.
#include <array>
#include <chrono>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/ascii.h"
#include "base/unicode.h"
#include "debug/json.h"
#include "flowable/limits.h"
#include "flowable/line_break.h"
#include "html/detail/structures.h"
#include "html/element_record.h"
#include "html/limits.h"
#include "html/owner_metadata.h"
#include "html/text.h"

namespace vellora::html::detail {

namespace {

using flowable::LengthSpec;

std::uint64_t sat_inc(std::uint64_t v, std::uint64_t by = 1) {
  return v > std::numeric_limits<std::uint64_t>::max() - by ? std::numeric_limits<std::uint64_t>::max() : v + by;
}

// A sum of milliseconds over many timed steps; reads the clock only when a logger will see the sum.
class StepTimer {
 public:
  explicit StepTimer(bool on, double& total) : total_(total) {
    if (on) start_ = std::chrono::steady_clock::now();
  }
  ~StepTimer() {
    if (start_) total_ += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - *start_).count();
  }
  StepTimer(const StepTimer&) = delete;
  StepTimer& operator=(const StepTimer&) = delete;

 private:
  double& total_;
  std::optional<std::chrono::steady_clock::time_point> start_;
};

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

flowable::EdgeLengths edge_array(const style::BoxEdges& e) { return {e.top, e.right, e.bottom, e.left}; }

struct Totals {
  double row_style = 0, cell_style = 0, cell_text = 0, glyph_report = 0, row_info = 0, cell_info = 0;
  std::uint64_t rows = 0, cells = 0, text_chars = 0, row_hit = 0, row_miss = 0, cell_hit = 0, cell_miss = 0,
                glyph_calls = 0, row_info_calls = 0, cell_info_calls = 0;
};

std::uint64_t char_count(std::string_view s) {
  std::uint64_t n = 0;
  for (char ch : s) {
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
  }
  return n;
}

// Styles of one table's rows or cells by key, at most kMaxTableStyleSlots of them.
class StyleSlots {
 public:
  // The slot of the key, empty when new; none when the key is new and the table is at the bound.
  std::unique_ptr<style::ComputedStyle>* find(std::string key) {
    auto it = slots_.find(key);
    if (it != slots_.end()) return &it->second;
    if (slots_.size() >= kMaxTableStyleSlots) return nullptr;
    return &slots_[std::move(key)];
  }

 private:
  std::unordered_map<std::string, std::unique_ptr<style::ComputedStyle>> slots_;
};

// The slot's style when it holds one (a hit); else `compute`'s result (a miss), kept in the slot when there is
// one and in `own` otherwise.
template <class Compute>
const style::ComputedStyle* reuse_or_compute(std::unique_ptr<style::ComputedStyle>* slot,
                                             std::unique_ptr<style::ComputedStyle>& own, std::uint64_t& hits,
                                             std::uint64_t& misses, Compute compute) {
  if (slot && *slot) {
    hits = sat_inc(hits);
    return slot->get();
  }
  misses = sat_inc(misses);
  std::unique_ptr<style::ComputedStyle>& keep = slot ? *slot : own;
  keep = std::make_unique<style::ComputedStyle>(compute());
  return keep.get();
}

// Appends the element's attributes, each part length-prefixed, so that keys are equal only for equal lists.
void append_attributes_key(std::string& key, const Dom& dom, NodeId element) {
  for (const Attribute& a : dom.attributes(element)) {
    key += std::to_string(static_cast<int>(a.ns));
    for (std::string_view part : {a.name, a.value}) {
      key += ':';
      key += std::to_string(part.size());
      key += ':';
      key.append(part);
    }
  }
}

struct RowRef {
  NodeId row;
  bool header;
  bool direct;  // written directly under the table
  // Place among the rows of its section, or among the table's direct rows.
  std::uint64_t position;
  std::uint64_t count;
};

}  // namespace

std::uint32_t parse_colspan(std::optional<std::string_view> value) {
  if (!value) return 1;
  std::string_view v = base::trim_unicode_white_space(*value);
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  if (v.empty()) return 1;
  std::uint64_t n = 0;
  for (char ch : v) {
    if (ch < '0' || ch > '9') return 1;
    std::uint64_t d = static_cast<std::uint64_t>(ch - '0');
    if (n > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return 1;
    n = n * 10 + d;
  }
  if (n == 0) return 1;
  return n > flowable::kMaxTableColspan ? flowable::kMaxTableColspan : static_cast<std::uint32_t>(n);
}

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

flowable::TableFlowable table_flowable(Converter& c, NodeId table, const style::ComputedStyle& table_style) {
  const bool timing = c.timing();
  SpanTimer whole(timing);
  const auto& debug = c.resolver.debug_logger();
  const bool positional = c.resolver.has_positional_selectors();
  const bool siblings = c.resolver.has_sibling_selectors();

  // Rows and cells of one key share a style unless a rule can tell them apart by position or siblings.
  const bool rows_alike = !positional && !c.resolver.sibling_rules_reach("tr");
  const bool td_alike = rows_alike && !c.resolver.sibling_rules_reach("td");
  const bool th_alike = rows_alike && !c.resolver.sibling_rules_reach("th");

  std::vector<RowRef> rows;
  std::uint64_t direct_rows = 0;
  for (NodeId ch : c.dom.children(table)) {
    if (!c.dom.is_element(ch)) continue;
    std::string_view name = c.dom.name(ch);
    if (name == "tr") {
      rows.push_back({ch, false, true, ++direct_rows, 0});
    } else if (name == "thead" || name == "tbody" || name == "tfoot") {
      const std::size_t first = rows.size();
      std::uint64_t k = 0;
      for (NodeId r : c.dom.children(ch)) {
        if (c.dom.is_element(r) && c.dom.name(r) == "tr") rows.push_back({r, name == "thead", false, ++k, 0});
      }
      for (std::size_t x = first; x < rows.size(); ++x) rows[x].count = k;
    }
  }
  for (RowRef& r : rows) {
    if (r.direct) r.count = direct_rows;
  }
  std::uint64_t total = rows.size();
  std::uint64_t header_total = 0;
  for (const RowRef& r : rows) header_total += r.header ? 1 : 0;
  std::uint64_t body_total = total - header_total;
  if (debug) {
    debug->log_json("{\"type\":\"table.rows\",\"total\":" + std::to_string(total) +
                    ",\"header\":" + std::to_string(header_total) + ",\"body\":" + std::to_string(body_total) + "}");
  }

  Totals t;
  StyleSlots row_slots;
  StyleSlots cell_slots;
  std::vector<flowable::TableRow> header_rows;
  std::vector<flowable::TableRow> body_rows;
  std::vector<flowable::RowMeta> body_meta;
  // Sibling records of the rows: one list per section and one for the direct rows, each row seeing a prefix.
  auto direct_records = std::make_shared<std::vector<style::ElementInfo>>();
  std::shared_ptr<std::vector<style::ElementInfo>> section_records;
  std::uint64_t header_seen = 0;
  std::uint64_t body_seen = 0;

  for (const RowRef& ref : rows) {
    t.rows = sat_inc(t.rows);
    const NodeId row = ref.row;
    MetadataPairs author_pairs;
    if (auto vlr = c.dom.attribute(row, "data-vlr")) author_pairs = parse_author_pairs(*vlr);

    // The row's section: its thead, tbody or tfoot, or a made-up tbody for a row directly under the table.
    std::optional<style::ElementInfo> section;
    std::optional<std::string_view> section_inline;
    // A row slot is keyed by the row's section (the table for a made-up one) and the row's attributes.
    std::string row_key;
    if (auto parent = c.dom.parent(row); parent && c.dom.is_element(*parent)) {
      std::string name = base::ascii_lower(c.dom.name(*parent));
      if (rows_alike) row_key = std::to_string(*parent) + '/';
      if (name == "thead" || name == "tbody" || name == "tfoot") {
        section = element_info(c.dom, *parent, siblings);
        section_inline = c.dom.attribute(*parent, "style");
      } else if (name == "table") {
        style::ElementInfo made;
        made.tag = "tbody";
        section = std::move(made);
      }
    }
    std::unique_ptr<style::ComputedStyle> section_style;
    if (section) {
      StepTimer st(timing, t.row_style);
      section_style = std::make_unique<style::ComputedStyle>(
          c.resolver.compute_style(*section, table_style, section_inline, c.ancestors));
      c.ancestors.push_back(*section);
    }
    const style::ComputedStyle& parent_style = section_style ? *section_style : table_style;

    const std::uint64_t i = ref.header ? ++header_seen : ++body_seen;
    style::ElementInfo row_record;
    {
      StepTimer st(timing, t.row_info);
      row_record = element_info_basic(c.dom, row, ref.position, ref.count, false, {});
      t.row_info_calls = sat_inc(t.row_info_calls);
      if (siblings) {
        if (!ref.direct && ref.position == 1) section_records = std::make_shared<std::vector<style::ElementInfo>>();
        auto& row_records = ref.direct ? direct_records : section_records;
        row_records->push_back(row_record);
        row_record.preceding_siblings = style::PrecedingSiblings(
            std::shared_ptr<const std::vector<style::ElementInfo>>(row_records), row_records->size() - 1);
      }
    }
    if (debug) {
      debug->log_json(std::string("{\"type\":\"table.row\",\"kind\":\"") + (ref.header ? "header" : "body") +
                      "\",\"row_index\":" + std::to_string(i) + ",\"child_index\":" +
                      std::to_string(row_record.child_index) + ",\"child_count\":" +
                      std::to_string(row_record.sibling_count) + "}");
    }
    std::optional<std::string_view> row_inline = c.dom.attribute(row, "style");

    std::unique_ptr<style::ComputedStyle> own_row_style;
    const style::ComputedStyle* row_style = nullptr;
    {
      StepTimer st(timing, t.row_style);
      std::unique_ptr<style::ComputedStyle>* slot = nullptr;
      if (!row_key.empty()) {
        append_attributes_key(row_key, c.dom, row);
        slot = row_slots.find(row_key);
      }
      row_style = reuse_or_compute(slot, own_row_style, t.row_hit, t.row_miss, [&] {
        return c.resolver.compute_style(row_record, parent_style, row_inline, c.ancestors);
      });
    }
    types::Pt row_height;
    if (is_definite(row_style->height)) {
      row_height = row_style->height.resolve_height(types::Pt::zero(), row_style->font_size,
                                                    row_style->root_font_size);
      if (row_height < types::Pt::zero()) row_height = types::Pt::zero();
    }

    c.ancestors.push_back(row_record);
    std::vector<NodeId> cell_nodes;
    for (NodeId ch : c.dom.children(row)) {
      if (!c.dom.is_element(ch)) continue;
      std::string_view name = c.dom.name(ch);
      if (name == "th" || name == "td") cell_nodes.push_back(ch);
    }
    const std::uint64_t m = std::max<std::uint64_t>(cell_nodes.size(), 1);
    auto cell_records = std::make_shared<std::vector<style::ElementInfo>>();
    flowable::TableRow cells;
    cells.reserve(cell_nodes.size());
    std::uint64_t j = 0;
    for (NodeId cell : cell_nodes) {
      ++j;
      t.cells = sat_inc(t.cells);
      const bool is_th = c.dom.name(cell) == "th";
      const std::uint32_t colspan = parse_colspan(c.dom.attribute(cell, "colspan"));
      style::ElementInfo cell_record;
      {
        StepTimer st(timing, t.cell_info);
        cell_record = element_info_basic(c.dom, cell, j, m, false, {});
        t.cell_info_calls = sat_inc(t.cell_info_calls);
        if (siblings) {
          cell_records->push_back(cell_record);
          cell_record.preceding_siblings = style::PrecedingSiblings(
              std::shared_ptr<const std::vector<style::ElementInfo>>(cell_records), cell_records->size() - 1);
        }
      }
      std::optional<std::string_view> cell_inline = c.dom.attribute(cell, "style");
      std::unique_ptr<style::ComputedStyle> own_cell_style;
      const style::ComputedStyle* cell_style = nullptr;
      {
        StepTimer st(timing, t.cell_style);
        // A cell slot is keyed by its row's key, the cell's tag and its attributes.
        std::unique_ptr<style::ComputedStyle>* slot = nullptr;
        if (!row_key.empty() && (is_th ? th_alike : td_alike)) {
          std::string key = row_key + (is_th ? "|th/" : "|td/");
          append_attributes_key(key, c.dom, cell);
          slot = cell_slots.find(std::move(key));
        }
        cell_style = reuse_or_compute(slot, own_cell_style, t.cell_hit, t.cell_miss, [&] {
          return c.resolver.compute_style(cell_record, *row_style, cell_inline, c.ancestors);
        });
      }
      const style::ComputedStyle& cs = *cell_style;

      // Nested content when the cell has an element child; its text otherwise, or when nothing came of it.
      flowable::BoxedFlowable content;
      bool has_element_child = false;
      for (NodeId ch : c.dom.children(cell)) {
        if (c.dom.is_element(ch)) {
          has_element_child = true;
          break;
        }
      }
      if (has_element_child) {
        TableCellScope in_cell(c);
        std::vector<LayoutItem> before =
            pseudo_items_for(c, cell_record, cs, c.ancestors, style::PseudoElement::Before);
        std::vector<LayoutItem> after = pseudo_items_for(c, cell_record, cs, c.ancestors, style::PseudoElement::After);
        std::vector<LayoutItem> children;
        {
          AncestorScope scope(c, cell_record, cell);
          children = collect_children(c, cell, cs);
        }
        children = inject_pseudo_items(std::move(children), before, after);
        std::vector<flowable::BoxedFlowable> boxes = layout_children_to_flowables(std::move(children), std::nullopt);
        if (boxes.size() == 1) {
          content = std::move(boxes.front());
        } else if (boxes.size() > 1) {
          auto box = std::make_unique<flowable::ContainerFlowable>(
              flowable::ContainerFlowable::new_pt(std::move(boxes), cs.font_size, cs.root_font_size));
          box->establishes_containing_block = cs.position != style::PositionMode::Static || !cs.transform.empty();
          content = std::move(box);
        }
      }
      std::string text;
      if (!content) {
        StepTimer st(timing, t.cell_text);
        std::string raw;
        if (has_element_child) {
          AncestorScope scope(c, cell_record, cell);
          collect_visible_text(c, cell, cs, raw);
        } else {
          raw = c.dom.text_content(cell);
        }
        std::string_view trimmed = flowable::trim_breaking_white_space(raw);
        if (!trimmed.empty()) {
          text = apply_text_transform(trimmed, cs.text_transform);
          t.text_chars = sat_inc(t.text_chars, char_count(text));
        }
      }
      flowable::TextStyle text_style = cs.to_text_style();
      if (!text.empty()) {
        StepTimer st(timing, t.glyph_report);
        t.glyph_calls = sat_inc(t.glyph_calls);
        report_missing_glyphs(c.glyph_report, c.fonts.get(), text_style, text);
      }
      flowable::EdgeLengths borders = edge_array(cs.border_width);
      if (!positive(cs.border_width.top) && positive(row_style->border_width.top)) {
        borders[0] = row_style->border_width.top;
      }
      if (!positive(cs.border_width.bottom) && positive(row_style->border_width.bottom)) {
        borders[2] = row_style->border_width.bottom;
      }
      types::Color border_color = cs.border_color     ? *cs.border_color
                                  : row_style->border_color ? *row_style->border_color
                                                            : cs.color;
      std::optional<std::string> scope;
      if (is_th) scope = th_scope(c.dom.attribute(cell, "scope"));
      using style::WhiteSpaceMode;
      const WhiteSpaceMode ws = cs.white_space;
      flowable::TableCell tc = flowable::TableCell::create(
          std::move(text), std::move(text_style), static_cast<std::uint8_t>(cs.text_align),
          static_cast<std::uint8_t>(cs.vertical_align), edge_array(cs.padding), cs.background, borders, border_color,
          cs.box_shadow, shared_role(is_th ? "TH" : "TD"), std::move(scope), colspan,
          cs.root_font_size, c.fonts,
          ws == WhiteSpaceMode::Pre || ws == WhiteSpaceMode::PreWrap || ws == WhiteSpaceMode::BreakSpaces,
          ws == WhiteSpaceMode::Pre || ws == WhiteSpaceMode::NoWrap);
      tc.min_height = row_height;
      if (is_definite(cs.width)) {
        tc.width = cs.width;
        tc.width_em_base = cs.font_size;
        tc.width_rem_base = cs.root_font_size;
      }
      if (content) tc.content = std::move(content);
      cells.push_back(std::move(tc));
    }
    c.ancestors.pop_back();
    if (!cells.empty()) {
      if (ref.header) {
        header_rows.push_back(std::move(cells));
      } else {
        body_rows.push_back(std::move(cells));
        body_meta.push_back(std::move(author_pairs));
      }
    }
    if (section) c.ancestors.pop_back();
  }

  // A table whose rows all sit in thead shows them as its body.
  if (body_rows.empty() && !header_rows.empty()) {
    body_rows = std::move(header_rows);
    header_rows.clear();
    body_meta.assign(body_rows.size(), {});
  }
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
  flowable::TableFlowable result = flowable::TableFlowable::create(std::move(body_rows)).with_header(std::move(header_rows));
  // Header rows repeat on every page the table spans.
  result.repeat_header = true;
  result = std::move(result).with_body_row_meta(std::move(body_meta));
  result.pagination_spec = table_style.pagination;
  return result;
}

}  // namespace vellora::html::detail
