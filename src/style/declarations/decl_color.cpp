// Colour and background declarations: color, background-color and the background shorthand.
#include "style/declarations/declarations.h"
#include "style/declarations/detail/decl_families.h"
#include "style/detail/text.h"
#include "style/values/tokens.h"
#include "style/values/value_color.h"
#include "style/values/value_gradient.h"
#include "style/values/var_expr.h"

namespace vellora::style {

namespace {

using K = css::PropertyKind;
using PK = css::ValuePart::Kind;

// The colour slot, its var slot and whether it is the background (whose transparent colour paints nothing).
struct ColorSlots {
  std::optional<ColorSpec>* value;
  std::optional<std::string>* var;
  bool background;
};

ColorSlots slots_of(K k, StyleDelta& d) {
  if (k == K::Color) return {&d.color, &d.color_var, false};
  return {&d.background, &d.background_var, true};
}

// Stores a colour read with its alpha: composited over white; a background whose alpha is 0 paints nothing,
// so it is stored as the initial (absent) background.
void store(ColorSlots s, const ColorWithAlpha& c) {
  if (s.background && !(c.alpha > 0.0f)) {
    *s.value = ColorSpec::Initial();
    return;
  }
  *s.value = ColorSpec::Value(composite_over_white(c.color, c.alpha));
}

// The typed colour itself: 8-bit channels with their alpha, or the sRGB conversion taken opaque.
bool store_typed_color(ColorSlots s, const css::Color& color) {
  auto c = color_from_css(color);
  if (!c) return false;
  if (color.kind != css::Color::Kind::Rgba8) c->alpha = 1.0f;
  store(s, *c);
  return true;
}

void apply_color_or_background_color(ColorSlots s, const css::Declaration& decl) {
  std::string text = css::serialize_value(decl);
  if (auto c = parse_color_string(text)) {
    store(s, *c);
    return;
  }
  std::string lower = detail::trim_lower(text);
  if (lower.find("var(") != std::string::npos) {
    *s.var = lower;
    return;
  }
  if (decl.typed.parts.empty() || decl.typed.parts[0].kind != PK::Color) return;
  const css::Color& color = decl.typed.parts[0].color;
  if (store_typed_color(s, color)) return;
  if (color.kind == css::Color::Kind::CurrentColor) {
    *s.value = s.background ? ColorSpec::CurrentColor() : ColorSpec::Inherit();
  }
}

// The image of the last background layer: the first image piece after the last comma.
const css::ValuePart* last_layer_image(const std::vector<css::ValuePart>& parts) {
  size_t start = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].kind == PK::Comma) start = i + 1;
  }
  for (size_t i = start; i < parts.size(); ++i) {
    const auto& p = parts[i];
    if (p.kind == PK::Function || p.kind == PK::Url || (p.kind == PK::Keyword && p.keyword == "none")) return &p;
  }
  return nullptr;
}

void apply_background_typed(const css::Declaration& decl, StyleDelta& d) {
  ColorSlots s{&d.background, &d.background_var, true};
  const auto& parts = decl.typed.parts;
  // Phase one: the last layer's colour and image.
  if (!parts.empty() && parts.back().kind == PK::Color) store_typed_color(s, parts.back().color);
  if (const css::ValuePart* image = last_layer_image(parts)) {
    if (auto paint = parse_background_paint_str(image->text)) d.background_paint = std::move(paint);
  }
  // Phase two: the whole value as text.
  std::string text = css::serialize_value(decl);
  if (auto paint = parse_background_paint_str(text)) {
    d.background_paint = std::move(paint);
    return;
  }
  if (auto c = parse_color_string(text)) {
    store(s, *c);
    return;
  }
  for (const auto& word : split_ws_preserve_parens(text)) {
    if (auto c = parse_color_string(word)) {
      store(s, *c);
      return;
    }
  }
  std::string lower = detail::trim_lower(text);
  if (has_conic_gradient_function(text) || lower.find("var(") != std::string::npos) d.background_var = lower;
}

// Raw colour steps 1 to 4; false when none of them applied.
bool apply_raw_color_steps(ColorSlots s, const css::RawList& tokens) {
  if (auto c = color_with_alpha_from_tokens(tokens)) {
    store(s, *c);
    return true;
  }
  std::string printed = tokens_debug_string(tokens);
  if (auto c = parse_color_string(printed)) {
    store(s, *c);
    return true;
  }
  std::string lower = detail::trim_lower(printed);
  if (lower.find("var(") != std::string::npos) {
    *s.var = lower;
    return true;
  }
  if (auto name = var_name_from_tokens(tokens)) {
    *s.var = name;
    return true;
  }
  return false;
}

}  // namespace

void apply_inherit_initial_color(const css::RawList& tokens, StyleDelta& d) {
  auto word = first_ident(tokens);
  if (!word) return;
  if (*word == "inherit" || *word == "unset" || *word == "revert" || *word == "revert-layer") {
    d.color = ColorSpec::Inherit();
  } else if (*word == "initial") {
    d.color = ColorSpec::Initial();
  } else if (*word == "currentcolor") {
    d.color = ColorSpec::CurrentColor();
  }
}

void apply_inherit_initial_background_color(const css::RawList& tokens, StyleDelta& d) {
  auto word = first_ident(tokens);
  if (!word) return;
  if (*word == "inherit") {
    d.background = ColorSpec::Inherit();
  } else if (*word == "initial" || *word == "unset" || *word == "revert" || *word == "revert-layer") {
    d.background = ColorSpec::Initial();
  } else if (*word == "currentcolor") {
    d.background = ColorSpec::CurrentColor();
  }
}

namespace detail {

void apply_color_typed(K k, const css::Declaration& decl, StyleDelta& d) {
  if (k == K::Background) {
    apply_background_typed(decl, d);
  } else {
    apply_color_or_background_color(slots_of(k, d), decl);
  }
}

void apply_color_raw(K k, const css::RawList& tokens, StyleDelta& d) {
  ColorSlots s = slots_of(k, d);
  if (apply_raw_color_steps(s, tokens)) return;
  if (k == K::Color) {
    apply_inherit_initial_color(tokens, d);
  } else if (k == K::BackgroundColor) {
    apply_inherit_initial_background_color(tokens, d);
  }
}

}  // namespace detail

}  // namespace vellora::style
