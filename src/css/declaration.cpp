// Declaration classification: custom, raw or typed, with the typed/raw boundary of each property family.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "base/number_text.h"
#include "css/detail/context.h"
#include "css/detail/grammar.h"

namespace vellora::css {

bool ValuePart::operator==(const ValuePart& o) const {
  return kind == o.kind && text == o.text && keyword == o.keyword && lp == o.lp && number == o.number &&
         has_integer == o.has_integer && integer == o.integer && unit == o.unit && color == o.color &&
         generic == o.generic && args == o.args;
}

// True only for a Typed value whose single part is a Length holding a length, not a percentage,
// that to_css_px can convert.
bool is_plain_absolute_length(const Declaration& d) {
  if (d.form != DeclarationForm::Typed || d.typed.parts.size() != 1) return false;
  const ValuePart& p = d.typed.parts[0];
  return p.kind == ValuePart::Kind::Length && p.lp.kind == LengthPercentage::Kind::Length &&
         to_css_px(p.lp.length).has_value();
}

namespace detail {
namespace {

// Every token is checked, nested ones included, so a var() inside calc() still counts.
bool has_var_or_env(const Context& ctx, uint32_t b, uint32_t e) {
  for (uint32_t i = b; i < e; ++i) {
    if (ctx.kind(i) == TokenKind::Function && (base::ascii_iequals(ctx.value(i), "var") || base::ascii_iequals(ctx.value(i), "env"))) return true;
  }
  return false;
}

// The comparison ignores case, so INHERIT also matches.
bool is_css_wide_keyword(std::string_view w) {
  return base::ascii_iequals(w, "inherit") || base::ascii_iequals(w, "initial") || base::ascii_iequals(w, "unset") || base::ascii_iequals(w, "revert") || base::ascii_iequals(w, "revert-layer");
}

}  // namespace

// value_text and value_span are set for every form before the value is classified as Custom, Raw
// or Typed.
void classify_declaration(const Context& ctx, Declaration& d, uint32_t b, uint32_t e) {
  d.value_text = normalized_text(ctx, b, e, false);
  if (b < e) d.value_span = {ctx.tokens[b].span.begin, ctx.tokens[e - 1].span.end};
  bool dashed = d.name.size() >= 2 && d.name.compare(0, 2, "--") == 0;
  if (!dashed) d.kind = property_kind_from_name(d.name);
  // A value with no property kind is stored as a Custom raw list.
  if (!d.kind) {
    d.form = DeclarationForm::Custom;
    d.raw = build_raw_list(ctx, b, e);
    return;
  }
  d.form = DeclarationForm::Raw;
  auto comps = components(ctx, b, e);
  bool wide = comps.size() == 1 && ctx.kind(comps[0]) == TokenKind::Ident && is_css_wide_keyword(ctx.value(comps[0]));
  // A value with var() or env() is never typed. A lone CSS-wide keyword stays raw, except for
  // font-family, whose grammar still gets to try it.
  if (!has_var_or_env(ctx, b, e) && (!wide || *d.kind == PropertyKind::FontFamily)) {
    if (auto typed = match_grammar(ctx, *d.kind, b, e)) {
      d.form = DeclarationForm::Typed;
      d.typed = std::move(*typed);
      // When the grammar leaves the text empty, the normalized whole value is used.
      if (d.typed.text.empty()) d.typed.text = d.value_text;
      return;
    }
  }
  // Reached when the grammar fails or is skipped.
  d.raw = build_raw_list(ctx, b, e);
}

}  // namespace detail
}  // namespace vellora::css
