// Border declarations: colours, line styles, widths, radius, spacing and the border shorthands, typed, raw and
// by name, with a colour slot and its var slot never both set.
#include "style/declarations/decl_border.h"

#include <array>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "style/declarations/declarations.h"
#include "style/declarations/detail/decl_families.h"
#include "style/detail/text.h"
#include "style/values/tokens.h"
#include "style/values/value_color.h"
#include "style/values/value_edges.h"
#include "style/values/value_length.h"
#include "style/values/var_expr.h"

namespace vellora::style {

namespace {

using flowable::LengthSpec;
using K = css::PropertyKind;
using PK = css::ValuePart::Kind;
using T = BorderSideTarget;

// The edges of a target, in the order top, right, bottom, left.
std::vector<size_t> edges_of(T t) {
  // The result is a list of edge indices into the four-entry side arrays; All falls through to the
  // list of all four.
  switch (t) {
    case T::Top: return {kTop};
    case T::Right: return {kRight};
    case T::Bottom: return {kBottom};
    case T::Left: return {kLeft};
    case T::All: break;
  }
  return {kTop, kRight, kBottom, kLeft};
}

// The colour slot and var slot of one side.
std::pair<std::optional<ColorSpec>*, std::optional<std::string>*> side_slots(StyleDelta& d, T t) {
  // Each side has one value slot and one var slot, and All maps to the shorthand pair border_color
  // and border_color_var.
  switch (t) {
    case T::Top: return {&d.border_top_color, &d.border_top_color_var};
    case T::Right: return {&d.border_right_color, &d.border_right_color_var};
    case T::Bottom: return {&d.border_bottom_color, &d.border_bottom_color_var};
    case T::Left: return {&d.border_left_color, &d.border_left_color_var};
    case T::All: break;
  }
  return {&d.border_color, &d.border_color_var};
}

// The shorthand slot comes first, so a write for All reaches the shorthand slot and then all four
// side slots, while a write for one side reaches only that side.
constexpr std::array<T, 5> kAllSlots = {T::All, T::Top, T::Right, T::Bottom, T::Left};

enum class Part : uint8_t { Color, Style, Width, Shorthand, Other };

struct KindInfo {
  Part part;
  T target;
};

// Logical names map to fixed physical sides (block-start to top, inline-end to right, and so on).
// Kinds not listed here give Other, and both appliers ignore Other.
KindInfo kind_info(K k) {
  switch (k) {
    case K::BorderTopColor: case K::BorderBlockStartColor: return {Part::Color, T::Top};
    case K::BorderRightColor: case K::BorderInlineEndColor: return {Part::Color, T::Right};
    case K::BorderBottomColor: case K::BorderBlockEndColor: return {Part::Color, T::Bottom};
    case K::BorderLeftColor: case K::BorderInlineStartColor: return {Part::Color, T::Left};
    case K::BorderColor: return {Part::Color, T::All};
    case K::BorderTopStyle: case K::BorderBlockStartStyle: return {Part::Style, T::Top};
    case K::BorderRightStyle: case K::BorderInlineEndStyle: return {Part::Style, T::Right};
    case K::BorderBottomStyle: case K::BorderBlockEndStyle: return {Part::Style, T::Bottom};
    case K::BorderLeftStyle: case K::BorderInlineStartStyle: return {Part::Style, T::Left};
    case K::BorderStyle: return {Part::Style, T::All};
    case K::BorderTopWidth: case K::BorderBlockStartWidth: return {Part::Width, T::Top};
    case K::BorderRightWidth: case K::BorderInlineEndWidth: return {Part::Width, T::Right};
    case K::BorderBottomWidth: case K::BorderBlockEndWidth: return {Part::Width, T::Bottom};
    case K::BorderLeftWidth: case K::BorderInlineStartWidth: return {Part::Width, T::Left};
    case K::BorderWidth: return {Part::Width, T::All};
    case K::BorderTop: case K::BorderBlockStart: return {Part::Shorthand, T::Top};
    case K::BorderRight: case K::BorderInlineEnd: return {Part::Shorthand, T::Right};
    case K::BorderBottom: case K::BorderBlockEnd: return {Part::Shorthand, T::Bottom};
    case K::BorderLeft: case K::BorderInlineStart: return {Part::Shorthand, T::Left};
    case K::Border: return {Part::Shorthand, T::All};
    default: return {Part::Other, T::All};
  }
}

void set_widths(StyleDelta& d, T t, const std::optional<LengthSpec>& l) {
  // Only the length is written; a reference already set on the edge stays. A nullopt `l` erases
  // any length these edges held.
  for (size_t e : edges_of(t)) d.border_width.sides[e].length = l;
}

void set_width_refs(StyleDelta& d, T t, const LengthVarExpr& ref) {
  for (size_t e : edges_of(t)) d.border_width.sides[e].reference = ref;
}

void set_lines(StyleDelta& d, T t, bool visible) {
  for (size_t e : edges_of(t)) d.border_style_visible[e] = visible;
}

// thin, medium, thick, or a length the parser converts to CSS pixels; other lengths give nothing.
std::optional<LengthSpec> typed_width(const css::ValuePart& p) {
  // The keyword widths are fixed point values: thin is 0.75 pt, medium 1.5 pt and thick 3 pt. Any
  // other keyword gives no width.
  if (p.kind == PK::Keyword) {
    if (p.keyword == "thin") return LengthSpec::Points(types::Pt::from_f32(0.75f));
    if (p.keyword == "medium") return LengthSpec::Points(types::Pt::from_f32(1.5f));
    if (p.keyword == "thick") return LengthSpec::Points(types::Pt::from_f32(3.0f));
    return std::nullopt;
  }
  // Only a plain length is accepted; a percentage or any other part kind gives nothing.
  if (p.kind != PK::Length || p.lp.kind != css::LengthPercentage::Kind::Length) return std::nullopt;
  auto px = css::to_css_px(p.lp.length);
  if (!px) return std::nullopt;
  // Converts CSS pixels to points by multiplying by 0.75, so 4px becomes 3 pt.
  return LengthSpec::Points(types::Pt::from_f32(*px * 0.75f));
}

// The line flag of a typed line-style keyword.
bool typed_line(const css::ValuePart& p) { return p.keyword != "none" && p.keyword != "hidden"; }

// The parser's own colour, converted and composited; false for colours that do not convert.
bool store_converted_color(StyleDelta& d, T t, const css::Color& color) {
  auto c = color_from_css(color);
  if (!c) return false;
  // The colour is composited over white before it is stored, which flattens any alpha into an
  // opaque value.
  set_delta_border_color_spec(d, t, ColorSpec::Value(composite_over_white(c->color, c->alpha)));
  return true;
}

void typed_color(StyleDelta& d, T t, const css::ValuePart& p) {
  if (p.kind != PK::Color) return;
  // The declaration's own text is tried first, and the parser's converted colour is used only when
  // that text does not parse as a colour.
  if (apply_border_color_from_raw(d, t, p.text)) return;
  store_converted_color(d, t, p.color);
}

// A colour from the token list, or from its printed text (composited); false when neither reads.
bool raw_color(StyleDelta& d, T t, const css::RawList& tokens, const std::string& printed) {
  // A colour read from the tokens is stored as it is, without compositing. Only the printed-text
  // fallback goes through apply_border_color_from_raw and is composited over white.
  if (auto c = color_from_tokens(tokens)) {
    set_delta_border_color_spec(d, t, ColorSpec::Value(*c));
    return true;
  }
  return apply_border_color_from_raw(d, t, printed);
}

// Width part of raw and by-name values: a length into the lengths, else a reference into the var slots.
void raw_width(StyleDelta& d, T t, const css::RawList& tokens) {
  // A length wins; a var() reference is stored only when no length reads. If neither reads, the
  // edges are left unchanged.
  if (auto l = length_spec_from_custom_tokens(tokens)) {
    set_widths(d, t, l);
  } else if (auto ref = length_var_expr_from_tokens(tokens)) {
    set_width_refs(d, t, *ref);
  }
}

void raw_line(StyleDelta& d, T t, const css::RawList& tokens) {
  // The line flags change only when the tokens hold a recognised line style.
  if (auto visible = border_line_style_from_tokens(tokens)) set_lines(d, t, *visible);
}

// The colour part of a shorthand read from tokens: a colour, else the referenced name; `first_reference` also
// takes the first top-level reference when no last one exists.
void shorthand_color(StyleDelta& d, T t, const css::RawList& tokens, bool first_reference) {
  // The whole shorthand token list is offered to the colour readers, and the var name is looked
  // for only when no colour reads.
  if (raw_color(d, t, tokens, tokens_debug_string(tokens))) return;
  auto name = last_var_name_from_tokens(tokens);
  if (!name && first_reference) name = var_name_from_tokens(tokens);
  if (name) set_delta_border_color_var(d, t, std::move(*name));
}

// The side a lower-case border name addresses, for its width and line style too.
T side_of_name(std::string_view name) {
  // Strips at most one of the three suffixes. For example, "border-top-color" becomes
  // "border-top", which maps to Top.
  for (std::string_view suffix : {"-color", "-width", "-style"}) {
    if (name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix) {
      name.remove_suffix(suffix.size());
      break;
    }
  }
  if (name == "border-top" || name == "border-block-start") return T::Top;
  if (name == "border-right" || name == "border-inline-end") return T::Right;
  if (name == "border-bottom" || name == "border-block-end") return T::Bottom;
  if (name == "border-left" || name == "border-inline-start") return T::Left;
  // Plain "border", its suffixed forms, and any unknown name all give All.
  return T::All;
}

bool ends_with_part(std::string_view name, std::string_view suffix) {
  // The name must be strictly longer than the suffix, so a bare "-width" does not count as ending
  // in "-width".
  return name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
}

}  // namespace

void set_delta_border_color_spec(StyleDelta& d, T target, const ColorSpec& spec) {
  for (T t : kAllSlots) {
    // Writing a value also clears the matching var slot, so a colour slot and its var slot are
    // never both set.
    if (target != T::All && t != target) continue;
    auto [value, var] = side_slots(d, t);
    *value = spec;
    var->reset();
  }
}

void set_delta_border_color_var(StyleDelta& d, T target, std::string text) {
  for (T t : kAllSlots) {
    if (target != T::All && t != target) continue;
    auto [value, var] = side_slots(d, t);
    *var = text;
    value->reset();
  }
}

void apply_inherit_initial_border_color_target(const css::RawList& tokens, StyleDelta& d, T target) {
  // Only the first identifier is checked. Text that starts with none of these keywords leaves the
  // delta untouched.
  auto word = first_ident(tokens);
  if (!word) return;
  if (*word == "inherit") {
    set_delta_border_color_spec(d, target, ColorSpec::Inherit());
  } else if (*word == "initial" || *word == "unset" || *word == "revert" || *word == "revert-layer") {
    set_delta_border_color_spec(d, target, ColorSpec::Initial());
  } else if (*word == "currentcolor") {
    set_delta_border_color_spec(d, target, ColorSpec::CurrentColor());
  }
}

bool apply_border_color_from_raw(StyleDelta& d, T target, std::string_view text) {
  // The text is trimmed and lower-cased before it is parsed, and the parsed colour is composited
  // over white just like the converted colour above.
  auto c = parse_color_string(detail::trim_lower(text));
  if (!c) return false;
  set_delta_border_color_spec(d, target, ColorSpec::Value(composite_over_white(c->color, c->alpha)));
  return true;
}

BorderSideTarget border_color_target_from_property_name(std::string_view name) {
  // Width and line-style names always target All for colour, even when they name a side. For
  // example, "border-top-width" gives All, while "border-top" gives Top.
  if (ends_with_part(name, "-width") || ends_with_part(name, "-style")) return T::All;
  return side_of_name(name);
}

bool is_border_property_name(std::string_view name) {
  // The four all-side names are accepted directly. Other names must reduce, after removing one
  // suffix, to a side name; so "border-radius" and "border-foo-width" are rejected.
  if (name == "border" || name == "border-color" || name == "border-width" || name == "border-style") return true;
  std::string_view base = name;
  for (std::string_view suffix : {"-color", "-width", "-style"}) {
    if (ends_with_part(base, suffix)) {
      base.remove_suffix(suffix.size());
      break;
    }
  }
  return base != "border" && side_of_name(base) != T::All;
}

void apply_border_by_name(std::string_view name, const css::RawList& tokens, StyleDelta& d) {
  // The side is taken from the name with any one suffix removed. The suffix decides which part of
  // the border is written.
  T side = side_of_name(name);
  if (ends_with_part(name, "-width")) {
    raw_width(d, side, tokens);
  } else if (ends_with_part(name, "-style")) {
    raw_line(d, side, tokens);
  } else if (ends_with_part(name, "-color")) {
    std::string printed = tokens_debug_string(tokens);
    if (raw_color(d, side, tokens, printed)) return;
    std::string lower = detail::trim_lower(printed);
    // If the printed text contains var(, the whole lower-cased text is stored as the var slot, not
    // just a single reference name.
    if (lower.find("var(") != std::string::npos) {
      set_delta_border_color_var(d, side, std::move(lower));
      return;
    }
    // The last reference is preferred; the first top-level reference is used only when no last
    // reference exists.
    auto ref = last_var_name_from_tokens(tokens);
    if (!ref) ref = var_name_from_tokens(tokens);
    if (ref) set_delta_border_color_var(d, side, std::move(*ref));
  } else {
    // A name with no part suffix is treated as a shorthand. Its width, colour and line style are
    // each read from the whole token list, and each is written only if it reads.
    raw_width(d, side, tokens);
    shorthand_color(d, side, tokens, true);
    raw_line(d, side, tokens);
  }
}

namespace detail {

void apply_border_typed(K k, const css::Declaration& decl, StyleDelta& d) {
  const auto& parts = decl.typed.parts;
  if (k == K::BorderRadius) {
    // Radius and spacing are read from the serialized text, not from the typed parts.
    if (auto r = parse_border_radius_str(css::serialize_value(decl))) d.border_radius = r;
    return;
  }
  if (k == K::BorderSpacing) {
    auto lengths = length_specs_from_words(css::serialize_value(decl));
    if (lengths.empty()) return;
    // A single spacing length fills both axes. For example, "2px" gives the pair {2px, 2px}.
    d.border_spacing = std::array<LengthSpec, 2>{lengths[0], lengths.size() > 1 ? lengths[1] : lengths[0]};
    return;
  }
  if (parts.empty()) return;
  KindInfo info = kind_info(k);
  switch (info.part) {
    case Part::Color:
      typed_color(d, info.target, parts[0]);
      break;
    case Part::Style:
      // Four line-style parts are applied to the edges in the order top, right, bottom, left. Any
      // other count, such as two or three parts, applies the first part to all edges.
      if (info.target == T::All && parts.size() == 4) {
        for (size_t e = 0; e < 4; ++e) d.border_style_visible[e] = typed_line(parts[e]);
      } else {
        set_lines(d, info.target, typed_line(parts[0]));
      }
      break;
    case Part::Width:
      if (info.target == T::All && parts.size() == 4) {
        for (size_t e = 0; e < 4; ++e) d.border_width.sides[e].length = typed_width(parts[e]);
      } else {
        set_widths(d, info.target, typed_width(parts[0]));
      }
      break;
    case Part::Shorthand:
      // The typed shorthand expects its parts in the order width, style, colour. With fewer than
      // three parts nothing is written, and the colour is written only if the third part really is
      // a colour.
      if (parts.size() < 3) return;
      set_widths(d, info.target, typed_width(parts[0]));
      if (parts[2].kind == PK::Color) store_converted_color(d, info.target, parts[2].color);
      set_lines(d, info.target, typed_line(parts[1]));
      break;
    case Part::Other:
      break;
  }
}

void apply_border_raw(K k, const css::RawList& tokens, StyleDelta& d) {
  if (k == K::BorderRadius) {
    if (auto r = parse_border_radius_str(tokens_debug_string(tokens))) d.border_radius = r;
    return;
  }
  if (k == K::BorderSpacing) {
    if (auto s = parse_border_spacing_str(tokens_debug_string(tokens))) d.border_spacing = s;
    return;
  }
  KindInfo info = kind_info(k);
  switch (info.part) {
    case Part::Color: {
      // A leading keyword such as inherit or currentcolor is stored first. A colour that reads
      // from the same tokens then overwrites it.
      apply_inherit_initial_border_color_target(tokens, d, info.target);
      std::string printed = tokens_debug_string(tokens);
      if (raw_color(d, info.target, tokens, printed)) return;
      std::string lower = trim_lower(printed);
      if (lower.find("var(") != std::string::npos) {
        set_delta_border_color_var(d, info.target, std::move(lower));
      } else if (auto name = last_var_name_from_tokens(tokens)) {
        set_delta_border_color_var(d, info.target, std::move(*name));
      }
      break;
    }
    case Part::Style:
      raw_line(d, info.target, tokens);
      break;
    case Part::Width:
      raw_width(d, info.target, tokens);
      break;
    case Part::Shorthand:
      // The keyword case is stored first, so that a colour or var name read later from the same
      // tokens can overwrite it. The shorthand asks shorthand_color for the last reference only.
      apply_inherit_initial_border_color_target(tokens, d, info.target);
      raw_width(d, info.target, tokens);
      shorthand_color(d, info.target, tokens, false);
      raw_line(d, info.target, tokens);
      break;
    case Part::Other:
      break;
  }
}

}  // namespace detail

}  // namespace vellora::style
