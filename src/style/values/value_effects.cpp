// Paint-effect readers: shadows keep their alpha, filters combine, clip paths are insets only.
#include "style/values/value_effects.h"

#include <cmath>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "style/detail/text.h"
#include "style/values/tokens.h"
#include "style/values/value_color.h"
#include "style/values/value_length.h"

namespace vellora::style {

namespace {

using flowable::LengthSpec;

// The saturate() factor of one filter word; absent for anything unreadable or non-finite.
std::optional<float> saturate_factor(std::string_view word) {
  auto arg = extract_function_args(word, "saturate(");
  if (!arg) return std::nullopt;
  std::optional<float> n;
  // A trailing "%" divides by 100, so "50%" gives 0.5; a negative factor becomes 0.
  if (!arg->empty() && arg->back() == '%') {
    n = detail::number(detail::trim(std::string_view(*arg).substr(0, arg->size() - 1)));
    if (n) n = *n / 100.0f;
  } else {
    n = detail::number(*arg);
  }
  if (!n || !std::isfinite(*n)) return std::nullopt;
  return *n < 0.0f ? 0.0f : *n;
}

// The blur() radius of one filter word in points; absent unless it reads as points.
std::optional<types::Pt> blur_radius(std::string_view word) {
  auto arg = extract_function_args(word, "blur(");
  if (!arg) return std::nullopt;
  auto l = length_spec_from_string(*arg);
  if (!l || l->kind != LengthSpec::Kind::Points) return std::nullopt;
  // A negative radius is raised to zero.
  return l->pt.raw() < 0 ? types::Pt() : l->pt;
}

}  // namespace

std::optional<BoxShadowSpec> parse_box_shadow_str(std::string_view text) {
  // Only the first comma-separated shadow is read; the rest are ignored.
  auto shadows = split_args(text);
  if (shadows.empty()) return std::nullopt;
  BoxShadowSpec out;
  std::vector<LengthSpec> lengths;
  std::optional<ColorWithAlpha> color;
  for (const auto& piece : split_ws_preserve_parens(shadows.front())) {
    // Each word is tried as inset, then length, then colour, then var(), so "0" is a length and
    // never a colour. Words matching none of these are skipped.
    std::string_view word = detail::trim(piece);
    if (word.empty()) continue;
    if (base::ascii_iequals(word, "inset")) {
      out.inset = true;
    } else if (auto l = length_spec_from_string(word)) {
      lengths.push_back(*l);
    } else if (auto c = parse_color_string(word)) {
      color = c;
    } else if (!out.color_var && detail::contains_var(word)) {
      out.color_var = base::ascii_lower(word);
    }
  }
  // Lengths go in order to x offset, y offset, blur and spread; a fifth is ignored.
  if (lengths.size() < 2) return std::nullopt;
  out.offset_x = lengths[0];
  out.offset_y = lengths[1];
  if (lengths.size() > 2) out.blur = lengths[2];
  if (lengths.size() > 3) out.spread = lengths[3];
  if (color) {
    out.color = color->color;
    out.alpha = color->alpha;
  } else {
    out.color = types::Color{0, 0, 0};
    // Without a colour the shadow is black at alpha 0.25, unless a var() word was seen for the
    // colour, in which case alpha is 1.
    out.alpha = out.color_var ? 1.0f : 0.25f;
  }
  return out;
}

std::optional<types::PaintFilterSpec> parse_filter_spec_str_with_mode(std::string_view text, bool backdrop) {
  std::string lower = detail::trim_lower(text);
  if (lower.empty()) return std::nullopt;
  types::PaintFilterSpec out;
  // "none" gives the spec's default values, which is distinct from an absent result.
  if (lower == "none") return out;
  bool seen = false;
  for (const auto& piece : split_ws_preserve_parens(lower)) {
    std::string_view word = detail::trim(piece);
    if (word.empty()) continue;
    if (word.rfind("saturate(", 0) == 0) {
      auto f = saturate_factor(word);
      if (!f) return std::nullopt;
      // Repeated saturate() factors multiply, so saturate(2) saturate(50%) leaves the starting
      // factor unchanged.
      out.saturate = out.saturate * *f;
    } else if (backdrop && word.rfind("blur(", 0) == 0) {
      auto r = blur_radius(word);
      if (!r) return std::nullopt;
      // Repeated blur() radii add together.
      out.blur_radius = out.blur_radius + *r;
    } else {
      return std::nullopt;
    }
    seen = true;
  }
  if (!seen) return std::nullopt;
  return out;
}

std::optional<ClipPathValue> parse_clip_path_spec_str(std::string_view text) {
  std::string_view t = detail::trim(text);
  if (t.empty()) return std::nullopt;
  std::string lower = base::ascii_lower(t);
  if (lower == "none") return ClipPathValue::None();
  if (lower == "inherit") return ClipPathValue::Inherit();
  if (lower == "initial" || lower == "unset") return ClipPathValue::Initial();
  // The name match is case-insensitive and is found anywhere in the text, not only at its start.
  auto arg = extract_function_args(t, "inset(");
  if (!arg) return std::nullopt;
  std::vector<LengthSpec> lengths;
  for (const auto& piece : split_ws_preserve_parens(*arg)) {
    std::string_view word = detail::trim(piece);
    if (word.empty()) continue;
    // The corner radii after "round" are not read.
    if (base::ascii_iequals(word, "round")) break;
    auto l = length_spec_from_string(word);
    if (!l) return std::nullopt;
    lengths.push_back(*l);
  }
  ClipPathSpec s;
  // One to four lengths follow the usual count rule, so "10px 20px" gives 10, 20, 10, 20; no
  // length or more than four refuses.
  switch (lengths.size()) {
    case 1: s = {lengths[0], lengths[0], lengths[0], lengths[0]}; break;
    case 2: s = {lengths[0], lengths[1], lengths[0], lengths[1]}; break;
    case 3: s = {lengths[0], lengths[1], lengths[2], lengths[1]}; break;
    case 4: s = {lengths[0], lengths[1], lengths[2], lengths[3]}; break;
    default: return std::nullopt;
  }
  return ClipPathValue::Inset(s);
}

std::optional<types::MixBlendMode> parse_mix_blend_mode_str(std::string_view text) {
  std::string lower = detail::trim_lower(text);
  if (lower == "normal") return types::MixBlendMode::Normal;
  if (lower == "multiply") return types::MixBlendMode::Multiply;
  if (lower == "screen") return types::MixBlendMode::Screen;
  return std::nullopt;
}

}  // namespace vellora::style
