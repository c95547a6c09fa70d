// Font declarations: font-weight, font-size, font-family, font-style and line-height.
#include <algorithm>
#include <charconv>

#include "style/declarations/declarations.h"
#include "style/declarations/detail/decl_families.h"
#include "style/detail/text.h"
#include "style/values/value_font.h"
#include "style/values/value_length.h"

namespace vellora::style {

namespace {

using K = css::PropertyKind;
using PK = css::ValuePart::Kind;
using types::Pt;

// normal, bold, bolder and lighter map to fixed weights; otherwise one optional plus sign and then
// digits only, so +600 gives 600 while 500.5, -100 and 70000 are absent.
std::optional<uint16_t> weight_from_text(std::string_view t) {
  if (t == "normal") return 400;
  if (t == "bold" || t == "bolder") return 700;  // fixed, not relative to the parent
  if (t == "lighter") return 300;
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  // The digit check rejects signs, dots and exponents before from_chars sees them.
  if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  uint16_t v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  // from_chars reports out of range above 65535, and a parse that stops early is refused too.
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
  return v;
}

std::optional<Pt> absolute_size_keyword(const std::string& w) {
  // Points for the absolute size keywords, searched in order; an unknown word is absent.
  static const std::pair<const char*, float> kSizes[] = {{"xx-small", 6.75f}, {"x-small", 7.5f}, {"small", 9.75f},
                                                         {"medium", 12.0f},   {"large", 13.5f},   {"x-large", 18.0f},
                                                         {"xx-large", 24.0f}, {"xxx-large", 30.0f}};
  for (const auto& [name, points] : kSizes) {
    if (w == name) return Pt::from_f32(points);
  }
  return std::nullopt;
}

std::optional<FontSizeSpec> scale_of(float factor) {
  // A factor fixed_from_f32 refuses makes the size absent.
  auto f = fixed_from_f32(factor);
  if (!f) return std::nullopt;
  return FontSizeSpec::Scale(*f);
}

std::optional<FontSizeSpec> calc_of(const css::CalcNode* node) {
  if (!node) return std::nullopt;
  auto c = font_calc_from_calc(*node);
  if (!c) return std::nullopt;
  return FontSizeSpec::Calc(*c);
}

std::optional<FontSizeSpec> font_size_of(const css::ValuePart& p) {
  using U = css::LengthUnit;
  if (p.kind == PK::Keyword) {
    if (auto pts = absolute_size_keyword(p.keyword)) return FontSizeSpec::Points(*pts);
    // smaller and larger scale the parent size by 0.8 and 1.2.
    if (p.keyword == "smaller") return scale_of(0.8f);
    if (p.keyword == "larger") return scale_of(1.2f);
    return std::nullopt;
  }
  if (p.kind != PK::Length && p.kind != PK::Percentage) return std::nullopt;
  const css::LengthPercentage& lp = p.lp;
  switch (lp.kind) {
    case css::LengthPercentage::Kind::Percentage:
      // A percentage becomes a scale of the parent size; a calc goes through font_calc_from_calc
      // and is absent when that refuses it.
      return scale_of(lp.percentage);
    case css::LengthPercentage::Kind::Calc:
      return calc_of(lp.calc.get());
    case css::LengthPercentage::Kind::Length:
      break;
  }
  if (lp.length.calc) return calc_of(lp.length.calc.get());
  const U u = lp.length.unit;
  // 2em gives Scale(2); rem and the viewport units are kept as calc; absolute units become points;
  // any other unit is absent.
  if (u == U::Em) return scale_of(lp.length.value);
  if (u == U::Rem || u == U::Vw || u == U::Vh || u == U::Vmin || u == U::Vmax) {
    auto c = font_calc_from_length_value(u, lp.length.value);
    if (!c) return std::nullopt;
    return FontSizeSpec::Calc(*c);
  }
  if (auto pts = absolute_length_to_pt(lp.length.value, u)) return FontSizeSpec::Points(*pts);
  return std::nullopt;
}

std::optional<LineHeightSpec> line_height_of(const css::ValuePart& p) {
  using U = css::LengthUnit;
  switch (p.kind) {
    case PK::Keyword:
      // normal is the only keyword accepted.
      return p.keyword == "normal" ? std::optional(LineHeightSpec::Normal()) : std::nullopt;
    case PK::Number:
      return LineHeightSpec::Number(p.number);
    case PK::Percentage:
      // A percentage is stored as a number just like a unitless multiplier; a calc percentage is
      // refused.
      if (p.lp.kind == css::LengthPercentage::Kind::Percentage) return LineHeightSpec::Number(p.lp.percentage);
      return std::nullopt;
    case PK::Length: {
      // Calc lengths are refused.
      if (p.lp.kind != css::LengthPercentage::Kind::Length || p.lp.length.calc) return std::nullopt;
      const auto& l = p.lp.length;
      // 1.5em gives the same Number(1.5) as a unitless 1.5.
      if (l.unit == U::Em) return LineHeightSpec::Number(l.value);
      // 12 points per rem, whatever the root's font size.
      if (l.unit == U::Rem) return LineHeightSpec::Length(Pt::from_f32(l.value * 16.0f * 0.75f));
      if (auto pts = absolute_length_to_pt(l.value, l.unit)) return LineHeightSpec::Length(*pts);
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

// A named family as serialised: blanks, then double quotes, then single quotes stripped at both ends.
std::string_view strip_family(std::string_view t) {
  // Double quotes come off before single ones, repeatedly at each end, so "My Font" with
  // surrounding blanks gives My Font.
  t = detail::trim(t);
  while (!t.empty() && t.front() == '"') t.remove_prefix(1);
  while (!t.empty() && t.back() == '"') t.remove_suffix(1);
  while (!t.empty() && t.front() == '\'') t.remove_prefix(1);
  while (!t.empty() && t.back() == '\'') t.remove_suffix(1);
  return t;
}

void apply_font_family_typed(const css::Declaration& decl, StyleDelta& d) {
  FontStack list;
  // Commas are skipped; CSS-wide keywords arrive among the generic parts and end the reading at
  // once, dropping any families already gathered.
  for (const auto& p : decl.typed.parts) {
    if (p.kind == PK::Comma) continue;
    if (p.generic) {
      const std::string& g = p.keyword;
      if (g == "inherit") {
        d.font_family = FontSpec::Inherit();
        return;
      }
      if (g == "initial" || g == "unset" || g == "default" || g == "revert" || g == "revert-layer") {
        d.font_family = FontSpec::Initial();
        return;
      }
      // serif and ui-serif map to Times-Roman, monospace and ui-monospace to Courier, and every
      // other generic name to Helvetica.
      const char* name = g == "serif" || g == "ui-serif"           ? "Times-Roman"
                         : g == "monospace" || g == "ui-monospace" ? "Courier"
                                                                   : "Helvetica";
      list.push_back(make_shared_name(name));
      continue;
    }
    std::string_view name = strip_family(p.text);
    if (!name.empty()) list.push_back(make_shared_name(std::string(name)));
  }
  // A value with no usable name leaves font_family unchanged.
  if (list.empty()) return;
  FontStack unique;
  // Duplicates are dropped keeping the first occurrence, so serif, ui-serif stores Times-Roman
  // once.
  for (auto& n : list) {
    bool seen = std::any_of(unique.begin(), unique.end(), [&](const SharedName& u) { return *u == *n; });
    if (!seen) unique.push_back(std::move(n));
  }
  d.font_family = FontSpec::Families(std::move(unique));
}

// The keyword of the first identifier, classified as inherit (inherit, unset and the reverts) or initial.
enum class InheritedMark { None, Inherit, Initial };

// Here unset and the reverts count as inherit, while the transform helpers count them as initial.
InheritedMark inherited_mark(const css::RawList& tokens) {
  auto word = first_ident(tokens);
  if (!word) return InheritedMark::None;
  if (*word == "initial") return InheritedMark::Initial;
  if (*word == "inherit" || *word == "unset" || *word == "revert" || *word == "revert-layer") {
    return InheritedMark::Inherit;
  }
  return InheritedMark::None;
}

}  // namespace

void apply_inherit_initial_font_name(const css::RawList& tokens, StyleDelta& d) {
  switch (inherited_mark(tokens)) {
    case InheritedMark::Inherit: d.font_family = FontSpec::Inherit(); break;
    case InheritedMark::Initial: d.font_family = FontSpec::Initial(); break;
    case InheritedMark::None: break;
  }
}

void apply_inherit_initial_font_size(const css::RawList& tokens, StyleDelta& d) {
  switch (inherited_mark(tokens)) {
    case InheritedMark::Inherit: d.font_size = FontSizeSpec::Inherit(); break;
    case InheritedMark::Initial: d.font_size = FontSizeSpec::Initial(); break;
    case InheritedMark::None: break;
  }
}

void apply_inherit_initial_line_height(const css::RawList& tokens, StyleDelta& d) {
  switch (inherited_mark(tokens)) {
    case InheritedMark::Inherit: d.line_height = LineHeightSpec::Inherit(); break;
    case InheritedMark::Initial: d.line_height = LineHeightSpec::Initial(); break;
    case InheritedMark::None: break;
  }
}

void apply_inherit_initial_font_style(const css::RawList& tokens, StyleDelta& d) {
  // inherit and unset are not read here, so they leave font_style as it was.
  auto word = first_ident(tokens);
  if (!word) return;
  if (*word == "initial" || *word == "normal") d.font_style = FontStyleMode::Normal;
  if (*word == "italic" || *word == "oblique") d.font_style = FontStyleMode::Italic;
}

void apply_inherit_initial_font_weight(const css::RawList& tokens, StyleDelta& d) {
  // Only initial, normal and bold are read on the raw path; bolder, lighter and numbers leave the
  // weight alone.
  auto word = first_ident(tokens);
  if (!word) return;
  if (*word == "initial" || *word == "normal") d.font_weight = 400;
  if (*word == "bold") d.font_weight = 700;
}

namespace detail {

void apply_font_typed(K k, const css::Declaration& decl, StyleDelta& d) {
  const auto& parts = decl.typed.parts;
  switch (k) {
    case K::FontWeight:
      // Always written: text that weight_from_text refuses clears font_weight.
      d.font_weight = weight_from_text(typed_text(decl));
      break;
    case K::FontSize:
      // An empty or unreadable size clears the slot rather than keeping the earlier one.
      d.font_size = parts.empty() ? std::nullopt : font_size_of(parts[0]);
      break;
    case K::FontFamily:
      apply_font_family_typed(decl, d);
      break;
    case K::FontStyle:
      if (!parts.empty()) {
        // Any keyword but normal, oblique included, gives Italic.
        d.font_style = parts[0].keyword == "normal" ? FontStyleMode::Normal : FontStyleMode::Italic;
      }
      break;
    case K::LineHeight:
      d.line_height = parts.empty() ? std::nullopt : line_height_of(parts[0]);
      break;
    default:
      break;
  }
}

void apply_font_raw(K k, const css::RawList& tokens, StyleDelta& d) {
  switch (k) {
    case K::FontWeight:
      apply_inherit_initial_font_weight(tokens, d);
      break;
    case K::FontSize:
      apply_inherit_initial_font_size(tokens, d);
      break;
    case K::FontFamily:
      // The var slot is cleared first; var text or a referenced name then wins, and the keywords
      // are read only when there is neither.
      d.font_family_var.reset();
      if (auto v = var_text_or_name(tokens)) {
        d.font_family_var = v;
      } else {
        apply_inherit_initial_font_name(tokens, d);
      }
      break;
    case K::FontStyle:
      apply_inherit_initial_font_style(tokens, d);
      break;
    case K::LineHeight:
      apply_inherit_initial_line_height(tokens, d);
      break;
    default:
      break;
  }
}

}  // namespace detail

}  // namespace vellora::style
