// Declarations handled by name: custom properties classified into the six maps, the properties the CSS parser
// does not know (blend mode, content, pagination and table keywords), and known properties arriving by name.
#include "style/declarations/decl_custom.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "base/ascii.h"
#include "base/number_text.h"
#include "css/properties.h"
#include "style/declarations/decl_border.h"
#include "style/declarations/decl_flex.h"
#include "style/declarations/declarations.h"
#include "style/declarations/detail/decl_families.h"
#include "style/detail/text.h"
#include "style/values/tokens.h"
#include "style/values/value_color.h"
#include "style/values/value_effects.h"
#include "style/values/value_flex_grid.h"
#include "style/values/value_font.h"
#include "style/values/value_length.h"
#include "style/values/var_expr.h"

namespace vellora::style {

namespace {

using K = css::PropertyKind;

// The by-name entries that read a raw list exactly as a family's raw handler of that kind does.
struct RawKindName {
  std::string_view name;
  K kind;
};
// Border-radius and border-spacing go to the border family's raw handler and the rest to the
// effects family, as decided in apply_by_name.
constexpr std::array<RawKindName, 11> kRawKindNames = {{
    {"transform", K::Transform},
    {"translate", K::Translate},
    {"rotate", K::Rotate},
    {"scale", K::Scale},
    {"transform-origin", K::TransformOrigin},
    {"filter", K::Filter},
    {"backdrop-filter", K::BackdropFilter},
    {"clip-path", K::ClipPath},
    {"box-shadow", K::BoxShadow},
    {"border-radius", K::BorderRadius},
    {"border-spacing", K::BorderSpacing},
}};

// Clamps to at least 1, so orphans: 0 or -3 is stored as 1.
uint64_t at_least_one(int32_t n) { return n < 1 ? 1 : static_cast<uint64_t>(n); }

flowable::BreakAfter break_of(const std::string& w) {
  // Only always and page give Page; avoid, left, right and any other word give Auto.
  return w == "always" || w == "page" ? flowable::BreakAfter::Page : flowable::BreakAfter::Auto;
}

// The one-identifier entries: true when the name is one of them (whether or not an identifier was found).
bool apply_keyword_entry(std::string_view name, const css::RawList& tokens, StyleDelta& d) {
  const bool known = name == "caption-side" || name == "table-layout" || name == "border-collapse" ||
                     name == "break-before" || name == "page-break-before" || name == "break-after" ||
                     name == "page-break-after" || name == "break-inside" || name == "page-break-inside";
  if (!known) return false;
  auto word = first_ident(tokens);
  // Still true with no identifier, so apply_by_name stops and the name never reaches the custom
  // path.
  if (!word) return true;
  const std::string& w = *word;
  if (name == "caption-side") {
    d.caption_side = w == "bottom" ? CaptionSideMode::Bottom : CaptionSideMode::Top;
  } else if (name == "table-layout") {
    d.table_layout = w == "fixed" ? flowable::TableLayoutMode::Fixed : flowable::TableLayoutMode::Auto;
  } else if (name == "border-collapse") {
    d.border_collapse = w == "collapse" ? flowable::BorderCollapseMode::Collapse : flowable::BorderCollapseMode::Separate;
  } else if (name == "break-before" || name == "page-break-before") {
    d.break_before = break_of(w);
  } else if (name == "break-after" || name == "page-break-after") {
    d.break_after = break_of(w);
  } else {
    // Only avoid and avoid-page give Avoid.
    d.break_inside = w == "avoid" || w == "avoid-page" ? flowable::BreakInside::Avoid : flowable::BreakInside::Auto;
  }
  return true;
}

// The by-name table; false when the name is not in it.
bool apply_by_name(std::string_view name, const css::RawList& tokens, StyleDelta& d) {
  // The name itself is not passed on, so all three names run identical code on their tokens.
  if (name == "gap" || name == "row-gap" || name == "column-gap") {
    apply_gap_tokens(tokens, d);
    return true;
  }
  for (const auto& entry : kRawKindNames) {
    if (entry.name != name) continue;
    if (entry.kind == K::BorderRadius || entry.kind == K::BorderSpacing) {
      detail::apply_border_raw(entry.kind, tokens, d);
    } else {
      detail::apply_effects_raw(entry.kind, tokens, d);
    }
    return true;
  }
  if (name == "mix-blend-mode") {
    auto word = first_ident(tokens);
    // The first identifier is tried, else the whole printed token text.
    if (auto m = parse_mix_blend_mode_str(word ? *word : tokens_debug_string(tokens))) d.mix_blend_mode = m;
    return true;
  }
  if (name == "content") {
    if (auto c = content_from_tokens(tokens)) d.content = std::move(c);
    return true;
  }
  if (name == "orphans" || name == "widows") {
    // The first number token is used, clamped to at least 1; with no number the slot is left
    // unchanged.
    if (auto n = first_integer(tokens)) (name == "orphans" ? d.orphans : d.widows) = at_least_one(*n);
    return true;
  }
  if (apply_keyword_entry(name, tokens, d)) return true;
  // Border names are checked after every other entry.
  if (is_border_property_name(name)) {
    apply_border_by_name(name, tokens, d);
    return true;
  }
  return false;
}

// Files a custom property into exactly one typed map (and its text into the raw texts).
void apply_custom_path(const std::string& name, const css::RawList& tokens, StyleDelta& d) {
  // All six maps are cleared so a redefined property lives in exactly one typed map.
  d.custom_lengths.erase(name);
  d.custom_colors.erase(name);
  d.custom_color_alphas.erase(name);
  d.custom_var_refs.erase(name);
  d.custom_raw_texts.erase(name);
  d.custom_font_stacks.erase(name);
  std::string text = tokens_debug_string(tokens);
  std::string lower = detail::trim_lower(text);
  d.custom_raw_texts[name] = lower;
  // Every colour branch stores both the colour and its alpha under the same name.
  auto store_color = [&](const types::Color& c, float alpha) {
    d.custom_colors[name] = c;
    d.custom_color_alphas[name] = alpha;
  };
  if (auto c = color_from_tokens(tokens)) {
    store_color(*c, 1.0f);
  } else if (auto ca = parse_color_string(text)) {
    float a = ca->alpha;
    types::Color c = ca->color;
    // Composites over white before storing: red (1,0,0) at alpha 0.5 becomes (1,0.5,0.5); the
    // stored alpha is then clamped to the range 0 to 1.
    if (a < 1.0f) c = {c.r * a + (1.0f - a), c.g * a + (1.0f - a), c.b * a + (1.0f - a)};
    store_color(c, a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a));
  } else if (auto triplet = parse_rgb_triplet_string(text)) {
    store_color(*triplet, 1.0f);
  } else if (lower.find("var(") != std::string::npos) {
    d.custom_var_refs[name] = lower;
  } else if (auto ref = var_name_from_tokens(tokens)) {
    d.custom_var_refs[name] = std::move(*ref);
  } else if (auto l = length_spec_from_custom_tokens(tokens)) {
    d.custom_lengths[name] = *l;
  } else if (auto stack = font_stack_from_tokens(tokens)) {
    d.custom_font_stacks[name] = std::move(*stack);
  } else {
    // The fallback keeps the lowered text as a var reference, so every custom property ends in
    // some typed map.
    d.custom_var_refs[name] = lower;
  }
}

}  // namespace

// Skips every item that is not a Number token; non-integer numbers are cast with saturation to the
// int32 range.
std::optional<int32_t> first_integer(const css::RawList& tokens) {
  for (const auto& item : tokens) {
    if (item.kind != css::ItemKind::Token || item.token != css::TokenKind::Number) continue;
    if (item.has_integer) return item.integer;
    return base::saturating_cast<int32_t>(item.number);
  }
  return std::nullopt;
}

void apply_custom_property(std::string_view name, const css::RawList& tokens, StyleDelta& d) {
  // By-name entries run first, so a known name never reaches the custom path; names without the
  // leading two dashes that are not in the table are dropped.
  if (apply_by_name(name, tokens, d)) return;
  if (name.size() >= 2 && name[0] == '-' && name[1] == '-') apply_custom_path(std::string(name), tokens, d);
}

namespace detail {

void apply_raw_fallback(const css::Declaration& decl, StyleDelta& d) {
  if (!decl.kind) return;
  // Only table-layout is handled here, compared case-insensitively; any other kind does nothing.
  if (base::ascii_iequals(css::property_name(*decl.kind), "table-layout")) {
    apply_keyword_entry("table-layout", decl.raw, d);
  }
}

}  // namespace detail

}  // namespace vellora::style
