// Flex and grid containers: the children become flex items in CSS order; a grid becomes a wrapping row of equal
// columns whose children are placed into cells, empty cells filled with spacers.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <unordered_set>
#include <utility>

#include "flowable/flex.h"
#include "flowable/leaf.h"
#include "html/detail/structures.h"
#include "html/limits.h"
#include "html/text.h"

namespace vellora::html::detail {

namespace {

using style::DisplayMode;
using flowable::LengthSpec;

// One flex item made from all the in-flow layout items of one child. `position` is the child's
// index among all children and breaks ties between equal `order` values. In a grid, `order`
// becomes the item's cell number.
struct Entry {
  std::optional<LengthSpec> basis;
  flowable::BoxedFlowable flowable;
  std::uint64_t position = 0;
  std::int64_t order = 0;
  float grow = 0.0f;
  float shrink = 1.0f;
  std::optional<flowable::AlignItems> align_self;
};

// Both helpers saturate at the largest value instead of wrapping, so huge grid line numbers cannot
// wrap around to a small cell.
std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}
std::uint64_t sat_mul(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) return std::numeric_limits<std::uint64_t>::max();
  return a * b;
}

// The width of one of c equal columns separated by c - 1 gaps: 100%/c - gap x (c - 1)/c.
LengthSpec grid_default_basis(std::uint64_t columns, const LengthSpec& gap) {
  // Example: 3 columns and a 12pt gap give k = 2/3, so each basis is 33.3% - 8pt. Three such
  // columns plus two gaps fill exactly 100%. One column takes the whole width.
  if (columns <= 1) return LengthSpec::Percent(1.0f);
  const float c = static_cast<float>(columns);
  const float k = (c - 1.0f) / c;
  flowable::CalcLength calc;
  calc.percent = 1.0f / c;
  switch (gap.kind) {
    case LengthSpec::Kind::Points:
      calc.pt = types::Pt::from_f32(-(gap.pt.to_f32() * k));
      break;
    case LengthSpec::Kind::Percent:
      calc.percent = 1.0f / c - gap.factor * k;
      break;
    case LengthSpec::Kind::Em:
      calc.em = -(gap.factor * k);
      break;
    case LengthSpec::Kind::Rem:
      calc.rem = -(gap.factor * k);
      break;
    case LengthSpec::Kind::Calc:
      calc.pt = types::Pt::from_f32(-(gap.calc.pt.to_f32() * k));
      calc.percent = 1.0f / c - gap.calc.percent * k;
      calc.em = -(gap.calc.em * k);
      calc.rem = -(gap.calc.rem * k);
      break;
    default:
      break;
  }
  return LengthSpec::Calc(calc);
}

bool has_basis(const LengthSpec& l) {
  using K = LengthSpec::Kind;
  // Only lengths that resolve to a size count as a basis; any other kind leaves the entry's basis
  // unset.
  return l.kind == K::Points || l.kind == K::Percent || l.kind == K::Em || l.kind == K::Rem || l.kind == K::Calc;
}

std::optional<flowable::AlignItems> align_self_of(style::AlignSelfMode m) {
  switch (m) {
    case style::AlignSelfMode::FlexStart:
      return flowable::AlignItems::FlexStart;
    case style::AlignSelfMode::FlexEnd:
      return flowable::AlignItems::FlexEnd;
    case style::AlignSelfMode::Center:
      return flowable::AlignItems::Center;
    case style::AlignSelfMode::Stretch:
      return flowable::AlignItems::Stretch;
    // Any other mode maps to no alignment of the item's own.
    default:
      return std::nullopt;
  }
}

// Cell placement of a grid: occupied cells and the cursor, the next cell to try.
struct GridCells {
  // Cells are numbered row by row, cell = row × columns + column.
  std::uint64_t columns = 1;
  std::unordered_set<std::uint64_t> occupied;
  std::uint64_t cursor = 0;

  std::uint64_t next_free(std::uint64_t cell) const {
    while (occupied.count(cell) && cell != std::numeric_limits<std::uint64_t>::max()) ++cell;
    return cell;
  }
  // Takes the cell (or the next free one after it) and moves the cursor past it.
  std::uint64_t take(std::uint64_t cell) {
    cell = next_free(cell);
    occupied.insert(cell);
    cursor = next_free(sat_add(cell, 1));
    return cell;
  }
};

}  // namespace

std::vector<flowable::BoxedFlowable> flex_container_contents(Converter& c, NodeId container,
                                                             const style::ComputedStyle& style) {
  const std::string_view tag = c.dom.name(container);
  const bool list = tag == "ul" || tag == "ol";
  std::uint64_t counter = 1;
  const bool grid = style.display == DisplayMode::Grid || style.display == DisplayMode::InlineGrid;
  GridCells cells;
  LengthSpec default_basis_grid;
  if (grid) {
    // Only element children that can be drawn count toward the grid's size, and at least one is
    // assumed.
    std::uint64_t n = 0;
    for (NodeId ch : c.dom.children(container)) {
      if (c.dom.is_element(ch) && !never_drawn(c.dom.name(ch))) ++n;
    }
    n = std::max<std::uint64_t>(n, 1);
    std::uint64_t columns = 1;
    if (style.grid_columns) {
      columns = *style.grid_columns;
    } else if (style.grid_rows) {
      std::uint64_t r = std::max<std::uint64_t>(*style.grid_rows, 1);
      // Ceiling division: 7 children in 3 rows give 3 columns.
      columns = n / r + (n % r != 0 ? 1 : 0);
    }
    cells.columns = columns == 0 ? 1 : columns;
    default_basis_grid = grid_default_basis(cells.columns, style.gap);
  }

  std::vector<Entry> entries;
  // Absolutely positioned children are no items: they stand before the row in the container's box, which places
  // them from its content box's top-left corner, and take neither a place nor a gap in the row.
  std::vector<LayoutItem> placed;
  std::uint64_t position = 0;
  for (NodeId child : c.dom.children(container)) {
    // Every child advances the position, text and comments included, so positions follow document
    // order.
    const std::uint64_t pos = position++;
    const bool list_item = list && c.dom.is_element(child) && c.dom.name(child) == "li";
    std::vector<LayoutItem> items =
        list_item ? list_item_flowables(c, child, style, counter, Standing::FlexItem)
                  : node_to_flowables(c, child, style, Standing::FlexItem);
    // The stable partition keeps in-flow items in order. Items without a flowable stay in flow.
    const auto in_flow_end = std::stable_partition(
        items.begin(), items.end(), [](const LayoutItem& it) { return !it.flowable || !it.flowable->out_of_flow(); });
    std::move(in_flow_end, items.end(), std::back_inserter(placed));
    items.erase(in_flow_end, items.end());
    if (items.empty()) continue;
    Entry e;
    e.position = pos;
    e.shrink = 0.0f;
    // Grow is the largest grow among the items. Shrink starts from the first item that sets one
    // and then takes the largest. When no item sets shrink, it stays 0.
    bool first_shrink = true;
    std::int32_t order = std::numeric_limits<std::int32_t>::max();
    for (const LayoutItem& it : items) {
      if (!std::isnan(it.flex_grow)) e.grow = std::max(e.grow, it.flex_grow);
      if (!std::isnan(it.flex_shrink)) {
        e.shrink = first_shrink ? it.flex_shrink : std::max(e.shrink, it.flex_shrink);
        first_shrink = false;
      }
      // The entry's order is the smallest order among its items. Starting from the 32-bit maximum
      // keeps any real order below it.
      order = std::min(order, it.order);
      if (!e.basis && it.flex_basis && has_basis(*it.flex_basis)) e.basis = it.flex_basis;
    }
    if (first_shrink) e.shrink = 0.0f;
    e.order = order;
    // A grid item takes one column whatever flex values it brings.
    if (grid) e.basis = default_basis_grid;
    std::vector<flowable::BoxedFlowable> boxes = layout_children_to_flowables(std::move(items), std::nullopt);
    // A single box becomes the item itself. Several boxes are wrapped in one container that
    // resolves em and rem against the flex container's font sizes.
    if (boxes.size() == 1) {
      e.flowable = std::move(boxes.front());
    } else {
      e.flowable = std::make_unique<flowable::ContainerFlowable>(
          flowable::ContainerFlowable::new_pt(std::move(boxes), style.font_size, style.root_font_size));
    }
    // Grid columns keep their widths: a grid item neither grows nor shrinks.
    if (grid) {
      e.grow = 0.0f;
      e.shrink = 0.0f;
    }
    std::optional<std::uint64_t> row_line;
    std::optional<std::uint64_t> col_line;
    if (c.dom.is_element(child)) {
      // The child's style is computed again here only to read align-self and its grid line starts.
      style::ElementInfo record = c.record(child);
      auto child_style = std::make_unique<style::ComputedStyle>(
          c.resolver.compute_style(record, style, c.dom.attribute(child, "style"), c.ancestors));
      e.align_self = align_self_of(child_style->align_self);
      row_line = child_style->grid_row_start;
      col_line = child_style->grid_column_start;
    }
    if (grid) {
      // The cursor is moved past cells taken by explicitly placed items before this item is
      // placed.
      cells.cursor = cells.next_free(cells.cursor);
      std::uint64_t cell = cells.cursor;
      if (row_line || col_line) {
        // Grid lines are 1-based, and 0 is treated as 1. A missing line is taken from the cursor.
        // Example: 3 columns, cursor 4, only grid-row 2 given: row 1, column 4 % 3 = 1, cell 4.
        std::uint64_t row = row_line ? std::max<std::uint64_t>(*row_line, 1) - 1 : cells.cursor / cells.columns;
        std::uint64_t col = col_line ? std::max<std::uint64_t>(*col_line, 1) - 1 : cells.cursor % cells.columns;
        cell = sat_add(sat_mul(row, cells.columns), col);
      }
      cell = cells.take(cell);
      // The cell number becomes the sort key, capped at kMaxGridOrderKey.
      e.order = static_cast<std::int64_t>(std::min<std::uint64_t>(cell, kMaxGridOrderKey));
    }
    entries.push_back(std::move(e));
  }
  // Stable sort by order, then by document position: CSS order for flex items, cell number for
  // grid items.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.order != b.order) return a.order < b.order;
    return a.position < b.position;
  });

  flowable::FlexFlowable flex;
  if (!grid) {
    for (Entry& e : entries) {
      flex.items.emplace_back(std::move(e.flowable), e.grow, e.shrink, std::move(e.basis), e.align_self);
    }
  } else {
    // Every cell up to the last taken one is emitted. An empty cell becomes a zero-height spacer
    // with the column basis, so later items keep their columns: items in cells 0 and 2 give item,
    // spacer, item.
    std::uint64_t last = entries.empty() ? 0 : static_cast<std::uint64_t>(entries.back().order);
    size_t next = 0;
    for (std::uint64_t cell = 0; cell <= last; ++cell) {
      if (next < entries.size() && static_cast<std::uint64_t>(entries[next].order) == cell) {
        Entry& e = entries[next++];
        flex.items.emplace_back(std::move(e.flowable), e.grow, e.shrink, std::move(e.basis), e.align_self);
      } else {
        flex.items.emplace_back(std::make_unique<flowable::Spacer>(types::Pt::zero()), 0.0f, 0.0f,
                                default_basis_grid, std::nullopt);
      }
    }
    // Entries not emitted by the cell walk, such as those sharing the capped key, are appended
    // after it.
    for (; next < entries.size(); ++next) {
      Entry& e = entries[next];
      flex.items.emplace_back(std::move(e.flowable), e.grow, e.shrink, std::move(e.basis), e.align_self);
    }
  }
  flex.gap = style.gap;
  flex.em_base = style.font_size;
  flex.rem_base = style.root_font_size;
  flex.direction = grid ? style::FlexDirectionMode::Row : style.flex_direction;
  if (grid) {
    // A grid wraps only when its items fill more than one row.
    flex.wrap_mode = flex.items.size() > cells.columns ? style::FlexWrapMode::Wrap : style::FlexWrapMode::NoWrap;
  } else {
    flex.wrap_mode = style.flex_wrap;
  }
  flex.align_items = static_cast<flowable::AlignItems>(style.align_items);
  flex.justify_content = style.justify_content;
  flex.align_content = style.align_content;
  // Only a flex container marks its item edges as the container's own; a grid passes its column
  // count instead.
  flex.item_edges_of_container = !grid;
  flex.answers_widths = true;
  flex.grid_columns = grid ? cells.columns : 0;

  // Out-of-flow children come first, so they stand before the row inside the container's box.
  std::vector<flowable::BoxedFlowable> inner = layout_children_to_flowables(std::move(placed), std::nullopt);
  inner.push_back(std::make_unique<flowable::FlexFlowable>(std::move(flex)));
  return inner;
}

std::vector<LayoutItem> flex_container_flowables(Converter& c, NodeId container, const style::ComputedStyle& style,
                                                 std::optional<std::string_view> role) {
  std::vector<LayoutItem> out;
  // The contents are wrapped in a box that draws the container's own style, and that box carries
  // the structure role when there is one.
  auto box = styled_container(flex_container_contents(c, container, style), style);
  if (role) box->tag_role = shared_role(*role);
  out.push_back(styled_item(std::move(box), style));
  return out;
}

}  // namespace vellora::html::detail
