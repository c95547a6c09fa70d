// The table element's wrapper (captions and the "Table" flowable in the element's box) and CSS tables, whose
// rows are flex rows of their cells.
#include <string>
#include <utility>

#include "base/unicode.h"
#include "flowable/flex.h"
#include "flowable/paragraph.h"
#include "html/detail/structures.h"
#include "html/text.h"

namespace vellora::html::detail {

namespace {

using style::DisplayMode;

// A caption: a "Caption" paragraph in a "Caption" box; nothing when it is hidden or its text is blank.
flowable::BoxedFlowable caption_flowable(Converter& c, NodeId caption, const style::ComputedStyle& table_style) {
  // The caption is styled with the table's style as parent, before any of its text is read.
  style::ElementInfo record = c.record(caption);
  auto cs = std::make_unique<style::ComputedStyle>(
      c.resolver.compute_style(record, table_style, c.dom.attribute(caption, "style"), c.ancestors));
  // A hidden caption returns before its text is gathered.
  if (cs->display == DisplayMode::None) return nullptr;
  std::string text;
  {
    // The scope ends before the paragraph is built, so it covers only the walk over the caption's
    // text.
    AncestorScope scope(c, std::move(record), caption);
    text = visible_text(c, caption, *cs, cs->white_space);
  }
  // Blankness is judged on the trimmed text. When white space is kept, the untrimmed text is used:
  // "  Totals " stays as it is under pre and becomes "Totals" under normal.
  std::string_view trimmed = base::trim_unicode_white_space(text);
  if (trimmed.empty()) return nullptr;
  if (!keeps_white_space(cs->white_space)) text = std::string(trimmed);
  ParagraphOptions options;
  options.role = "Caption";
  std::vector<LayoutItem> items;
  items.push_back(element_paragraph(c, std::move(text), *cs, options));
  return container_flowable_with_role(std::move(items), *cs, "Caption");
}

// A row of cells laid side by side: auto-width cells share the row equally, others keep their width.
flowable::BoxedFlowable row_from_cells(Converter& c,
                                       std::vector<std::pair<NodeId, std::unique_ptr<style::ComputedStyle>>> cells,
                                       const style::ComputedStyle& row_style) {
  // Returns nothing for a row with no shown cells, so callers add no empty row.
  if (cells.empty()) return nullptr;
  // The equal share counts every cell, fixed-width ones too: with three cells, each auto cell's
  // basis is 1/3 of the row, whatever width the others take.
  const float n = static_cast<float>(cells.size());
  flowable::FlexFlowable flex;
  for (auto& [cell, cs] : cells) {
    // The in-cell flag holds only while this one cell is converted.
    FlagScope in_cell(c.in_table_cell);
    // The dispatch leaves the ancestor list as it found it, so every cell sees the same list.
    std::vector<LayoutItem> items = node_to_flowables(c, cell, row_style);
    std::vector<flowable::BoxedFlowable> boxes = layout_children_to_flowables(std::move(items), std::nullopt);
    flowable::BoxedFlowable f;
    // A cell that yields one box is used as it is. Otherwise its boxes are wrapped in a container
    // that takes the cell's em and rem bases.
    if (boxes.size() == 1) {
      f = std::move(boxes.front());
    } else {
      auto box = std::make_unique<flowable::ContainerFlowable>(
          flowable::ContainerFlowable::new_pt(std::move(boxes), cs->font_size, cs->root_font_size));
      // A positioned or transformed cell becomes the containing block for what it holds.
      box->establishes_containing_block = cs->position != style::PositionMode::Static || !cs->transform.empty();
      f = std::move(box);
    }
    const bool auto_width = cs->width.kind == flowable::LengthSpec::Kind::Auto;
    // No shrink: each row is a row of its own, and its cells line up with the other rows' only at these widths.
    flex.items.emplace_back(std::move(f), auto_width ? 1.0f : 0.0f, 0.0f,
                            auto_width ? flowable::LengthSpec::Percent(1.0f / n) : cs->width, std::nullopt);
  }
  flex.gap = row_style.gap;
  flex.em_base = row_style.font_size;
  flex.rem_base = row_style.root_font_size;
  std::vector<LayoutItem> inner;
  // A clone goes into the "TR" container, so the original flex is still there to return bare when
  // the container gives nothing.
  inner.push_back(block_item(flex.clone_box()));
  auto box = container_flowable_with_role(std::move(inner), row_style, "TR");
  if (box) return box;
  return std::make_unique<flowable::FlexFlowable>(std::move(flex));
}

// The element children of a row that are not display none, with their styles.
flowable::BoxedFlowable row_from_node(Converter& c, NodeId row, const style::ComputedStyle& row_style) {
  // Cells are styled with the row's style as parent. Hidden children are dropped here, before any
  // layout.
  std::vector<std::pair<NodeId, std::unique_ptr<style::ComputedStyle>>> cells;
  for (NodeId ch : c.dom.children(row)) {
    if (!c.dom.is_element(ch) || never_drawn(c.dom.name(ch))) continue;
    style::ElementInfo record = c.record(ch);
    auto cs = std::make_unique<style::ComputedStyle>(
        c.resolver.compute_style(record, row_style, c.dom.attribute(ch, "style"), c.ancestors));
    if (cs->display == DisplayMode::None) continue;
    cells.emplace_back(ch, std::move(cs));
  }
  c.forget_children_of(row);
  return row_from_cells(c, std::move(cells), row_style);
}

}  // namespace

// Caption boxes and one "Table" flowable go into the element's styled box. The table's spacing,
// collapse, layout mode and font bases come from the element's style.
std::vector<LayoutItem> table_element_items(Converter& c, ElementParts& parts) {
  const style::ComputedStyle& style = parts.style;
  std::vector<flowable::BoxedFlowable> captions;
  for (NodeId ch : c.dom.children(parts.node)) {
    if (!c.dom.is_element(ch) || c.dom.name(ch) != "caption") continue;
    // Hidden or blank captions give nothing and are left out.
    if (auto cap = caption_flowable(c, ch, style)) captions.push_back(std::move(cap));
  }
  flowable::TableFlowable table = table_flowable(c, parts.node, style).with_tag_role("Table");
  table.border_spacing_x = style.border_spacing[0];
  table.border_spacing_y = style.border_spacing[1];
  table.border_collapse = style.border_collapse;
  table.table_layout = style.table_layout;
  table.em_base = style.font_size;
  table.rem_base = style.root_font_size;

  std::vector<flowable::BoxedFlowable> children;
  auto table_box = std::make_unique<flowable::TableFlowable>(std::move(table));
  // Only a bottom caption-side puts captions after the table; any other value puts them before it.
  if (style.caption_side == style::CaptionSideMode::Bottom) {
    children.push_back(std::move(table_box));
    for (auto& cap : captions) children.push_back(std::move(cap));
  } else {
    children = std::move(captions);
    children.push_back(std::move(table_box));
  }
  std::vector<LayoutItem> out;
  out.push_back(styled_item(styled_container(std::move(children), style), style));
  return out;
}

// A run of table-cell children between other children becomes one anonymous row. Row groups and
// rows become "TBody"/"THead"/"TFoot" boxes and rows. Any other child is converted as usual and
// set between the rows as blocks.
std::vector<LayoutItem> css_table_items(Converter& c, ElementParts& parts) {
  const style::ComputedStyle& style = parts.style;
  std::vector<std::pair<NodeId, std::unique_ptr<style::ComputedStyle>>> pending;
  std::vector<flowable::BoxedFlowable> rows;
  auto flush = [&] {
    if (pending.empty()) return;
    if (auto row = row_from_cells(c, std::move(pending), style)) rows.push_back(std::move(row));
    pending.clear();
  };
  for (NodeId ch : c.dom.children(parts.node)) {
    // Nothing comes of it, so it takes no cell and ends no row.
    if (!c.dom.is_element(ch) || never_drawn(c.dom.name(ch))) continue;
    style::ElementInfo record = c.record(ch);
    auto cs = std::make_unique<style::ComputedStyle>(
        c.resolver.compute_style(record, style, c.dom.attribute(ch, "style"), c.ancestors));
    const DisplayMode d = cs->display;
    // A cell joins the pending run and is not yet laid out. The run is flushed by the next shown
    // non-cell child or by the end of the loop.
    if (d == DisplayMode::TableCell) {
      pending.emplace_back(ch, std::move(cs));
      continue;
    }
    // A hidden child is skipped before the flush, so cells on both sides of it still share one
    // row.
    if (d == DisplayMode::None) continue;
    flush();
    if (d == DisplayMode::TableRowGroup || d == DisplayMode::TableHeaderGroup || d == DisplayMode::TableFooterGroup) {
      std::vector<LayoutItem> group_rows;
      for (NodeId gc : c.dom.children(ch)) {
        if (!c.dom.is_element(gc) || never_drawn(c.dom.name(gc))) continue;
        style::ElementInfo gr = c.record(gc);
        auto gs = std::make_unique<style::ComputedStyle>(
            c.resolver.compute_style(gr, *cs, c.dom.attribute(gc, "style"), c.ancestors));
        // Inside a group, only table-row children count; cells or other content written straight
        // into a group are left out.
        if (gs->display != DisplayMode::TableRow) continue;
        if (auto row = row_from_node(c, gc, *gs)) group_rows.push_back(block_item(std::move(row)));
      }
      c.forget_children_of(ch);
      // A group with no shown rows leaves no box.
      if (group_rows.empty()) continue;
      std::string_view role = d == DisplayMode::TableHeaderGroup   ? "THead"
                              : d == DisplayMode::TableFooterGroup ? "TFoot"
                                                                   : "TBody";
      if (auto box = container_flowable_with_role(std::move(group_rows), *cs, role)) rows.push_back(std::move(box));
    } else if (d == DisplayMode::TableRow) {
      if (auto row = row_from_node(c, ch, *cs)) rows.push_back(std::move(row));
    } else {
      std::vector<LayoutItem> items = node_to_flowables(c, ch, style);
      for (auto& f : layout_children_to_flowables(std::move(items), std::nullopt)) rows.push_back(std::move(f));
    }
  }
  flush();
  std::vector<LayoutItem> row_items;
  for (auto& r : rows) row_items.push_back(block_item(std::move(r)));
  auto box = container_flowable_with_role(std::move(row_items), style, "Table");
  std::vector<LayoutItem> out;
  // When the container gives nothing, the element contributes no item.
  if (!box) return out;
  LayoutItem item = styled_item(std::move(box), style);
  // An inline-table flows in a line of inline-block boxes, aligned by its vertical-align byte cast
  // to the line alignment.
  if (style.display == DisplayMode::InlineTable) {
    item.kind = LayoutKind::InlineBlock;
    item.align = static_cast<flowable::VerticalAlign>(style.vertical_align);
  }
  out.push_back(std::move(item));
  return out;
}

}  // namespace vellora::html::detail
