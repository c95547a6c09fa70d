// Flex, grid, gap and alignment declarations: CSS keywords folded onto the engine's reduced flex and grid model.
#include "style/declarations/decl_flex.h"

#include <cmath>

#include "base/number_text.h"
#include "style/declarations/declarations.h"
#include "style/declarations/detail/decl_families.h"
#include "style/detail/text.h"
#include "style/values/tokens.h"
#include "style/values/value_flex_grid.h"
#include "style/values/value_length.h"
#include "style/values/var_expr.h"

namespace vellora::style {

namespace {

using flowable::LengthSpec;
using K = css::PropertyKind;
using PK = css::ValuePart::Kind;

// The first number token at the top level of a raw list.
const css::Item* first_number(const css::RawList& tokens) {
  // Only top-level Number tokens count; the first one found is returned, or null when there is
  // none.
  for (const auto& item : tokens) {
    if (item.kind == css::ItemKind::Token && item.token == css::TokenKind::Number) return &item;
  }
  return nullptr;
}

// A typed length-percentage piece, or auto.
std::optional<LengthSpec> basis_of(const css::ValuePart& p) {
  // auto gives Auto; every other keyword, such as content, is refused.
  if (p.kind == PK::Keyword) return p.keyword == "auto" ? std::optional(LengthSpec::Auto()) : std::nullopt;
  if (p.kind == PK::Length || p.kind == PK::Percentage) return length_spec_from_lp(p.lp);
  return std::nullopt;
}

// A typed gap piece: normal is 0 pt.
std::optional<LengthSpec> gap_of(const css::ValuePart& p) {
  if (p.kind == PK::Keyword) return p.keyword == "normal" ? std::optional(LengthSpec::Points({})) : std::nullopt;
  if (p.kind == PK::Length || p.kind == PK::Percentage) return length_spec_from_lp(p.lp);
  return std::nullopt;
}

// The keyword that decides a typed alignment: the last one (after safe, unsafe, first or last).
const std::string& alignment_keyword(const std::vector<css::ValuePart>& parts) { return parts.back().keyword; }

// Every word not listed, start and normal included, falls back to FlexStart.
AlignContentMode typed_content_mode(const std::string& w) {
  if (w == "center") return AlignContentMode::Center;
  if (w == "end" || w == "flex-end") return AlignContentMode::FlexEnd;
  if (w == "space-between") return AlignContentMode::SpaceBetween;
  if (w == "space-around") return AlignContentMode::SpaceAround;
  if (w == "space-evenly") return AlignContentMode::SpaceEvenly;
  return AlignContentMode::FlexStart;
}

// baseline and the start words fold into FlexStart; an unknown word is absent and the caller
// leaves align-self alone.
std::optional<AlignSelfMode> typed_self_mode(const std::string& w) {
  if (w == "auto" || w == "normal") return AlignSelfMode::Auto;
  if (w == "stretch") return AlignSelfMode::Stretch;
  if (w == "center") return AlignSelfMode::Center;
  if (w == "baseline" || w == "start" || w == "self-start" || w == "flex-start") return AlignSelfMode::FlexStart;
  if (w == "end" || w == "self-end" || w == "flex-end") return AlignSelfMode::FlexEnd;
  return std::nullopt;
}

// normal, baseline, the start words and self-end fold into FlexStart; unknown words are absent and
// leave align-items alone.
std::optional<AlignItemsMode> typed_items_mode(const std::string& w) {
  if (w == "stretch") return AlignItemsMode::Stretch;
  if (w == "center") return AlignItemsMode::Center;
  if (w == "end" || w == "flex-end") return AlignItemsMode::FlexEnd;
  if (w == "normal" || w == "baseline" || w == "start" || w == "self-start" || w == "flex-start" ||
      w == "self-end") {
    return AlignItemsMode::FlexStart;
  }
  return std::nullopt;
}

// Raw align-content and justify-content: the first identifier, anything unknown at the start.
AlignContentMode raw_content_mode(const std::string& w) {
  // The justify-content keyword table serves align-content too; a word it does not know gives
  // FlexStart.
  return justify_content_mode_from_keyword(w).value_or(AlignContentMode::FlexStart);
}

std::optional<uint64_t> start_line(std::optional<int32_t> line) {
  // An absent line stays absent; a present one is converted to the unsigned line type.
  if (!line) return std::nullopt;
  return static_cast<uint64_t>(*line);
}

void store_area(StyleDelta& d, std::string_view text) {
  // Only the starts the reader finds are written, so an area with no column part leaves
  // grid_column_start as it was.
  auto [row, column] = parse_grid_area_starts(text);
  if (row) d.grid_row_start = start_line(row);
  if (column) d.grid_column_start = start_line(column);
}

// Raw flex-basis and the basis of raw flex: marks, a length, auto, then a referenced name (and, for
// flex-basis, the lowered var text first).
void raw_basis(const css::RawList& tokens, StyleDelta& d, bool var_text) {
  // Clearing the var slot first stops an earlier var reference from outliving this declaration.
  d.flex_basis_var.reset();
  apply_inherit_initial_size(tokens, d.flex_basis);
  // A length overrides any keyword mark just stored.
  if (auto l = length_spec_from_custom_tokens(tokens)) {
    d.flex_basis = l;
    return;
  }
  // Any identifier ends the reading: auto gives Auto, and another word keeps only what
  // apply_inherit_initial_size stored.
  if (auto word = first_ident(tokens)) {
    if (*word == "auto") d.flex_basis = LengthSpec::Auto();
    return;
  }
  // Only flex-basis keeps the whole lowered text with var(; the flex shorthand falls through to
  // the referenced name.
  if (var_text) {
    std::string lower = detail::raw_text(tokens);
    if (lower.find("var(") != std::string::npos) {
      d.flex_basis_var = std::move(lower);
      return;
    }
  }
  if (auto name = var_name_from_tokens(tokens)) d.flex_basis_var = std::move(name);
}

}  // namespace

void apply_gap_tokens(const css::RawList& tokens, StyleDelta& d) {
  // Order matters: the var slot is cleared, keyword marks are stored, then normal or a length
  // overwrite them, and var text is kept only when nothing else matched.
  d.gap_var.reset();
  apply_inherit_initial_size(tokens, d.gap);
  if (first_ident(tokens) == "normal") {
    d.gap = LengthSpec::Points({});
    return;
  }
  if (auto l = length_spec_from_custom_tokens(tokens)) {
    d.gap = l;
    return;
  }
  std::string lower = detail::raw_text(tokens);
  if (lower.find("var(") != std::string::npos) {
    d.gap_var = std::move(lower);
  } else if (auto name = var_name_from_tokens(tokens)) {
    d.gap_var = std::move(name);
  }
}

namespace detail {

void apply_flex_typed(K k, const css::Declaration& decl, StyleDelta& d) {
  const auto& parts = decl.typed.parts;
  // An empty typed value changes nothing.
  if (parts.empty()) return;
  const css::ValuePart& p = parts[0];
  switch (k) {
    case K::FlexDirection:
      // A prefix test, so column and column-reverse both give Column and every other word gives
      // Row.
      d.flex_direction = p.keyword.rfind("column", 0) == 0 ? FlexDirectionMode::Column : FlexDirectionMode::Row;
      break;
    case K::FlexWrap:
      // Only nowrap gives NoWrap; wrap-reverse counts as Wrap.
      d.flex_wrap = p.keyword == "nowrap" ? FlexWrapMode::NoWrap : FlexWrapMode::Wrap;
      break;
    case K::FlexFlow:
      if (auto f = parse_flex_flow_str(css::serialize_value(decl))) {
        d.flex_direction = f->first;
        d.flex_wrap = f->second;
      }
      break;
    case K::FlexGrow: d.flex_grow = p.number; break;
    case K::FlexShrink: d.flex_shrink = p.number; break;
    case K::FlexBasis:
      // Always written: an unreadable basis such as content clears flex_basis instead of keeping
      // the old value.
      d.flex_basis = basis_of(p);
      d.flex_basis_var.reset();
      break;
    case K::Flex:
      // The typed shorthand must have all three of grow, shrink and basis; the basis is only
      // stored when basis_of can read it.
      if (parts.size() < 3) return;
      d.flex_grow = parts[0].number;
      d.flex_shrink = parts[1].number;
      if (auto b = basis_of(parts[2])) {
        d.flex_basis = b;
        d.flex_basis_var.reset();
      }
      break;
    case K::Order:
      // The exact integer when the part carries one, else the number saturated into the int32
      // range.
      d.order = p.has_integer ? p.integer : base::saturating_cast<int32_t>(p.number);
      break;
    case K::AlignContent: d.align_content = typed_content_mode(alignment_keyword(parts)); break;
    case K::JustifyContent: d.justify_content = typed_content_mode(alignment_keyword(parts)); break;
    case K::PlaceContent:
      if (auto c = parse_place_content_str(css::serialize_value(decl))) {
        d.align_content = c->first;
        d.justify_content = c->second;
      }
      break;
    case K::AlignSelf:
      if (auto m = typed_self_mode(alignment_keyword(parts))) d.align_self = m;
      break;
    case K::PlaceSelf:
      if (auto m = parse_place_self_align_str(css::serialize_value(decl))) d.align_self = m;
      break;
    case K::AlignItems:
      if (auto m = typed_items_mode(alignment_keyword(parts))) d.align_items = m;
      break;
    case K::PlaceItems:
      if (auto m = parse_place_items_align_str(css::serialize_value(decl))) d.align_items = m;
      break;
    case K::RowGap: case K::ColumnGap: case K::Gap:
      // All three properties share the single gap slot, so the last one applied wins: row-gap 4pt
      // then column-gap 8pt leaves 8pt; only the first part of a two-value gap is read.
      if (auto g = gap_of(p)) {
        d.gap = g;
        d.gap_var.reset();
      }
      break;
    case K::GridTemplateColumns: d.grid_columns = parse_grid_track_count(css::serialize_value(decl)); break;
    case K::GridTemplateRows: d.grid_rows = parse_grid_track_count(css::serialize_value(decl)); break;
    // The grid-column and grid-row shorthands store only their start line.
    case K::GridColumnStart: case K::GridColumn:
      d.grid_column_start = start_line(parse_grid_track_start(css::serialize_value(decl)));
      break;
    case K::GridRowStart: case K::GridRow:
      d.grid_row_start = start_line(parse_grid_track_start(css::serialize_value(decl)));
      break;
    case K::GridArea: store_area(d, css::serialize_value(decl)); break;
    default: break;
  }
}

void apply_flex_raw(K k, const css::RawList& tokens, StyleDelta& d) {
  auto word = first_ident(tokens);
  switch (k) {
    case K::FlexDirection:
      // Only the exact word column gives Column; column-reverse and all other words give Row.
      if (word) d.flex_direction = *word == "column" ? FlexDirectionMode::Column : FlexDirectionMode::Row;
      break;
    case K::FlexWrap:
      // wrap and wrap-reverse give Wrap; any other word, inherit included, gives NoWrap.
      if (word) d.flex_wrap = *word == "wrap" || *word == "wrap-reverse" ? FlexWrapMode::Wrap : FlexWrapMode::NoWrap;
      break;
    case K::FlexFlow:
      if (auto f = parse_flex_flow_str(tokens_debug_string(tokens))) {
        d.flex_direction = f->first;
        d.flex_wrap = f->second;
      }
      break;
    case K::FlexBasis: raw_basis(tokens, d, true); break;
    case K::Flex:
      // The first number becomes flex-grow and flex-shrink is not touched; the basis is then read
      // without the var text.
      if (const css::Item* n = first_number(tokens)) d.flex_grow = n->number;
      raw_basis(tokens, d, false);
      break;
    case K::Order:
      // Rounded half away from zero before saturating: 2.5 gives 3 and -2.5 gives -3.
      if (const css::Item* n = first_number(tokens)) d.order = base::saturating_cast<int32_t>(std::round(n->number));
      break;
    case K::AlignContent:
      if (word) d.align_content = raw_content_mode(*word);
      break;
    case K::JustifyContent:
      if (word) d.justify_content = raw_content_mode(*word);
      break;
    case K::PlaceContent:
      if (auto c = parse_place_content_str(tokens_debug_string(tokens))) {
        d.align_content = c->first;
        d.justify_content = c->second;
      }
      break;
    case K::AlignSelf:
      if (!word) break;
      // Any word not listed, inherit included, gives FlexStart.
      if (*word == "auto" || *word == "normal") d.align_self = AlignSelfMode::Auto;
      else if (*word == "center") d.align_self = AlignSelfMode::Center;
      else if (*word == "stretch") d.align_self = AlignSelfMode::Stretch;
      else if (*word == "end" || *word == "flex-end" || *word == "self-end") d.align_self = AlignSelfMode::FlexEnd;
      else d.align_self = AlignSelfMode::FlexStart;
      break;
    case K::PlaceSelf:
      if (auto m = parse_place_self_align_str(tokens_debug_string(tokens))) d.align_self = m;
      break;
    case K::AlignItems:
      if (!word) break;
      // Words not listed fall to FlexStart.
      if (*word == "end" || *word == "flex-end") d.align_items = AlignItemsMode::FlexEnd;
      else if (*word == "center") d.align_items = AlignItemsMode::Center;
      // align-items is not inherited: inherit gives the initial value, as initial does.
      else if (*word == "stretch" || *word == "inherit" || *word == "initial") d.align_items = AlignItemsMode::Stretch;
      else d.align_items = AlignItemsMode::FlexStart;
      break;
    case K::PlaceItems:
      if (auto m = parse_place_items_align_str(tokens_debug_string(tokens))) d.align_items = m;
      break;
    case K::RowGap: case K::ColumnGap: case K::Gap: apply_gap_tokens(tokens, d); break;
    // The track count is read from the whole value text.
    case K::GridTemplateColumns: d.grid_columns = parse_grid_track_count(tokens_debug_string(tokens)); break;
    case K::GridTemplateRows: d.grid_rows = parse_grid_track_count(tokens_debug_string(tokens)); break;
    case K::GridColumnStart: case K::GridColumn:
      d.grid_column_start = start_line(parse_grid_track_start(tokens_debug_string(tokens)));
      break;
    case K::GridRowStart: case K::GridRow:
      d.grid_row_start = start_line(parse_grid_track_start(tokens_debug_string(tokens)));
      break;
    case K::GridArea: store_area(d, tokens_debug_string(tokens)); break;
    default: break;
  }
}

}  // namespace detail

}  // namespace vellora::style
