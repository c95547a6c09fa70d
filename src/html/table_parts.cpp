// A table's rows gathered from the table and its sections, and the cells of each, styled in document order; the
// hidden ones, with all they hold, passed over. Styles of rows and cells that no rule tells apart are reused from
// per-table slots.
#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "base/ascii.h"
#include "debug/json.h"
#include "html/detail/table_parts.h"
#include "html/element_record.h"
#include "html/limits.h"

namespace vellora::html::detail {

namespace {

using style::DisplayMode;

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

struct ShownTableParts::State {
  Converter& c;
  const style::ComputedStyle& table_style;
  TableTotals& t;
  bool timing = false;
  bool siblings = false;
  // Rows and cells of one key share a style unless a rule can tell them apart by position or siblings.
  bool rows_alike = false, td_alike = false, th_alike = false;
  std::vector<RowRef> rows;
  std::size_t next_row = 0;
  StyleSlots row_slots;
  StyleSlots cell_slots;
  // Sibling records of the rows: one list per section and one for the direct rows, each row seeing a prefix.
  std::shared_ptr<std::vector<style::ElementInfo>> direct_records = std::make_shared<std::vector<style::ElementInfo>>();
  std::shared_ptr<std::vector<style::ElementInfo>> section_records;
  std::uint64_t header_seen = 0;
  std::uint64_t body_seen = 0;
  std::optional<NodeId> hidden_section;  // the last section found hidden (the table for its made-up tbody)

  // The current row: its records on the ancestor list, its styles and its cells.
  std::size_t pushed = 0;
  std::unique_ptr<style::ComputedStyle> section_style;
  std::unique_ptr<style::ComputedStyle> own_row_style;
  std::string row_key;
  ShownRow row;
  std::vector<NodeId> cell_nodes;
  std::size_t next_cell = 0;
  std::shared_ptr<std::vector<style::ElementInfo>> cell_records;
  ShownCell cell;

  State(Converter& conv, const style::ComputedStyle& ts, TableTotals& totals) : c(conv), table_style(ts), t(totals) {}

  void finish_row() {
    for (; pushed > 0; --pushed) c.ancestors.pop_back();
    cell_nodes.clear();
    next_cell = 0;
  }
};

ShownTableParts::ShownTableParts(Converter& c, NodeId table, const style::ComputedStyle& table_style, TableTotals& t)
    : s_(std::make_unique<State>(c, table_style, t)) {
  State& s = *s_;
  s.timing = c.timing();
  s.siblings = c.resolver.has_sibling_selectors();
  s.rows_alike = !c.resolver.has_positional_selectors() && !c.resolver.sibling_rules_reach("tr");
  s.td_alike = s.rows_alike && !c.resolver.sibling_rules_reach("td");
  s.th_alike = s.rows_alike && !c.resolver.sibling_rules_reach("th");

  std::vector<RowRef>& rows = s.rows;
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
  if (const auto& debug = c.resolver.debug_logger()) {
    debug->log_json("{\"type\":\"table.rows\",\"total\":" + std::to_string(total) +
                    ",\"header\":" + std::to_string(header_total) + ",\"body\":" + std::to_string(body_total) + "}");
  }
}

ShownTableParts::~ShownTableParts() { s_->finish_row(); }

const ShownRow* ShownTableParts::next_row() {
  State& s = *s_;
  Converter& c = s.c;
  TableTotals& t = s.t;
  const bool timing = s.timing;
  s.finish_row();
  while (s.next_row < s.rows.size()) {
    const RowRef& ref = s.rows[s.next_row++];
    t.rows = sat_inc(t.rows);
    const NodeId row = ref.row;
    const std::uint64_t i = ref.header ? ++s.header_seen : ++s.body_seen;

    // The row's section: its thead, tbody or tfoot, or a made-up tbody for a row directly under the table.
    std::optional<style::ElementInfo> section;
    std::optional<std::string_view> section_inline;
    // A row slot is keyed by the row's section (the table for a made-up one) and the row's attributes.
    s.row_key.clear();
    const std::optional<NodeId> parent = c.dom.parent(row);
    if (parent && parent == s.hidden_section) continue;
    if (parent && c.dom.is_element(*parent)) {
      std::string name = base::ascii_lower(c.dom.name(*parent));
      if (s.rows_alike) s.row_key = std::to_string(*parent) + '/';
      if (name == "thead" || name == "tbody" || name == "tfoot") {
        section = element_info(c.dom, *parent, s.siblings);
        section_inline = c.dom.attribute(*parent, "style");
      } else if (name == "table") {
        style::ElementInfo made;
        made.tag = "tbody";
        section = std::move(made);
      }
    }
    s.section_style.reset();
    if (section) {
      StepTimer st(timing, t.row_style);
      s.section_style = std::make_unique<style::ComputedStyle>(
          c.resolver.compute_style(*section, s.table_style, section_inline, c.ancestors));
      // A hidden section gives no rows: the later ones of it are passed over unstyled.
      if (s.section_style->display == DisplayMode::None) {
        s.hidden_section = parent;
        continue;
      }
      c.ancestors.push_back(*section);
      ++s.pushed;
    }
    const style::ComputedStyle& parent_style = s.section_style ? *s.section_style : s.table_style;

    style::ElementInfo row_record;
    {
      StepTimer st(timing, t.row_info);
      row_record = element_info_basic(c.dom, row, ref.position, ref.count, false, {});
      t.row_info_calls = sat_inc(t.row_info_calls);
      if (s.siblings) {
        if (!ref.direct && ref.position == 1) s.section_records = std::make_shared<std::vector<style::ElementInfo>>();
        auto& row_records = ref.direct ? s.direct_records : s.section_records;
        row_records->push_back(row_record);
        row_record.preceding_siblings = style::PrecedingSiblings(
            std::shared_ptr<const std::vector<style::ElementInfo>>(row_records), row_records->size() - 1);
      }
    }
    if (const auto& debug = c.resolver.debug_logger()) {
      debug->log_json(std::string("{\"type\":\"table.row\",\"kind\":\"") + (ref.header ? "header" : "body") +
                      "\",\"row_index\":" + std::to_string(i) + ",\"child_index\":" +
                      std::to_string(row_record.child_index) + ",\"child_count\":" +
                      std::to_string(row_record.sibling_count) + "}");
    }
    std::optional<std::string_view> row_inline = c.dom.attribute(row, "style");

    s.own_row_style.reset();
    const style::ComputedStyle* row_style = nullptr;
    {
      StepTimer st(timing, t.row_style);
      std::unique_ptr<style::ComputedStyle>* slot = nullptr;
      if (!s.row_key.empty()) {
        append_attributes_key(s.row_key, c.dom, row);
        slot = s.row_slots.find(s.row_key);
      }
      row_style = reuse_or_compute(slot, s.own_row_style, t.row_hit, t.row_miss, [&] {
        return c.resolver.compute_style(row_record, parent_style, row_inline, c.ancestors);
      });
    }
    if (row_style->display == DisplayMode::None) {
      s.finish_row();
      continue;
    }

    c.ancestors.push_back(row_record);
    ++s.pushed;
    for (NodeId ch : c.dom.children(row)) {
      if (!c.dom.is_element(ch)) continue;
      std::string_view name = c.dom.name(ch);
      if (name == "th" || name == "td") s.cell_nodes.push_back(ch);
    }
    s.cell_records = std::make_shared<std::vector<style::ElementInfo>>();
    s.row = ShownRow{row, ref.header, row_style, s.cell_nodes.size()};
    return &s.row;
  }
  return nullptr;
}

const ShownCell* ShownTableParts::next_cell() {
  State& s = *s_;
  Converter& c = s.c;
  TableTotals& t = s.t;
  const bool timing = s.timing;
  const std::uint64_t m = std::max<std::uint64_t>(s.cell_nodes.size(), 1);
  while (s.next_cell < s.cell_nodes.size()) {
    const NodeId cell = s.cell_nodes[s.next_cell++];
    const std::uint64_t j = s.next_cell;
    t.cells = sat_inc(t.cells);
    // The cell is built in place: its record is large, and most cells show.
    ShownCell& out = s.cell;
    out.node = cell;
    out.is_th = c.dom.name(cell) == "th";
    out.own.reset();
    {
      StepTimer st(timing, t.cell_info);
      out.record = element_info_basic(c.dom, cell, j, m, false, {});
      t.cell_info_calls = sat_inc(t.cell_info_calls);
      if (s.siblings) {
        s.cell_records->push_back(out.record);
        out.record.preceding_siblings = style::PrecedingSiblings(
            std::shared_ptr<const std::vector<style::ElementInfo>>(s.cell_records), s.cell_records->size() - 1);
      }
    }
    std::optional<std::string_view> cell_inline = c.dom.attribute(cell, "style");
    {
      StepTimer st(timing, t.cell_style);
      // A cell slot is keyed by its row's key, the cell's tag and its attributes.
      std::unique_ptr<style::ComputedStyle>* slot = nullptr;
      if (!s.row_key.empty() && (out.is_th ? s.th_alike : s.td_alike)) {
        std::string key = s.row_key + (out.is_th ? "|th/" : "|td/");
        append_attributes_key(key, c.dom, cell);
        slot = s.cell_slots.find(std::move(key));
      }
      out.style = reuse_or_compute(slot, out.own, t.cell_hit, t.cell_miss, [&] {
        return c.resolver.compute_style(out.record, *s.row.style, cell_inline, c.ancestors);
      });
    }
    if (out.style->display == DisplayMode::None) continue;
    return &out;
  }
  return nullptr;
}

}  // namespace vellora::html::detail
