// Font-size sums and font-stack readers.
#include "style/values/value_font.h"

#include <cstdint>

#include "base/ascii.h"
#include "style/detail/text.h"
#include "style/values/value_length.h"

namespace vellora::style {

namespace {

// v / 100 as a fixed-point factor.
std::optional<int64_t> percent_factor(float v) { return fixed_from_f32(v / 100.0f); }

}  // namespace

// Em and rem keep the value itself as a fixed-point factor. The four viewport units keep value /
// 100, so 50vw becomes a vw factor of 0.5. Every other unit goes through absolute_length_to_pt
// into points. A failed fixed-point conversion or an unconvertible unit makes the result absent.
std::optional<FontCalc> font_calc_from_length_value(css::LengthUnit unit, float value) {
  using U = css::LengthUnit;
  FontCalc c;
  std::optional<int64_t> f;
  switch (unit) {
    case U::Em:
      f = fixed_from_f32(value);
      if (!f) return std::nullopt;
      c.em = *f;
      return c;
    case U::Rem:
      f = fixed_from_f32(value);
      if (!f) return std::nullopt;
      c.rem = *f;
      return c;
    case U::Vw:
    case U::Vh:
    case U::Vmin:
    case U::Vmax:
      f = percent_factor(value);
      if (!f) return std::nullopt;
      (unit == U::Vw ? c.vw : unit == U::Vh ? c.vh : unit == U::Vmin ? c.vmin : c.vmax) = *f;
      return c;
    default:
      break;
  }
  auto p = absolute_length_to_pt(value, unit);
  if (!p) return std::nullopt;
  c.pt = *p;
  return c;
}

// Recursive: a Length leaf that carries its own calc tree is reduced through that tree instead of
// its unit and value.
std::optional<FontCalc> font_calc_from_calc(const css::CalcNode& node) {
  using K = css::CalcNode::Kind;
  switch (node.kind) {
    case K::Length:
      if (node.length.calc) return font_calc_from_calc(*node.length.calc);
      return font_calc_from_length_value(node.length.unit, node.length.value);
    // The percentage value becomes the em factor as it stands, with no scaling.
    case K::Percentage: {
      auto f = fixed_from_f32(node.value);
      if (!f) return std::nullopt;
      FontCalc c;
      c.em = *f;
      return c;
    }
    case K::Number:
      return std::nullopt;
    // Any null or unreadable child makes the whole sum absent. The first term seeds the
    // accumulator, and the later ones add field by field: 1em + 50vw gives em 1 and vw 0.5.
    case K::Sum: {
      if (node.children.empty()) return std::nullopt;
      std::optional<FontCalc> acc;
      for (const auto& child : node.children) {
        if (!child) return std::nullopt;
        auto t = font_calc_from_calc(*child);
        if (!t) return std::nullopt;
        if (!acc) {
          acc = t;
          continue;
        }
        // Factors add exactly; an overflowing factor sum saturates instead of wrapping.
        auto add = [](int64_t a, int64_t b) {
          int64_t r;
          // On overflow the result saturates toward the sign of b, the term being added.
          if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT64_MAX : INT64_MIN;
          return r;
        };
        // Points add through Pt's own operator, not through the saturating helper.
        acc->pt = acc->pt + t->pt;
        acc->em = add(acc->em, t->em);
        acc->rem = add(acc->rem, t->rem);
        acc->vw = add(acc->vw, t->vw);
        acc->vh = add(acc->vh, t->vh);
        acc->vmin = add(acc->vmin, t->vmin);
        acc->vmax = add(acc->vmax, t->vmax);
      }
      return acc;
    }
    // Exactly one child is scaled by node.value, and every field is multiplied, points included
    // through their raw value. So 2 * (1em + 10pt) gives em 2 and 20pt.
    case K::Product: {
      if (node.children.size() != 1 || !node.children[0]) return std::nullopt;
      auto k = fixed_from_f32(node.value);
      auto e = font_calc_from_calc(*node.children[0]);
      if (!k || !e) return std::nullopt;
      FontCalc c;
      c.pt = types::Pt::from_raw(fixed_mul(*k, e->pt.raw()));
      c.em = fixed_mul(*k, e->em);
      c.rem = fixed_mul(*k, e->rem);
      c.vw = fixed_mul(*k, e->vw);
      c.vh = fixed_mul(*k, e->vh);
      c.vmin = fixed_mul(*k, e->vmin);
      c.vmax = fixed_mul(*k, e->vmax);
      return c;
    }
    // Only calc() with a single child passes through; min(), max() and the other functions are
    // absent.
    case K::Function:
      if (node.function == "calc" && node.children.size() == 1 && node.children[0]) {
        return font_calc_from_calc(*node.children[0]);
      }
      return std::nullopt;
  }
  return std::nullopt;
}

// All leading and trailing double quotes are removed first, then single quotes. A name left empty
// is absent. Generic names match in any letter case, and other names keep their own case and inner
// spacing.
std::optional<SharedName> map_font_family_name(std::string_view text) {
  std::string_view t = detail::trim(text);
  while (!t.empty() && t.front() == '"') t.remove_prefix(1);
  while (!t.empty() && t.back() == '"') t.remove_suffix(1);
  while (!t.empty() && t.front() == '\'') t.remove_prefix(1);
  while (!t.empty() && t.back() == '\'') t.remove_suffix(1);
  if (t.empty()) return std::nullopt;
  std::string lower = base::ascii_lower(t);
  if (lower == "serif" || lower == "ui-serif") return make_shared_name("Times-Roman");
  if (lower == "sans-serif" || lower == "ui-sans-serif") return make_shared_name("Helvetica");
  if (lower == "monospace" || lower == "ui-monospace") return make_shared_name("Courier");
  return make_shared_name(std::string(t));
}

// The check ignores letter case. ["Arial"] becomes ["Arial", "Helvetica"], while a stack already
// holding Times-Roman (from serif) is returned unchanged.
std::optional<FontStack> finalize_font_stack(FontStack names) {
  if (names.empty()) return std::nullopt;
  for (const auto& n : names) {
    std::string lower = base::ascii_lower(*n);
    if (lower == "helvetica" || lower == "times-roman" || lower == "courier") return names;
  }
  names.push_back(make_shared_name("Helvetica"));
  return names;
}

// Ident and string tokens gather into one buffer, joined by single spaces, so the idents Open and
// Sans give one name. A comma token or a "," delim closes the name. For "Open Sans, serif" the
// stack is ["Open Sans", "Times-Roman"].
std::optional<FontStack> font_stack_from_tokens(const css::RawList& tokens) {
  std::string buffer;
  FontStack names;
  auto close = [&] {
    if (auto n = map_font_family_name(buffer)) names.push_back(*n);
    buffer.clear();
  };
  for (const auto& item : tokens) {
    if (item.kind != css::ItemKind::Token) continue;
    switch (item.token) {
      case css::TokenKind::Ident:
      case css::TokenKind::String:
        // The guard keeps a single blank between words. A trailing blank left in the buffer is
        // trimmed later by map_font_family_name.
        if (!buffer.empty() && buffer.back() != ' ') buffer += ' ';
        buffer += item.text;
        break;
      case css::TokenKind::Whitespace:
        if (!buffer.empty() && buffer.back() != ' ') buffer += ' ';
        break;
      case css::TokenKind::Comma:
        close();
        break;
      case css::TokenKind::Delim:
        if (item.text == ",") close();
        break;
      default:
        break;
    }
  }
  // Closes the last name, which has no comma after it; a buffer of only blanks is skipped.
  if (!detail::trim(buffer).empty()) close();
  return finalize_font_stack(std::move(names));
}

}  // namespace vellora::style
