// Element kinds: paragraph-like elements, preformatted text, stray list items, breaks and rules, generic block
// containers, and the elements that dissolve into their children.
#include <array>
#include <string>
#include <utility>

#include "flowable/leaf.h"
#include "flowable/line_break.h"
#include "flowable/paragraph.h"
#include "html/detail/convert.h"
#include "html/detail/structures.h"
#include "html/text.h"

namespace vellora::html::detail {

namespace {

using style::DisplayMode;

enum class Kind { ParagraphLike, Preformatted, StrayListItem, LineBreak, Rule, List, Image, InlineSvg, Table, Generic, Other };

struct TagKind {
  std::string_view tag;
  Kind kind;
  std::string_view role;
};

// A tag's structure role; a tag with a role keeps it when its display makes it a flex or grid container.
constexpr std::array<TagKind, 30> kTagKinds = {{
    {"p", Kind::ParagraphLike, "P"},       {"h1", Kind::ParagraphLike, "H1"},
    {"h2", Kind::ParagraphLike, "H2"},     {"h3", Kind::ParagraphLike, "H3"},
    {"h4", Kind::ParagraphLike, "H4"},     {"h5", Kind::ParagraphLike, "H5"},
    {"h6", Kind::ParagraphLike, "H6"},     {"pre", Kind::Preformatted, "Code"},
    {"li", Kind::StrayListItem, "LI"},     {"br", Kind::LineBreak, ""},
    {"hr", Kind::Rule, ""},                {"ul", Kind::List, "L"},
    {"ol", Kind::List, "L"},               {"img", Kind::Image, ""},
    {"svg", Kind::InlineSvg, ""},          {"table", Kind::Table, ""},
    {"dl", Kind::Generic, ""},         {"dt", Kind::Generic, ""},
    {"dd", Kind::Generic, ""},             {"div", Kind::Generic, ""},
    {"nav", Kind::Generic, ""},            {"span", Kind::Generic, ""},
    {"main", Kind::Generic, ""},           {"aside", Kind::Generic, ""},
    {"header", Kind::Generic, ""},         {"footer", Kind::Generic, ""},
    {"section", Kind::Generic, ""},        {"article", Kind::Generic, ""},
    {"blockquote", Kind::Generic, ""},     {"", Kind::Other, ""},
}};

const TagKind& kind_of(const Dom& dom, NodeId element, std::string_view tag) {
  for (const TagKind& k : kTagKinds) {
    if (k.tag != tag) continue;
    const bool replaced = k.kind == Kind::Image || k.kind == Kind::InlineSvg || k.kind == Kind::LineBreak ||
                          k.kind == Kind::Rule;
    return !replaced || in_replaced_namespace(dom, element) ? k : kTagKinds.back();
  }
  return kTagKinds.back();
}

// The role of a definition-list container box: "L" for dl, "Lbl" for dt, "LBody" for dd.
std::optional<std::string_view> definition_list_container_role(std::string_view tag) {
  if (tag == "dl") return "L";
  if (tag == "dt") return "Lbl";
  if (tag == "dd") return "LBody";
  return std::nullopt;
}

// The role of the paragraph of an inline-only dt or dd.
std::optional<std::string_view> definition_list_inline_text_role(std::string_view tag) {
  if (tag == "dt") return "Lbl";
  if (tag == "dd") return "LBody";
  return std::nullopt;
}

// Before text, the element's visible text, after text, joined without separators. The generated text comes
// first: gathering the element's text extends the ancestor list, which may move the element's record. The
// positioned elements that leave the text go to `placed`.
std::string combined_text(Converter& c, const ElementParts& parts, std::span<const style::ElementInfo> ancestors,
                          style::WhiteSpaceMode mode, bool timed, std::vector<LayoutItem>& placed) {
  std::string before = pseudo_text_for(c, parts.record, parts.style, ancestors, style::PseudoElement::Before);
  std::string after = pseudo_text_for(c, parts.record, parts.style, ancestors, style::PseudoElement::After);
  SpanTimer t(c.timing() && timed);
  std::string text;
  {
    OutOfFlowScope scope(c, &placed);
    text = visible_text(c, parts.node, parts.style, mode);
  }
  if (timed) c.span("story.text.extract", t);
  if (before.empty() && after.empty()) return text;
  return before + text + after;
}

// A block's children between its generated boxes. The runs of a block whose inline content is split only by its
// pictures and breaks keep the block's white space, and its generated text joins the first and last of them where
// its paragraph would have held it.
std::vector<LayoutItem> block_children(Converter& c, ElementParts& parts, InlineContent content) {
  if (content != InlineContent::SplitByPictures) return dissolve_into_children(c, parts);
  RunEdges edges;
  // Styled against the ancestors without the element's own record, as the generated boxes were.
  std::span<const style::ElementInfo> outer(c.ancestors.data(), c.ancestors.size() - 1);
  if (!parts.before.empty()) {
    edges.before = pseudo_text_for(c, parts.record, parts.style, outer, style::PseudoElement::Before);
  }
  if (!parts.after.empty()) {
    edges.after = pseudo_text_for(c, parts.record, parts.style, outer, style::PseudoElement::After);
  }
  std::vector<LayoutItem> children;
  {
    SplitBlockScope split(c, parts.style.white_space);
    children = collect_children(c, parts.node, parts.style, &edges);
  }
  static const std::vector<LayoutItem> kNone;
  return inject_pseudo_items(std::move(children), edges.before_joined ? kNone : parts.before,
                             edges.after_joined ? kNone : parts.after);
}

std::vector<LayoutItem> paragraph_like(Converter& c, ElementParts& parts, std::string_view role) {
  const InlineContent content = inline_content_of(c, parts.node, parts.style);
  if (content == InlineContent::Text) {
    std::vector<LayoutItem> items;
    std::string text = combined_text(c, parts, c.ancestors, parts.style.white_space, true, items);
    if (text.empty()) return container_flowables_with_role(std::move(items), parts.style, role);
    ParagraphOptions options;
    options.role = role;
    options.timed = true;
    items.push_back(element_paragraph(c, std::move(text), parts.style, options));
    return container_flowables_with_role(std::move(items), parts.style, std::nullopt);
  }
  return container_flowables_with_role(block_children(c, parts, content), parts.style, role);
}

// A pre's white space is its own computed one, except that a pre left at `pre` around one element (white space
// aside) wraps when that element does: code style sheets set pre-wrap on `pre code` alone. No other descendant is
// read, since the built-in sheet gives `code` the value `pre`, which would undo a pre's own pre-wrap.
style::WhiteSpaceMode preformatted_white_space(Converter& c, const ElementParts& parts) {
  using style::WhiteSpaceMode;
  const WhiteSpaceMode own = parts.style.white_space;
  if (own != WhiteSpaceMode::Pre) return own;
  std::optional<NodeId> only;
  for (NodeId child : c.dom.children(parts.node)) {
    if (c.dom.is_element(child)) {
      if (only) return own;
      only = child;
    } else if (c.dom.kind(child) == NodeKind::Text &&
               !flowable::trim_breaking_white_space(c.dom.text(child)).empty()) {
      return own;
    }
  }
  if (!only) return own;
  style::SharedStyle inner =
      c.styles.compute(c.record(*only), parts.style, c.dom.attribute(*only, "style"), c.ancestors);
  const WhiteSpaceMode ws = inner->white_space;
  return ws == WhiteSpaceMode::PreWrap || ws == WhiteSpaceMode::BreakSpaces ? ws : own;
}

std::vector<LayoutItem> preformatted(Converter& c, ElementParts& parts) {
  const style::WhiteSpaceMode mode = preformatted_white_space(c, parts);
  std::vector<LayoutItem> items;
  std::string text = combined_text(c, parts, c.ancestors, mode, true, items);
  if (text.empty()) return container_flowables_with_role(std::move(items), parts.style, std::nullopt);
  ParagraphOptions options;
  options.role = "Code";
  options.white_space = mode;
  options.timed = true;
  items.push_back(element_paragraph(c, std::move(text), parts.style, options));
  return container_flowables_with_role(std::move(items), parts.style, std::nullopt);
}

std::vector<LayoutItem> stray_list_item(Converter& c, ElementParts& parts, std::string_view role) {
  std::string text = visible_text(c, parts.node, parts.style, parts.style.white_space);
  if (text.empty()) return container_flowables_with_role({}, parts.style, role);
  // The marker prefix is not transformed; the text is transformed once, here.
  std::string marked = "- " + apply_text_transform(text, parts.style.text_transform);
  ParagraphOptions options;
  options.role = role;
  options.transform = false;
  std::vector<LayoutItem> items;
  items.push_back(element_paragraph(c, std::move(marked), parts.style, options));
  items.back().flex_basis = definite_basis(parts.style.flex_basis);
  return items;
}

std::vector<LayoutItem> spacer_item(types::Pt height, const style::ComputedStyle& style) {
  std::vector<LayoutItem> items;
  items.push_back(block_item(std::make_unique<flowable::Spacer>(height), definite_basis(style.flex_basis)));
  return items;
}

std::vector<LayoutItem> rule_items(const style::ComputedStyle& style) {
  // A rule is vertical space only: half a line.
  return spacer_item(style.to_text_style().line_height * 0.5f, style);
}

std::vector<LayoutItem> generic_container(Converter& c, ElementParts& parts) {
  const std::string& tag = parts.record.tag;
  DisplayMode d = parts.style.display;
  if (d == DisplayMode::Table || d == DisplayMode::InlineTable) return css_table_items(c, parts);
  std::optional<std::string_view> container_role = definition_list_container_role(tag);
  std::optional<std::string_view> box_role_inline;
  if (tag == "dl") box_role_inline = "L";
  const InlineContent content = d == DisplayMode::Block || d == DisplayMode::InlineBlock
                                    ? inline_content_of(c, parts.node, parts.style)
                                    : InlineContent::WithBlocks;
  if (content == InlineContent::Text) {
    ParagraphOptions options;
    // The text is a paragraph of the structure, so tagged output reads it; the box around it keeps no role.
    options.role = definition_list_inline_text_role(tag).value_or("P");
    // Here the generated text is styled against the ancestors without the element's own record.
    std::span<const style::ElementInfo> outer(c.ancestors.data(), c.ancestors.size() - 1);
    std::vector<LayoutItem> items;
    std::string text = combined_text(c, parts, outer, parts.style.white_space, false, items);
    if (text.empty()) return container_flowables_with_role(std::move(items), parts.style, box_role_inline);
    items.push_back(element_paragraph(c, std::move(text), parts.style, options));
    return container_flowables_with_role(std::move(items), parts.style, box_role_inline);
  }
  // A definition list groups its children when it is split, whatever splits it.
  std::vector<LayoutItem> children =
      tag == "dl" ? inject_pseudo_items(definition_list_children_flowables(c, parts.node, parts.style), parts.before,
                                        parts.after)
                  : block_children(c, parts, content);
  return container_flowables_with_role(std::move(children), parts.style, container_role);
}

std::vector<LayoutItem> list_items(Converter& c, ElementParts& parts, std::string_view role) {
  std::vector<LayoutItem> items = list_flowables(c, parts.node, parts.style);
  items = inject_pseudo_items(std::move(items), parts.before, parts.after);
  return container_flowables_with_role(std::move(items), parts.style, role);
}

// Whether the kind holds children of its own, so a flex or grid display makes it a flex or grid container.
bool holds_children(Kind k) {
  switch (k) {
    case Kind::LineBreak:
    case Kind::Rule:
    case Kind::Image:
    case Kind::InlineSvg:
    case Kind::Table:
      return false;
    default:
      return true;
  }
}

}  // namespace

LayoutItem element_paragraph(Converter& c, std::string text, const style::ComputedStyle& style,
                             const ParagraphOptions& options) {
  if (options.transform) {
    SpanTimer t(c.timing() && options.timed);
    text = apply_text_transform(text, style.text_transform);
    if (options.timed) c.span("story.text.transform", t);
  }
  using style::WhiteSpaceMode;
  WhiteSpaceMode ws = options.white_space.value_or(style.white_space);
  bool preserve = keeps_white_space(ws);
  bool no_wrap = ws == WhiteSpaceMode::Pre || ws == WhiteSpaceMode::NoWrap;
  if (preserve) text = expand_tabs(without_final_line_feed(std::move(text)));
  flowable::TextStyle text_style = style.to_text_style();
  {
    SpanTimer t(c.timing() && options.timed);
    report_missing_glyphs(c.glyph_report, c.fonts.get(), text_style, text);
    if (options.timed) c.span("story.glyph.report", t);
  }
  flowable::Paragraph p = flowable::Paragraph(std::move(text)).with_style(std::move(text_style));
  p.preserve_spaces = preserve ? 1 : 0;
  p.no_wrap = no_wrap ? 1 : 0;
  p.cell_wrap = c.in_table_cell ? 1 : 0;
  p.text_align = static_cast<std::uint8_t>(style.text_align);
  p.pagination_spec = style.pagination;
  p = std::move(p).with_font_registry(c.fonts);
  if (options.role) p.tag_role = shared_role(*options.role);
  return block_item(std::make_unique<flowable::Paragraph>(std::move(p)));
}

std::vector<LayoutItem> line_break_items(const style::ComputedStyle& style) {
  types::Pt line = style.to_text_style().line_height;
  return spacer_item(style.font_size > line ? style.font_size : line, style);
}

std::vector<LayoutItem> dissolve_into_children(Converter& c, ElementParts& parts) {
  std::vector<LayoutItem> children = collect_children(c, parts.node, parts.style);
  return inject_pseudo_items(std::move(children), parts.before, parts.after);
}

std::vector<LayoutItem> element_kind_items(Converter& c, ElementParts& parts) {
  const TagKind& k = kind_of(c.dom, parts.node, parts.record.tag);
  const DisplayMode d = parts.style.display;
  // The display the author sets wins over the tag: a flex or grid display makes a flex or grid container of
  // any tag that holds children, and the tag keeps its structure role. Other tags draw the box their display
  // gives them, as a generic container without a structure role; with any other display they leave no box of
  // their own, and their items still go through the finishing steps.
  const bool flex = is_flex_or_grid(d) && holds_children(k.kind);
  if (!flex && k.kind == Kind::Other && d != DisplayMode::Block && d != DisplayMode::InlineBlock &&
      d != DisplayMode::Table && d != DisplayMode::InlineTable) {
    return dissolve_into_children(c, parts);
  }
  // What the box holds stands below the story's top level.
  FlagScope in_box(c.in_box);
  if (flex) {
    std::optional<std::string_view> role;
    if (!k.role.empty()) role = k.role;
    return flex_container_flowables(c, parts.node, parts.style, role);
  }
  switch (k.kind) {
    case Kind::ParagraphLike:
      return paragraph_like(c, parts, k.role);
    case Kind::Preformatted:
      return preformatted(c, parts);
    case Kind::StrayListItem:
      return stray_list_item(c, parts, k.role);
    case Kind::LineBreak:
      return line_break_items(parts.style);
    case Kind::Rule:
      return rule_items(parts.style);
    case Kind::List:
      return list_items(c, parts, k.role);
    case Kind::Image:
      return image_items(c, parts);
    case Kind::InlineSvg:
      return inline_svg_items(c, parts);
    case Kind::Table:
      return table_element_items(c, parts);
    case Kind::Generic:
    case Kind::Other:
      break;
  }
  return generic_container(c, parts);
}

}  // namespace vellora::html::detail
