// Shadow, filter, clip-path and transform declarations: most read the value as text; the transform family
// converts the parser's typed functions directly and falls back to the text readers.
#include "style/declarations/decl_effects.h"

#include <array>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "style/declarations/declarations.h"
#include "style/declarations/detail/decl_families.h"
#include "style/detail/text.h"
#include "style/values/tokens.h"
#include "style/values/value_effects.h"
#include "style/values/value_length.h"
#include "style/values/value_transform.h"

namespace vellora::style {

namespace {

using flowable::LengthSpec;
using K = css::PropertyKind;
using PK = css::ValuePart::Kind;
using Ops = std::vector<TransformOp>;

// The float machine epsilon, used as the tolerance when rotate3d and scale3d components are tested
// against 0 or 1.
constexpr float kEpsilon = 1.1920929e-7f;
// Pi over 180: multiplying degrees by it gives radians, so 90 deg becomes about 1.5708.
constexpr float kDegToRad = 0.017453292f;

// The list slot and var slot of a transform property, and its text reader.
struct TransformSlots {
  // Both pointers aim into the StyleDelta given to transform_slots, so a TransformSlots value is
  // only usable while that delta lives.
  std::optional<TransformListSpec>* list;
  std::optional<std::string>* var;
  TransformListParser parser;
};

// Translate, Rotate and Scale get their own slots and readers; every other kind, Transform
// included, lands on the transform slot.
TransformSlots transform_slots(K k, StyleDelta& d) {
  switch (k) {
    case K::Translate: return {&d.translate, &d.translate_var, transform_ops_from_translate_string};
    case K::Rotate: return {&d.rotate, &d.rotate_var, transform_ops_from_rotate_string};
    case K::Scale: return {&d.scale, &d.scale_var, transform_ops_from_scale_string};
    default: return {&d.transform, &d.transform_var, transform_ops_from_string};
  }
}

// A typed angle in radians; unitless 0 is 0.
float radians(const css::ValuePart& p) {
  const float v = p.number;
  // Grad goes through degrees at 0.9 degrees per grad and turn at 360 degrees per turn, so 100grad
  // and 0.25turn both give about 1.5708; any other unit, rad or none, is returned unchanged as
  // radians.
  if (p.unit == "deg") return v * kDegToRad;
  if (p.unit == "grad") return v * 180.0f / 200.0f * kDegToRad;
  if (p.unit == "turn") return v * 360.0f * kDegToRad;
  return v;
}

std::optional<LengthSpec> lp_of(const css::ValuePart& p) {
  // Numbers, keywords and other kinds are refused, which makes the calling direct stage give up on
  // the whole value.
  if (p.kind != PK::Length && p.kind != PK::Percentage) return std::nullopt;
  return length_spec_from_lp(p.lp);
}

bool all_finite(std::initializer_list<float> values) {
  for (float v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

// Any non-finite entry refuses the matrix; e and f are multiplied by 0.75 before becoming points,
// so matrix(1,0,0,1,40,20) translates by 30 pt and 15 pt.
std::optional<TransformOp> matrix_op(float a, float b, float c, float d, float e, float f) {
  if (!all_finite({a, b, c, d, e, f})) return std::nullopt;
  return TransformOp{TransformOp::Matrix{a, b, c, d, types::Pt::from_f32(e * 0.75f), types::Pt::from_f32(f * 0.75f)}};
}

// One typed transform function as an operation; absent sends the whole value to the text stage.
std::optional<TransformOp> direct_op(const css::ValuePart& fn) {
  const std::string& name = fn.keyword;
  const auto& a = fn.args;
  const LengthSpec zero = LengthSpec::Points({});
  // Either axis that is not a length or percentage makes the whole operation absent.
  auto translate = [](std::optional<LengthSpec> x, std::optional<LengthSpec> y) -> std::optional<TransformOp> {
    if (!x || !y) return std::nullopt;
    return TransformOp{TransformOp::Translate{*x, *y}};
  };
  // translate(10pt) takes y from zero; arguments after the second are not read.
  if (name == "translate" && !a.empty()) {
    return translate(lp_of(a[0]), a.size() > 1 ? lp_of(a[1]) : std::optional(zero));
  }
  if (name == "translatex" && a.size() == 1) return translate(lp_of(a[0]), zero);
  if (name == "translatey" && a.size() == 1) return translate(zero, lp_of(a[0]));
  if (name == "translate3d" && a.size() == 3) {
    // The operation has no z, so only a zero z folds into a 2D translate; any other z sends the
    // value to the text stage.
    if (!css::is_zero(a[2].lp)) return std::nullopt;
    return translate(lp_of(a[0]), lp_of(a[1]));
  }
  if (name == "scale" && !a.empty()) {
    // Arguments are read as plain numbers whatever their kind; scale(2) gives 2 on both axes.
    return TransformOp{TransformOp::Scale{a[0].number, a.size() > 1 ? a[1].number : a[0].number}};
  }
  if (name == "scalex" && a.size() == 1) return TransformOp{TransformOp::Scale{a[0].number, 1.0f}};
  if (name == "scaley" && a.size() == 1) return TransformOp{TransformOp::Scale{1.0f, a[0].number}};
  if (name == "scale3d" && a.size() == 3) {
    // Written as a negated comparison so that a NaN z also fails and goes to the text stage.
    if (!(std::fabs(a[2].number - 1.0f) <= kEpsilon)) return std::nullopt;
    return TransformOp{TransformOp::Scale{a[0].number, a[1].number}};
  }
  if ((name == "rotate" || name == "rotatez") && a.size() == 1) return TransformOp{TransformOp::Rotate{radians(a[0])}};
  if (name == "rotate3d" && a.size() == 4) {
    // Only a rotation about the z axis fits the 2D operation: x and y must be within epsilon of 0
    // and z outside it, with NaN failing each test; a negative z flips the angle, so
    // rotate3d(0,0,-1,90deg) gives about -1.5708.
    float x = a[0].number, y = a[1].number, z = a[2].number;
    if (!(std::fabs(x) <= kEpsilon) || !(std::fabs(y) <= kEpsilon) || !(std::fabs(z) > kEpsilon)) {
      return std::nullopt;
    }
    return TransformOp{TransformOp::Rotate{radians(a[3]) * (z > 0.0f ? 1.0f : -1.0f)}};
  }
  if (name == "skew" && !a.empty()) {
    // skew with one angle leaves the y skew at 0.
    return TransformOp{TransformOp::Skew{radians(a[0]), a.size() > 1 ? radians(a[1]) : 0.0f}};
  }
  if (name == "skewx" && a.size() == 1) return TransformOp{TransformOp::Skew{radians(a[0]), 0.0f}};
  if (name == "skewy" && a.size() == 1) return TransformOp{TransformOp::Skew{0.0f, radians(a[0])}};
  if (name == "matrix" && a.size() == 6) {
    return matrix_op(a[0].number, a[1].number, a[2].number, a[3].number, a[4].number, a[5].number);
  }
  if (name == "matrix3d" && a.size() == 16) {
    // The 16 numbers go to reduce_matrix3d; when it finds no six-value equivalent the function is
    // absent and the text stage takes over.
    std::array<float, 16> m{};
    for (size_t i = 0; i < 16; ++i) m[i] = a[i].number;
    auto r = css::reduce_matrix3d(m);
    if (!r) return std::nullopt;
    return matrix_op((*r)[0], (*r)[1], (*r)[2], (*r)[3], (*r)[4], (*r)[5]);
  }
  // Unknown names, and known names with argument counts not matched above, also end in the text
  // stage.
  return std::nullopt;
}

bool is_none(const std::vector<css::ValuePart>& parts) {
  return parts.size() == 1 && parts[0].kind == PK::Keyword && parts[0].keyword == "none";
}

// The text stage: the serialised value through the property's reader, else its var text.
void text_stage(const css::Declaration& decl, TransformSlots s) {
  // On a reader failure the slots keep their values unless the trimmed, lowered text contains
  // var(, which is then kept in the var slot; lowering lets VAR( match too.
  std::string text = css::serialize_value(decl);
  if (auto ops = s.parser(text)) {
    *s.list = TransformListSpec::Ops(std::move(*ops));
    return;
  }
  std::string lower = detail::trim_lower(text);
  if (lower.find("var(") != std::string::npos) *s.var = std::move(lower);
}

void typed_transform(const css::Declaration& decl, TransformSlots s) {
  const auto& parts = decl.typed.parts;
  if (is_none(parts)) {
    *s.list = TransformListSpec::Ops({});
    return;
  }
  Ops ops;
  // Every part must be a function the direct stage understands; one failure discards the
  // operations gathered so far and reruns the whole value through the text stage, so a list is
  // never half typed.
  for (const auto& fn : parts) {
    auto op = fn.kind == PK::Function ? direct_op(fn) : std::nullopt;
    if (!op) return text_stage(decl, s);
    ops.push_back(*op);
  }
  *s.list = TransformListSpec::Ops(std::move(ops));
}

// translate, rotate and scale: a one-operation direct stage, else the text stage.
void typed_single_transform(K k, const css::Declaration& decl, TransformSlots s) {
  const auto& parts = decl.typed.parts;
  // rotate: none is left to the text stage rather than set here.
  if (k != K::Rotate && is_none(parts)) {
    *s.list = TransformListSpec::Ops({});
    return;
  }
  std::optional<TransformOp> op;
  // Only the three-value translate with zero z, the four-value axis-angle rotate and the
  // three-value scale with z near 1 become one operation here; one- and two-value forms go to the
  // text stage.
  if (k == K::Translate && parts.size() == 3 && css::is_zero(parts[2].lp)) {
    auto x = lp_of(parts[0]);
    auto y = lp_of(parts[1]);
    if (x && y) op = TransformOp{TransformOp::Translate{*x, *y}};
  } else if (k == K::Rotate && parts.size() == 4) {
    float x = parts[0].number, y = parts[1].number, z = parts[2].number;
    if (std::fabs(x) <= kEpsilon && std::fabs(y) <= kEpsilon && std::fabs(z) > kEpsilon) {
      op = TransformOp{TransformOp::Rotate{radians(parts[3]) * (z > 0.0f ? 1.0f : -1.0f)}};
    }
  } else if (k == K::Scale && parts.size() == 3 && std::fabs(parts[2].number - 1.0f) <= kEpsilon) {
    op = TransformOp{TransformOp::Scale{parts[0].number, parts[1].number}};
  }
  if (op) {
    *s.list = TransformListSpec::Ops({*op});
    return;
  }
  text_stage(decl, s);
}

// 100% minus an offset, for right and bottom positions with an offset.
LengthSpec hundred_percent_minus(const LengthSpec& l) {
  // The milli count is negated in 128 bits, so even the most negative count cannot overflow before
  // from_milli takes it back.
  auto negate = [](types::Pt p) { return types::Pt::from_milli(-static_cast<__int128>(p.to_milli())); };
  flowable::CalcLength c;
  switch (l.kind) {
    // A percentage offset folds into a plain percentage: right 30% becomes 70%, factor 0.7.
    case LengthSpec::Kind::Percent: return LengthSpec::Percent(1.0f - l.factor);
    case LengthSpec::Kind::Points:
      // A zero offset needs no calc: right 0 is 100%.
      if (l.pt.raw() == 0) return LengthSpec::Percent(1.0f);
      // right 10pt becomes calc(100% - 10pt): the negated points plus a full percentage.
      c.pt = negate(l.pt);
      c.percent = 1.0f;
      return LengthSpec::Calc(c);
    case LengthSpec::Kind::Em:
      c.percent = 1.0f;
      c.em = -l.factor;
      return LengthSpec::Calc(c);
    case LengthSpec::Kind::Rem:
      c.percent = 1.0f;
      c.rem = -l.factor;
      return LengthSpec::Calc(c);
    // An offset that is already a calc has each part negated and its percentage taken from 100%:
    // calc(20% + 5pt) gives 80% with -5pt.
    case LengthSpec::Kind::Calc:
      c.pt = negate(l.calc.pt);
      c.percent = 1.0f - l.calc.percent;
      c.em = -l.calc.em;
      c.rem = -l.calc.rem;
      return LengthSpec::Calc(c);
    // Any other kind, such as auto, gives 100%, the same as a far edge with no offset.
    default:
      return LengthSpec::Percent(1.0f);
  }
}

bool is_vertical_keyword(const css::ValuePart& p) {
  return p.kind == PK::Keyword && (p.keyword == "top" || p.keyword == "bottom");
}
bool is_horizontal_keyword(const css::ValuePart& p) {
  return p.kind == PK::Keyword && (p.keyword == "left" || p.keyword == "right");
}

// One position, with the offset of a keyword-with-offset form.
std::optional<LengthSpec> origin_position(const css::ValuePart& p, const css::ValuePart* offset) {
  // Any keyword other than right, bottom and center counts as a near edge, giving 0% without an
  // offset.
  if (p.kind != PK::Keyword) return lp_of(p);
  const bool far = p.keyword == "right" || p.keyword == "bottom";
  if (p.keyword == "center") return LengthSpec::Percent(0.5f);
  if (!offset) return LengthSpec::Percent(far ? 1.0f : 0.0f);
  auto l = lp_of(*offset);
  if (!l) return std::nullopt;
  // right 20% gives 80% and left 20% gives 20%; an offset that is no length or percentage refuses
  // the position.
  return far ? hundred_percent_minus(*l) : *l;
}

void typed_transform_origin(const css::Declaration& decl, StyleDelta& d) {
  const auto& parts = decl.typed.parts;
  const css::ValuePart* h = nullptr;
  const css::ValuePart* v = nullptr;
  const css::ValuePart* h_offset = nullptr;
  const css::ValuePart* v_offset = nullptr;
  const css::ValuePart center = [] {
    css::ValuePart c;
    c.keyword = "center";
    return c;
  }();
  // The four-value form is keyword, offset, keyword, offset; a leading horizontal keyword keeps
  // the order, otherwise the pairs swap, so bottom 10pt right 20pt gives h = right with 20pt and v
  // = bottom with 10pt.
  if (parts.size() == 4) {
    bool first_horizontal = is_horizontal_keyword(parts[0]);
    h = &parts[first_horizontal ? 0 : 2];
    h_offset = &parts[first_horizontal ? 1 : 3];
    v = &parts[first_horizontal ? 2 : 0];
    v_offset = &parts[first_horizontal ? 3 : 1];
  } else if (parts.size() == 1) {
    // A lone top or bottom sets the vertical axis and centres the horizontal; anything else sets
    // the horizontal and centres the vertical.
    h = is_vertical_keyword(parts[0]) ? &center : &parts[0];
    v = is_vertical_keyword(parts[0]) ? &parts[0] : &center;
  } else if (parts.size() >= 2) {
    // Two or three values swap when the first is vertical or the second horizontal, so top left
    // reads as left then top; a third value is not read.
    bool swap = is_vertical_keyword(parts[0]) || is_horizontal_keyword(parts[1]);
    h = &parts[swap ? 1 : 0];
    v = &parts[swap ? 0 : 1];
  } else {
    return;
  }
  auto x = origin_position(*h, h_offset);
  auto y = origin_position(*v, v_offset);
  // Either axis unreadable leaves transform_origin untouched.
  if (!x || !y) return;
  d.transform_origin = KeywordOr<TransformOrigin>::Of(TransformOrigin{*x, *y});
}

// Shadow, clip and filter values read from text; a value the reader refuses leaves its slot alone.
void apply_effects_text(K k, const std::string& text, StyleDelta& d) {
  // Filter and backdrop-filter share one reader, told apart by its flag.
  switch (k) {
    case K::BoxShadow:
      if (auto s = parse_box_shadow_str(text)) d.box_shadow = std::move(s);
      break;
    case K::ClipPath:
      if (auto c = parse_clip_path_spec_str(text)) d.clip_path = c;
      break;
    case K::Filter:
      if (auto f = parse_filter_spec_str_with_mode(text, false)) d.paint_filter = f;
      break;
    case K::BackdropFilter:
      if (auto f = parse_filter_spec_str_with_mode(text, true)) d.backdrop_filter = f;
      break;
    default:
      break;
  }
}

// The raw path tries the property's reader first, then the CSS-wide keywords, then var text; a
// keyword and var text can both be stored from one value.
void apply_transform_text(TransformSlots s, const css::RawList& tokens, const std::string& text) {
  if (auto ops = s.parser(text)) {
    *s.list = TransformListSpec::Ops(std::move(*ops));
    return;
  }
  apply_inherit_initial_transform(tokens, *s.list);
  std::string lower = detail::trim_lower(text);
  if (lower.find("var(") != std::string::npos) *s.var = std::move(lower);
}

}  // namespace

void apply_inherit_initial_transform(const css::RawList& tokens, std::optional<TransformListSpec>& slot) {
  // Only the first identifier is looked at; unset and both reverts count as initial, and any other
  // word leaves the slot alone.
  auto word = first_ident(tokens);
  if (!word) return;
  if (*word == "inherit") {
    slot = TransformListSpec::Inherit();
  } else if (*word == "initial" || *word == "unset" || *word == "revert" || *word == "revert-layer") {
    slot = TransformListSpec::Initial();
  } else if (*word == "none") {
    slot = TransformListSpec::Ops({});
  }
}

void apply_inherit_initial_transform_origin(const css::RawList& tokens, StyleDelta& d) {
  // Unlike the transform lists, none is not a keyword here and leaves the slot unchanged.
  auto word = first_ident(tokens);
  if (!word) return;
  if (*word == "inherit") {
    d.transform_origin = KeywordOr<TransformOrigin>::Inherit();
  } else if (*word == "initial" || *word == "unset" || *word == "revert" || *word == "revert-layer") {
    d.transform_origin = KeywordOr<TransformOrigin>::Initial();
  }
}

namespace detail {

// Transform and the three single-operation properties go through the typed readers with their own
// slots; transform-origin is read part by part; every other kind is serialised and read as text.
void apply_effects_typed(K k, const css::Declaration& decl, StyleDelta& d) {
  switch (k) {
    case K::Transform: typed_transform(decl, transform_slots(k, d)); break;
    case K::Translate: case K::Rotate: case K::Scale: typed_single_transform(k, decl, transform_slots(k, d)); break;
    case K::TransformOrigin: typed_transform_origin(decl, d); break;
    default: apply_effects_text(k, css::serialize_value(decl), d); break;
  }
}

void apply_effects_raw(K k, const css::RawList& tokens, StyleDelta& d) {
  // The tokens become text once, for whichever reader the kind needs.
  std::string text = tokens_debug_string(tokens);
  switch (k) {
    case K::Transform: case K::Translate: case K::Rotate: case K::Scale:
      apply_transform_text(transform_slots(k, d), tokens, text);
      break;
    case K::TransformOrigin:
      // A readable origin string wins; only when it is refused are the CSS-wide keywords tried.
      if (auto o = transform_origin_from_string(text)) {
        d.transform_origin = KeywordOr<TransformOrigin>::Of(*o);
      } else {
        apply_inherit_initial_transform_origin(tokens, d);
      }
      break;
    default:
      apply_effects_text(k, text, d);
      break;
  }
}

}  // namespace detail

}  // namespace vellora::style
