// Compute-time custom-property resolution: var() calls, names through the maps with an in-progress list, and
// the sums and products of custom lengths, all bounded by depth and by the work budget of one resolution.
#include "style/values/custom_resolve.h"

#include <algorithm>
#include <cmath>

#include "base/ascii.h"
#include "style/detail/text.h"
#include "style/values/tokens.h"
#include "style/values/value_font.h"
#include "style/values/value_length.h"
#include "style/values/var_expr.h"

namespace vellora::style {

namespace {

using flowable::CalcLength;
using flowable::LengthSpec;

// A divisor or a scalar of magnitude at most this counts as zero.
constexpr float kNearZero = 1e-6f;

// A text counts as a custom-property name when it starts with two hyphens; "--" on its own
// qualifies, while "-x" and "x" do not.
bool is_custom_name(std::string_view t) { return t.size() >= 2 && t[0] == '-' && t[1] == '-'; }

// The steps every inner resolver shares: the depth limit and the budget, a var() call with its fallback, and a
// name looked up under the in-progress list. `self` gives resolve(text, depth), lookup(name, depth) and
// expression(trimmed text, depth).
template <class T, class Self>
std::optional<T> common_steps(std::string_view text, uint32_t depth, const Self& self) {
  // The depth test comes first, so a call that is already too deep returns without spending any
  // budget. Because the budget is shared by the whole top-level resolution, once it runs out every
  // later step fails too, including sibling branches.
  if (depth > kMaxCustomLengthDepth || !self.budget.spend()) return std::nullopt;
  std::string_view t = detail::trim(text);
  if (t.empty()) return std::nullopt;
  // In var(--a, fallback), the name is resolved one level deeper. The fallback is tried only when
  // the name yields nothing, and its result is final even when it is also absent.
  if (auto call = parse_var_function(t)) {
    if (auto r = self.resolve(call->name, depth + 1)) return r;
    if (call->fallback) return self.resolve(*call->fallback, depth + 1);
    return std::nullopt;
  }
  // Names are compared lower-cased. A name already on the in-progress list closes a cycle: when
  // --a refers to --b and --b refers back to --a, the inner --a returns nothing instead of
  // recursing.
  if (is_custom_name(t)) {
    std::string name = base::ascii_lower(t);
    InProgressNames& names = self.in_progress;
    if (std::find(names.begin(), names.end(), name) != names.end()) return std::nullopt;
    // The name is popped after its own lookup, so the list holds only the current chain. A name
    // that appears twice side by side, as in "var(--a) + var(--a)", still resolves both times.
    names.push_back(name);
    std::optional<T> r = self.lookup(name, depth);
    names.pop_back();
    return r;
  }
  // Anything that is neither a var() call nor a name is handed to the kind-specific parser, which
  // receives the trimmed text.
  return self.expression(t, depth);
}

// One signed term of a sum.
struct SumTerm {
  std::string_view text;
  float sign;
};

// Cuts a calc-stripped text at "+" and "-" outside parentheses. An operator met before anything else of its
// term only sets the term's sign ("5px --3px"); one that ends an empty term ("5px - -3px") abandons the sum.
std::optional<std::vector<SumTerm>> sum_terms(std::string_view s) {
  // Operators inside parentheses are skipped, so "var(--a) + 2px" splits into two terms and the
  // hyphens inside the var() argument are left alone.
  std::vector<SumTerm> terms;
  int depth = 0;
  float sign = 1.0f;
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      // Clamping at zero means a stray ")" cannot drive the depth negative and hide the operators
      // after it.
      depth = std::max(0, depth - 1);
    } else if (depth == 0 && (c == '+' || c == '-')) {
      float op = c == '+' ? 1.0f : -1.0f;
      // A "-" at a term's start has no preceding text. It is recorded as that term's sign and is
      // not treated as the end of an empty term; for example, "-5px" gives the single term (5px,
      // -1).
      if (i != start) {
        std::string_view term = detail::trim(s.substr(start, i - start));
        if (term.empty()) return std::nullopt;
        terms.push_back({term, sign});
      }
      sign = op;
      start = i + 1;
    }
  }
  // A trailing operator, as in "5px +", leaves start at the end of the text. No term is added for
  // it, so that text yields the single term 5px.
  if (start < s.size()) {
    std::string_view rest = detail::trim(s.substr(start));
    if (rest.empty()) return std::nullopt;
    terms.push_back({rest, sign});
  }
  return terms;
}

// Adds one signed resolved term to a sum; false for the kinds a sum cannot take.
bool accumulate(CalcLength& acc, const LengthSpec& term, float sign) {
  // Points are scaled through the Pt type; the other parts are plain float factors.
  auto add_pt = [&](types::Pt p) { acc.pt = acc.pt + p * sign; };
  switch (term.kind) {
    case LengthSpec::Kind::Points: add_pt(term.pt); return true;
    case LengthSpec::Kind::Percent: acc.percent += sign * term.factor; return true;
    case LengthSpec::Kind::Em: acc.em += sign * term.factor; return true;
    case LengthSpec::Kind::Rem: acc.rem += sign * term.factor; return true;
    // A Calc term is merged component by component. For example, adding calc(10px + 2em) with sign
    // -1 subtracts 10px from the points part and 2 from the em part.
    case LengthSpec::Kind::Calc:
      add_pt(term.calc.pt);
      acc.percent += sign * term.calc.percent;
      acc.em += sign * term.calc.em;
      acc.rem += sign * term.calc.rem;
      return true;
    // Any other kind (Auto, keywords) cannot be summed, and the whole sum is dropped.
    default:
      return false;
  }
}

// The first "*" or "/" outside parentheses, or npos.
std::size_t product_operator(std::string_view s) {
  // Because the first operator at depth zero is the one taken, "2 * 3 * 4px" splits into left "2"
  // and right "3 * 4px".
  int depth = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '(') ++depth;
    else if (c == ')') depth = std::max(0, depth - 1);
    else if (depth == 0 && (c == '*' || c == '/')) return i;
  }
  return std::string_view::npos;
}

// The length and scalar resolvers of one top-level resolution.
struct LengthContext {
  // All four fields are references. A context lives only for one call and hands the same
  // in-progress list and budget to every nested step.
  const CustomLengthMap& lengths;
  const CustomTextMap& var_refs;
  InProgressNames& in_progress;
  ResolveBudget& budget;

  std::optional<LengthSpec> length(std::string_view text, uint32_t depth) const;
  std::optional<float> scalar(std::string_view text, uint32_t depth) const;
};

struct LengthSteps {
  const LengthContext& ctx;
  InProgressNames& in_progress;
  ResolveBudget& budget;

  // Each nested resolve goes back through the context, which builds a new steps object on top of
  // the same shared list and budget.
  std::optional<LengthSpec> resolve(std::string_view text, uint32_t depth) const { return ctx.length(text, depth); }

  std::optional<LengthSpec> lookup(const std::string& name, uint32_t depth) const {
    // A stored length takes precedence over a stored reference of the same name. A reference text
    // is resolved one level deeper than the name.
    if (auto it = ctx.lengths.find(name); it != ctx.lengths.end()) return it->second;
    if (auto it = ctx.var_refs.find(name); it != ctx.var_refs.end()) return ctx.length(it->second, depth + 1);
    return std::nullopt;
  }

  std::optional<LengthSpec> expression(std::string_view t, uint32_t depth) const {
    // At the depth limit, arithmetic is not attempted and only a plain length is parsed from the
    // text.
    if (depth < kMaxCustomLengthDepth) {
      std::string_view s = strip_calc_wrapper(t);
      // A single term such as "-5px" is not treated as a sum. It falls through to the product
      // check and then to the plain parse, which reads the original text with its sign intact.
      if (auto sum = sum_terms(s); sum && sum->size() >= 2) {
        if (auto r = sum_of(*sum, depth)) return r;
      }
      if (auto r = product_of(s, depth)) return r;
    }
    // This plain parse uses the unstripped text, so a calc() call that is neither a sum nor a
    // product is read as written.
    return length_spec_from_string(t);
  }

  std::optional<LengthSpec> sum_of(const std::vector<SumTerm>& terms, uint32_t depth) const {
    CalcLength acc;
    for (const SumTerm& term : terms) {
      // Each operand is resolved two levels deeper, so nested arithmetic reaches the depth limit
      // at about half the nesting that plain references can reach.
      auto l = ctx.length(term.text, depth + 2);
      if (!l || !accumulate(acc, *l, term.sign)) return std::nullopt;
    }
    return length_spec_from_calc_length(acc);
  }

  std::optional<LengthSpec> product_of(std::string_view s, uint32_t depth) const {
    std::size_t at = product_operator(s);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view left = detail::trim(s.substr(0, at));
    std::string_view right = detail::trim(s.substr(at + 1));
    if (left.empty() || right.empty()) return std::nullopt;
    if (s[at] == '/') {
      // The divisor must be a literal number, not a var(). Any value with magnitude at most 1e-6
      // is rejected, so "10px / 0" yields nothing.
      auto q = parse_unitless_scalar(right);
      if (!q || std::fabs(*q) <= kNearZero) return std::nullopt;
      auto l = ctx.length(left, depth + 2);
      if (!l) return std::nullopt;
      return scale_length_spec(*l, 1.0f / *q);
    }
    // A percentage operand is tried before a unitless one, and it turns the product into a
    // percentage. For example, "2 * 50%" gives scalar 2 times fraction 0.5, which is Percent(1.0).
    if (auto p = parse_percent_scalar(right)) {
      if (auto k = ctx.scalar(left, depth + 2)) return LengthSpec::Percent(*k * *p);
    }
    if (auto p = parse_percent_scalar(left)) {
      if (auto k = ctx.scalar(right, depth + 2)) return LengthSpec::Percent(*k * *p);
    }
    // Otherwise one side must be a literal number and the other a length. "2 * var(--gap)" scales
    // the stored gap by 2, whichever side the number is on.
    if (auto k = parse_unitless_scalar(right)) {
      if (auto l = ctx.length(left, depth + 2)) return scale_length_spec(*l, *k);
    }
    if (auto k = parse_unitless_scalar(left)) {
      if (auto l = ctx.length(right, depth + 2)) return scale_length_spec(*l, *k);
    }
    return std::nullopt;
  }
};

struct ScalarSteps {
  const LengthContext& ctx;
  InProgressNames& in_progress;
  ResolveBudget& budget;

  std::optional<float> resolve(std::string_view text, uint32_t depth) const { return ctx.scalar(text, depth); }

  std::optional<float> lookup(const std::string& name, uint32_t depth) const {
    // Stored points are converted to CSS pixels at 0.75 points per pixel, so 12pt gives 16. A
    // stored Calc or keyword length has no single number; it falls through to the reference map.
    if (auto it = ctx.lengths.find(name); it != ctx.lengths.end()) {
      const LengthSpec& l = it->second;
      switch (l.kind) {
        case LengthSpec::Kind::Points: return l.pt.to_f32() / 0.75f;
        case LengthSpec::Kind::Percent: case LengthSpec::Kind::Em: case LengthSpec::Kind::Rem: return l.factor;
        default: break;
      }
    }
    if (auto it = ctx.var_refs.find(name); it != ctx.var_refs.end()) return ctx.scalar(it->second, depth + 1);
    return std::nullopt;
  }

  std::optional<float> expression(std::string_view t, uint32_t) const {
    // "50%" is read as 0.5, and anything else must parse as a bare number.
    if (auto p = parse_percent_scalar(t)) return p;
    return parse_unitless_scalar(t);
  }
};

std::optional<LengthSpec> LengthContext::length(std::string_view text, uint32_t depth) const {
  return common_steps<LengthSpec>(text, depth, LengthSteps{*this, in_progress, budget});
}

std::optional<float> LengthContext::scalar(std::string_view text, uint32_t depth) const {
  return common_steps<float>(text, depth, ScalarSteps{*this, in_progress, budget});
}

struct FontStackSteps {
  const CustomFontStackMap& stacks;
  const CustomTextMap& var_refs;
  InProgressNames& in_progress;
  ResolveBudget& budget;

  std::optional<FontStack> resolve(std::string_view text, uint32_t depth) const {
    return common_steps<FontStack>(text, depth, *this);
  }

  std::optional<FontStack> lookup(const std::string& name, uint32_t depth) const {
    // A stored stack is returned as is. A reference text is resolved again and may itself be a
    // var() call or a name.
    if (auto it = stacks.find(name); it != stacks.end()) return it->second;
    if (auto it = var_refs.find(name); it != var_refs.end()) return resolve(it->second, depth + 1);
    return std::nullopt;
  }

  std::optional<FontStack> expression(std::string_view t, uint32_t) const {
    FontStack names;
    // Family names that map_font_family_name rejects are skipped, not fatal; finalize_font_stack
    // decides what the remaining list yields.
    for (const auto& piece : split_args(t)) {
      if (auto n = map_font_family_name(piece)) names.push_back(std::move(*n));
    }
    return finalize_font_stack(std::move(names));
  }
};

struct TransformSteps {
  const CustomTextMap& var_refs;
  const CustomTextMap& raw_texts;
  TransformListParser parser;
  InProgressNames& in_progress;
  ResolveBudget& budget;

  std::optional<std::vector<TransformOp>> resolve(std::string_view text, uint32_t depth) const {
    return common_steps<std::vector<TransformOp>>(text, depth, *this);
  }

  std::optional<std::vector<TransformOp>> lookup(const std::string& name, uint32_t depth) const {
    // Both maps hold text, and the raw text takes precedence over a reference of the same name.
    // Either one is resolved again until a transform list is reached.
    if (auto it = raw_texts.find(name); it != raw_texts.end()) return resolve(it->second, depth + 1);
    if (auto it = var_refs.find(name); it != var_refs.end()) return resolve(it->second, depth + 1);
    return std::nullopt;
  }

  std::optional<std::vector<TransformOp>> expression(std::string_view t, uint32_t) const {
    // Without a parser there is no way to read a transform list, so nothing is resolved.
    if (parser == nullptr) return std::nullopt;
    return parser(t);
  }
};

}  // namespace

std::optional<float> parse_percent_scalar(std::string_view text) {
  std::string_view t = detail::trim(text);
  // The number is read from the text before "%" after trimming, so "50 %" gives 0.5 just as "50%"
  // does.
  if (t.empty() || t.back() != '%') return std::nullopt;
  auto n = detail::number(detail::trim(t.substr(0, t.size() - 1)));
  if (!n) return std::nullopt;
  return *n / 100.0f;
}

std::optional<float> parse_unitless_scalar(std::string_view text) { return detail::number(detail::trim(text)); }

LengthSpec scale_length_spec(const LengthSpec& length, float factor) {
  // Starting from a copy keeps the kind and any fields the switch does not touch.
  LengthSpec out = length;
  switch (length.kind) {
    case LengthSpec::Kind::Points: out.pt = length.pt * factor; break;
    case LengthSpec::Kind::Percent: case LengthSpec::Kind::Em: case LengthSpec::Kind::Rem:
      out.factor = length.factor * factor;
      break;
    case LengthSpec::Kind::Calc:
      out.calc.pt = length.calc.pt * factor;
      out.calc.percent = length.calc.percent * factor;
      out.calc.em = length.calc.em * factor;
      out.calc.rem = length.calc.rem * factor;
      break;
    default:
      break;
  }
  return out;
}

std::string_view strip_calc_wrapper(std::string_view text) {
  std::string_view t = detail::trim(text);
  // The text must be longer than "calc()", and "calc(" is matched in any case. Only the outer ends
  // are checked.
  if (t.size() > 6 && base::ascii_iequals(t.substr(0, 5), "calc(") && t.back() == ')') return t.substr(5, t.size() - 6);
  return t;
}

std::optional<LengthSpec> resolve_custom_length_from_maps(const CustomLengthMap& lengths,
                                                         const CustomTextMap& var_refs, std::string_view text) {
  // Each call gets a fresh budget, so results do not depend on earlier resolutions.
  ResolveBudget budget;
  return resolve_custom_length_from_maps(lengths, var_refs, text, budget);
}

std::optional<LengthSpec> resolve_custom_length_from_maps(const CustomLengthMap& lengths,
                                                         const CustomTextMap& var_refs, std::string_view text,
                                                         ResolveBudget& budget) {
  // The in-progress list is always new, even when the budget belongs to a larger resolution.
  InProgressNames names;
  return resolve_custom_length_from_maps_inner(lengths, var_refs, text, 0, names, budget);
}

std::optional<LengthSpec> resolve_custom_length_from_maps_inner(const CustomLengthMap& lengths,
                                                               const CustomTextMap& var_refs,
                                                               std::string_view text, uint32_t depth,
                                                               InProgressNames& in_progress,
                                                               ResolveBudget& budget) {
  // The context is built on the caller's list and budget, so a nested call continues the same
  // cycle check and spending.
  return LengthContext{lengths, var_refs, in_progress, budget}.length(text, depth);
}

std::optional<float> resolve_custom_scalar_from_maps_inner(const CustomLengthMap& lengths,
                                                           const CustomTextMap& var_refs, std::string_view text,
                                                           uint32_t depth, InProgressNames& in_progress,
                                                           ResolveBudget& budget) {
  return LengthContext{lengths, var_refs, in_progress, budget}.scalar(text, depth);
}

std::optional<FontStack> resolve_custom_font_stack_from_maps(const CustomFontStackMap& stacks,
                                                             const CustomTextMap& var_refs, std::string_view text) {
  // A fresh budget and list, starting at depth 0.
  ResolveBudget budget;
  InProgressNames names;
  return resolve_custom_font_stack_from_maps_inner(stacks, var_refs, text, 0, names, budget);
}

std::optional<FontStack> resolve_custom_font_stack_from_maps_inner(const CustomFontStackMap& stacks,
                                                                   const CustomTextMap& var_refs,
                                                                   std::string_view text, uint32_t depth,
                                                                   InProgressNames& in_progress,
                                                                   ResolveBudget& budget) {
  return FontStackSteps{stacks, var_refs, in_progress, budget}.resolve(text, depth);
}

std::optional<std::vector<TransformOp>> resolve_custom_transform_ops_from_maps(const CustomTextMap& var_refs,
                                                                               const CustomTextMap& raw_texts,
                                                                               std::string_view text,
                                                                               TransformListParser parser) {
  // As with lengths, a fresh budget and list are created; the parser is carried unchanged through
  // every level.
  ResolveBudget budget;
  InProgressNames names;
  return resolve_custom_transform_ops_from_maps_inner(var_refs, raw_texts, text, parser, 0, names, budget);
}

std::optional<std::vector<TransformOp>> resolve_custom_transform_ops_from_maps_inner(
    const CustomTextMap& var_refs, const CustomTextMap& raw_texts, std::string_view text,
    TransformListParser parser, uint32_t depth, InProgressNames& in_progress, ResolveBudget& budget) {
  return TransformSteps{var_refs, raw_texts, parser, in_progress, budget}.resolve(text, depth);
}

}  // namespace vellora::style
