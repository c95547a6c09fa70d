// ::before and ::after: generated text joined to an element's flattened text, or a paragraph box of its own.
#include <utility>

#include "flowable/line_break.h"
#include "flowable/paragraph.h"
#include "html/detail/convert.h"
#include "html/text.h"

namespace vellora::html::detail {

namespace {

// The pseudo style and its transformed text, reported against its fonts; none when nothing is generated.
std::optional<std::pair<style::ComputedStyle, std::string>> generated(Converter& c, const style::ElementInfo& record,
                                                                       const style::ComputedStyle& style,
                                                                       std::span<const style::ElementInfo> ancestors,
                                                                       style::PseudoElement which) {
  auto pseudo = c.resolver.compute_pseudo_style(record, style, ancestors, which);
  if (!pseudo || !pseudo->content || pseudo->content->empty()) return std::nullopt;
  // Generated text is never white-space normalised; only its text-transform changes it, and its soft hyphens go:
  // it marks no place to cut a word.
  std::string text = flowable::without_soft_hyphens(apply_text_transform(*pseudo->content, pseudo->text_transform));
  report_missing_glyphs(c.glyph_report, c.fonts.get(), pseudo->to_text_style(), text);
  return std::make_pair(std::move(*pseudo), std::move(text));
}

}  // namespace

std::string pseudo_text_for(Converter& c, const style::ElementInfo& record, const style::ComputedStyle& style,
                            std::span<const style::ElementInfo> ancestors, style::PseudoElement which) {
  auto g = generated(c, record, style, ancestors, which);
  return g ? std::move(g->second) : std::string();
}

std::vector<LayoutItem> pseudo_items_for(Converter& c, const style::ElementInfo& record,
                                         const style::ComputedStyle& style,
                                         std::span<const style::ElementInfo> ancestors, style::PseudoElement which) {
  auto g = generated(c, record, style, ancestors, which);
  if (!g) return {};
  const style::ComputedStyle& ps = g->first;
  using style::WhiteSpaceMode;
  const bool preserve = keeps_white_space(ps.white_space);
  // Tabs are expanded here and not in the joined text, which the element's own paragraph expands.
  std::string text = preserve ? expand_tabs(std::move(g->second)) : std::move(g->second);
  flowable::Paragraph p = flowable::Paragraph(std::move(text)).with_style(ps.to_text_style());
  p.preserve_spaces = preserve;
  p.no_wrap = ps.white_space == WhiteSpaceMode::Pre || ps.white_space == WhiteSpaceMode::NoWrap;
  p.cell_wrap = c.in_table_cell ? 1 : 0;
  p.text_align = static_cast<std::uint8_t>(ps.text_align);
  p.pagination_spec = ps.pagination;
  p = std::move(p).with_font_registry(c.fonts);
  // Generated text beside blocks is a paragraph of its own in the structure, so tagged output reads it.
  p.tag_role = shared_role("P");

  LayoutItem item = block_item(std::make_unique<flowable::Paragraph>(std::move(p)), definite_basis(ps.flex_basis));
  using style::DisplayMode;
  switch (ps.display) {
    case DisplayMode::Inline:
    case DisplayMode::InlineBlock:
    case DisplayMode::InlineTable:
    case DisplayMode::InlineFlex:
    case DisplayMode::InlineGrid:
      item.kind = LayoutKind::InlineBlock;
      item.align = static_cast<flowable::VerticalAlign>(ps.vertical_align);
      break;
    default:
      break;
  }
  item.flex_grow = ps.flex_grow;
  item.flex_shrink = ps.flex_shrink;
  std::vector<LayoutItem> out;
  out.push_back(std::move(item));
  return out;
}

std::vector<LayoutItem> inject_pseudo_items(std::vector<LayoutItem> items, const std::vector<LayoutItem>& before,
                                            const std::vector<LayoutItem>& after) {
  auto copy = [](const LayoutItem& item) {
    LayoutItem out;
    out.kind = item.kind;
    out.align = item.align;
    out.flex_grow = item.flex_grow;
    out.flex_shrink = item.flex_shrink;
    out.order = item.order;
    out.flowable = item.flowable->clone_box();
    out.flex_basis = item.flex_basis;
    return out;
  };
  if (before.empty()) {
    for (const LayoutItem& a : after) items.push_back(copy(a));
    return items;
  }
  std::vector<LayoutItem> out;
  out.reserve(before.size() + items.size() + after.size());
  for (const LayoutItem& b : before) out.push_back(copy(b));
  for (LayoutItem& i : items) out.push_back(std::move(i));
  for (const LayoutItem& a : after) out.push_back(copy(a));
  return out;
}

}  // namespace vellora::html::detail
