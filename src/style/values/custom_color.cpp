// Compute-time colours and numbers: no in-progress list here, so a cycle ends at the depth limit.
#include "style/values/custom_color.h"

#include <cmath>
#include <vector>

#include "base/ascii.h"
#include "base/unicode.h"
#include "style/detail/text.h"
#include "style/limits.h"
#include "style/values/tokens.h"
#include "style/values/var_expr.h"

namespace vellora::style {

namespace {

// 2^-23: a weight sum or an alpha at most this counts as zero.
constexpr float kTinyWeight = 1.1920929e-7f;

// NaN passes through both clamps unchanged, because each comparison with NaN is false.
float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
float clamp_to(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Only the two leading dashes are checked; case and the rest of the name are not.
bool is_custom_name(std::string_view t) { return t.size() >= 2 && t[0] == '-' && t[1] == '-'; }

// The stored colour of a name with its alpha (1 when none is stored), clamped.
std::optional<ColorWithAlpha> stored_color(const ComputedStyle& style, const std::string& name) {
  // The name is matched exactly as given. The alpha lives in a separate map and counts as 1 when
  // that map has no entry.
  auto it = style.custom_colors.find(name);
  if (it == style.custom_colors.end()) return std::nullopt;
  auto a = style.custom_color_alphas.find(name);
  return ColorWithAlpha{it->second, clamp01(a == style.custom_color_alphas.end() ? 1.0f : a->second)};
}

// "N%" with every trailing "%" removed: N.
std::optional<float> percent_number(std::string_view t) {
  // Every trailing '%' is stripped, so "50%%" reads as 50.
  if (t.empty() || t.back() != '%') return std::nullopt;
  while (!t.empty() && t.back() == '%') t.remove_suffix(1);
  return detail::number(detail::trim(t));
}

// Accepts three forms. In rgb(var(--c)), the whole colour comes from the reference. In
// rgb(var(--c), a), the referenced colour's alpha is multiplied by a. With three or more
// arguments, each is a component and the fourth is the alpha; arguments after the fourth are
// ignored. Every inner resolution runs two levels deeper.
std::optional<ColorWithAlpha> rgb_with_custom_parts(const ComputedStyle& style, std::string_view t, uint32_t d,
                                                    ResolveBudget& budget) {
  std::string lower = base::ascii_lower(t);
  // The prefix test is case-insensitive through the lower-cased copy. Since both prefixes contain
  // '(', the find below always succeeds.
  if ((lower.rfind("rgb(", 0) != 0 && lower.rfind("rgba(", 0) != 0) || t.back() != ')') return std::nullopt;
  std::size_t open = t.find('(');
  auto args = split_args(t.substr(open + 1, t.size() - open - 2));
  auto starts_var = [](const std::string& a) { return base::ascii_iequals(std::string_view(a).substr(0, 4), "var("); };
  if (args.size() == 1 && starts_var(args[0])) {
    return resolve_custom_color_expr_with_alpha_inner(style, args[0], d + 2, budget);
  }
  if (args.size() == 2 && starts_var(args[0])) {
    auto c = resolve_custom_color_expr_with_alpha_inner(style, args[0], d + 2, budget);
    if (!c) return std::nullopt;
    // An unresolvable multiplier counts as 1. For example, a colour with alpha 0.8 and "50%"
    // (which reads as 0.5) gives alpha 0.4.
    float m = resolve_custom_number_inner(style, args[1], d + 2, budget).value_or(1.0f);
    return ColorWithAlpha{c->color, clamp01(c->alpha * m)};
  }
  if (args.size() >= 3) {
    auto r = resolve_rgb_component(style, args[0], d + 2, budget);
    auto g = resolve_rgb_component(style, args[1], d + 2, budget);
    auto b = resolve_rgb_component(style, args[2], d + 2, budget);
    if (!r || !g || !b) return std::nullopt;
    // The components arrive on the 0..255 scale and are stored as fractions. For example, rgb(255,
    // 50%, 0) gives 1, 0.5 and 0.
    float alpha = args.size() == 3 ? 1.0f : resolve_custom_number_inner(style, args[3], d + 2, budget).value_or(1.0f);
    return ColorWithAlpha{{clamp01(*r / 255.0f), clamp01(*g / 255.0f), clamp01(*b / 255.0f)}, clamp01(alpha)};
  }
  return std::nullopt;
}

// Mixes two colours in premultiplied form. The first argument must start with "in " and contain
// "srgb". Each colour may carry a percentage, split off by split_color_mix_stop.
std::optional<ColorWithAlpha> color_mix(const ComputedStyle& style, std::string_view t, uint32_t d,
                                        ResolveBudget& budget) {
  std::string lower = base::ascii_lower(t);
  if (lower.rfind("color-mix(", 0) != 0 || t.back() != ')') return std::nullopt;
  auto inner = extract_function_args(t, "color-mix(");
  if (!inner) return std::nullopt;
  auto args = split_args(*inner);
  if (args.size() < 3) return std::nullopt;
  std::string space = detail::trim_lower(args[0]);
  if (space.rfind("in ", 0) != 0 || space.find("srgb") == std::string::npos) return std::nullopt;
  auto p1 = split_color_mix_stop(args[1]);
  auto p2 = split_color_mix_stop(args[2]);
  if (!p1 || !p2) return std::nullopt;
  auto c1 = resolve_color_mix_component(style, p1->first, d + 2, budget);
  auto c2 = resolve_color_mix_component(style, p2->first, d + 2, budget);
  if (!c1 || !c2) return std::nullopt;
  // With no percentages, each colour weighs half. With one percentage, the other colour gets the
  // complement: "red 30%" with blue gives 0.3 and 0.7. With two, both are kept as given and
  // normalised below, so 30% and 30% become 0.5 each.
  float w1 = 0.5f, w2 = 0.5f;
  auto weight = [](float p) { return std::isnan(p) || p < 0.0f ? 0.0f : p; };
  if (p1->second && p2->second) {
    w1 = weight(*p1->second);
    w2 = weight(*p2->second);
  } else if (p1->second) {
    w1 = clamp01(*p1->second);
    w2 = clamp01(1.0f - w1);
  } else if (p2->second) {
    w2 = clamp01(*p2->second);
    w1 = clamp01(1.0f - w2);
  }
  float sum = w1 + w2;
  // Both weights zero (for example, 0% and 0%) gives no colour. The negated form also rejects a
  // NaN sum.
  if (!(sum > kTinyWeight)) return std::nullopt;
  w1 = w1 / sum;
  w2 = w2 / sum;
  // The alphas are weighted, and the channels are averaged by those weighted alphas. For example,
  // opaque red mixed half-and-half with fully transparent blue gives alpha 0.5 and pure red.
  float q1 = c1->alpha * w1;
  float q2 = c2->alpha * w2;
  float alpha = clamp01(q1 + q2);
  types::Color out{0, 0, 0};
  // A result with no alpha keeps black channels instead of dividing by zero.
  if (alpha > kTinyWeight) {
    out.r = clamp01((c1->color.r * q1 + c2->color.r * q2) / alpha);
    out.g = clamp01((c1->color.g * q1 + c2->color.g * q2) / alpha);
    out.b = clamp01((c1->color.b * q1 + c2->color.b * q2) / alpha);
  }
  return ColorWithAlpha{out, alpha};
}

}  // namespace

// Starts a new top-level resolution with its own fresh work budget.
std::optional<ColorWithAlpha> resolve_custom_color_expr_with_alpha_inner(const ComputedStyle& style,
                                                                         std::string_view text, uint32_t depth) {
  ResolveBudget budget;
  return resolve_custom_color_expr_with_alpha_inner(style, text, depth, budget);
}

std::optional<ColorWithAlpha> resolve_custom_color_expr_with_alpha_inner(const ComputedStyle& style,
                                                                         std::string_view text, uint32_t depth,
                                                                         ResolveBudget& budget) {
  // Every call spends one budget unit before anything else, even for empty text, which bounds
  // total work across shared references.
  if (depth > kMaxCustomColorDepth || !budget.spend()) return std::nullopt;
  std::string_view t = detail::trim(text);
  if (t.empty()) return std::nullopt;
  // A bare "--name" and the name inside var() resolve at the same depth. Only a var() fallback
  // goes one level deeper.
  if (is_custom_name(t)) return resolve_custom_color_with_alpha(style, t, depth, budget);
  if (auto call = parse_var_function(t)) {
    if (auto c = resolve_custom_color_with_alpha(style, call->name, depth, budget)) return c;
    if (call->fallback) return resolve_custom_color_expr_with_alpha_inner(style, *call->fallback, depth + 1, budget);
    return std::nullopt;
  }
  // At the depth limit itself, only literal colour forms are tried.
  if (depth < kMaxCustomColorDepth) {
    if (auto c = rgb_with_custom_parts(style, t, depth, budget)) return c;
    if (auto c = color_mix(style, t, depth, budget)) return c;
  }
  // A literal colour keeps its alpha, clamped to 0..1. A bare RGB triplet is opaque.
  if (auto c = parse_color_string(t)) return ColorWithAlpha{c->color, clamp01(c->alpha)};
  if (auto c = parse_rgb_triplet_string(t)) return ColorWithAlpha{*c, 1.0f};
  return std::nullopt;
}

// First the trimmed, lower-cased name's stored colour is tried. Then the chain of custom_var_refs
// is followed. A value with a stored colour ends the chain. A value that is not a custom name is
// read as a colour expression, deeper by the steps taken. Another name continues the chain.
std::optional<ColorWithAlpha> resolve_custom_color_with_alpha(const ComputedStyle& style, std::string_view name,
                                                              uint32_t depth, ResolveBudget& budget) {
  if (!budget.spend()) return std::nullopt;
  std::string current = detail::trim_lower(name);
  if (auto c = stored_color(style, current)) return c;
  for (uint32_t steps = 0;;) {
    auto it = style.custom_var_refs.find(current);
    if (it == style.custom_var_refs.end()) return std::nullopt;
    const std::string& value = it->second;
    if (auto c = stored_color(style, value)) return c;
    if (!is_custom_name(value)) {
      return resolve_custom_color_expr_with_alpha_inner(style, value, depth + steps + 1, budget);
    }
    current = value;
    // A name cycle such as --a naming --b and --b naming --a gives no colour after
    // kMaxColorNameSteps hops.
    if (++steps == kMaxColorNameSteps) return std::nullopt;
  }
}

// currentcolor is the element's own colour, fully opaque. Anything else resolves one level deeper.
std::optional<ColorWithAlpha> resolve_color_mix_component(const ComputedStyle& style, std::string_view text,
                                                          uint32_t depth, ResolveBudget& budget) {
  std::string_view t = detail::trim(text);
  if (base::ascii_iequals(t, "currentcolor")) return ColorWithAlpha{style.color, 1.0f};
  return resolve_custom_color_expr_with_alpha_inner(style, t, depth + 1, budget);
}

// The last white space outside parentheses separates the colour from its percentage. For example,
// "red 40%" gives ("red", 0.4), while "rgb(1 2 3)" has no cut and stays whole. When the part after
// the cut is not a readable percentage, the whole text is the colour and no percentage is
// returned.
std::optional<std::pair<std::string, std::optional<float>>> split_color_mix_stop(std::string_view text) {
  std::string_view t = detail::trim(text);
  if (t.empty()) return std::nullopt;
  int depth = 0;
  std::size_t cut = std::string_view::npos, cut_end = 0;
  for (std::size_t pos = 0; pos < t.size();) {
    std::size_t at = pos;
    char32_t c = base::next_code_point(t, pos);
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      // A stray ')' does not drive the nesting depth below zero.
      depth = depth > 0 ? depth - 1 : 0;
    } else if (depth == 0 && base::is_unicode_white_space(c)) {
      cut = at;
      cut_end = pos;
    }
  }
  std::pair<std::string, std::optional<float>> whole{std::string(t), std::nullopt};
  if (cut == std::string_view::npos) return whole;
  std::string_view color = detail::trim(t.substr(0, cut));
  std::string_view stop = detail::trim(t.substr(cut_end));
  if (color.empty() || stop.empty() || stop.back() != '%') return whole;
  auto p = detail::number(detail::trim(stop.substr(0, stop.size() - 1)));
  if (!p) return whole;
  return std::pair{std::string(color), std::optional<float>(clamp01(*p / 100.0f))};
}

// A percentage maps 0..100 onto 0..255, so 50% gives 127.5. A plain number is clamped to 0..255.
// Anything else is resolved as a custom number.
std::optional<float> resolve_rgb_component(const ComputedStyle& style, std::string_view text, uint32_t depth,
                                           ResolveBudget& budget) {
  if (depth > kMaxCustomColorDepth || !budget.spend()) return std::nullopt;
  std::string_view t = detail::trim(text);
  if (!t.empty() && t.back() == '%') {
    auto v = percent_number(t);
    if (!v) return std::nullopt;
    return clamp_to(*v, 0.0f, 100.0f) / 100.0f * 255.0f;
  }
  if (auto v = detail::number(t)) return clamp_to(*v, 0.0f, 255.0f);
  auto n = resolve_custom_number_inner(style, t, depth + 1, budget);
  if (!n) return std::nullopt;
  // A custom number of at most 1 is a fraction of full intensity.
  return *n > 1.0f || std::isnan(*n) ? *n : *n * 255.0f;
}

// Starts a new top-level resolution with its own fresh work budget.
std::optional<float> resolve_custom_number_inner(const ComputedStyle& style, std::string_view text,
                                                 uint32_t depth) {
  ResolveBudget budget;
  return resolve_custom_number_inner(style, text, depth, budget);
}

// A var() resolves its name one level deeper and falls back likewise. A custom name reads its
// stored length or follows its reference. A percentage is a fraction clamped to 0..1: "150%" gives
// 1. Anything else must be a plain number.
std::optional<float> resolve_custom_number_inner(const ComputedStyle& style, std::string_view text,
                                                 uint32_t depth, ResolveBudget& budget) {
  if (depth > kMaxCustomColorDepth || !budget.spend()) return std::nullopt;
  std::string_view t = detail::trim(text);
  if (t.empty()) return std::nullopt;
  if (auto call = parse_var_function(t)) {
    if (auto n = resolve_custom_number_inner(style, call->name, depth + 1, budget)) return n;
    if (call->fallback) return resolve_custom_number_inner(style, *call->fallback, depth + 1, budget);
    return std::nullopt;
  }
  if (is_custom_name(t)) {
    std::string name = base::ascii_lower(t);
    if (auto it = style.custom_lengths.find(name); it != style.custom_lengths.end()) {
      const auto& l = it->second;
      using K = flowable::LengthSpec::Kind;
      // Points divided by 0.75 give CSS pixels, so 12pt reads as 16. A Percent, Em or Rem length
      // gives its stored factor. Other length kinds fall through to the reference map.
      if (l.kind == K::Points) return l.pt.to_f32() / 0.75f;
      if (l.kind == K::Percent || l.kind == K::Em || l.kind == K::Rem) return l.factor;
    }
    if (auto it = style.custom_var_refs.find(name); it != style.custom_var_refs.end()) {
      return resolve_custom_number_inner(style, it->second, depth + 1, budget);
    }
    return std::nullopt;
  }
  if (t.back() == '%') {
    auto v = percent_number(t);
    if (!v) return std::nullopt;
    return clamp01(*v / 100.0f);
  }
  return detail::number(t);
}

// An alpha of zero, below zero, or NaN gives no background. Otherwise the colour is composited
// over white.
std::optional<types::Color> background_from_resolved_color(const ColorWithAlpha& c) {
  if (!(c.alpha > 0.0f)) return std::nullopt;
  return composite_over_white(c.color, c.alpha);
}

}  // namespace vellora::style
