// Raw token lists: the items of a value with var(), env(), url(), typed dimensions, dashed idents and colour
// functions promoted to structured items.
#include "base/unicode.h"
#include "css/detail/context.h"
#include "css/limits.h"

namespace vellora::css {

// Every field is compared, span included, so identical text at different offsets is not equal.
bool Item::operator==(const Item& o) const {
  return kind == o.kind && token == o.token && text == o.text && css == o.css && id_hash == o.id_hash &&
         number == o.number && has_integer == o.has_integer && integer == o.integer && unit == o.unit &&
         color == o.color && has_fallback == o.has_fallback && children == o.children && span == o.span;
}

namespace detail {
namespace {

enum class DimensionClass : uint8_t { Length, Angle, Time, Resolution, Other };

// Length units are tried first through length_unit_from_name. The remaining units are lowered
// here, so "DEG" is an angle and "x" is a resolution.
DimensionClass classify_unit(std::string_view unit) {
  if (length_unit_from_name(unit)) return DimensionClass::Length;
  std::string u = base::ascii_lower(unit);
  if (u == "deg" || u == "grad" || u == "rad" || u == "turn") return DimensionClass::Angle;
  if (u == "s" || u == "ms") return DimensionClass::Time;
  if (u == "dpi" || u == "dpcm" || u == "dppx" || u == "x") return DimensionClass::Resolution;
  return DimensionClass::Other;
}

// text is filled only for token kinds that carry a value, and a Delim is written as UTF-8. The
// numeric fields are copied for every kind.
Item token_item(const Context& ctx, uint32_t i) {
  const Token& t = ctx.tokens[i];
  Item it;
  it.kind = ItemKind::Token;
  it.token = t.kind;
  it.span = t.span;
  switch (t.kind) {
    case TokenKind::Ident:
    case TokenKind::AtKeyword:
    case TokenKind::Hash:
    case TokenKind::String:
    case TokenKind::Url:
    case TokenKind::Dimension:
    case TokenKind::Function:
      it.text = std::string(ctx.value(i));
      break;
    case TokenKind::Delim:
      base::append_utf8(it.text, t.delim);
      break;
    default:
      break;
  }
  it.id_hash = t.id_hash;
  it.number = t.number;
  it.has_integer = t.has_integer;
  it.integer = t.integer;
  return it;
}

uint32_t skip_ws(const Context& ctx, uint32_t i, uint32_t e) {
  while (i < e && ctx.kind(i) == TokenKind::Whitespace) ++i;
  return i;
}

// Declared ahead of function_item because each one builds items through the other.
RawList build_list(const Context& ctx, uint32_t b, uint32_t e, std::size_t depth);

// Promotes the function at i, or returns a plain Function item. Beyond the value depth cap a function keeps
// no arguments, so no input can deepen the recursion.
Item function_item(const Context& ctx, uint32_t i, std::size_t depth) {
  // end is the matching ")", so the item's span runs through the closing parenthesis.
  uint32_t end = ctx.match[i];
  std::string name(ctx.value(i));
  std::string lname = base::ascii_lower(name);
  Item it;
  it.span = {ctx.tokens[i].span.begin, ctx.tokens[end].span.end};
  // Only "var(--name)" and "var(--name, fallback)" become VarRef. Anything else, such as "var(x)",
  // falls through to a plain Function. The fallback is trimmed of whitespace at both ends. For
  // "var(--a,)" it is empty but has_fallback is still set.
  if (lname == "var") {
    uint32_t p = skip_ws(ctx, i + 1, end);
    if (p < end && ctx.kind(p) == TokenKind::Ident && ctx.value(p).substr(0, 2) == "--") {
      uint32_t q = skip_ws(ctx, p + 1, end);
      if (q == end || ctx.kind(q) == TokenKind::Comma) {
        it.kind = ItemKind::VarRef;
        it.text = std::string(ctx.value(p));
        if (q < end) {
          it.has_fallback = true;
          uint32_t fb = skip_ws(ctx, q + 1, end), fe = end;
          while (fe > fb && ctx.kind(fe - 1) == TokenKind::Whitespace) --fe;
          it.children = build_list(ctx, fb, fe, depth + 1);
        }
        return it;
      }
    }
  } else if (lname == "env") {
    // Only the first ident is kept; any later arguments are not recorded.
    uint32_t p = skip_ws(ctx, i + 1, end);
    if (p < end && ctx.kind(p) == TokenKind::Ident) {
      it.kind = ItemKind::EnvRef;
      it.text = std::string(ctx.value(p));
      return it;
    }
  } else if (lname == "url") {
    auto c = components(ctx, i + 1, end);
    // Only a url() whose single component is a string becomes a Url item; other forms stay
    // Function items.
    if (c.size() == 1 && ctx.kind(c[0]) == TokenKind::String) {
      it.kind = ItemKind::Url;
      it.text = std::string(ctx.value(c[0]));
      it.css = normalized_text(ctx, i, end + 1, false);
      return it;
    }
  } else if (is_color_function_name(lname)) {
    if (auto c = color_at(ctx, i)) {
      it.kind = ItemKind::Color;
      it.color = *c;
      it.css = normalized_text(ctx, i, end + 1, false);
      return it;
    }
  }
  it.kind = ItemKind::Function;
  it.text = std::move(name);
  // At the depth cap the function item keeps its name but gets no children.
  if (depth < kMaxValueDepth) it.children = build_list(ctx, i + 1, end, depth + 1);
  return it;
}

RawList build_list(const Context& ctx, uint32_t b, uint32_t e, std::size_t depth) {
  RawList out;
  for (uint32_t i = b; i < e;) {
    const Token& t = ctx.tokens[i];
    if (t.kind == TokenKind::Function) {
      out.push_back(function_item(ctx, i, depth));
      // Jumps past the matching ")", since function_item already consumed the arguments.
      i = ctx.match[i] + 1;
      continue;
    }
    Item it = token_item(ctx, i);
    // An unquoted url token becomes a Url item whose css is its normalised source.
    if (t.kind == TokenKind::Url) {
      it.kind = ItemKind::Url;
      it.css = normalized_text(ctx, i, i + 1, false);
    } else if (t.kind == TokenKind::Ident && it.text.size() >= 2 && it.text.compare(0, 2, "--") == 0) {
      it.kind = ItemKind::DashedIdent;
    } else if (t.kind == TokenKind::Dimension) {
      switch (classify_unit(it.text)) {
        case DimensionClass::Length:
          it.kind = ItemKind::TypedLength;
          // This lookup already succeeded inside classify_unit, which returned Length for this
          // unit.
          it.unit = *length_unit_from_name(it.text);
          break;
        case DimensionClass::Angle: it.kind = ItemKind::Angle; break;
        case DimensionClass::Time: it.kind = ItemKind::Time; break;
        case DimensionClass::Resolution: it.kind = ItemKind::Resolution; break;
        case DimensionClass::Other: break;
      }
      // Only recognised dimensions get css from the raw token text. A dimension with an unknown
      // unit, such as "5foo", stays a plain Token.
      if (it.kind != ItemKind::Token) it.css = std::string(ctx.tokenizer.text(t.span));
    }
    out.push_back(std::move(it));
    ++i;
  }
  return out;
}

}  // namespace

RawList build_raw_list(const Context& ctx, uint32_t b, uint32_t e) { return build_list(ctx, b, e, 0); }

}  // namespace detail

RawList parse_raw_list(std::string_view text) {
  detail::Context ctx;
  // Any tokenizer or bracket error yields an empty list, with no error detail.
  if (detail::prepare(ctx, text)) return {};
  auto n = static_cast<uint32_t>(ctx.tokens.size());
  // Input nested deeper than kMaxValueDepth also yields an empty list.
  if (detail::nesting_depth(ctx, 0, n) > kMaxValueDepth) return {};
  return detail::build_raw_list(ctx, 0, n);
}

}  // namespace vellora::css
