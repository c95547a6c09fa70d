// Media query lists (Media Queries Level 4 section 3) parsed into structures; unreadable parts stay raw.
#include <algorithm>
#include <iterator>

#include "css/detail/context.h"
#include "css/limits.h"

namespace vellora::css::detail {
namespace {

// Names that is_standard marks as standard. Features with other names are still parsed, with
// standard left false.
constexpr std::string_view kStandardFeatures[] = {
    "any-hover", "any-pointer", "aspect-ratio", "color", "color-gamut", "color-index", "device-aspect-ratio",
    "device-height", "device-posture", "device-width", "display-mode", "dynamic-range", "environment-blending",
    "forced-colors", "grid", "height", "horizontal-viewport-segments", "hover", "inverted-colors", "monochrome",
    "nav-controls", "orientation", "overflow-block", "overflow-inline", "pointer", "prefers-color-scheme",
    "prefers-contrast", "prefers-reduced-data", "prefers-reduced-motion", "prefers-reduced-transparency",
    "resolution", "scan", "scripting", "update", "vertical-viewport-segments", "video-color-gamut",
    "video-dynamic-range", "width",
};

bool is_standard(std::string_view name) {
  // The match is exact and case-sensitive, so callers pass names already lowercased by ident().
  return std::find(std::begin(kStandardFeatures), std::end(kStandardFeatures), name) !=
         std::end(kStandardFeatures);
}

bool is_size_feature(std::string_view name) {
  // These features treat a unitless 0 as a length; see value_at.
  return name == "width" || name == "height" || name == "device-width" || name == "device-height";
}

class MediaParser {
 public:
  explicit MediaParser(const Context& ctx) : ctx_(ctx) {}

  // A query that the typed parse cannot read is kept whole as a Raw condition over [b, e), with no
  // qualifier or type.
  MediaQuery query(uint32_t b, uint32_t e) {
    auto c = components(ctx_, b, e);
    if (auto q = typed_query(c)) return std::move(*q);
    MediaQuery q;
    MediaCondition raw;
    raw.kind = MediaCondition::Kind::Raw;
    raw.raw = build_raw_list(ctx_, b, e);
    q.condition = std::move(raw);
    return q;
  }

 private:
  std::string ident(uint32_t i) const {
    // An empty string means "not an identifier", and callers rely on that; an identifier's value
    // is lowercased.
    return ctx_.kind(i) == TokenKind::Ident ? base::ascii_lower(ctx_.value(i)) : std::string();
  }

  std::optional<MediaQuery> typed_query(const std::vector<uint32_t>& c) {
    if (c.empty()) return std::nullopt;
    MediaQuery q;
    std::size_t k = 0;
    std::string first = ident(c[0]);
    // not or only counts as a qualifier only when an identifier follows it. So "not screen" sets
    // Not, while "not (color)" falls through to a condition that starts with not.
    if ((first == "not" || first == "only") && c.size() > 1 && !ident(c[1]).empty()) {
      q.qualifier = first == "not" ? MediaQuery::Qualifier::Not : MediaQuery::Qualifier::Only;
      k = 1;
    }
    std::string type = ident(c[k]);
    // These reserved words cannot be a media type.
    if (!type.empty() && type != "not" && type != "and" && type != "or" && type != "only" && type != "layer") {
      q.type = type;
      ++k;
      if (k == c.size()) return q;
      // After a type, only "and" followed by a condition may come, and or is not allowed. So
      // "screen and (a) or (b)" fails and is kept raw by query().
      if (ident(c[k]) != "and" || k + 1 >= c.size()) return std::nullopt;
      auto cond = condition(c, k + 1, c.size(), false, 1);
      if (!cond) return std::nullopt;
      q.condition = std::move(*cond);
      return q;
    }
    // A qualifier with no type after it is rejected.
    if (q.qualifier != MediaQuery::Qualifier::None) return std::nullopt;
    auto cond = condition(c, 0, c.size(), true, 1);
    if (!cond) return std::nullopt;
    q.condition = std::move(*cond);
    return q;
  }

  // <media-condition> over components [b, e).
  std::optional<MediaCondition> condition(const std::vector<uint32_t>& c, std::size_t b, std::size_t e,
                                          bool allow_or, std::size_t depth) {
    // An empty range is rejected.
    if (b >= e) return std::nullopt;
    if (ident(c[b]) == "not") {
      // not takes exactly one in-parens, so "not (a) and (b)" is rejected at this level.
      if (e - b != 2) return std::nullopt;
      auto inner = in_parens(c[b + 1], depth + 1);
      if (!inner) return std::nullopt;
      MediaCondition n;
      n.kind = MediaCondition::Kind::Not;
      n.children.push_back(std::move(*inner));
      return n;
    }
    auto first = in_parens(c[b], depth + 1);
    if (!first) return std::nullopt;
    if (e - b == 1) return first;
    // A chain alternates operand and operator, so its count is odd; e.g. "(a) and (b) and (c)" has
    // five components.
    if ((e - b) % 2 != 1) return std::nullopt;
    std::string op = ident(c[b + 1]);
    // The operator found at b + 1 must repeat at every later operator position, so mixing and with
    // or is rejected in the loop below.
    if (op != "and" && !(op == "or" && allow_or)) return std::nullopt;
    MediaCondition group;
    group.kind = op == "and" ? MediaCondition::Kind::And : MediaCondition::Kind::Or;
    group.children.push_back(std::move(*first));
    for (std::size_t k = b + 1; k < e; k += 2) {
      if (ident(c[k]) != op) return std::nullopt;
      auto next = in_parens(c[k + 1], depth + 1);
      if (!next) return std::nullopt;
      group.children.push_back(std::move(*next));
    }
    return group;
  }

  MediaCondition raw_of(uint32_t i) const {
    MediaCondition r;
    r.kind = MediaCondition::Kind::Raw;
    // The raw list covers just the one component starting at i, up to where skip_one ends it.
    r.raw = build_raw_list(ctx_, i, skip_one(ctx_, i));
    return r;
  }

  // <media-in-parens>: a bracketed condition, a feature, or general-enclosed (raw).
  std::optional<MediaCondition> in_parens(uint32_t i, std::size_t depth) {
    TokenKind k = ctx_.kind(i);
    // A function here is general-enclosed and is kept raw without being examined.
    if (k == TokenKind::Function) return raw_of(i);
    if (k != TokenKind::OpenParen) return std::nullopt;
    // Past kMaxMediaDepth levels of nesting, the parenthesis is kept raw without recursing into
    // it.
    if (depth > kMaxMediaDepth) return raw_of(i);
    auto inner = components(ctx_, i + 1, ctx_.match[i]);
    // Contents that start with a parenthesis or not are a nested condition. depth is passed
    // unchanged because condition() adds one when it calls in_parens.
    if (!inner.empty() && (ctx_.kind(inner[0]) == TokenKind::OpenParen || ident(inner[0]) == "not")) {
      if (auto cond = condition(inner, 0, inner.size(), true, depth)) return cond;
      return raw_of(i);
    }
    if (auto f = feature(inner)) {
      MediaCondition m;
      m.kind = MediaCondition::Kind::Feature;
      m.feature = std::move(*f);
      return m;
    }
    // Contents that fail as a feature are kept raw, so for a parenthesis or function token this
    // never returns nullopt.
    return raw_of(i);
  }

  // A comparison operator at c[k] (with "=" in the next adjacent token); returns the tokens used.
  std::size_t op_at(const std::vector<uint32_t>& c, std::size_t k, MediaOp& op) const {
    if (k >= c.size() || ctx_.kind(c[k]) != TokenKind::Delim) return 0;
    char32_t d = ctx_.tokens[c[k]].delim;
    // The '=' is joined only when its token index directly follows the operator's, so a '='
    // separated from it by another token is not combined.
    bool eq_follows = k + 1 < c.size() && c[k + 1] == c[k] + 1 && ctx_.kind(c[k + 1]) == TokenKind::Delim &&
                      ctx_.tokens[c[k + 1]].delim == '=';
    if (d == '=') {
      op = MediaOp::Eq;
      return 1;
    }
    if (d == '<') {
      op = eq_follows ? MediaOp::Le : MediaOp::Lt;
      return eq_follows ? 2 : 1;
    }
    if (d == '>') {
      op = eq_follows ? MediaOp::Ge : MediaOp::Gt;
      return eq_follows ? 2 : 1;
    }
    return 0;
  }

  // Mirrors an operator for the "value op name" form: "600px < width" means width > 600px.
  static MediaOp flip(MediaOp op) {
    switch (op) {
      case MediaOp::Lt: return MediaOp::Gt;
      case MediaOp::Le: return MediaOp::Ge;
      case MediaOp::Gt: return MediaOp::Lt;
      case MediaOp::Ge: return MediaOp::Le;
      case MediaOp::Eq: return MediaOp::Eq;
    }
    return op;
  }

  // A value at c[k...]: a ratio takes three components. Returns the count used, 0 when none.
  std::size_t value_at(const std::vector<uint32_t>& c, std::size_t k, std::string_view feature_name,
                       MediaValue& v) const {
    if (k >= c.size()) return 0;
    uint32_t i = c[k];
    const Token& t = ctx_.tokens[i];
    // number / number is read first as a ratio using three components, e.g. "16/9".
    if (t.kind == TokenKind::Number && k + 2 < c.size() && ctx_.kind(c[k + 1]) == TokenKind::Delim &&
        ctx_.tokens[c[k + 1]].delim == '/' && ctx_.kind(c[k + 2]) == TokenKind::Number) {
      v.kind = MediaValue::Kind::Ratio;
      v.number = t.number;
      v.denominator = ctx_.tokens[c[k + 2]].number;
      return 3;
    }
    switch (t.kind) {
      case TokenKind::Number:
        // A unitless zero on a size feature becomes a Length with the default length fields, e.g.
        // (width: 0).
        if (t.number == 0.0f && is_size_feature(feature_name)) {
          v.kind = MediaValue::Kind::Length;
          return 1;
        }
        if (t.has_integer) {
          v.kind = MediaValue::Kind::Integer;
          v.integer = t.integer;
          v.number = t.number;
        } else {
          v.kind = MediaValue::Kind::Number;
          v.number = t.number;
        }
        return 1;
      case TokenKind::Dimension: {
        std::string unit = base::ascii_lower(ctx_.value(i));
        if (auto u = length_unit_from_name(unit)) {
          v.kind = MediaValue::Kind::Length;
          v.length.value = t.number;
          v.length.unit = *u;
          return 1;
        }
        // Resolution units keep their lowercased unit text. Any other unit returns 0, which fails
        // the feature.
        if (unit == "dpi" || unit == "dpcm" || unit == "dppx" || unit == "x") {
          v.kind = MediaValue::Kind::Resolution;
          v.number = t.number;
          v.unit = unit;
          return 1;
        }
        return 0;
      }
      case TokenKind::Ident:
        v.kind = MediaValue::Kind::Ident;
        v.ident = base::ascii_lower(ctx_.value(i));
        return 1;
      case TokenKind::Function: {
        auto r = parse_math_function(ctx_, i);
        // A math function is accepted only when it evaluates to the length type, and it is stored
        // as a calc length.
        if (!r || r->type != CalcType::Length) return 0;
        v.kind = MediaValue::Kind::Length;
        v.length.calc = r->node;
        return 1;
      }
      default:
        return 0;
    }
  }

  std::optional<MediaFeature> feature(const std::vector<uint32_t>& c) {
    if (c.empty()) return std::nullopt;
    MediaFeature f;
    std::string name = ident(c[0]);
    // A lone identifier is a boolean feature, e.g. (color).
    if (c.size() == 1) {
      if (name.empty()) return std::nullopt;
      f.kind = MediaFeature::Kind::Boolean;
      f.name = name;
      f.standard = is_standard(name);
      return f;
    }
    if (!name.empty() && ctx_.kind(c[1]) == TokenKind::Colon) {
      f.kind = MediaFeature::Kind::Plain;
      // A min- or max- prefix is stripped and turns the feature into a range: name[1] == 'i' picks
      // Ge for min- and Le for max-. So "min-width: 600px" becomes width >= 600px.
      if (name.rfind("min-", 0) == 0 || name.rfind("max-", 0) == 0) {
        f.kind = MediaFeature::Kind::Range;
        f.op = name[1] == 'i' ? MediaOp::Ge : MediaOp::Le;
        name = name.substr(4);
      }
      f.name = name;
      f.standard = is_standard(name);
      std::size_t used = value_at(c, 2, name, f.value);
      // The value must use every remaining component.
      if (used == 0 || 2 + used != c.size()) return std::nullopt;
      return f;
    }
    // Range forms: name op value | value op name | value op name op value.
    MediaOp op{};
    if (!name.empty()) {
      // name op value: in "width >= 600px", op_at uses two tokens and the value starts at 3, for
      // four components in all.
      std::size_t n = op_at(c, 1, op);
      if (n > 0) {
        std::size_t used = value_at(c, 1 + n, name, f.value);
        if (used > 0 && 1 + n + used == c.size()) {
          f.kind = MediaFeature::Kind::Range;
          f.name = name;
          f.standard = is_standard(name);
          f.op = op;
          return f;
        }
      }
    }
    // The feature name is the first identifier after an operator.
    for (std::size_t k = 1; k < c.size(); ++k) {
      std::string n2 = ident(c[k]);
      if (n2.empty()) continue;
      MediaValue start;
      std::size_t used = value_at(c, 0, n2, start);
      if (used == 0) return std::nullopt;
      std::size_t n1 = op_at(c, used, op);
      if (n1 == 0 || used + n1 != k) return std::nullopt;
      f.name = n2;
      f.standard = is_standard(n2);
      // With nothing after the name the feature is a range with the operator flipped: "600px <
      // width" becomes Gt with value 600px.
      if (k + 1 == c.size()) {
        f.kind = MediaFeature::Kind::Range;
        f.op = flip(op);
        f.value = std::move(start);
        return f;
      }
      MediaOp op2{};
      std::size_t n2len = op_at(c, k + 1, op2);
      // For an interval such as "400px <= width < 800px", value is 400px and end is 800px. op (Le)
      // and op2 (Lt) are stored as written, not flipped.
      if (n2len == 0) return std::nullopt;
      std::size_t used2 = value_at(c, k + 1 + n2len, n2, f.end);
      if (used2 == 0 || k + 1 + n2len + used2 != c.size()) return std::nullopt;
      f.kind = MediaFeature::Kind::Interval;
      f.value = std::move(start);
      f.op = op;
      f.op2 = op2;
      return f;
    }
    return std::nullopt;
  }

  const Context& ctx_;
};

}  // namespace

std::vector<MediaQuery> parse_media_query_list(const Context& ctx, uint32_t b, uint32_t e) {
  std::vector<MediaQuery> out;
  // A list with no components yields no queries at all.
  if (components(ctx, b, e).empty()) return out;
  MediaParser parser(ctx);
  uint32_t s = b;
  // skip_one steps over a whole component, so commas inside parentheses do not split. Once i
  // reaches e, the next step sets i to e + 1 to end the loop.
  for (uint32_t i = b; i <= e; i = i < e ? skip_one(ctx, i) : e + 1) {
    if (i == e || ctx.kind(i) == TokenKind::Comma) {
      // Each comma-separated segment becomes a query, and an empty segment becomes a Raw query
      // with an empty list.
      out.push_back(parser.query(s, i));
      s = i + 1;
    }
  }
  return out;
}

}  // namespace vellora::css::detail
