// Length readers: unit conversion, calc() reduction with min(), max(), clamp() and abs(), and text fallbacks.
#include "style/values/value_length.h"

#include <cmath>
#include <string>

#include "base/ascii.h"
#include "style/detail/text.h"
#include "style/values/tokens.h"

namespace vellora::style {

namespace {

using flowable::CalcLength;
using flowable::LengthSpec;
using types::Pt;

// Tolerance under which a part of a length counts as absent.
constexpr float kNearZero = 1e-6f;

bool near_zero(float v) { return std::fabs(v) <= kNearZero; }
bool near_zero(Pt p) { return near_zero(p.to_f32()); }

enum class CalcKind { None, Points, Percent, Em, Rem };

// A kind is returned only when exactly one part is non-zero. 10pt is Points, while 10pt + 5% and
// an all-zero length are None.
CalcKind kind_of(const CalcLength& c) {
  const bool p = near_zero(c.pt), pc = near_zero(c.percent), e = near_zero(c.em), r = near_zero(c.rem);
  if (!p && pc && e && r) return CalcKind::Points;
  if (p && !pc && e && r) return CalcKind::Percent;
  if (p && pc && !e && r) return CalcKind::Em;
  if (p && pc && e && !r) return CalcKind::Rem;
  return CalcKind::None;
}

// Compares only the relative parts and ignores points, so 50% + 10pt and 50% + 20pt share a slope
// and can be ordered by points alone.
bool same_slope(const CalcLength& a, const CalcLength& b) {
  return std::fabs(a.percent - b.percent) <= kNearZero && std::fabs(a.em - b.em) <= kNearZero &&
         std::fabs(a.rem - b.rem) <= kNearZero;
}

// The one part a length of kind k holds, as a float.
float part_of(const CalcLength& c, CalcKind k) {
  switch (k) {
    case CalcKind::Points:
      return c.pt.to_f32();
    case CalcKind::Percent:
      return c.percent;
    case CalcKind::Em:
      return c.em;
    case CalcKind::Rem:
      return c.rem;
    case CalcKind::None:
      break;
  }
  return 0.0f;
}

// A length of kind k with only that part set to v.
CalcLength with_part(CalcKind k, float v) {
  CalcLength c;
  switch (k) {
    case CalcKind::Points:
      c.pt = Pt::from_f32(v);
      break;
    case CalcKind::Percent:
      c.percent = v;
      break;
    case CalcKind::Em:
      c.em = v;
      break;
    case CalcKind::Rem:
      c.rem = v;
      break;
    case CalcKind::None:
      break;
  }
  return c;
}

// min(max(a, c), max(a, b)): b limited to [a, c], and a when a exceeds c.
float clamp_value(float a, float b, float c) { return std::fmin(std::fmax(a, c), std::fmax(a, b)); }

// A nested calc is reduced recursively. Em and rem stay factors, and any unit
// absolute_length_to_pt cannot convert makes the leaf absent.
std::optional<CalcLength> length_leaf(const css::Length& l) {
  if (l.calc) return calc_length_from_calc(*l.calc);
  CalcLength c;
  if (l.unit == css::LengthUnit::Em) {
    c.em = l.value;
  } else if (l.unit == css::LengthUnit::Rem) {
    c.rem = l.value;
  } else if (auto p = absolute_length_to_pt(l.value, l.unit)) {
    c.pt = *p;
  } else {
    return std::nullopt;
  }
  return c;
}

// calc() takes exactly one argument. The other functions reduce all their arguments first, and any
// failure makes the result absent.
std::optional<CalcLength> math_function(const css::CalcNode& node) {
  const auto& args = node.children;
  if (node.function == "calc") {
    if (args.size() != 1 || !args[0]) return std::nullopt;
    return calc_length_from_calc(*args[0]);
  }
  std::vector<CalcLength> items;
  for (const auto& a : args) {
    if (!a) return std::nullopt;
    auto r = calc_length_from_calc(*a);
    if (!r) return std::nullopt;
    items.push_back(*r);
  }
  if (node.function == "min" || node.function == "max") {
    return calc_length_from_min_max(items, node.function == "max");
  }
  if (node.function == "clamp") {
    if (items.size() != 3) return std::nullopt;
    // A same-slope clamp is tried first; otherwise all three must hold the same single kind of
    // part.
    if (auto r = calc_length_from_same_slope_clamp(items[0], items[1], items[2])) return r;
    CalcKind k = kind_of(items[0]);
    if (k == CalcKind::None || kind_of(items[1]) != k || kind_of(items[2]) != k) return std::nullopt;
    return with_part(k, clamp_value(part_of(items[0], k), part_of(items[1], k), part_of(items[2], k)));
  }
  // abs(-5%) gives 5%, but a mixed value such as abs(10pt - 5%) is absent.
  if (node.function == "abs") {
    if (items.size() != 1) return std::nullopt;
    CalcKind k = kind_of(items[0]);
    if (k == CalcKind::None) return std::nullopt;
    return with_part(k, std::fabs(part_of(items[0], k)));
  }
  return std::nullopt;  // round(), mod(), rem(), sign(), hypot() and the rest
}


// The text fallback's own suffixes, straight to points.
std::optional<LengthSpec> suffix_length(std::string_view suffix, float n) {
  if (suffix == "px") return LengthSpec::Points(Pt::from_f32(n * 0.75f));
  if (suffix == "pt") return LengthSpec::Points(Pt::from_f32(n));
  if (suffix == "in") return LengthSpec::Points(Pt::from_f32(n * 72.0f));
  if (suffix == "cm") return LengthSpec::Points(Pt::from_f32(n * 28.346457f));
  if (suffix == "mm") return LengthSpec::Points(Pt::from_f32(n * 2.8346457f));
  if (suffix == "em") return LengthSpec::Em(n);
  if (suffix == "rem") return LengthSpec::Rem(n);
  return std::nullopt;
}

// Needs suffix_len no larger than text.
std::optional<float> number_before(std::string_view text, size_t suffix_len) {
  return detail::number(detail::trim(text.substr(0, text.size() - suffix_len)));
}

// t must be non-empty because back() is read. "rem" also ends in "em": for "2rem" the "em" pass
// fails on "2r" and the loop moves on, so the later "rem" check reads it. A bare number is read as
// px, so "12" gives 9pt.
std::optional<LengthSpec> fallback_length(std::string_view t) {
  if (t.back() == '%') {
    if (auto n = number_before(t, 1)) return LengthSpec::Percent(*n / 100.0f);
  }
  if (t.size() == 1) {
    if (auto n = detail::number(t)) return LengthSpec::Points(Pt::from_f32(*n * 0.75f));
    return std::nullopt;
  }
  for (std::string_view suffix : {"px", "pt", "in", "cm", "mm", "em"}) {
    if (!detail::ends_with(t, suffix)) continue;
    if (auto n = number_before(t, suffix.size())) return suffix_length(suffix, *n);
  }
  if (t.size() >= 3 && detail::ends_with(t, "rem")) {
    if (auto n = number_before(t, 3)) return LengthSpec::Rem(*n);
  }
  if (auto n = detail::number(t)) return LengthSpec::Points(Pt::from_f32(*n * 0.75f));
  return std::nullopt;
}

bool is_token(const css::Item& item, css::TokenKind kind) {
  return item.kind == css::ItemKind::Token && item.token == kind;
}

}  // namespace

// Collapses to the simplest spec: only points, or all zero, gives Points. Zero points with exactly
// one relative part gives that kind, so 0pt + 50% gives Percent(50). Anything mixed stays Calc.
LengthSpec length_spec_from_calc_length(const CalcLength& c) {
  if (near_zero(c.percent) && near_zero(c.em) && near_zero(c.rem)) return LengthSpec::Points(c.pt);
  if (near_zero(c.pt)) {
    const bool pc = near_zero(c.percent), e = near_zero(c.em), r = near_zero(c.rem);
    if (!pc && e && r) return LengthSpec::Percent(c.percent);
    if (pc && !e && r) return LengthSpec::Em(c.em);
    if (pc && e && !r) return LengthSpec::Rem(c.rem);
  }
  return LengthSpec::Calc(c);
}

// Goes through css::to_css_px and then px into points; units it cannot convert are absent.
std::optional<Pt> absolute_length_to_pt(float value, css::LengthUnit unit) {
  css::Length l;
  l.value = value;
  l.unit = unit;
  auto px = css::to_css_px(l);
  if (!px) return std::nullopt;
  return Pt::from_f32(*px * 0.75f);
}

std::optional<CalcLength> calc_length_from_calc(const css::CalcNode& node) {
  using K = css::CalcNode::Kind;
  switch (node.kind) {
    case K::Length:
      return length_leaf(node.length);
    case K::Percentage: {
      CalcLength c;
      c.percent = node.value;
      return c;
    }
    // A bare number is not a length, so it is absent.
    case K::Number:
      return std::nullopt;
    case K::Sum: {
      if (node.children.empty()) return std::nullopt;
      // The first term seeds the sum, and later terms add part by part: 10pt + 50% + 2em gives
      // {10pt, 50, 2, 0}.
      CalcLength acc;
      bool first = true;
      for (const auto& child : node.children) {
        if (!child) return std::nullopt;
        auto term = calc_length_from_calc(*child);
        if (!term) return std::nullopt;
        if (first) {
          acc = *term;
          first = false;
          continue;
        }
        acc.pt = acc.pt + term->pt;
        acc.percent += term->percent;
        acc.em += term->em;
        acc.rem += term->rem;
      }
      return acc;
    }
    case K::Product: {
      if (node.children.size() != 1 || !node.children[0]) return std::nullopt;
      auto inner = calc_length_from_calc(*node.children[0]);
      if (!inner) return std::nullopt;
      const float k = node.value;
      // Every part is scaled by node.value, in the aggregate order pt, percent, em, rem.
      return CalcLength{inner->pt * k, inner->percent * k, inner->em * k, inner->rem * k};
    }
    case K::Function:
      return math_function(node);
  }
  return std::nullopt;
}

// With a shared slope, items are ordered by points alone, and a tie keeps the earlier one: max(50%
// + 10pt, 50% + 20pt) gives 50% + 20pt. Otherwise every item must hold the same single kind, so
// min(2em, 3em) gives 2em and min(2em, 10pt) is absent.
std::optional<CalcLength> calc_length_from_min_max(const std::vector<CalcLength>& items, bool largest) {
  if (items.empty()) return std::nullopt;
  const CalcLength& first = items.front();
  bool all_same_slope = true;
  for (const auto& it : items) all_same_slope = all_same_slope && same_slope(first, it);
  if (all_same_slope) {
    const CalcLength* best = &first;
    for (const auto& it : items) {
      if (largest ? it.pt > best->pt : it.pt < best->pt) best = &it;
    }
    return *best;
  }
  CalcKind k = kind_of(first);
  if (k == CalcKind::None) return std::nullopt;
  float best = part_of(first, k);
  for (const auto& it : items) {
    if (kind_of(it) != k) return std::nullopt;
    float v = part_of(it, k);
    best = largest ? std::fmax(best, v) : std::fmin(best, v);
  }
  return with_part(k, best);
}

// The relative parts come from lower, and only points are clamped: clamp(50% + 10pt, 50% + 30pt,
// 50% + 20pt) gives 50% + 20pt.
std::optional<CalcLength> calc_length_from_same_slope_clamp(const CalcLength& lower, const CalcLength& preferred,
                                                            const CalcLength& upper) {
  if (!same_slope(lower, preferred) || !same_slope(lower, upper)) return std::nullopt;
  CalcLength out = lower;
  out.pt = Pt::from_f32(clamp_value(lower.pt.to_f32(), preferred.pt.to_f32(), upper.pt.to_f32()));
  return out;
}

std::optional<LengthSpec> length_spec_from_lp(const css::LengthPercentage& value) {
  using K = css::LengthPercentage::Kind;
  switch (value.kind) {
    case K::Percentage:
      // The percentage is passed on unscaled.
      return LengthSpec::Percent(value.percentage);
    case K::Length:
      if (!value.length.calc) {
        const auto& l = value.length;
        if (l.unit == css::LengthUnit::Em) return LengthSpec::Em(l.value);
        if (l.unit == css::LengthUnit::Rem) return LengthSpec::Rem(l.value);
        if (auto p = absolute_length_to_pt(l.value, l.unit)) return LengthSpec::Points(*p);
        return std::nullopt;
      }
      if (auto c = calc_length_from_calc(*value.length.calc)) return length_spec_from_calc_length(*c);
      return std::nullopt;
    case K::Calc:
      if (!value.calc) return std::nullopt;
      if (auto c = calc_length_from_calc(*value.calc)) return length_spec_from_calc_length(*c);
      return std::nullopt;
  }
  return std::nullopt;
}

// The structured parse is tried first; the text fallback follows only when it fails.
std::optional<LengthSpec> length_spec_from_string(std::string_view text) {
  std::string_view t = detail::trim(text);
  if (t.empty()) return std::nullopt;
  if (auto lp = css::parse_length_percentage(t)) return length_spec_from_lp(*lp);
  return fallback_length(t);
}

// The tokens are first rebuilt as text and reparsed. Failing that, the first length-like item
// decides. A Number followed, across blanks, by a "%" delim is a percentage divided by 100,
// otherwise px. A Percentage token keeps its number as is, and a Dimension goes by its lower-cased
// unit.
std::optional<LengthSpec> length_spec_from_custom_tokens(const css::RawList& tokens) {
  std::string text = tokens_debug_string(tokens);
  if (auto l = length_spec_from_string(text)) return l;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const css::Item& item = tokens[i];
    if (item.kind == css::ItemKind::TypedLength) {
      if (item.unit == css::LengthUnit::Em) return LengthSpec::Em(item.number);
      if (item.unit == css::LengthUnit::Rem) return LengthSpec::Rem(item.number);
      if (auto p = absolute_length_to_pt(item.number, item.unit)) return LengthSpec::Points(*p);
      return std::nullopt;
    }
    if (item.kind != css::ItemKind::Token) continue;
    switch (item.token) {
      case css::TokenKind::Number: {
        size_t j = i + 1;
        while (j < tokens.size() && is_token(tokens[j], css::TokenKind::Whitespace)) ++j;
        if (j < tokens.size() && is_token(tokens[j], css::TokenKind::Delim) && tokens[j].text == "%") {
          return LengthSpec::Percent(item.number / 100.0f);
        }
        return LengthSpec::Points(Pt::from_f32(item.number * 0.75f));
      }
      case css::TokenKind::Percentage:
        return LengthSpec::Percent(item.number);
      case css::TokenKind::Dimension:
        return suffix_length(base::ascii_lower(item.text), item.number);
      default:
        break;
    }
  }
  return std::nullopt;
}

// Words that are not lengths are dropped, so the result can be shorter than the word count.
std::vector<LengthSpec> length_specs_from_words(std::string_view text) {
  std::vector<LengthSpec> out;
  for (std::string_view w : detail::split_unicode_words(text)) {
    if (auto l = length_spec_from_string(w)) out.push_back(*l);
  }
  return out;
}

}  // namespace vellora::style
