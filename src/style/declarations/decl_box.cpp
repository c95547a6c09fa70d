// Box model declarations: display, sizes, box-sizing, overflow, position, insets, margins, paddings, z-index.
#include <array>
#include <vector>

#include "base/number_text.h"
#include "style/declarations/declarations.h"
#include "style/declarations/detail/decl_families.h"
#include "style/detail/text.h"
#include "style/values/tokens.h"
#include "style/values/value_edges.h"
#include "style/values/value_length.h"
#include "style/values/var_expr.h"

namespace vellora::style {

namespace {

using flowable::LengthSpec;
using K = css::PropertyKind;
using OptLength = std::optional<LengthSpec>;
using OptText = std::optional<std::string>;

// A size property's value slot, var slot, and whether a bare referenced name may fill the var slot.
struct SizeSlots {
  // Points into the StyleDelta handed to size_slots, so it stays valid only while that delta
  // lives.
  OptLength* value;
  OptText* var;
  // Set for width, height and max-width and their logical aliases; apply_box_raw then stores a
  // bare referenced name from var_name_from_tokens in the var slot when the text has no "var(".
  bool name_fallback;
};

// Logical and physical kinds share one physical slot, so InlineSize and Width both write d.width;
// nullopt for any other kind lets callers fall through to the next family.
std::optional<SizeSlots> size_slots(K k, StyleDelta& d) {
  switch (k) {
    case K::Width: case K::InlineSize: return SizeSlots{&d.width, &d.width_var, true};
    case K::Height: case K::BlockSize: return SizeSlots{&d.height, &d.height_var, true};
    case K::MinWidth: case K::MinInlineSize: return SizeSlots{&d.min_width, &d.min_width_var, false};
    case K::MinHeight: case K::MinBlockSize: return SizeSlots{&d.min_height, &d.min_height_var, false};
    case K::MaxWidth: case K::MaxInlineSize: return SizeSlots{&d.max_width, &d.max_width_var, true};
    case K::MaxHeight: case K::MaxBlockSize: return SizeSlots{&d.max_height, &d.max_height_var, false};
    default: return std::nullopt;
  }
}

// Unlike SizeSlots there is no name flag, because raw single insets take a name through
// var_text_or_name instead.
struct InsetSlots {
  OptLength* value;
  OptText* var;
};

// Logical insets map onto physical slots: InsetBlockStart to top, InsetInlineStart to left,
// InsetInlineEnd to right.
std::optional<InsetSlots> inset_slots(K k, StyleDelta& d) {
  switch (k) {
    case K::Top: case K::InsetBlockStart: return InsetSlots{&d.inset_top, &d.inset_top_var};
    case K::Bottom: case K::InsetBlockEnd: return InsetSlots{&d.inset_bottom, &d.inset_bottom_var};
    case K::Left: case K::InsetInlineStart: return InsetSlots{&d.inset_left, &d.inset_left_var};
    case K::Right: case K::InsetInlineEnd: return InsetSlots{&d.inset_right, &d.inset_right_var};
    default: return std::nullopt;
  }
}

// The edges a margin or padding property names, and whether it is a logical pair (start, end).
struct EdgeTargets {
  // Indices into EdgeDelta::sides, in the order typed parts are consumed; for Margin parts[0] goes
  // to top and parts[3] to left.
  std::vector<size_t> edges;
  // Picks d.margin or d.padding through edge_delta.
  bool margin = true;
  // Set only for the two-edge Block and Inline forms; only these have their raw text split by
  // parse_logical_edge_pair_components.
  bool pair = false;
};

std::optional<EdgeTargets> edge_targets(K k) {
  switch (k) {
    case K::MarginTop: case K::MarginBlockStart: return EdgeTargets{{kTop}, true, false};
    case K::MarginBottom: case K::MarginBlockEnd: return EdgeTargets{{kBottom}, true, false};
    case K::MarginLeft: case K::MarginInlineStart: return EdgeTargets{{kLeft}, true, false};
    case K::MarginRight: case K::MarginInlineEnd: return EdgeTargets{{kRight}, true, false};
    case K::MarginBlock: return EdgeTargets{{kTop, kBottom}, true, true};
    case K::MarginInline: return EdgeTargets{{kLeft, kRight}, true, true};
    case K::Margin: return EdgeTargets{{kTop, kRight, kBottom, kLeft}, true, false};
    case K::PaddingTop: case K::PaddingBlockStart: return EdgeTargets{{kTop}, false, false};
    case K::PaddingBottom: case K::PaddingBlockEnd: return EdgeTargets{{kBottom}, false, false};
    case K::PaddingLeft: case K::PaddingInlineStart: return EdgeTargets{{kLeft}, false, false};
    case K::PaddingRight: case K::PaddingInlineEnd: return EdgeTargets{{kRight}, false, false};
    case K::PaddingBlock: return EdgeTargets{{kTop, kBottom}, false, true};
    case K::PaddingInline: return EdgeTargets{{kLeft, kRight}, false, true};
    case K::Padding: return EdgeTargets{{kTop, kRight, kBottom, kLeft}, false, false};
    default: return std::nullopt;
  }
}

// The CSS-wide keyword mark of a length family: inherit, or initial for initial, unset and the reverts.
std::optional<LengthSpec> length_mark(const css::RawList& tokens) {
  auto word = first_ident(tokens);
  if (!word) return std::nullopt;
  if (*word == "inherit") return LengthSpec::Inherit();
  if (*word == "initial" || *word == "unset" || *word == "revert" || *word == "revert-layer") {
    return LengthSpec::Initial();
  }
  return std::nullopt;
}

// A typed length-percentage-or-auto piece.
OptLength lp_or_auto(const css::ValuePart& p) {
  // Any keyword other than auto gives nullopt, which the typed handlers store and so clear the
  // slot.
  if (p.kind == css::ValuePart::Kind::Keyword) {
    return p.keyword == "auto" ? OptLength(LengthSpec::Auto()) : std::nullopt;
  }
  if (p.kind == css::ValuePart::Kind::Length || p.kind == css::ValuePart::Kind::Percentage) {
    return length_spec_from_lp(p.lp);
  }
  return std::nullopt;
}

// A typed size: auto (or none for max sizes) is Auto; the content keywords give nothing.
OptLength size_value(const css::ValuePart& p, bool max) {
  if (p.kind == css::ValuePart::Kind::Keyword) {
    // Only none counts for max sizes and only auto for the rest, so max-width: auto and width:
    // none both give nullopt.
    return p.keyword == (max ? "none" : "auto") ? OptLength(LengthSpec::Auto()) : std::nullopt;
  }
  if (p.kind == css::ValuePart::Kind::Length || p.kind == css::ValuePart::Kind::Percentage) {
    return length_spec_from_lp(p.lp);
  }
  return std::nullopt;
}

DisplayMode display_mode(const css::DisplayValue& v) {
  using Outer = css::DisplayValue::Outer;
  using Inner = css::DisplayValue::Inner;
  // A non-empty keyword wins over the outer and inner pair.
  if (!v.keyword.empty()) {
    const std::string& w = v.keyword;
    if (w == "none") return DisplayMode::None;
    if (w == "contents") return DisplayMode::Contents;
    if (w == "table-row-group") return DisplayMode::TableRowGroup;
    if (w == "table-header-group") return DisplayMode::TableHeaderGroup;
    if (w == "table-footer-group") return DisplayMode::TableFooterGroup;
    if (w == "table-row") return DisplayMode::TableRow;
    if (w == "table-cell") return DisplayMode::TableCell;
    if (w == "table-caption") return DisplayMode::TableCaption;
    return DisplayMode::Block;  // table columns and the ruby-internal boxes
  }
  // Only Outer::Inline picks the inline variants; any other outer gives the block ones.
  const bool in_line = v.outer == Outer::Inline;
  switch (v.inner) {
    case Inner::Table: return in_line ? DisplayMode::InlineTable : DisplayMode::Table;
    case Inner::Flex: return in_line ? DisplayMode::InlineFlex : DisplayMode::Flex;
    case Inner::Grid: return in_line ? DisplayMode::InlineGrid : DisplayMode::Grid;
    case Inner::FlowRoot:
      // A block flow-root breaks out and ends as Block below.
      if (in_line) return DisplayMode::InlineBlock;
      break;
    default:
      break;
  }
  return in_line ? DisplayMode::Inline : DisplayMode::Block;
}

OverflowMode overflow_of(const std::string& keyword) {
  // Everything but hidden and clip, including scroll and auto, maps to Visible.
  return keyword == "hidden" || keyword == "clip" ? OverflowMode::Hidden : OverflowMode::Visible;
}

EdgeDelta& edge_delta(StyleDelta& d, bool margin) { return margin ? d.margin : d.padding; }

// Raw single insets: marks, a length, auto, then the var text or name.
void raw_single_inset(const css::RawList& tokens, InsetSlots s) {
  // The var slot is cleared first so a value stored below never sits beside a stale var text. A
  // mark is stored next, and any leading identifier returns early, so inherit keeps its mark and
  // an unknown word changes nothing further; the var text is tried only when first_ident finds
  // none.
  s.var->reset();
  apply_inherit_initial_size(tokens, *s.value);
  if (auto l = length_spec_from_custom_tokens(tokens)) {
    *s.value = l;
    return;
  }
  if (auto word = first_ident(tokens)) {
    if (*word == "auto") *s.value = LengthSpec::Auto();
    return;
  }
  if (auto v = detail::var_text_or_name(tokens)) *s.var = v;
}

void raw_inset_shorthand(const css::RawList& tokens, StyleDelta& d) {
  // Both arrays run top, right, bottom, left, so index i pairs a value with its var and with
  // component i of the four-value parse.
  OptText* vars[] = {&d.inset_top_var, &d.inset_right_var, &d.inset_bottom_var, &d.inset_left_var};
  OptLength* values[] = {&d.inset_top, &d.inset_right, &d.inset_bottom, &d.inset_left};
  for (auto* v : vars) v->reset();
  apply_inherit_initial_inset(tokens, d);
  if (auto l = length_spec_from_custom_tokens(tokens)) {
    for (auto* v : values) *v = l;
    return;
  }
  // A var expression puts its name in all four var slots and leaves the values as the mark step
  // set them.
  if (auto e = length_var_expr_from_tokens(tokens)) {
    for (auto* v : vars) *v = e->name;
    return;
  }
  // The printed tokens are split into four components, one per side in the arrays' order.
  if (auto four = parse_inset_shorthand_components(detail::trim(tokens_debug_string(tokens)))) {
    for (size_t i = 0; i < 4; ++i) *values[i] = (*four)[i];
    return;
  }
  if (auto v = detail::var_text_or_name(tokens)) {
    for (auto* slot : vars) *slot = v;
  }
}

}  // namespace

void apply_inherit_initial_size(const css::RawList& tokens, std::optional<LengthSpec>& slot) {
  // Leaves the slot untouched when the first identifier is not a CSS-wide keyword.
  if (auto mark = length_mark(tokens)) slot = mark;
}

void apply_inherit_initial_inset(const css::RawList& tokens, StyleDelta& d) {
  if (auto mark = length_mark(tokens)) {
    d.inset_top = mark;
    d.inset_right = mark;
    d.inset_bottom = mark;
    d.inset_left = mark;
  }
}

// Each step returns once it applies, so later steps only see text that every earlier one rejected;
// a single length fills both edges, and two components fill start then end.
void apply_inherit_initial_edge_pair(const css::RawList& tokens, std::optional<LengthSpec>& start,
                                     std::optional<LengthSpec>& end, std::optional<std::string>& start_var,
                                     std::optional<std::string>& end_var) {
  if (auto mark = length_mark(tokens)) {
    start = mark;
    end = mark;
    return;
  }
  if (auto e = length_var_expr_from_tokens(tokens)) {
    start_var = e->name;
    end_var = e->name;
    return;
  }
  if (auto l = length_spec_from_custom_tokens(tokens)) {
    start = l;
    end = l;
    return;
  }
  // Passes true as the second argument, the value apply_inherit_initial_edge passes for margins.
  if (auto pair = parse_logical_edge_pair_components(detail::trim(tokens_debug_string(tokens)), true)) {
    start = (*pair)[0];
    end = (*pair)[1];
    return;
  }
  if (auto v = detail::var_text_or_name(tokens)) {
    start_var = v;
    end_var = v;
  }
}

// Kinds outside edge_targets are ignored. A var expression is stored whole as each side's
// reference rather than by name, and text that is no mark, var or single length is split only for
// the pair kinds, so multi-value text for one edge or the four-edge shorthands leaves the sides as
// they were.
void apply_inherit_initial_edge(const css::RawList& tokens, css::PropertyKind property, StyleDelta& d,
                                bool margin) {
  auto targets = edge_targets(property);
  if (!targets) return;
  EdgeDelta& edges = edge_delta(d, margin);
  if (auto mark = length_mark(tokens)) {
    for (size_t e : targets->edges) edges.sides[e].length = mark;
    return;
  }
  if (auto expr = length_var_expr_from_tokens(tokens)) {
    for (size_t e : targets->edges) edges.sides[e].reference = *expr;
    return;
  }
  if (auto l = length_spec_from_custom_tokens(tokens)) {
    for (size_t e : targets->edges) edges.sides[e].length = l;
    return;
  }
  if (targets->pair) {
    if (auto pair = parse_logical_edge_pair_components(detail::trim(tokens_debug_string(tokens)), margin)) {
      // For margin-block: 1px 2px this gives top 1px and bottom 2px.
      edges.sides[targets->edges[0]].length = (*pair)[0];
      edges.sides[targets->edges[1]].length = (*pair)[1];
    }
  }
}

void apply_inherit_initial_display(const css::RawList& tokens, StyleDelta& d) {
  auto word = first_ident(tokens);
  if (!word) return;
  if (*word == "inherit") {
    d.display = KeywordOr<DisplayMode>::Inherit();
  } else if (*word == "initial" || *word == "unset" || *word == "revert" || *word == "revert-layer") {
    d.display = KeywordOr<DisplayMode>::Initial();
  }
}

namespace detail {

// The families are tried in order and each returns once it matches, so a kind is handled by one
// branch only.
void apply_box_typed(K k, const css::Declaration& decl, StyleDelta& d) {
  const auto& parts = decl.typed.parts;
  if (k == K::Display) {
    // No parsed display value leaves d.display unchanged.
    if (decl.typed.display) d.display = KeywordOr<DisplayMode>::Of(display_mode(*decl.typed.display));
    return;
  }
  if (auto s = size_slots(k, d)) {
    const bool max = k == K::MaxWidth || k == K::MaxHeight || k == K::MaxInlineSize || k == K::MaxBlockSize;
    *s->value = parts.empty() ? std::nullopt : size_value(parts[0], max);
    // The var slot is cleared so this typed value replaces any var text stored earlier in the same
    // delta.
    s->var->reset();
    return;
  }
  if (auto s = inset_slots(k, d)) {
    *s->value = parts.empty() ? std::nullopt : lp_or_auto(parts[0]);
    s->var->reset();
    return;
  }
  if (k == K::InsetBlock || k == K::InsetInline || k == K::Inset) {
    std::vector<InsetSlots> slots;
    if (k == K::InsetBlock) {
      slots = {{&d.inset_top, &d.inset_top_var}, {&d.inset_bottom, &d.inset_bottom_var}};
    } else if (k == K::InsetInline) {
      slots = {{&d.inset_left, &d.inset_left_var}, {&d.inset_right, &d.inset_right_var}};
    } else {
      slots = {{&d.inset_top, &d.inset_top_var},
               {&d.inset_right, &d.inset_right_var},
               {&d.inset_bottom, &d.inset_bottom_var},
               {&d.inset_left, &d.inset_left_var}};
    }
    // Parts are assigned by position with no CSS expansion: inset: 1px gives top 1px and clears
    // right, bottom and left.
    for (size_t i = 0; i < slots.size(); ++i) *slots[i].value = i < parts.size() ? lp_or_auto(parts[i]) : std::nullopt;
    for (auto& s : slots) s.var->reset();
    return;
  }
  if (auto t = edge_targets(k)) {
    EdgeDelta& edges = edge_delta(d, t->margin);
    // Also positional: margin: 1px 2px gives top 1px, right 2px and clears bottom and left; only
    // lengths are written, each side's reference is left as it was.
    for (size_t i = 0; i < t->edges.size(); ++i) {
      edges.sides[t->edges[i]].length = i < parts.size() ? lp_or_auto(parts[i]) : std::nullopt;
    }
    return;
  }
  // The remaining kinds are keyword-valued and read parts[0]; an empty value leaves them
  // unchanged.
  if (parts.empty()) return;
  const std::string& word = parts[0].keyword;
  switch (k) {
    case K::BoxSizing:
      // Any other word, including the empty keyword of a non-keyword part, gives ContentBox.
      d.box_sizing = word == "border-box" ? types::BoxSizingMode::BorderBox : types::BoxSizingMode::ContentBox;
      break;
    case K::Overflow: {
      OverflowMode m = OverflowMode::Visible;
      // Hidden if any part is hidden or clip, so overflow: visible clip gives Hidden; both axes
      // share d.overflow.
      for (const auto& p : parts) {
        if (overflow_of(p.keyword) == OverflowMode::Hidden) m = OverflowMode::Hidden;
      }
      d.overflow = m;
      break;
    }
    case K::OverflowX:
    case K::OverflowY:
      // Both axes write the one d.overflow, so whichever of overflow-x and overflow-y comes later
      // wins.
      d.overflow = overflow_of(word);
      break;
    case K::Position:
      d.position = word == "relative"   ? PositionMode::Relative
                   : word == "absolute" ? PositionMode::Absolute
                   : word == "fixed"    ? PositionMode::Fixed
                                        : PositionMode::Static;  // static and sticky
      break;
    case K::ZIndex:
      if (parts[0].kind == css::ValuePart::Kind::Keyword) {
        // A keyword such as auto is stored as 0.
        d.z_index = 0;
      } else {
        // Non-integer numbers are cast with saturation, clamping values past the int32 range to
        // its ends.
        d.z_index = parts[0].has_integer ? parts[0].integer : base::saturating_cast<int32_t>(parts[0].number);
      }
      break;
    default:
      break;
  }
}

void apply_box_raw(K k, const css::RawList& tokens, StyleDelta& d) {
  if (k == K::Display) {
    apply_inherit_initial_display(tokens, d);
    return;
  }
  if (k == K::BoxSizing) {
    if (auto word = first_ident(tokens)) {
      d.box_sizing = *word == "border-box" ? types::BoxSizingMode::BorderBox : types::BoxSizingMode::ContentBox;
    }
    return;
  }
  if (auto s = size_slots(k, d)) {
    // No length is read on this path: the value slot changes only through a mark, and any text
    // containing "var(" is kept whole as the var text.
    s->var->reset();
    apply_inherit_initial_size(tokens, *s->value);
    std::string text = raw_text(tokens);
    if (text.find("var(") != std::string::npos) {
      *s->var = text;
    } else if (s->name_fallback) {
      if (auto name = var_name_from_tokens(tokens)) *s->var = name;
    }
    return;
  }
  if (auto s = inset_slots(k, d)) {
    raw_single_inset(tokens, *s);
    return;
  }
  if (k == K::InsetBlock || k == K::InsetInline) {
    const bool block = k == K::InsetBlock;
    auto& start = block ? d.inset_top : d.inset_left;
    auto& end = block ? d.inset_bottom : d.inset_right;
    auto& start_var = block ? d.inset_top_var : d.inset_left_var;
    auto& end_var = block ? d.inset_bottom_var : d.inset_right_var;
    // Both vars are cleared so a pair that sets values leaves no earlier var text behind.
    start_var.reset();
    end_var.reset();
    apply_inherit_initial_edge_pair(tokens, start, end, start_var, end_var);
    return;
  }
  if (k == K::Inset) {
    raw_inset_shorthand(tokens, d);
    return;
  }
  // Margins and paddings arriving raw go through the same mark, var, length and pair steps as
  // apply_inherit_initial_edge.
  if (auto t = edge_targets(k)) apply_inherit_initial_edge(tokens, k, d, t->margin);
}

}  // namespace detail

}  // namespace vellora::style
