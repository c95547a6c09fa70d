// Private to the css module: the typed grammars of the known properties, and the component reader they share.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "base/number_text.h"
#include "css/detail/context.h"

namespace vellora::css::detail {

// The typed value of `kind` when the whole value [b, e) matches its grammar; none otherwise (and for kinds
// without a grammar).
std::optional<TypedValue> match_grammar(const Context& ctx, PropertyKind kind, uint32_t b, uint32_t e);

namespace grammar {

using Kind = PropertyKind;
using PK = ValuePart::Kind;
using Keywords = std::initializer_list<std::string_view>;
using Part = std::optional<ValuePart>;

// The comparison is exact, so callers pass lower-cased words.
inline bool in(std::string_view lowered, Keywords set) {
  return std::find(set.begin(), set.end(), lowered) != set.end();
}

// Reads the top-level components of one value range.
class Reader {
 public:
  // The components of [b, e) are computed once; every k below is a position in comps, not a token
  // index.
  Reader(const Context& ctx, uint32_t b, uint32_t e) : comps(components(ctx, b, e)), ctx_(ctx) {}
  Reader(const Context& ctx, std::vector<uint32_t> c) : comps(std::move(c)), ctx_(ctx) {}

  const Context& ctx() const { return ctx_; }
  std::size_t size() const { return comps.size(); }
  uint32_t at(std::size_t k) const { return comps[k]; }
  TokenKind kind(std::size_t k) const { return ctx_.kind(comps[k]); }

  // Covers a whole function or block through skip_one, from the opener to its closer.
  std::string text(std::size_t k) const { return normalized_text(ctx_, comps[k], skip_one(ctx_, comps[k]), false); }
  // The half-open component range [a, b); empty when a >= b.
  std::string text(std::size_t a, std::size_t b) const {
    if (a >= b) return std::string();
    return normalized_text(ctx_, comps[a], skip_one(ctx_, comps[b - 1]), false);
  }

  // Bounds-checked, so probing past the last component gives false instead of indexing out of
  // range.
  bool is_delim(std::size_t k, char32_t c) const {
    return k < size() && kind(k) == TokenKind::Delim && ctx_.tokens[comps[k]].delim == c;
  }
  bool is_comma(std::size_t k) const { return k < size() && kind(k) == TokenKind::Comma; }
  // Gives an empty string for a non-ident or an out-of-range k, which kw then rejects.
  std::string ident(std::size_t k) const {
    return k < size() && kind(k) == TokenKind::Ident ? base::ascii_lower(ctx_.value(comps[k])) : std::string();
  }

  // keyword holds the lower-cased word, and text holds it as written.
  Part kw(std::size_t k, Keywords set) const {
    std::string w = ident(k);
    if (w.empty() || !in(w, set)) return std::nullopt;
    ValuePart p;
    p.kind = PK::Keyword;
    p.keyword = std::move(w);
    p.text = text(k);
    return p;
  }

  Part lp(std::size_t k, bool allow_percent, bool nonneg) const {
    if (k >= size()) return std::nullopt;
    auto v = lp_at(ctx_, comps[k], allow_percent);
    if (!v) return std::nullopt;
    // The sign test covers plain lengths and percentages only; a length with calc set is not
    // checked.
    if (nonneg && ((v->kind == LengthPercentage::Kind::Length && !v->length.calc && v->length.value < 0) ||
                   (v->kind == LengthPercentage::Kind::Percentage && v->percentage < 0))) {
      return std::nullopt;
    }
    ValuePart p;
    p.kind = v->kind == LengthPercentage::Kind::Percentage ? PK::Percentage : PK::Length;
    p.lp = std::move(*v);
    p.text = text(k);
    return p;
  }
  Part length(std::size_t k, bool nonneg) const { return lp(k, false, nonneg); }

  // A number, or a math function folding to one (rounded for integer slots).
  Part number(std::size_t k, bool nonneg, bool integer = false) const {
    // Number tokens use their stored value, and an integer slot refuses tokens without
    // has_integer.
    if (k >= size()) return std::nullopt;
    const Token& t = ctx_.tokens[comps[k]];
    ValuePart p;
    p.kind = PK::Number;
    p.text = text(k);
    if (t.kind == TokenKind::Number) {
      if (integer && !t.has_integer) return std::nullopt;
      p.number = t.number;
      p.has_integer = t.has_integer;
      p.integer = t.integer;
    } else if (t.kind == TokenKind::Function) {
      auto r = parse_math_function(ctx_, comps[k]);
      if (!r || r->type != CalcType::Number || !r->folded) return std::nullopt;
      // An integer slot rounds to the nearest integer, halves towards positive infinity (CSS Values 4).
      p.number = integer ? static_cast<float>(std::floor(static_cast<double>(*r->folded) + 0.5)) : *r->folded;
      if (integer) {
        p.has_integer = true;
        // saturating_cast keeps the rounded value within int32 range. For example, 2.5 rounds to 3
        // and -2.5 to -2.
        p.integer = base::saturating_cast<int32_t>(p.number);
      }
      return p;
    } else {
      return std::nullopt;
    }
    if (nonneg && p.number < 0) return std::nullopt;
    return p;
  }

  // Accepts only a literal percentage token, with number copying the stored percentage.
  Part percentage(std::size_t k) const {
    if (k >= size() || kind(k) != TokenKind::Percentage) return std::nullopt;
    ValuePart p;
    p.kind = PK::Percentage;
    p.lp.kind = LengthPercentage::Kind::Percentage;
    p.lp.percentage = ctx_.tokens[comps[k]].number;
    p.number = p.lp.percentage;
    p.text = text(k);
    return p;
  }

  // Accepts what color_at accepts: a keyword, a hash or a colour function.
  Part color(std::size_t k) const {
    if (k >= size()) return std::nullopt;
    auto c = color_at(ctx_, comps[k]);
    if (!c) return std::nullopt;
    ValuePart p;
    p.kind = PK::Color;
    p.color = std::move(*c);
    p.text = text(k);
    return p;
  }

  // Accepts a url token, or url() with exactly one string argument; keyword holds the URL value in
  // both cases.
  Part url(std::size_t k) const {
    if (k >= size()) return std::nullopt;
    uint32_t i = comps[k];
    ValuePart p;
    p.kind = PK::Url;
    p.text = text(k);
    if (ctx_.kind(i) == TokenKind::Url) {
      p.keyword = std::string(ctx_.value(i));
      return p;
    }
    if (ctx_.kind(i) == TokenKind::Function && base::ascii_iequals(ctx_.value(i), "url")) {
      auto c = components(ctx_, i + 1, ctx_.match[i]);
      if (c.size() == 1 && ctx_.kind(c[0]) == TokenKind::String) {
        p.keyword = std::string(ctx_.value(c[0]));
        return p;
      }
    }
    return std::nullopt;
  }

  Part angle(std::size_t k, bool zero_ok) const {
    if (k >= size()) return std::nullopt;
    const Token& t = ctx_.tokens[comps[k]];
    ValuePart p;
    p.kind = PK::Angle;
    p.text = text(k);
    // Unitless zero is accepted only when zero_ok, leaving number and unit at their defaults.
    if (t.kind == TokenKind::Number && zero_ok && t.number == 0.0f) return p;
    if (t.kind != TokenKind::Dimension) return std::nullopt;
    std::string u = base::ascii_lower(ctx_.value(comps[k]));
    if (u != "deg" && u != "grad" && u != "rad" && u != "turn") return std::nullopt;
    p.number = t.number;
    p.unit = std::move(u);
    return p;
  }

  Part string(std::size_t k) const {
    if (k >= size() || kind(k) != TokenKind::String) return std::nullopt;
    ValuePart p;
    p.kind = PK::String;
    // keyword holds the string's value, and text holds it as written with quotes.
    p.keyword = std::string(ctx_.value(comps[k]));
    p.text = text(k);
    return p;
  }

  // A function whose lower-cased name is in `names`, with non-empty arguments (kept unparsed).
  Part function(std::size_t k, Keywords names) const {
    if (k >= size() || kind(k) != TokenKind::Function) return std::nullopt;
    std::string n = base::ascii_lower(ctx_.value(comps[k]));
    if (!in(n, names)) return std::nullopt;
    // Empty parentheses are refused.
    if (components(ctx_, comps[k] + 1, ctx_.match[comps[k]]).empty()) return std::nullopt;
    ValuePart p;
    p.kind = PK::Function;
    p.keyword = std::move(n);
    p.text = text(k);
    return p;
  }

  // Accepts only a comma or a "/" delimiter.
  Part separator(std::size_t k) const {
    ValuePart p;
    if (is_comma(k)) {
      p.kind = PK::Comma;
    } else if (is_delim(k, '/')) {
      p.kind = PK::Slash;
    } else {
      return std::nullopt;
    }
    p.text = text(k);
    return p;
  }

  // The argument component lists of the function at k, split at top-level commas.
  std::vector<Reader> args(std::size_t k) const {
    // For example, f(a b, c) gives two Readers, [a b] and [c]; f() gives one empty Reader, and a
    // trailing comma leaves an empty last Reader.
    std::vector<Reader> out;
    uint32_t fn = comps[k], end = ctx_.match[fn];
    std::vector<uint32_t> cur;
    // Stepping with skip_one jumps over nested blocks, so their inner commas do not split the
    // arguments.
    for (uint32_t i = fn + 1; i < end; i = skip_one(ctx_, i)) {
      if (ctx_.kind(i) == TokenKind::Whitespace) continue;
      if (ctx_.kind(i) == TokenKind::Comma) {
        out.emplace_back(ctx_, std::move(cur));
        cur.clear();
        continue;
      }
      cur.push_back(i);
    }
    out.emplace_back(ctx_, std::move(cur));
    return out;
  }

  std::vector<uint32_t> comps;

 private:
  // A reference only, so a Reader must not outlive its Context.
  const Context& ctx_;
};

inline TypedValue typed(std::vector<ValuePart> parts) {
  TypedValue v;
  v.parts = std::move(parts);
  return v;
}

// One-part value, moved rather than copied through an initializer list.
inline TypedValue typed(ValuePart&& part) {
  TypedValue v;
  v.parts.push_back(std::move(part));
  return v;
}

// A number made by the grammar itself (an expanded default), printed in shortest form.
inline ValuePart number_part(float v) {
  ValuePart p;
  p.kind = PK::Number;
  p.number = v;
  p.text = base::format_shortest(v);
  return p;
}

// Exactly one component read by `f`.
template <class F>
std::optional<TypedValue> single(const Reader& r, F f) {
  // Fails unless the range holds exactly one component and f accepts it.
  if (r.size() != 1) return std::nullopt;
  Part p = f(0);
  if (!p) return std::nullopt;
  return typed(std::move(*p));
}

// 1..4 components each read by `f`, expanded to top, right, bottom, left.
template <class F>
std::optional<TypedValue> four_sides(const Reader& r, F f, std::size_t max = 4) {
  // Fails on 0 components or more than max, and on any component that f refuses.
  if (r.size() < 1 || r.size() > max) return std::nullopt;
  std::vector<ValuePart> v;
  for (std::size_t k = 0; k < r.size(); ++k) {
    Part p = f(k);
    if (!p) return std::nullopt;
    v.push_back(std::move(*p));
  }
  // With max 2 the result is a pair, and a single value is duplicated.
  if (max == 2) {
    if (v.size() == 1) v.push_back(v[0]);
    return typed(std::move(v));
  }
  // Missing sides copy their opposite: "a b" becomes a b a b, and "a b c" becomes a b c b.
  if (v.size() == 1) v = {v[0], v[0], v[0], v[0]};
  else if (v.size() == 2) v = {v[0], v[1], v[0], v[1]};
  else if (v.size() == 3) v = {v[0], v[1], v[2], v[1]};
  return typed(std::move(v));
}

// Any order, each reader used at most once, every component consumed, at least one match.
inline std::optional<std::vector<ValuePart>> any_order(std::size_t b, std::size_t e,
                                                const std::vector<std::function<Part(std::size_t)>>& readers,
                                                std::vector<int>* slots = nullptr) {
  // A greedy match: each component takes the first unused reader in list order that accepts it,
  // with no backtracking, so reader order decides ambiguous matches. slots, when given, records
  // the reader index of each part in order.
  std::vector<bool> used(readers.size(), false);
  std::vector<ValuePart> out;
  if (b >= e) return std::nullopt;
  for (std::size_t k = b; k < e; ++k) {
    bool matched = false;
    for (std::size_t j = 0; j < readers.size() && !matched; ++j) {
      if (used[j]) continue;
      if (Part p = readers[j](k)) {
        used[j] = true;
        matched = true;
        out.push_back(std::move(*p));
        if (slots) slots->push_back(static_cast<int>(j));
      }
    }
    // A component that no unused reader accepts fails the whole match.
    if (!matched) return std::nullopt;
  }
  return out;
}

// Exactly one keyword of `set`.
inline std::optional<TypedValue> kw1(const Reader& r, Keywords set) {
  // Fails unless the value is exactly one ident from set.
  return single(r, [&](std::size_t k) { return r.kw(k, set); });
}

// Grammars of the paint-related families (grammar_visual.cpp).
Part image_part(const Reader& r, std::size_t k);
Part position_part(const Reader& r, std::size_t k);
Part number_or_percent(const Reader& r, std::size_t k);
std::optional<TypedValue> background(const Reader& r);
std::optional<TypedValue> box_shadow(const Reader& r);
std::optional<TypedValue> clip_path(const Reader& r);
std::optional<TypedValue> filter(const Reader& r);
std::optional<TypedValue> transform(const Reader& r);
std::optional<TypedValue> translate(const Reader& r);
std::optional<TypedValue> rotate(const Reader& r);
std::optional<TypedValue> scale(const Reader& r);
std::optional<TypedValue> transform_origin(const Reader& r);
std::optional<TypedValue> paint(const Reader& r);
std::optional<TypedValue> dash_array(const Reader& r);

}  // namespace grammar
}  // namespace vellora::css::detail
