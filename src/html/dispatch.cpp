// The node dispatch: text nodes become paragraphs; elements are prepared (record, style, flex basis, owner
// metadata, pseudo-elements), converted by their kind and finished (positioning, flex values, metadata wrapper,
// inline-block marking).
#include <cmath>
#include <optional>
#include <utility>

#include "base/stack.h"
#include "flowable/leaf.h"
#include "flowable/meta.h"
#include "flowable/positioned.h"
#include "html/detail/convert.h"
#include "html/detail/structures.h"
#include "html/limits.h"
#include "html/owner_metadata.h"
#include "html/text.h"
#include "style/limits.h"

namespace vellora::html::detail {

namespace {

using style::DisplayMode;
using style::PositionMode;

// The fixed-point value nearest to 0.01 pt: the height of the anchor that gives a box-less element's metadata a
// place on the page.
const types::Pt kMetadataAnchorHeight = types::Pt::from_milli(10);

// The block-level form of an inline-level display; other displays stay as they are.
DisplayMode block_level_form(DisplayMode d) {
  switch (d) {
    case DisplayMode::Inline:
    case DisplayMode::InlineBlock:
      return DisplayMode::Block;
    case DisplayMode::InlineFlex:
      return DisplayMode::Flex;
    case DisplayMode::InlineGrid:
      return DisplayMode::Grid;
    case DisplayMode::InlineTable:
      return DisplayMode::Table;
    default:
      return d;
  }
}

bool is_out_of_flow(const style::ComputedStyle& s) {
  return s.position == PositionMode::Absolute || s.position == PositionMode::Fixed;
}

bool is_inline_level_box(DisplayMode d) {
  return d == DisplayMode::InlineBlock || d == DisplayMode::InlineTable || d == DisplayMode::InlineFlex ||
         d == DisplayMode::InlineGrid;
}

// The room an element without content takes in a flex row: its width, with its horizontal padding and borders
// (unless the width already holds them) and margins, as one length. Em and rem are of the element's own font
// sizes and auto margins count 0; only a percentage stays to be resolved against the row.
flowable::LengthSpec outer_width_basis(const style::ComputedStyle& s) {
  using flowable::LengthSpec;
  flowable::CalcLength sum;
  bool percent = false;
  auto add = [&](const LengthSpec& l) {
    switch (l.kind) {
      case LengthSpec::Kind::Percent:
        sum.percent += l.factor;
        percent = true;
        break;
      case LengthSpec::Kind::Calc:
        sum.percent += l.calc.percent;
        percent = percent || l.calc.percent != 0.0f;
        sum.pt = sum.pt + LengthSpec::Calc({l.calc.pt, 0.0f, l.calc.em, l.calc.rem})
                              .resolve_width({}, s.font_size, s.root_font_size);
        break;
      default:  // points, em and rem; auto, inherit and initial give 0
        sum.pt = sum.pt + l.resolve_width({}, s.font_size, s.root_font_size);
        break;
    }
  };
  if (s.box_sizing != types::BoxSizingMode::BorderBox) {
    add(s.padding.left);
    add(s.padding.right);
    add(s.border_width.left);
    add(s.border_width.right);
  }
  add(s.margin.left);
  add(s.margin.right);
  if (!percent && sum.pt == types::Pt()) return s.width;  // nothing around the width
  add(s.width);
  return percent ? LengthSpec::Calc(sum) : LengthSpec::Points(sum.pt);
}

// A negative grow or shrink counts as 0, and so does NaN.
float non_negative(float v) { return std::isnan(v) || v < 0.0f ? 0.0f : v; }

std::vector<LayoutItem> text_node_items(Converter& c, NodeId node, const style::ComputedStyle& parent) {
  c.count("story.text_nodes", "count", 1);
  SpanTimer normalize(c.timing());
  std::string text = normalize_text(c.dom.text(node), parent.white_space);
  c.span("story.text.normalize", normalize);
  if (text.empty()) return {};
  ParagraphOptions options;
  options.role = "P";
  options.timed = true;
  std::vector<LayoutItem> out;
  out.push_back(element_paragraph(c, std::move(text), parent, options));
  return out;
}

// One box for several items: an anonymous container that is the containing block of what it holds.
flowable::BoxedFlowable positioned_inner(std::vector<LayoutItem> items, const style::ComputedStyle& style) {
  if (items.size() == 1) return std::move(items.front().flowable);
  auto box = flowable::ContainerFlowable::new_pt(
      layout_children_to_flowables(std::move(items), std::nullopt, static_cast<std::uint8_t>(style.text_align)),
      style.font_size, style.root_font_size);
  box.establishes_containing_block = true;
  take_edge_breaks(box);
  return std::make_unique<flowable::ContainerFlowable>(std::move(box));
}

std::vector<LayoutItem> position_items(std::vector<LayoutItem> items, const style::ComputedStyle& style) {
  if (items.empty() || style.position == PositionMode::Static) return items;
  flowable::BoxedFlowable wrapper;
  if (style.position == PositionMode::Relative) {
    auto rel = std::make_unique<flowable::RelativePositionedFlowable>();
    rel->left = style.inset_left;
    rel->top = style.inset_top;
    rel->right = style.inset_right;
    rel->bottom = style.inset_bottom;
    rel->pagination_spec = style.pagination;
    rel->inner = positioned_inner(std::move(items), style);
    take_edge_breaks(rel->pagination_spec, rel->inner.get(), rel->inner.get());
    rel->em_base = style.font_size;
    rel->rem_base = style.root_font_size;
    wrapper = std::move(rel);
  } else {
    auto abs = std::make_unique<flowable::AbsolutePositionedFlowable>();
    abs->left = style.inset_left;
    abs->top = style.inset_top;
    abs->right = style.inset_right;
    abs->bottom = style.inset_bottom;
    abs->width = style.width;
    abs->height = style.height;
    abs->pagination_spec = style.pagination;
    abs->inner = positioned_inner(std::move(items), style);
    abs->em_base = style.font_size;
    abs->rem_base = style.root_font_size;
    abs->z = style.z_index;
    abs->fixed = style.position == PositionMode::Fixed;
    wrapper = std::move(abs);
  }
  LayoutItem item = block_item(std::move(wrapper), definite_basis(style.flex_basis));
  item.flex_grow = style.flex_grow;
  item.flex_shrink = style.flex_shrink;
  std::vector<LayoutItem> out;
  out.push_back(std::move(item));
  return out;
}

}  // namespace

bool leaves_text(const style::ComputedStyle& authored) {
  return is_out_of_flow(authored) && block_level_form(authored.display) != authored.display;
}

style::SharedStyle converted_style(Converter& c, std::string_view tag, style::SharedStyle authored,
                                   Standing standing) {
  const DisplayMode block = block_level_form(authored->display);
  if (block == authored->display) return authored;
  const bool item = standing == Standing::FlexItem && tag != "img" && tag != "svg" && tag != "br";
  if (!item && !is_out_of_flow(*authored)) return authored;
  if (auto hit = c.block_level.find(authored.get()); hit != c.block_level.end()) return hit->second.second;
  auto copy = std::make_shared<style::ComputedStyle>(*authored);
  copy->display = block;
  style::SharedStyle made = std::move(copy);
  c.styles.adopt(made);
  // Bounded like the style sharing: past it, styles are unshared anyway.
  if (c.block_level.size() < style::kMaxSharedStyles) c.block_level.emplace(authored.get(), std::pair(authored, made));
  return made;
}

bool take_out_of_flow(Converter& c, NodeId element, style::ElementInfo& record, const style::SharedStyle& authored,
                      const style::ComputedStyle& parent) {
  if (c.out_of_flow == nullptr || !leaves_text(*authored)) return false;
  std::vector<LayoutItem>* target = c.out_of_flow;
  // The element's own text is its own: a paragraph inside it keeps what it meets.
  OutOfFlowScope own(c, nullptr);
  PreparedElement prepared{std::move(record), converted_style(c, c.dom.name(element), authored, Standing::InFlow),
                           true};
  for (LayoutItem& item : prepared_element_items(c, element, parent, std::move(prepared))) {
    target->push_back(std::move(item));
  }
  return true;
}

PreparedElement prepare_element(Converter& c, NodeId node, const style::ComputedStyle& parent, Standing standing) {
  c.count("story.elements", "count", 1);
  SpanTimer info_timer(c.timing());
  PreparedElement out{c.record(node), nullptr};
  c.span("story.element_info", info_timer);
  c.count("story.classes", "count", out.record.classes.size());
  c.count("story.attrs", "count", out.record.attributes.size());

  std::optional<std::string_view> inline_style = c.dom.attribute(node, "style");
  if (inline_style) c.count("story.inline_style", "count", 1);
  SpanTimer style_timer(c.timing());
  style::SharedStyle authored = c.styles.compute(out.record, parent, inline_style, c.ancestors);
  c.span("story.style.compute", style_timer);
  out.leaves_text = leaves_text(*authored);
  out.style = converted_style(c, out.record.tag, std::move(authored), standing);
  return out;
}

std::vector<LayoutItem> prepared_element_items(Converter& c, NodeId node, const style::ComputedStyle& parent,
                                               PreparedElement prepared) {
  style::ElementInfo& record = prepared.record;
  style::SharedStyle& shared = prepared.style;
  MetadataPairs author_pairs;
  if (auto vlr = c.dom.attribute(node, "data-vlr")) author_pairs = parse_author_pairs(*vlr);
  // The computed style may be shared with other elements; a change below goes to a copy of the element's own.
  std::shared_ptr<style::ComputedStyle> changed;
  auto edit = [&]() -> style::ComputedStyle& {
    if (!changed) changed = std::make_shared<style::ComputedStyle>(*shared);
    return *changed;
  };

  // A flex or grid item brings its basis, or else its width as the basis; an item with content then sizes by
  // the basis alone.
  std::optional<flowable::LengthSpec> item_basis;
  if (is_flex_or_grid(parent.display)) {
    bool renderable = node_has_renderable_content(c.dom, node);
    if (is_definite(shared->flex_basis)) {
      item_basis = shared->flex_basis;
    } else if (is_definite(shared->width)) {
      // An item with content fills its basis; one without takes its whole box as its basis. In a row a box whose
      // width holds a percentage fills that slot, so that the percentage is resolved once, against the row (a
      // length width already fills it and keeps the box from shrinking below it); in a column it keeps its width.
      const flowable::LengthSpec& w = shared->width;
      const bool percentage = w.kind == flowable::LengthSpec::Kind::Percent ||
                              (w.kind == flowable::LengthSpec::Kind::Calc && w.calc.percent != 0.0f);
      const bool row = parent.display == DisplayMode::Grid || parent.display == DisplayMode::InlineGrid ||
                       parent.flex_direction == style::FlexDirectionMode::Row;
      item_basis = renderable ? w : outer_width_basis(*shared);
      if (renderable || (row && percentage)) edit().width = flowable::LengthSpec::Auto();
    }
  }

  for (const std::string& cls : record.classes) {
    if (cls == "keep-together") edit().pagination.break_inside = flowable::BreakInside::Avoid;
  }
  if (changed) {
    shared = std::move(changed);
    c.styles.adopt(shared);
  }
  const style::ComputedStyle* style = shared.get();

  // Built before the display test, as hidden elements still decide theirs.
  MetadataPairs owner;
  if (wants_owner_metadata(record, author_pairs, style->position)) {
    owner = authored_owner_metadata(author_pairs, record, c.ancestors);
  }

  if (style->display == DisplayMode::None) return {};

  const bool joins = style->display == DisplayMode::Inline || style->display == DisplayMode::Contents;
  // Read before the record moves into the ancestor list.
  const bool replaced = in_replaced_namespace(c.dom, node);
  const bool is_br = replaced && record.tag == "br", is_img = replaced && record.tag == "img",
             is_svg = replaced && record.tag == "svg";
  const bool dissolves = joins && !is_br && !is_img && !is_svg;
  // In a split block an inline element's generated text is no more drawn than in the block's paragraph.
  std::vector<LayoutItem> before, after;
  if (!dissolves || !c.split_white_space) {
    before = pseudo_items_for(c, record, *style, c.ancestors, style::PseudoElement::Before);
    after = pseudo_items_for(c, record, *style, c.ancestors, style::PseudoElement::After);
  }

  AncestorScope scope(c, std::move(record), node);
  ElementParts parts{node, *style, c.ancestors.back(), std::move(before), std::move(after)};

  std::vector<LayoutItem> items;
  std::optional<size_t> set_aside;
  if (joins) {
    if (is_br) {
      items = line_break_items(*style);
    } else if (is_img) {
      items = image_items(c, parts);
    } else if (is_svg) {
      items = inline_svg_items(c, parts);
    } else {
      // An inline element leaves no box: its content joins the parent's flow, without metadata or wrappers.
      std::vector<LayoutItem> children = collect_children(c, node, *style);
      return inject_pseudo_items(std::move(children), parts.before, parts.after);
    }
  } else {
    // A fixed element inside a box is placed against the page, so it goes to the story's top level: its place
    // there is kept now, so the fixed elements inside it follow it.
    if (c.in_box && style->position == PositionMode::Fixed) {
      set_aside = c.fixed.size();
      c.fixed.emplace_back();
    }
    // A box's own text follows its own rules, whatever block it stands in.
    SplitBlockScope own_box(c, std::nullopt);
    items = element_kind_items(c, parts);
  }

  // Finishing, in this order: anchor, positioning, flex values, metadata wrapper, inline-block marking.
  if (items.empty() && !owner.empty()) {
    auto anchor = std::make_unique<flowable::Spacer>(kMetadataAnchorHeight);
    anchor->pagination_spec = style->pagination;
    LayoutItem item = block_item(std::move(anchor), definite_basis(style->flex_basis));
    item.flex_grow = style->flex_grow;
    item.flex_shrink = style->flex_shrink;
    item.order = style->order;
    items.push_back(std::move(item));
  }
  items = position_items(std::move(items), *style);
  for (LayoutItem& item : items) {
    item.flex_grow = non_negative(style->flex_grow);
    item.flex_shrink = non_negative(style->flex_shrink);
    item.order = style->order;
    if (item_basis) item.flex_basis = item_basis;
  }
  if (!owner.empty()) {
    for (LayoutItem& item : items) {
      item.flowable = std::make_unique<flowable::MetaFlowable>(std::move(item.flowable), owner);
    }
  }
  if (is_inline_level_box(style->display)) {
    for (LayoutItem& item : items) {
      item.kind = LayoutKind::InlineBlock;
      item.align = static_cast<flowable::VerticalAlign>(style->vertical_align);
    }
  }
  if (set_aside) {
    // Positioning gives the element one box.
    if (!items.empty()) c.fixed[*set_aside] = std::move(items.front());
    return {};
  }
  return items;
}

std::vector<LayoutItem> node_to_flowables(Converter& c, NodeId node, const style::ComputedStyle& parent_style,
                                          Standing standing) {
  // The conversion recurses per element level; a thread with too small a stack for the document loses its
  // deepest content instead of overflowing.
  if (base::stack_headroom_below(kMinConvertStackHeadroomBytes)) return {};
  switch (c.dom.kind(node)) {
    case NodeKind::Text:
      return text_node_items(c, node, parent_style);
    case NodeKind::Element:
      if (never_drawn(c.dom.name(node))) return {};
      return prepared_element_items(c, node, parent_style, prepare_element(c, node, parent_style, standing));
    default:
      return {};
  }
}

namespace {

// The elements a paragraph's text cannot hold: pictures, breaks and other replaced elements.
bool replaced_or_break(const Dom& dom, NodeId element) {
  const std::string_view name = dom.name(element);
  for (std::string_view replaced :
       {"br", "hr", "img", "svg", "video", "audio", "embed", "input", "canvas", "iframe", "object"}) {
    if (name == replaced) return in_replaced_namespace(dom, element);
  }
  return false;
}

bool is_inline_level(DisplayMode d) {
  return d == DisplayMode::Inline || d == DisplayMode::InlineBlock || d == DisplayMode::InlineFlex ||
         d == DisplayMode::InlineGrid || d == DisplayMode::Contents;
}

// Whether the ancestor list can take one more record without moving the ones it holds: the element kinds that
// ask about an element's content keep its record by reference meanwhile.
bool has_room_for_ancestor(const Converter& c) { return c.ancestors.size() < c.ancestors.capacity(); }

// Whether the inline content of an inline-level element holds, at any depth, an element the text cannot hold.
// Block-level descendants are not entered; hidden and out-of-flow ones are no part of the text. Each element is
// searched once per conversion, so nested paragraphs and inline blocks cost linear time. The element's record
// must be the last ancestor.
bool inline_content_breaks_text(Converter& c, NodeId element, const style::ComputedStyle& style) {
  if (!c.breaks_text.empty() && c.breaks_text[element].has_value()) return *c.breaks_text[element];
  // Past the stack the conversion keeps, the content converts to nothing anyway.
  if (base::stack_headroom_below(kMinConvertStackHeadroomBytes)) return false;
  bool found = false;
  for (NodeId child : c.dom.children(element)) {
    if (!c.dom.is_element(child)) continue;
    std::string_view name = c.dom.name(child);
    if (never_drawn(name)) continue;
    style::ElementInfo record = c.record(child);
    style::SharedStyle child_style = c.styles.compute(record, style, c.dom.attribute(child, "style"), c.ancestors);
    if (child_style->display == DisplayMode::None || leaves_text(*child_style)) continue;
    if (replaced_or_break(c.dom, child)) {
      found = true;
      break;
    }
    if (!is_inline_level(child_style->display) || !has_room_for_ancestor(c)) continue;
    AncestorScope scope(c, std::move(record), child);
    if (inline_content_breaks_text(c, child, *child_style)) {
      found = true;
      break;
    }
  }
  if (c.breaks_text.empty()) c.breaks_text.resize(c.dom.node_count());
  c.breaks_text[element] = found;
  return found;
}

}  // namespace

InlineContent inline_content_of(Converter& c, NodeId element, const style::ComputedStyle& style) {
  InlineContent content = InlineContent::Text;
  for (NodeId child : c.dom.children(element)) {
    if (!c.dom.is_element(child)) continue;
    if (never_drawn(c.dom.name(child))) continue;
    if (replaced_or_break(c.dom, child)) {
      content = InlineContent::SplitByPictures;
      continue;
    }
    style::ElementInfo record = c.record(child);
    // Through the shared table, so the child's own conversion later finds this style again.
    style::SharedStyle child_style = c.styles.compute(record, style, c.dom.attribute(child, "style"), c.ancestors);
    // A positioned element that leaves the text is no part of it.
    if (leaves_text(*child_style)) continue;
    if (!is_inline_level(child_style->display)) return InlineContent::WithBlocks;
    if (content == InlineContent::SplitByPictures || !has_room_for_ancestor(c)) continue;
    AncestorScope scope(c, std::move(record), child);
    if (inline_content_breaks_text(c, child, *child_style)) content = InlineContent::SplitByPictures;
  }
  return content;
}

}  // namespace vellora::html::detail
