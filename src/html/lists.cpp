// Lists and definition lists: li items with markers and bodies, and dt/dd groups, in the tagged list model.
#include <span>
#include <string>
#include <utility>

#include "flowable/line_break.h"
#include "flowable/list_item.h"
#include "flowable/paragraph.h"
#include "html/detail/structures.h"
#include "html/text.h"

namespace vellora::html::detail {

namespace {

using style::DisplayMode;

bool is_inline_level(DisplayMode d) {
  return d == DisplayMode::Inline || d == DisplayMode::InlineBlock || d == DisplayMode::InlineTable ||
         d == DisplayMode::InlineFlex || d == DisplayMode::InlineGrid;
}

// The marker paragraph "1. " or "• " in the item's text settings, role "Lbl".
flowable::Paragraph marker_paragraph(Converter& c, std::string text, const style::ComputedStyle& item) {
  flowable::TextStyle text_style = item.to_text_style();
  report_missing_glyphs(c.glyph_report, c.fonts.get(), text_style, text);
  using style::WhiteSpaceMode;
  WhiteSpaceMode ws = item.white_space;
  flowable::Paragraph p = flowable::Paragraph(std::move(text)).with_style(std::move(text_style));
  p.pagination_spec = item.pagination;
  p = std::move(p).with_font_registry(c.fonts);
  p.preserve_spaces = keeps_white_space(ws);
  p.no_wrap = ws == WhiteSpaceMode::Pre || ws == WhiteSpaceMode::NoWrap;
  p.text_align = static_cast<std::uint8_t>(item.text_align);
  p.tag_role = shared_role("Lbl");
  return p;
}

// The items of one li; `text_start` learns where the item's text starts in its box: after the marker's width
// without the trailing space and the gap, or at 0 without a marker.
std::vector<LayoutItem> item_flowables(Converter& c, NodeId li, const style::ComputedStyle& list_style,
                                       std::uint64_t& counter, Standing standing, types::Pt& text_start) {
  style::ElementInfo record = c.record(li);
  style::SharedStyle item_style = converted_style(
      c, record.tag, c.styles.compute(record, list_style, c.dom.attribute(li, "style"), c.ancestors), standing);
  const style::ComputedStyle& is = *item_style;
  if (is.display == DisplayMode::None) return {};
  const bool inline_level = is_inline_level(is.display);
  // A flex or grid li is a row of its children: markers belong to list items laid out as blocks.
  const bool row = is_flex_or_grid(is.display);
  const bool shows_marker = is.list_style_type == style::ListStyleTypeMode::Auto && !inline_level && !row;

  std::vector<flowable::BoxedFlowable> body_children;
  {
    AncestorScope scope(c, std::move(record), li);
    if (row) {
      body_children = flex_container_contents(c, li, is);
    } else {
      std::vector<LayoutItem> content = collect_children(c, li, is);
      if (content.empty()) return {};
      body_children = layout_children_to_flowables(std::move(content), std::nullopt,
                                                   static_cast<std::uint8_t>(is.text_align));
    }
  }

  auto body = flowable::ContainerFlowable::new_pt(std::move(body_children), is.font_size, is.root_font_size);
  body.establishes_containing_block = is.position != style::PositionMode::Static || !is.transform.empty();
  body.pagination_spec = is.pagination;
  take_edge_breaks(body);
  body.tag_role = shared_role("LBody");
  flowable::BoxedFlowable item_box;
  text_start = types::Pt::zero();
  if (shows_marker) {
    const std::optional<NodeId> list = c.dom.parent(li);
    const bool ordered = list && c.dom.name(*list) == "ol";
    std::string text = ordered ? std::to_string(counter++) + ". " : std::string("\xE2\x80\xA2 ");
    flowable::ListItemFlowable item(marker_paragraph(c, std::move(text), is),
                                    std::make_unique<flowable::ContainerFlowable>(std::move(body)),
                                    types::Pt::from_milli(4000));
    item.pagination_spec = is.pagination;
    take_edge_breaks(item.pagination_spec, item.body.get(), item.body.get());
    // The marker is as wide at any width it fits in.
    text_start = item.marker.wrap(flowable::kUnboundedHeight, flowable::kUnboundedHeight).first + item.gap;
    item_box = std::make_unique<flowable::ListItemFlowable>(std::move(item));
  } else {
    item_box = std::make_unique<flowable::ContainerFlowable>(std::move(body));
  }
  std::vector<LayoutItem> child_items;
  child_items.push_back(block_item(std::move(item_box)));
  std::vector<LayoutItem> out;
  if (!inline_level) {
    out = container_flowables_with_role(std::move(child_items), is, "LI");
  } else if (auto box = container_flowable_with_role(std::move(child_items), is, "LI")) {
    LayoutItem it = block_item(std::move(box), definite_basis(is.flex_basis));
    it.kind = LayoutKind::InlineBlock;
    it.align = static_cast<flowable::VerticalAlign>(is.vertical_align);
    it.flex_grow = is.flex_grow;
    it.flex_shrink = is.flex_shrink;
    out.push_back(std::move(it));
  }
  for (LayoutItem& it : out) it.order = is.order;
  return out;
}

// Whether a run of a list's children draws anything: an element, or text that is not white space alone.
bool holds_content(const Dom& dom, std::span<const NodeId> run) {
  for (NodeId child : run) {
    if (dom.is_element(child) && !never_drawn(dom.name(child))) return true;
    if (dom.kind(child) == NodeKind::Text && !flowable::trim_breaking_white_space(dom.text(child)).empty()) {
      return true;
    }
  }
  return false;
}

// A box around a list's flowables from `left` on, as a list nested in an item stands where the item's text starts.
LayoutItem indented(std::vector<LayoutItem> items, const style::ComputedStyle& list_style, types::Pt left) {
  auto box = flowable::ContainerFlowable::new_pt(
      layout_children_to_flowables(std::move(items), std::nullopt, static_cast<std::uint8_t>(list_style.text_align)),
      list_style.font_size, list_style.root_font_size);
  flowable::BoxSides sides;
  sides.padding.left = flowable::LengthSpec::Points(left);
  box.sides = flowable::SharedValue<flowable::BoxSides>::interned(std::move(sides));
  take_edge_breaks(box);
  return block_item(std::make_unique<flowable::ContainerFlowable>(std::move(box)));
}

// A run of a list's children that are not li, collected as a block collects its children, in an "LI" of its own
// whose "LBody" has no label; a ul or ol among them starts at `text_start`. Nothing when the run draws nothing.
std::vector<LayoutItem> loose_run_items(Converter& c, std::span<const NodeId> run, const style::ComputedStyle& style,
                                        types::Pt text_start) {
  std::vector<LayoutItem> content;
  size_t from = 0;
  for (size_t i = 0; i <= run.size(); ++i) {
    const std::string_view name =
        i < run.size() && c.dom.is_element(run[i]) ? c.dom.name(run[i]) : std::string_view();
    if (i < run.size() && name != "ul" && name != "ol") continue;
    for (LayoutItem& it : collect_children(c, run.subspan(from, i - from), style)) content.push_back(std::move(it));
    if (i == run.size()) break;
    std::vector<LayoutItem> nested = node_to_flowables(c, run[i], style);
    if (!nested.empty()) content.push_back(indented(std::move(nested), style, text_start));
    from = i + 1;
  }
  std::vector<LayoutItem> out;
  if (content.empty()) return out;
  const auto align = static_cast<std::uint8_t>(style.text_align);
  auto body = flowable::ContainerFlowable::new_pt(layout_children_to_flowables(std::move(content), std::nullopt, align),
                                                  style.font_size, style.root_font_size);
  body.tag_role = shared_role("LBody");
  take_edge_breaks(body);
  std::vector<flowable::BoxedFlowable> li;
  li.push_back(std::make_unique<flowable::ContainerFlowable>(std::move(body)));
  auto item = flowable::ContainerFlowable::new_pt(std::move(li), style.font_size, style.root_font_size);
  item.tag_role = shared_role("LI");
  take_edge_breaks(item);
  out.push_back(block_item(std::make_unique<flowable::ContainerFlowable>(std::move(item))));
  return out;
}

}  // namespace

std::vector<LayoutItem> list_item_flowables(Converter& c, NodeId li, const style::ComputedStyle& list_style,
                                            std::uint64_t& counter, Standing standing) {
  types::Pt text_start;
  return item_flowables(c, li, list_style, counter, standing, text_start);
}

std::vector<LayoutItem> list_flowables(Converter& c, NodeId list, const style::ComputedStyle& style) {
  std::uint64_t counter = 1;
  std::vector<LayoutItem> out;
  bool blank = false;  // white space alone since the last item
  std::optional<types::Pt> space;
  // Where the last item's text starts. The runs before the first item wait for it: they start where it starts.
  std::optional<types::Pt> text_start;
  std::vector<std::span<const NodeId>> waiting;
  const std::span<const NodeId> children = c.dom.children(list);
  size_t run_from = 0;
  for (size_t i = 0; i <= children.size(); ++i) {
    const bool item = i < children.size() && c.dom.is_element(children[i]) && c.dom.name(children[i]) == "li";
    if (i < children.size() && !item) {
      const NodeId child = children[i];
      if (c.dom.kind(child) == NodeKind::Text && !flowable::trim_breaking_white_space(c.dom.text(child)).empty()) {
        blank = false;
      } else if (c.dom.kind(child) == NodeKind::Text && !c.dom.text(child).empty()) {
        blank = true;
      }
      continue;
    }
    const std::span<const NodeId> run = children.subspan(run_from, i - run_from);
    run_from = i + 1;
    if (holds_content(c.dom, run)) {
      if (text_start) {
        for (LayoutItem& it : loose_run_items(c, run, style, *text_start)) out.push_back(std::move(it));
      } else {
        waiting.push_back(run);
      }
    }
    if (!item) break;
    types::Pt start;
    std::vector<LayoutItem> items = item_flowables(c, children[i], style, counter, Standing::InFlow, start);
    if (items.empty()) continue;
    text_start = start;
    for (std::span<const NodeId> w : waiting) {
      for (LayoutItem& it : loose_run_items(c, w, style, start)) out.push_back(std::move(it));
    }
    waiting.clear();
    for (LayoutItem& it : items) {
      if (it.kind == LayoutKind::InlineBlock) {
        if (blank && !out.empty() && out.back().kind == LayoutKind::InlineBlock) {
          if (!space) space = white_space_width(c, style);
          it.space_before = *space;
        }
        blank = false;
      }
      out.push_back(std::move(it));
    }
  }
  // No item at all: nothing to be nested in.
  for (std::span<const NodeId> w : waiting) {
    for (LayoutItem& it : loose_run_items(c, w, style, types::Pt::zero())) out.push_back(std::move(it));
  }
  return out;
}

namespace {

// One "LI" box around a group of terms and descriptions; nothing for an empty group.
void close_group(std::vector<LayoutItem>& group, std::vector<LayoutItem>& out, const style::ComputedStyle& dl) {
  if (group.empty()) return;
  auto box = flowable::ContainerFlowable::new_pt(
      layout_children_to_flowables(std::move(group), std::nullopt, static_cast<std::uint8_t>(dl.text_align)),
      dl.font_size, dl.root_font_size);
  box.tag_role = shared_role("LI");
  take_edge_breaks(box);
  out.push_back(block_item(std::make_unique<flowable::ContainerFlowable>(std::move(box))));
  group.clear();
}

}  // namespace

std::vector<LayoutItem> definition_list_children_flowables(Converter& c, NodeId dl,
                                                           const style::ComputedStyle& style) {
  std::vector<LayoutItem> out;
  std::vector<LayoutItem> group;
  bool has_description = false;
  for (NodeId child : c.dom.children(dl)) {
    std::string_view name = c.dom.is_element(child) ? c.dom.name(child) : std::string_view();
    // Nothing comes of it, so it closes no group.
    if (never_drawn(name)) continue;
    bool into_group = true;
    if (name == "dt") {
      if (!group.empty() && has_description) {
        close_group(group, out, style);
        has_description = false;
      }
    } else if (name == "dd") {
      has_description = true;
    } else {
      close_group(group, out, style);
      has_description = false;
      into_group = false;
    }
    std::vector<LayoutItem> items = node_to_flowables(c, child, style);
    std::vector<LayoutItem>& target = into_group ? group : out;
    for (LayoutItem& it : items) target.push_back(std::move(it));
  }
  close_group(group, out, style);
  return out;
}

}  // namespace vellora::html::detail
