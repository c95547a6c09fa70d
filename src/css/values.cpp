// Length units, calc() trees (CSS Values 4 section 10), and the length helpers callers use.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "css/detail/context.h"
#include "css/limits.h"

namespace vellora::css {
namespace {

// Pairs a lower-case unit name with its LengthUnit.
struct UnitName {
  std::string_view name;
  LengthUnit unit;
};
// Each unit appears once, so the table lookups in both directions give one answer. The longest
// name has five characters, which the size check in length_unit_from_name relies on.
constexpr UnitName kUnits[] = {
    {"px", LengthUnit::Px},       {"in", LengthUnit::In},       {"cm", LengthUnit::Cm},
    {"mm", LengthUnit::Mm},       {"q", LengthUnit::Q},         {"pt", LengthUnit::Pt},
    {"pc", LengthUnit::Pc},       {"em", LengthUnit::Em},       {"rem", LengthUnit::Rem},
    {"ex", LengthUnit::Ex},       {"rex", LengthUnit::Rex},     {"ch", LengthUnit::Ch},
    {"rch", LengthUnit::Rch},     {"cap", LengthUnit::Cap},     {"rcap", LengthUnit::Rcap},
    {"ic", LengthUnit::Ic},       {"ric", LengthUnit::Ric},     {"lh", LengthUnit::Lh},
    {"rlh", LengthUnit::Rlh},     {"vw", LengthUnit::Vw},       {"vh", LengthUnit::Vh},
    {"vi", LengthUnit::Vi},       {"vb", LengthUnit::Vb},       {"vmin", LengthUnit::Vmin},
    {"vmax", LengthUnit::Vmax},   {"svw", LengthUnit::Svw},     {"svh", LengthUnit::Svh},
    {"svi", LengthUnit::Svi},     {"svb", LengthUnit::Svb},     {"svmin", LengthUnit::Svmin},
    {"svmax", LengthUnit::Svmax}, {"lvw", LengthUnit::Lvw},     {"lvh", LengthUnit::Lvh},
    {"lvi", LengthUnit::Lvi},     {"lvb", LengthUnit::Lvb},     {"lvmin", LengthUnit::Lvmin},
    {"lvmax", LengthUnit::Lvmax}, {"dvw", LengthUnit::Dvw},     {"dvh", LengthUnit::Dvh},
    {"dvi", LengthUnit::Dvi},     {"dvb", LengthUnit::Dvb},     {"dvmin", LengthUnit::Dvmin},
    {"dvmax", LengthUnit::Dvmax}, {"cqw", LengthUnit::Cqw},     {"cqh", LengthUnit::Cqh},
    {"cqi", LengthUnit::Cqi},     {"cqb", LengthUnit::Cqb},     {"cqmin", LengthUnit::Cqmin},
    {"cqmax", LengthUnit::Cqmax},
};

bool same_tree(const std::shared_ptr<const CalcNode>& a, const std::shared_ptr<const CalcNode>& b) {
  // Two null trees are equal, a null tree never equals a non-null one, and two non-null trees are
  // compared deeply.
  if (!a || !b) return a == b;
  return *a == *b;
}

}  // namespace

std::optional<LengthUnit> length_unit_from_name(std::string_view unit) {
  // Anything longer than five characters cannot match a name in the table, so the linear scan is
  // skipped.
  if (unit.size() > 5) return std::nullopt;
  for (const UnitName& u : kUnits) {
    // Names are matched ASCII case-insensitively, so "PX" and "Px" both give Px.
    if (base::ascii_iequals(unit, u.name)) return u.unit;
  }
  return std::nullopt;
}

std::string_view length_unit_name(LengthUnit unit) {
  for (const UnitName& u : kUnits) {
    if (u.unit == unit) return u.name;
  }
  // A unit missing from the table is named "px".
  return "px";
}

bool Length::operator==(const Length& o) const {
  // When either side has a calc tree, only the trees are compared and value and unit are ignored.
  if (calc || o.calc) return same_tree(calc, o.calc);
  return value == o.value && unit == o.unit;
}

bool LengthPercentage::operator==(const LengthPercentage& o) const {
  if (kind != o.kind) return false;
  switch (kind) {
    case Kind::Length: return length == o.length;
    case Kind::Percentage: return percentage == o.percentage;
    case Kind::Calc: return same_tree(calc, o.calc);
  }
  return false;
}

bool CalcNode::operator==(const CalcNode& o) const {
  // The nodes must match in kind, value, function name and length, and have the same number of
  // children, before the children are compared.
  if (kind != o.kind || value != o.value || function != o.function || !(length == o.length) ||
      children.size() != o.children.size()) {
    return false;
  }
  for (std::size_t i = 0; i < children.size(); ++i) {
    // The comparison recurses through the tree. Trees built by CalcReader have a height of at most
    // kMaxValueDepth.
    if (!same_tree(children[i], o.children[i])) return false;
  }
  return true;
}

std::optional<float> to_css_px(const Length& length) {
  // A calc length cannot be resolved here.
  if (length.calc) return std::nullopt;
  float factor = 0.0f;
  switch (length.unit) {
    case LengthUnit::Px: factor = 1.0f; break;
    // Absolute units are converted at 96 px per inch: cm is 96/2.54, mm a tenth of that, Q a
    // quarter of mm, pt 96/72 and pc 12 pt. So 2in gives 192.
    case LengthUnit::In: factor = 96.0f; break;
    case LengthUnit::Cm: factor = 37.795277f; break;
    case LengthUnit::Mm: factor = 3.7795277f; break;
    case LengthUnit::Q: factor = 0.9448819f; break;
    case LengthUnit::Pt: factor = 1.3333334f; break;
    case LengthUnit::Pc: factor = 16.0f; break;
    // Font- and viewport-relative units need a context, so they yield no value.
    default: return std::nullopt;
  }
  return length.value * factor;
}

// The unit is ignored, so 0em and 0px are both zero. A calc length never counts as zero.
bool is_zero(const Length& length) { return !length.calc && length.value == 0.0f; }

bool is_zero(const LengthPercentage& value) {
  switch (value.kind) {
    case LengthPercentage::Kind::Length: return is_zero(value.length);
    case LengthPercentage::Kind::Percentage: return value.percentage == 0.0f;
    // A calc value is never treated as zero, even if its result would be.
    case LengthPercentage::Kind::Calc: return false;
  }
  return false;
}

std::optional<std::array<float, 6>> reduce_matrix3d(const std::array<float, 16>& m) {
  // Column-major as written: m11 m12 m13 m14 m21 ... m44.
  const float m13 = m[2], m14 = m[3], m23 = m[6], m24 = m[7], m31 = m[8], m32 = m[9], m33 = m[10];
  const float m34 = m[11], m43 = m[14], m44 = m[15];
  // Only a matrix whose third and fourth rows and columns match the identity reduces. Apart from
  // those cells, only m11, m12, m21, m22 and the translation m41, m42 may vary.
  if (m13 != 0 || m14 != 0 || m23 != 0 || m24 != 0 || m31 != 0 || m32 != 0 || m34 != 0 || m43 != 0 ||
      m33 != 1 || m44 != 1) {
    return std::nullopt;
  }
  // The result lists the 2D components in the order m11, m12, m21, m22, m41, m42.
  return std::array<float, 6>{m[0], m[1], m[4], m[5], m[12], m[13]};
}

namespace detail {
namespace {

using NodePtr = std::shared_ptr<const CalcNode>;

// One parsed operand: its node, its type, its constant when it reduced to a number, and the height
// of its node.
struct Term {
  NodePtr node;
  CalcType type = CalcType::Other;
  std::optional<float> folded;  // set when the term is a foldable number
  std::size_t depth = 1;        // height of `node`, so long operator chains cannot build a tree too deep to walk
};

CalcType add_types(CalcType a, CalcType b) {
  // Other absorbs everything, and equal types keep their type.
  if (a == CalcType::Other || b == CalcType::Other) return CalcType::Other;
  if (a == b) return a;
  // A number cannot be added to a length or percentage. Length plus percentage, or either plus
  // LengthPercentage, gives LengthPercentage.
  if (a == CalcType::Number || b == CalcType::Number) return CalcType::Other;
  return CalcType::LengthPercentage;  // length with percentage, in either order
}

NodePtr number_node(float v) {
  auto n = std::make_shared<CalcNode>();
  n->kind = CalcNode::Kind::Number;
  n->value = v;
  return n;
}

// A recursive-descent reader of one math expression; depth is bounded by the value depth cap, which the
// caller has checked before any value reaches here.
class CalcReader {
 public:
  // Keeps a reference to the context, which must outlive the reader. depth_ counts the live
  // function and parenthesis frames.
  explicit CalcReader(const Context& ctx) : ctx_(ctx) {}

  std::optional<Term> function(uint32_t fn) {
    DepthGuard guard(depth_);
    if (depth_ > kMaxValueDepth) return std::nullopt;
    std::string name = base::ascii_lower(ctx_.value(fn));
    // ctx_.match[fn] is used as the end of the argument list. Each argument is the token range
    // between commas at the top level.
    uint32_t end = ctx_.match[fn];
    // Arguments split at top-level commas.
    std::vector<std::pair<uint32_t, uint32_t>> args;
    uint32_t s = fn + 1;
    // At i == end, the last argument is closed and the loop exits. Otherwise skip_one advances i.
    for (uint32_t i = fn + 1; i <= end; i = (i < end ? skip_one(ctx_, i) : end + 1)) {
      // "calc()" yields one empty argument, which sum() rejects because it has no components.
      if (i == end || ctx_.kind(i) == TokenKind::Comma) {
        args.emplace_back(s, i);
        s = i + 1;
      }
    }
    if (name == "calc") {
      if (args.size() != 1) return std::nullopt;
      return sum(args[0].first, args[0].second);
    }
    // lo and hi bound the argument count: min, max and hypot take one or more, clamp three, mod
    // and rem two, and round one to three.
    std::size_t lo = 1, hi = 1;
    if (name == "min" || name == "max" || name == "hypot") {
      hi = SIZE_MAX;
    } else if (name == "clamp") {
      lo = hi = 3;
    } else if (name == "abs" || name == "sign") {
      lo = hi = 1;
    } else if (name == "mod" || name == "rem") {
      lo = hi = 2;
    } else if (name == "round") {
      lo = 1, hi = 3;
    } else {
      return std::nullopt;
    }
    // round() may start with a rounding strategy keyword.
    std::optional<std::string> strategy;
    if (name == "round" && !args.empty()) {
      auto c = components(ctx_, args[0].first, args[0].second);
      // A leading identifier in round() must be one of the four strategy keywords. It is then
      // removed, so the count check applies only to the arguments that remain.
      if (c.size() == 1 && ctx_.kind(c[0]) == TokenKind::Ident) {
        strategy = base::ascii_lower(ctx_.value(c[0]));
        if (*strategy != "nearest" && *strategy != "up" && *strategy != "down" && *strategy != "to-zero") {
          return std::nullopt;
        }
        args.erase(args.begin());
      }
    }
    if (args.size() < lo || args.size() > hi) return std::nullopt;
    auto node = std::make_shared<CalcNode>();
    node->kind = CalcNode::Kind::Function;
    node->function = name;
    CalcType type = CalcType::Other;
    std::vector<std::optional<float>> nums;
    std::size_t height = 0;
    for (std::size_t k = 0; k < args.size(); ++k) {
      auto t = sum(args[k].first, args[k].second);
      if (!t) return std::nullopt;
      // All arguments must have compatible types. For example, min(1px, 2%) is LengthPercentage,
      // while min(1px, 2) fails.
      type = k == 0 ? t->type : add_types(type, t->type);
      if (type == CalcType::Other) return std::nullopt;
      node->children.push_back(t->node);
      nums.push_back(t->folded);
      height = std::max(height, t->depth);
    }
    Term out;
    // sign() always has a number type, whatever its argument.
    out.type = name == "sign" ? CalcType::Number : type;
    out.node = node;
    out.depth = height + 1;
    if (out.depth > kMaxValueDepth) return std::nullopt;
    bool all_folded = std::all_of(nums.begin(), nums.end(), [](const auto& v) { return v.has_value(); });
    // Only min, max, clamp and abs fold when every argument is a constant number. The other
    // functions keep their node.
    if (type == CalcType::Number && all_folded) {
      if (name == "min" || name == "max") {
        float v = *nums[0];
        for (auto& n : nums) v = name == "min" ? std::min(v, *n) : std::max(v, *n);
        out.folded = v;
      } else if (name == "clamp") {
        // clamp(1, 5, 3) folds to max(1, min(5, 3)), which is 3.
        out.folded = std::max(*nums[0], std::min(*nums[1], *nums[2]));
      } else if (name == "abs") {
        out.folded = std::fabs(*nums[0]);
      }
      if (out.folded) {
        // A folded result replaces the function node with a leaf, so its height drops back to 1.
        out.node = number_node(*out.folded);
        out.depth = 1;
      }
    }
    return out;
  }

  // calc-sum over [b, e): products joined by whitespace-surrounded + and -.
  std::optional<Term> sum(uint32_t b, uint32_t e) {
    auto parts = components(ctx_, b, e);
    if (parts.empty()) return std::nullopt;
    std::vector<Term> terms;
    std::vector<bool> negate;
    std::size_t i = 0;
    bool neg = false;
    while (true) {
      std::size_t j = i;
      while (j < parts.size() && !is_sum_op(parts, j)) ++j;
      auto t = product(parts, i, j);
      if (!t) return std::nullopt;
      terms.push_back(*t);
      negate.push_back(neg);
      // Stopping right after an operator, as in "1px +", is rejected.
      if (j >= parts.size()) break;
      // Each sign applies to the term that follows it, so "1 - 2 + 3" gives the signs +, -, + and
      // folds to 2.
      neg = ctx_.tokens[parts[j]].delim == '-';
      i = j + 1;
      if (i >= parts.size()) return std::nullopt;
    }
    // A single term is passed through with its own type, fold and depth.
    if (terms.size() == 1) return terms[0];
    Term out;
    out.type = terms[0].type;
    for (std::size_t k = 1; k < terms.size(); ++k) out.type = add_types(out.type, terms[k].type);
    if (out.type == CalcType::Other) return std::nullopt;
    if (out.type == CalcType::Number &&
        std::all_of(terms.begin(), terms.end(), [](const Term& t) { return t.folded.has_value(); })) {
      float v = 0.0f;
      for (std::size_t k = 0; k < terms.size(); ++k) v = negate[k] ? v - *terms[k].folded : v + *terms[k].folded;
      out.folded = v;
      out.node = number_node(v);
      return out;
    }
    // For "10px - 2px", the sum node gets the children 10px and product(-1, 2px).
    auto node = std::make_shared<CalcNode>();
    node->kind = CalcNode::Kind::Sum;
    std::size_t height = 0;
    for (const Term& t : terms) height = std::max(height, t.depth);
    out.depth = height + 2;  // the sum, and a product(-1, ...) under it
    if (out.depth > kMaxValueDepth) return std::nullopt;
    for (std::size_t k = 0; k < terms.size(); ++k) {
      if (negate[k]) {
        auto p = std::make_shared<CalcNode>();
        p->kind = CalcNode::Kind::Product;
        p->value = -1.0f;
        p->children.push_back(terms[k].node);
        node->children.push_back(p);
      } else {
        node->children.push_back(terms[k].node);
      }
    }
    out.node = node;
    return out;
  }

 private:
  bool is_sum_op(const std::vector<uint32_t>& parts, std::size_t j) const {
    uint32_t t = parts[j];
    // The token indexes are positions in the full token list, so t-1 and t+1 check the raw
    // neighbours. The whitespace tokens themselves are absent from `parts`.
    if (ctx_.kind(t) != TokenKind::Delim || (ctx_.tokens[t].delim != '+' && ctx_.tokens[t].delim != '-')) {
      return false;
    }
    // CSS requires whitespace on both sides of + and -.
    return j > 0 && t > 0 && ctx_.kind(t - 1) == TokenKind::Whitespace && t + 1 < ctx_.tokens.size() &&
           ctx_.kind(t + 1) == TokenKind::Whitespace;
  }

  std::optional<Term> product(const std::vector<uint32_t>& parts, std::size_t b, std::size_t e) {
    if (b >= e) return std::nullopt;
    auto first = value(parts[b]);
    if (!first) return std::nullopt;
    Term acc = *first;
    std::size_t i = b + 1;
    while (i < e) {
      uint32_t op = parts[i];
      // The expected pattern is alternating value, '*' or '/', value. A missing right operand or a
      // non-operator fails.
      if (ctx_.kind(op) != TokenKind::Delim || (ctx_.tokens[op].delim != '*' && ctx_.tokens[op].delim != '/') ||
          i + 1 >= e) {
        return std::nullopt;
      }
      auto rhs = value(parts[i + 1]);
      if (!rhs) return std::nullopt;
      bool divide = ctx_.tokens[op].delim == '/';
      if (divide) {
        // The divisor must be a nonzero constant number. "10px / 4" becomes product(0.25, 10px).
        if (rhs->type != CalcType::Number || !rhs->folded || *rhs->folded == 0.0f) return std::nullopt;
        float factor = 1.0f / *rhs->folded;
        if (acc.folded) {
          acc.folded = *acc.folded / *rhs->folded;
          acc.node = number_node(*acc.folded);
        } else {
          acc = scaled(acc, factor);
        }
      } else if (acc.type == CalcType::Number && acc.folded && rhs->type == CalcType::Number && rhs->folded) {
        acc.folded = *acc.folded * *rhs->folded;
        acc.node = number_node(*acc.folded);
      } else if (acc.type == CalcType::Number && acc.folded) {
        acc = scaled(*rhs, *acc.folded);
      } else if (rhs->type == CalcType::Number && rhs->folded) {
        acc = scaled(acc, *rhs->folded);
      } else {
        return std::nullopt;
      }
      if (acc.depth > kMaxValueDepth) return std::nullopt;
      i += 2;
    }
    return acc;
  }

  // Wraps the term in a product node with the given scale. The type is kept and the height grows
  // by one.
  static Term scaled(const Term& t, float factor) {
    auto p = std::make_shared<CalcNode>();
    p->kind = CalcNode::Kind::Product;
    p->value = factor;
    p->children.push_back(t.node);
    Term out;
    out.type = t.type;
    out.node = p;
    out.depth = t.depth + 1;
    return out;
  }

  std::optional<Term> value(uint32_t i) {
    const Token& t = ctx_.tokens[i];
    auto leaf = std::make_shared<CalcNode>();
    Term out;
    switch (t.kind) {
      case TokenKind::Number:
        out.type = CalcType::Number;
        // A number is the only leaf that folds.
        out.folded = t.number;
        out.node = number_node(t.number);
        return out;
      case TokenKind::Percentage:
        leaf->kind = CalcNode::Kind::Percentage;
        // The token already holds the fraction, so 50% stores 0.5.
        leaf->value = t.number;
        out.type = CalcType::Percentage;
        out.node = leaf;
        return out;
      case TokenKind::Dimension: {
        // A dimension whose unit is not a length unit fails.
        auto unit = length_unit_from_name(ctx_.value(i));
        if (!unit) return std::nullopt;
        leaf->kind = CalcNode::Kind::Length;
        leaf->length.value = t.number;
        leaf->length.unit = *unit;
        out.type = CalcType::Length;
        out.node = leaf;
        return out;
      }
      case TokenKind::OpenParen: {
        DepthGuard guard(depth_);
        if (depth_ > kMaxValueDepth) return std::nullopt;
        // A parenthesised group is read as a nested sum up to its matching token, inside its own
        // depth frame.
        return sum(i + 1, ctx_.match[i]);
      }
      case TokenKind::Function: {
        auto inner = function(i);
        if (!inner) return std::nullopt;
        // Other math functions, and any folded result, are returned as they are.
        if (inner->folded || !base::ascii_iequals(ctx_.value(i), "calc")) return inner;
        // A nested calc() stays a node of its own.
        auto n = std::make_shared<CalcNode>();
        n->kind = CalcNode::Kind::Function;
        n->function = "calc";
        n->children.push_back(inner->node);
        inner->node = n;
        if (++inner->depth > kMaxValueDepth) return std::nullopt;
        return inner;
      }
      default:
        return std::nullopt;
    }
  }

  // Counts nesting while a reader frame is live.
  struct DepthGuard {
    explicit DepthGuard(std::size_t& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
    std::size_t& depth;
  };

  const Context& ctx_;
  std::size_t depth_ = 0;
};

}  // namespace

std::vector<uint32_t> components(const Context& ctx, uint32_t b, uint32_t e) {
  std::vector<uint32_t> out;
  for (uint32_t i = b; i < e; i = skip_one(ctx, i)) {
    // Whitespace is dropped. Each index kept is a position at which skip_one stepped.
    if (ctx.kind(i) != TokenKind::Whitespace) out.push_back(i);
  }
  return out;
}

bool is_math_function_name(std::string_view n) {
  static constexpr std::string_view kNames[] = {"abs", "calc", "clamp", "hypot", "max",
                                                "min", "mod",  "rem",   "round", "sign"};
  return std::find(std::begin(kNames), std::end(kNames), n) != std::end(kNames);
}

std::optional<CalcResult> parse_math_function(const Context& ctx, uint32_t i) {
  // The name is lowered before the lookup, so "CALC(" is accepted.
  if (ctx.kind(i) != TokenKind::Function || !is_math_function_name(base::ascii_lower(ctx.value(i)))) return std::nullopt;
  CalcReader reader(ctx);
  auto t = reader.function(i);
  if (!t) return std::nullopt;
  CalcResult r;
  // A top-level calc() returns the node of its inner sum, with no calc wrapper.
  r.node = t->node;
  r.type = t->type;
  r.folded = t->folded;
  return r;
}

std::optional<LengthPercentage> lp_at(const Context& ctx, uint32_t i, bool allow_percent) {
  const Token& t = ctx.tokens[i];
  LengthPercentage out;
  switch (t.kind) {
    case TokenKind::Dimension: {
      auto unit = length_unit_from_name(ctx.value(i));
      if (!unit) return std::nullopt;
      out.length.value = t.number;
      out.length.unit = *unit;
      return out;
    }
    case TokenKind::Number:
      // A unitless number is accepted only as zero.
      if (t.number != 0.0f) return std::nullopt;
      out.length.value = t.number;
      return out;
    case TokenKind::Percentage:
      if (!allow_percent) return std::nullopt;
      out.kind = LengthPercentage::Kind::Percentage;
      out.percentage = t.number;
      return out;
    case TokenKind::Function: {
      auto r = parse_math_function(ctx, i);
      // A math function must produce a length or a percentage. Pure numbers and mixed or invalid
      // types are rejected.
      if (!r || r->type == CalcType::Number || r->type == CalcType::Other) return std::nullopt;
      if (r->type != CalcType::Length && !allow_percent) return std::nullopt;
      // Without percentages, a length calc is stored in the length's own calc field. With
      // percentages allowed, every calc becomes Kind::Calc, even a pure length.
      if (r->type == CalcType::Length && !allow_percent) {
        out.length.calc = r->node;
        return out;
      }
      out.kind = LengthPercentage::Kind::Calc;
      out.calc = r->node;
      return out;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace detail

std::optional<LengthPercentage> parse_length_percentage(std::string_view text) {
  detail::Context ctx;
  // A true result from prepare is treated as failure.
  if (detail::prepare(ctx, text)) return std::nullopt;
  auto c = detail::components(ctx, 0, static_cast<uint32_t>(ctx.tokens.size()));
  if (c.size() != 1) return std::nullopt;
  // The nesting depth is checked here, before CalcReader runs, because its recursion depends on
  // this bound.
  if (detail::nesting_depth(ctx, 0, static_cast<uint32_t>(ctx.tokens.size())) > kMaxValueDepth) return std::nullopt;
  // Percentages are allowed here.
  return detail::lp_at(ctx, c[0], true);
}

}  // namespace vellora::css
