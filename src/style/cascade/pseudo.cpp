// Styles of ::before and ::after boxes: a reduced cascade of the normal rules that name the pseudo-element, on
// top of what the box inherits from its element.
#include "style/cascade/resolver.h"
#include "style/declarations/apply_delta.h"

namespace vellora::style {

// Finds which pseudo-element a selector names, and computes the style of an element's ::before or
// ::after box. compute_pseudo_style collects the normal rule entries that match the element for
// the requested pseudo-element. It starts from the inherited fields of the element's own style,
// which serves as the parent. It then applies each entry's delta in cascade order, passing the
// element's font size, line height, root font size and the viewport for relative values, and then
// sets up the border styles.
PseudoElement first_pseudo_element(const SelectorPattern& pattern) {
  for (const SimpleSelector& compound : pattern.compounds) {
    for (const PseudoClass& p : compound.pseudos) {
      if (p.kind == PseudoClass::Kind::Before) return PseudoElement::Before;
      if (p.kind == PseudoClass::Kind::After) return PseudoElement::After;
    }
  }
  return PseudoElement::None;
}

std::optional<ComputedStyle> StyleResolver::compute_pseudo_style(const ElementInfo& element,
                                                                 const ComputedStyle& element_style,
                                                                 std::span<const ElementInfo> ancestors,
                                                                 PseudoElement request) const {
  if (request == PseudoElement::None) return std::nullopt;
  const auto kept = matching_entries(normal_rules_, normal_index_, element, ancestors, request);
  if (kept.empty()) return std::nullopt;
  ComputedStyle s = starting_style(element_style);
  for (const RuleEntry* e : kept) {
    apply_compact_delta(s, *e->delta, element_style, element_style.font_size, element_style.line_height,
                        element_style.root_font_size, viewport_width_, viewport_height_);
  }
  apply_border_style_mask(s);
  // A box whose content ends up absent or empty gets no style, so no pseudo box is made for it.
  if (!s.content || s.content->empty()) return std::nullopt;
  return s;
}

}  // namespace vellora::style
