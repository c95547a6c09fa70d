// The declaration dispatch: each declaration goes by its form and property kind to a family handler.
#include "style/declarations/declarations.h"

#include "base/ascii.h"
#include "style/declarations/detail/decl_families.h"
#include "style/detail/text.h"
#include "style/values/tokens.h"
#include "style/values/var_expr.h"

namespace vellora::style {

namespace {

using K = css::PropertyKind;

// This groups property kinds by handler. None means no family handler: typed declarations of such
// kinds are dropped, and raw ones go to apply_raw_fallback.
enum class Family : uint8_t { None, Box, Border, Flex, Font, Text, Color, Effects };

// The family of a typed value; None for kinds that have no effect.
Family typed_family(K k) {
  // Any kind not listed, for example Opacity, returns None, so apply_typed does nothing with it.
  switch (k) {
    case K::Display: case K::Width: case K::Height: case K::MinWidth: case K::MinHeight: case K::MaxWidth:
    case K::MaxHeight: case K::InlineSize: case K::BlockSize: case K::MinInlineSize: case K::MinBlockSize:
    case K::MaxInlineSize: case K::MaxBlockSize: case K::BoxSizing: case K::Overflow: case K::OverflowX:
    case K::OverflowY: case K::Position: case K::Top: case K::Right: case K::Bottom: case K::Left:
    case K::InsetBlockStart: case K::InsetBlockEnd: case K::InsetInlineStart: case K::InsetInlineEnd:
    case K::InsetBlock: case K::InsetInline: case K::Inset: case K::MarginTop: case K::MarginRight:
    case K::MarginBottom: case K::MarginLeft: case K::MarginBlockStart: case K::MarginBlockEnd:
    case K::MarginInlineStart: case K::MarginInlineEnd: case K::MarginBlock: case K::MarginInline:
    case K::Margin: case K::PaddingTop: case K::PaddingRight: case K::PaddingBottom: case K::PaddingLeft:
    case K::PaddingBlockStart: case K::PaddingBlockEnd: case K::PaddingInlineStart: case K::PaddingInlineEnd:
    case K::PaddingBlock: case K::PaddingInline: case K::Padding: case K::ZIndex:
      return Family::Box;
    case K::BorderSpacing: case K::BorderTopColor: case K::BorderRightColor: case K::BorderBottomColor:
    case K::BorderLeftColor: case K::BorderBlockStartColor: case K::BorderBlockEndColor:
    case K::BorderInlineStartColor: case K::BorderInlineEndColor: case K::BorderColor: case K::BorderTopStyle:
    case K::BorderRightStyle: case K::BorderBottomStyle: case K::BorderLeftStyle: case K::BorderBlockStartStyle:
    case K::BorderBlockEndStyle: case K::BorderInlineStartStyle: case K::BorderInlineEndStyle:
    case K::BorderStyle: case K::BorderTopWidth: case K::BorderRightWidth: case K::BorderBottomWidth:
    case K::BorderLeftWidth: case K::BorderBlockStartWidth: case K::BorderBlockEndWidth:
    case K::BorderInlineStartWidth: case K::BorderInlineEndWidth: case K::BorderWidth: case K::BorderRadius:
    case K::Border: case K::BorderTop: case K::BorderRight: case K::BorderBottom: case K::BorderLeft:
    case K::BorderBlockStart: case K::BorderBlockEnd: case K::BorderInlineStart: case K::BorderInlineEnd:
      return Family::Border;
    case K::FlexDirection: case K::FlexWrap: case K::FlexFlow: case K::FlexGrow: case K::FlexShrink:
    case K::FlexBasis: case K::Flex: case K::Order: case K::AlignContent: case K::JustifyContent:
    case K::PlaceContent: case K::AlignSelf: case K::PlaceSelf: case K::AlignItems: case K::PlaceItems:
    case K::RowGap: case K::ColumnGap: case K::Gap: case K::GridTemplateColumns: case K::GridTemplateRows:
    case K::GridRowStart: case K::GridColumnStart: case K::GridRow: case K::GridColumn: case K::GridArea:
      return Family::Flex;
    case K::FontWeight: case K::FontSize: case K::FontFamily: case K::FontStyle: case K::LineHeight:
      return Family::Font;
    case K::VerticalAlign: case K::TextTransform: case K::WhiteSpace: case K::WordBreak: case K::OverflowWrap:
    case K::WordWrap: case K::TextAlign: case K::LetterSpacing: case K::TextOverflow:
    case K::TextDecorationLine: case K::TextDecoration: case K::ListStyleType: case K::ListStyle:
      return Family::Text;
    case K::Color: case K::BackgroundColor: case K::Background:
      return Family::Color;
    case K::BoxShadow: case K::Transform: case K::TransformOrigin: case K::Translate: case K::Rotate:
    case K::Scale: case K::ClipPath: case K::Filter: case K::BackdropFilter:
      return Family::Effects;
    default:
      return Family::None;
  }
}

// The family of a raw declaration: the typed family, less the kinds that take typed values only.
Family raw_family(K k) {
  // The kinds listed here have only typed handlers. A raw form of one of them, for example
  // "z-index: var(--z)", gets None and is therefore handled by apply_raw_fallback instead of a
  // family handler.
  switch (k) {
    case K::Overflow: case K::OverflowX: case K::OverflowY: case K::Position: case K::ZIndex:
    case K::VerticalAlign: case K::WordBreak: case K::OverflowWrap: case K::WordWrap: case K::TextAlign:
    case K::ListStyleType: case K::ListStyle: case K::FlexGrow: case K::FlexShrink:
      return Family::None;
    default:
      return typed_family(k);
  }
}

// For each family except None, this hands the whole declaration to that family's typed handler.
void apply_typed(Family f, K k, const css::Declaration& d, StyleDelta& delta) {
  switch (f) {
    case Family::Box: detail::apply_box_typed(k, d, delta); break;
    case Family::Border: detail::apply_border_typed(k, d, delta); break;
    case Family::Flex: detail::apply_flex_typed(k, d, delta); break;
    case Family::Font: detail::apply_font_typed(k, d, delta); break;
    case Family::Text: detail::apply_text_typed(k, d, delta); break;
    case Family::Color: detail::apply_color_typed(k, d, delta); break;
    case Family::Effects: detail::apply_effects_typed(k, d, delta); break;
    case Family::None: break;
  }
}

// Raw handlers receive only the token list, except the fallback, which needs the whole
// declaration. Unlike apply_typed, None is not dropped here.
void apply_raw(Family f, K k, const css::Declaration& d, StyleDelta& delta) {
  switch (f) {
    case Family::Box: detail::apply_box_raw(k, d.raw, delta); break;
    case Family::Border: detail::apply_border_raw(k, d.raw, delta); break;
    case Family::Flex: detail::apply_flex_raw(k, d.raw, delta); break;
    case Family::Font: detail::apply_font_raw(k, d.raw, delta); break;
    case Family::Text: detail::apply_text_raw(k, d.raw, delta); break;
    case Family::Color: detail::apply_color_raw(k, d.raw, delta); break;
    case Family::Effects: detail::apply_effects_raw(k, d.raw, delta); break;
    case Family::None: detail::apply_raw_fallback(d, delta); break;
  }
}

}  // namespace

// The two lists fill two independent deltas. Important declarations never overwrite the normal
// delta, and merging the two is left to the caller.
std::pair<StyleDelta, StyleDelta> style_from_declarations(const css::DeclarationBlock& block) {
  std::pair<StyleDelta, StyleDelta> out;
  apply_properties(block.normal, out.first);
  apply_properties(block.important, out.second);
  return out;
}

void apply_properties(const std::vector<css::Declaration>& declarations, StyleDelta& delta) {
  for (const css::Declaration& d : declarations) {
    switch (d.form) {
      case css::DeclarationForm::Typed:
        // A typed declaration without a kind is skipped silently.
        if (d.kind) apply_typed(typed_family(*d.kind), *d.kind, d, delta);
        break;
      case css::DeclarationForm::Raw:
        if (d.kind) {
          apply_raw(raw_family(*d.kind), *d.kind, d, delta);
        } else {
          // A raw declaration of unknown kind is treated like a custom property. Both routes
          // lower-case the name first, so names that differ only in ASCII case reach
          // apply_custom_property as one name.
          apply_custom_property(base::ascii_lower(d.name), d.raw, delta);
        }
        break;
      case css::DeclarationForm::Custom:
        apply_custom_property(base::ascii_lower(d.name), d.raw, delta);
        break;
    }
  }
}

std::optional<std::string> first_ident(const css::RawList& tokens) {
  for (const auto& item : tokens) {
    // Non-token items and other token kinds are skipped. For example ", INHERIT" yields "inherit",
    // which lets every helper compare against lower-case literals.
    if (item.kind == css::ItemKind::Token && item.token == css::TokenKind::Ident) {
      return base::ascii_lower(item.text);
    }
  }
  return std::nullopt;
}

namespace detail {

// The value is serialized back to CSS text before trimming and lower-casing, so handlers can match
// on plain strings.
std::string typed_text(const css::Declaration& decl) { return trim_lower(css::serialize_value(decl)); }

std::string raw_text(const css::RawList& tokens) { return trim_lower(tokens_debug_string(tokens)); }

std::optional<std::string> var_text_or_name(const css::RawList& tokens) {
  std::string text = raw_text(tokens);
  // If "var(" appears anywhere, the whole lower-cased text is returned, for example "calc(var(--a)
  // + 2px)". Otherwise the result is whatever reference name var_name_from_tokens finds.
  if (text.find("var(") != std::string::npos) return text;
  return var_name_from_tokens(tokens);
}

}  // namespace detail

}  // namespace vellora::style
