// The cascade: an element's computed style from its parent, the root deltas, the matching rules, its `style`
// attribute and their !important halves, then the var() references its declarations left pending.
#include <algorithm>
#include <string>
#include <utility>
#include <variant>

#include "css/stylesheet.h"
#include "debug/json.h"
#include "style/cascade/resolver.h"
#include "style/cascade/style_debug.h"
#include "style/declarations/apply_delta.h"
#include "style/declarations/declarations.h"
#include "style/declarations/known_loss.h"
#include "style/values/custom_background.h"
#include "style/values/custom_color.h"
#include "style/values/custom_resolve.h"
#include "style/values/value_color.h"
#include "style/values/value_transform.h"

namespace vellora::style {

namespace {

using flowable::LengthSpec;

// What a pending expression replaces once resolved.
enum class SlotKind : uint8_t { Length, Transform, TextColor, Background, BorderColor, SideColor, FontFamily };

// One row of the pending table: the PendingVarSlots member that holds the expression, the kind of
// value it yields, and the single target member that kind needs: length for Length, ops with its
// parser for Transform, side for SideColor. The other kinds write fixed members and leave these
// pointers null.
struct PendingSlot {
  std::optional<std::string> PendingVarSlots::*expression;
  SlotKind kind;
  LengthSpec ComputedStyle::*length = nullptr;
  std::vector<TransformOp> ComputedStyle::*ops = nullptr;
  TransformListParser parser = nullptr;
  std::optional<types::Color> ComputedStyle::*side = nullptr;
};

// The pending expressions in the order they are resolved: colours resolve after the text colour, so that
// currentcolor in a background or border sees the element's final colour.
const PendingSlot kPendingSlots[] = {
    {&PendingVarSlots::width_var, SlotKind::Length, &ComputedStyle::width},
    {&PendingVarSlots::max_width_var, SlotKind::Length, &ComputedStyle::max_width},
    {&PendingVarSlots::height_var, SlotKind::Length, &ComputedStyle::height},
    {&PendingVarSlots::min_width_var, SlotKind::Length, &ComputedStyle::min_width},
    {&PendingVarSlots::min_height_var, SlotKind::Length, &ComputedStyle::min_height},
    {&PendingVarSlots::max_height_var, SlotKind::Length, &ComputedStyle::max_height},
    {&PendingVarSlots::inset_left_var, SlotKind::Length, &ComputedStyle::inset_left},
    {&PendingVarSlots::inset_top_var, SlotKind::Length, &ComputedStyle::inset_top},
    {&PendingVarSlots::inset_right_var, SlotKind::Length, &ComputedStyle::inset_right},
    {&PendingVarSlots::inset_bottom_var, SlotKind::Length, &ComputedStyle::inset_bottom},
    {&PendingVarSlots::flex_basis_var, SlotKind::Length, &ComputedStyle::flex_basis},
    {&PendingVarSlots::gap_var, SlotKind::Length, &ComputedStyle::gap},
    {&PendingVarSlots::translate_var, SlotKind::Transform, nullptr, &ComputedStyle::translate_ops,
     &transform_ops_from_translate_string},
    {&PendingVarSlots::rotate_var, SlotKind::Transform, nullptr, &ComputedStyle::rotate_ops,
     &transform_ops_from_rotate_string},
    {&PendingVarSlots::scale_var, SlotKind::Transform, nullptr, &ComputedStyle::scale_ops,
     &transform_ops_from_scale_string},
    {&PendingVarSlots::transform_var, SlotKind::Transform, nullptr, &ComputedStyle::transform_ops,
     &transform_ops_from_string},
    {&PendingVarSlots::color_var, SlotKind::TextColor},
    {&PendingVarSlots::background_var, SlotKind::Background},
    {&PendingVarSlots::border_color_var, SlotKind::BorderColor},
    {&PendingVarSlots::border_top_color_var, SlotKind::SideColor, nullptr, nullptr, nullptr,
     &ComputedStyle::border_top_color},
    {&PendingVarSlots::border_right_color_var, SlotKind::SideColor, nullptr, nullptr, nullptr,
     &ComputedStyle::border_right_color},
    {&PendingVarSlots::border_bottom_color_var, SlotKind::SideColor, nullptr, nullptr, nullptr,
     &ComputedStyle::border_bottom_color},
    {&PendingVarSlots::border_left_color_var, SlotKind::SideColor, nullptr, nullptr, nullptr,
     &ComputedStyle::border_left_color},
    {&PendingVarSlots::font_family_var, SlotKind::FontFamily},
};

using Resolved = std::variant<std::monostate, LengthSpec, std::vector<TransformOp>, ColorWithAlpha,
                              flowable::BackgroundPaint, FontStack>;

// One pending expression resolved against the style; monostate when it does not resolve. Only reads.
Resolved resolve_slot(const ComputedStyle& s, const PendingSlot& slot, const std::string& expression) {
  // Each kind goes to its own resolver over the style's custom property maps. Because this only
  // reads, resolve_pending_vars can call it once for reporting before any slot is written.
  switch (slot.kind) {
    case SlotKind::Length:
      if (auto l = resolve_custom_length_from_maps(s.custom_lengths, s.custom_var_refs, expression)) return *l;
      break;
    case SlotKind::Transform:
      if (auto ops = resolve_custom_transform_ops_from_maps(s.custom_var_refs, s.custom_raw_texts, expression,
                                                            slot.parser)) {
        return std::move(*ops);
      }
      break;
    case SlotKind::Background:
      // A background is first parsed as a whole background paint; if that fails, it falls through
      // and is tried as a colour, like the three colour kinds.
      if (auto paint = parse_background_paint_with_style(s, expression)) return std::move(*paint);
      [[fallthrough]];
    case SlotKind::TextColor:
    case SlotKind::BorderColor:
    case SlotKind::SideColor:
      if (auto c = resolve_custom_color_expr_with_alpha_inner(s, expression, 0)) return *c;
      break;
    case SlotKind::FontFamily:
      if (auto stack = resolve_custom_font_stack_from_maps(s.custom_font_stacks, s.custom_var_refs, expression)) {
        return std::move(*stack);
      }
      break;
  }
  return std::monostate{};
}

// Writes a resolved value where its expression belongs; returns whether a transform list changed.
bool write_resolved(ComputedStyle& s, const PendingSlot& slot, Resolved value) {
  // Dispatches on the alternative the variant holds; monostate matches no branch, so an unresolved
  // expression leaves the style unchanged and returns false.
  if (auto* l = std::get_if<LengthSpec>(&value)) {
    s.*slot.length = *l;
  } else if (auto* ops = std::get_if<std::vector<TransformOp>>(&value)) {
    s.*slot.ops = std::move(*ops);
    return true;
  } else if (auto* paint = std::get_if<flowable::BackgroundPaint>(&value)) {
    s.background_paint = std::move(*paint);
  } else if (auto* stack = std::get_if<FontStack>(&value)) {
    // An empty font stack changes nothing; otherwise its first family becomes font_name.
    if (!stack->empty()) {
      s.font_name = stack->front();
      s.font_stack = std::move(*stack);
    }
  } else if (auto* c = std::get_if<ColorWithAlpha>(&value)) {
    // Every colour kind except Background stores this opaque result; Background keeps the alpha
    // through background_from_resolved_color.
    const types::Color opaque = composite_over_white(c->color, c->alpha);
    switch (slot.kind) {
      case SlotKind::TextColor:
        s.color = opaque;
        break;
      case SlotKind::Background:
        // A background resolving to full transparency paints nothing.
        s.background = background_from_resolved_color(*c);
        break;
      case SlotKind::BorderColor:
        // The border-color shorthand sets the combined colour and all four sides; the side slots
        // come later in the table, so a resolved side colour overrides its own side afterwards.
        s.border_color = s.border_top_color = s.border_right_color = s.border_bottom_color = s.border_left_color =
            opaque;
        break;
      case SlotKind::SideColor:
        s.*slot.side = opaque;
        break;
      default:
        break;
    }
  }
  // Only a transform list reports a change, so that the caller knows to rebuild the combined
  // transform.
  return false;
}

// Resolves the pending expressions (emptying every slot) and the box-shadow colour reference. Returns the
// texts that did not resolve, in table order, when `unresolved` is asked for.
void resolve_pending_vars(ComputedStyle& s, bool is_root, std::vector<std::string>* unresolved) {
  // This reporting pass resolves every slot and discards the values. It runs only when a debug log
  // asked for the list, and before any slot is written.
  if (unresolved) {
    for (const PendingSlot& slot : kPendingSlots) {
      const auto& expression = s.*slot.expression;
      if (expression && std::holds_alternative<std::monostate>(resolve_slot(s, slot, *expression))) {
        unresolved->push_back(*expression);
      }
    }
  }
  // Descendants take the root's own final font size as their rem base.
  if (is_root) s.root_font_size = s.font_size;
  bool transforms_changed = false;
  for (const PendingSlot& slot : kPendingSlots) {
    // std::exchange empties each slot as it is read, so after the loop no expression is pending,
    // whether it resolved or not.
    std::optional<std::string> expression = std::exchange(s.*slot.expression, std::nullopt);
    if (!expression) continue;
    transforms_changed |= write_resolved(s, slot, resolve_slot(s, slot, *expression));
  }
  // The combined transform is rebuilt once after all four transform slots, not once per slot.
  if (transforms_changed) s.rebuild_transform();
  // A resolved shadow colour scales the shadow's own alpha, clamped to [0, 1]: 0.5 resolved over a
  // shadow alpha of 0.8 gives 0.4. The reference is then cleared.
  if (s.box_shadow && s.box_shadow->color_var) {
    BoxShadowSpec& shadow = *s.box_shadow;
    if (auto c = resolve_custom_color_expr_with_alpha_inner(s, *shadow.color_var, 0)) {
      shadow.color = c->color;
      shadow.alpha = std::clamp(c->alpha * shadow.alpha, 0.0f, 1.0f);
      shadow.color_var.reset();
    } else {
      // An unresolved shadow colour makes the shadow fully transparent and keeps its reference.
      shadow.alpha = 0.0f;
    }
  }
}

// The delta of an absent or refused style attribute; immutable, so sharing it between threads is safe.
const StyleDelta& empty_delta() {
  // A function-local static is initialised once, on the first call, and never changed afterwards.
  static const StyleDelta empty;
  return empty;
}

// The element's debug path: each ancestor's segment, root first, then the element's, joined by " > ".
std::string node_path(const ElementInfo& element, std::span<const ElementInfo> ancestors) {
  // With ancestors A, B and element E, the result is "A > B > E", each name formatted by
  // format_element_segment.
  std::string path;
  for (const ElementInfo& a : ancestors) {
    path += format_element_segment(a);
    path += " > ";
  }
  path += format_element_segment(element);
  return path;
}

}  // namespace

// Starts from initial_ and copies only the listed inheritable text properties from the parent;
// every other field keeps its value from initial_. The parent's custom property maps are copied
// whole, so var() references on this element see the inherited custom properties.
ComputedStyle StyleResolver::starting_style(const ComputedStyle& parent) const {
  ComputedStyle s = initial_;
  s.font_stack = parent.font_stack;
  s.font_name = parent.font_name;
  s.font_size = parent.font_size;
  s.line_height = parent.line_height;
  s.font_weight = parent.font_weight;
  s.font_style = parent.font_style;
  s.letter_spacing = parent.letter_spacing;
  s.root_font_size = parent.root_font_size;
  s.color = parent.color;
  s.text_decoration = parent.text_decoration;
  s.text_transform = parent.text_transform;
  s.text_align = parent.text_align;
  s.vertical_align = parent.vertical_align;
  s.white_space = parent.white_space;
  s.word_break = parent.word_break;
  s.list_style_type = parent.list_style_type;
  s.caption_side = parent.caption_side;
  // Flex container and item settings start over on every element: a nested row keeps its own.
  static_cast<CustomPropertyMaps&>(s) = static_cast<const CustomPropertyMaps&>(parent);
  return s;
}

// Takes candidate positions from the index, keeps the rules that fully match, and orders them by
// ascending specificity and then source order. The caller applies them in that order, so the
// strongest rule writes last and wins.
std::vector<const RuleEntry*> StyleResolver::matching_entries(const std::vector<RuleEntry>& rules,
                                                              const RuleIndex& index, const ElementInfo& element,
                                                              std::span<const ElementInfo> ancestors,
                                                              PseudoElement pseudo) const {
  std::vector<const RuleEntry*> kept;
  for (std::size_t position : index.candidate_indices(element)) {
    const RuleEntry& entry = rules[position];
    // A pseudo-element box takes only the rules whose selector names that pseudo-element first; this cheap
    // test runs before the full match.
    if (pseudo != PseudoElement::None && first_pseudo_element(entry.pattern) != pseudo) continue;
    if (entry.pattern.matches_with_pseudo(element, ancestors, pseudo)) kept.push_back(&entry);
  }
  std::stable_sort(kept.begin(), kept.end(), [](const RuleEntry* a, const RuleEntry* b) {
    if (a->specificity != b->specificity) return a->specificity < b->specificity;
    return a->source_order < b->source_order;
  });
  return kept;
}

StyleResolver::MatchedRules StyleResolver::match_rules(const ElementInfo& element,
                                                      std::span<const ElementInfo> ancestors) const {
  // Normal and !important rules live in separate vectors and indexes and are matched the same way.
  // No pseudo-element is matched here.
  return {matching_entries(normal_rules_, normal_index_, element, ancestors, PseudoElement::None),
          matching_entries(important_rules_, important_index_, element, ancestors, PseudoElement::None)};
}

ComputedStyle StyleResolver::compute_style(const ElementInfo& element, const ComputedStyle& parent,
                                           std::optional<std::string_view> inline_style,
                                           std::span<const ElementInfo> ancestors) const {
  // Matches and computes in one call; compute_style_from lets a caller pass MatchedRules it
  // already holds.
  return compute_style_from(element, match_rules(element, ancestors), parent, inline_style, ancestors);
}

ComputedStyle StyleResolver::compute_style_from(const ElementInfo& element, const MatchedRules& matched,
                                                const ComputedStyle& parent,
                                                std::optional<std::string_view> inline_style,
                                                std::span<const ElementInfo> ancestors) const {
  // Node paths and log lines are built only when a debug logger is set.
  const debug::DebugLogger* log = debug_logger_ ? &*debug_logger_ : nullptr;
  const std::string node = log ? node_path(element, ancestors) : std::string();
  ComputedStyle s = starting_style(parent);
  auto apply = [&](const StyleDelta& delta) {
    // Every delta receives the parent's font size, line height and root font size, and the
    // viewport size.
    apply_delta(s, delta, parent, parent.font_size, parent.line_height, parent.root_font_size, viewport_width_,
                viewport_height_);
  };
  auto apply_shared = [&](const SharedDelta& delta) {
    apply_compact_delta(s, *delta, parent, parent.font_size, parent.line_height, parent.root_font_size,
                        viewport_width_, viewport_height_);
  };

  // Deltas apply from lowest to highest precedence, because the last write wins: root normal
  // deltas, matching normal rules, the style attribute's normal half, root !important deltas,
  // !important rules, and finally the attribute's !important half.
  if (element.is_root) {
    for (const SharedDelta& d : root_normal_deltas_) apply_shared(d);
  }
  const auto& normal = matched.normal;
  if (log && !normal.empty()) {
    std::vector<std::string> selectors;
    selectors.reserve(normal.size());
    for (const RuleEntry* e : normal) selectors.push_back(e->selector_text);
    log->log_json("{\"type\":\"css.match\",\"node\":\"" + debug::json_escape(node) +
                  "\",\"selectors\":" + json_array(selectors) + "}");
  }
  for (const RuleEntry* e : normal) apply_shared(e->delta);

  // The (normal, !important) deltas of the style attribute; empty ones when there is none or it is refused.
  std::optional<std::pair<StyleDelta, StyleDelta>> inline_deltas;
  if (inline_style) {
    // A declaration list that fails to parse contributes nothing: inline_deltas stays empty, and
    // empty_delta is applied in place of both halves.
    auto block = css::parse_declaration_list(*inline_style);
    if (block.ok()) {
      if (log) log_declaration_no_effects(*block, "@inline " + node, *log);
      inline_deltas = style_from_declarations(*block);
    } else if (log) {
      // The attribute contributes nothing, as specified; the debug log says why.
      log->log_json(css_rejected_json("@inline " + node, CssRejection{block.error().offset, block.error().reason}));
    }
  }
  apply(inline_deltas ? inline_deltas->first : empty_delta());

  if (element.is_root) {
    for (const SharedDelta& d : root_important_deltas_) apply_shared(d);
  }
  for (const RuleEntry* e : matched.important) apply_shared(e->delta);
  apply(inline_deltas ? inline_deltas->second : empty_delta());

  std::vector<std::string> unresolved;
  // Pending var() expressions resolve only after every delta is applied, so they see the final
  // custom properties and text colour. Unresolved texts are collected only for the log.
  resolve_pending_vars(s, element.is_root, log ? &unresolved : nullptr);
  apply_border_style_mask(s);
  if (log) {
    log->log_json("{\"type\":\"css.computed\",\"node\":\"" + debug::json_escape(node) +
                  "\",\"style\":" + debug_style_json(s) + ",\"vars_unresolved\":" + json_array(unresolved) + "}");
  }
  return s;
}

}  // namespace vellora::style
