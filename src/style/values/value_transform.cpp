// Transform readers: a character-level function tokenizer, then one 2D operation per function.
#include "style/values/value_transform.h"

#include <cmath>
#include <string>

#include "base/ascii.h"
#include "style/detail/text.h"
#include "style/values/tokens.h"
#include "style/values/value_gradient.h"
#include "style/values/value_length.h"

namespace vellora::style {

namespace {

using flowable::LengthSpec;
using Ops = std::vector<TransformOp>;

// The 32-bit float epsilon, the tolerance of the 3D-in-disguise tests.
constexpr float kEpsilon = 1.1920929e-7f;
// The tolerance of the matrix3d entries that must be 0 or 1.
constexpr float kMatrixTolerance = 0.000001f;

// Covers the space, tab, newline, form feed and carriage return that may separate transform
// functions; any other byte between functions ends the list scan in a name check and makes the
// whole list fail.
bool is_ascii_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Trims before reading, then rejects NaN and the infinities, so every scale factor and matrix
// entry handed on is finite.
std::optional<float> finite_number(std::string_view text) {
  auto n = detail::number(detail::trim(text));
  if (!n || !std::isfinite(*n)) return std::nullopt;
  return n;
}

// One or two parts: two comma parts, or one or two blank-separated parts; none otherwise.
std::optional<std::vector<std::string>> one_or_two_parts(std::string_view text) {
  std::string_view t = detail::trim(text);
  if (t.empty()) return std::nullopt;
  auto parts = split_top_level_delimited(t);
  if (parts.size() > 2) return std::nullopt;
  // Fewer than two comma parts means there is no top-level comma, so the text is split again on
  // blanks; "10px 20px" then gives two parts, while "1, 2, 3" has already failed above.
  if (parts.size() < 2) parts = split_top_level_whitespace(t);
  if (parts.empty() || parts.size() > 2) return std::nullopt;
  return parts;
}

// Exactly `count` parts: the comma split when it has that many, else the blank split.
std::optional<std::vector<std::string>> exact_parts(std::string_view text, std::size_t count) {
  // Unlike one_or_two_parts, a comma split of the wrong size is not final: "1 2 3" with count 3
  // yields one comma part, then three blank parts.
  std::string_view t = detail::trim(text);
  auto parts = split_top_level_delimited(t);
  if (parts.size() == count) return parts;
  parts = split_top_level_whitespace(t);
  if (parts.size() == count) return parts;
  return std::nullopt;
}

std::optional<LengthSpec> one_length(std::string_view text) {
  std::string_view t = detail::trim(text);
  if (t.empty()) return std::nullopt;
  return length_spec_from_string(t);
}

TransformOp translate_op(LengthSpec x, LengthSpec y) { return {TransformOp::Translate{x, y}}; }

// CSS defines 96 px and 72 pt per inch, so one pixel is 0.75 pt; 40 px gives 30 pt.
types::Pt css_px_to_pt(float px) { return types::Pt::from_f32(px * 0.75f); }

// One (name, arguments) pair of a transform list as an operation.
std::optional<TransformOp> function_op(const std::string& name, std::string_view arg) {
  // The axis that translateX or translateY leaves unset, a zero point length.
  const LengthSpec zero = LengthSpec::Points({});
  if (name == "translate") {
    auto c = parse_translate_components(arg);
    if (!c) return std::nullopt;
    return translate_op(c->first, c->second);
  }
  if (name == "translatex" || name == "translatey") {
    auto l = one_length(arg);
    if (!l) return std::nullopt;
    return name == "translatex" ? translate_op(*l, zero) : translate_op(zero, *l);
  }
  if (name == "scale") {
    auto c = parse_scale_components(arg);
    if (!c) return std::nullopt;
    return TransformOp{TransformOp::Scale{c->first, c->second}};
  }
  if (name == "scalex" || name == "scaley") {
    auto f = parse_single_scale_factor(arg);
    if (!f) return std::nullopt;
    // The untouched axis keeps the identity factor 1, so scaleX(2) scales only x.
    return TransformOp{name == "scalex" ? TransformOp::Scale{*f, 1.0f} : TransformOp::Scale{1.0f, *f}};
  }
  if (name == "scale3d") {
    auto parts = exact_parts(arg, 3);
    if (!parts) return std::nullopt;
    auto x = parse_single_scale_factor((*parts)[0]);
    auto y = parse_single_scale_factor((*parts)[1]);
    auto z = parse_single_scale_factor((*parts)[2]);
    // scale3d is kept only when z is 1 within float epsilon, so it is really a 2D scale and z can
    // be dropped; scale3d(2, 3, 1) becomes Scale{2, 3}, and any other z rejects the list.
    if (!x || !y || !z || !(std::fabs(*z - 1.0f) <= kEpsilon)) return std::nullopt;
    return TransformOp{TransformOp::Scale{*x, *y}};
  }
  if (name == "rotate" || name == "rotatez") {
    auto a = parse_angle_radians(arg);
    if (!a) return std::nullopt;
    return TransformOp{TransformOp::Rotate{*a}};
  }
  if (name == "rotate3d") {
    auto parts = exact_parts(arg, 4);
    if (!parts) return std::nullopt;
    auto x = parse_single_scale_factor((*parts)[0]);
    auto y = parse_single_scale_factor((*parts)[1]);
    auto z = parse_single_scale_factor((*parts)[2]);
    auto a = parse_angle_radians((*parts)[3]);
    if (!x || !y || !z || !a) return std::nullopt;
    // Only an axis of (0, 0, z) with z non-zero is a rotation in the plane; the axis length is
    // ignored, and a negative z turns the other way, so rotate3d(0, 0, -5, 30deg) becomes Rotate
    // of minus 30 degrees in radians.
    if (!(std::fabs(*x) <= kEpsilon) || !(std::fabs(*y) <= kEpsilon) || !(std::fabs(*z) > kEpsilon)) {
      return std::nullopt;
    }
    return TransformOp{TransformOp::Rotate{*z > 0.0f ? *a : -*a}};
  }
  if (name == "skew") {
    auto parts = one_or_two_parts(arg);
    if (!parts) return std::nullopt;
    auto a = parse_angle_radians((*parts)[0]);
    // A single skew angle skews x only; the y angle defaults to 0.
    auto b = parts->size() > 1 ? parse_angle_radians((*parts)[1]) : std::optional<float>(0.0f);
    if (!a || !b) return std::nullopt;
    return TransformOp{TransformOp::Skew{*a, *b}};
  }
  if (name == "skewx" || name == "skewy") {
    auto a = parse_angle_radians(arg);
    if (!a) return std::nullopt;
    return TransformOp{name == "skewx" ? TransformOp::Skew{*a, 0.0f} : TransformOp::Skew{0.0f, *a}};
  }
  if (name == "matrix") {
    auto m = parse_numeric_components(arg, 6);
    if (!m) return std::nullopt;
    const auto& v = *m;
    // The four linear entries are unitless and copied as they are; only the translation e and f
    // are CSS pixels, so matrix(1, 0, 0, 1, 40, 0) moves 30 pt along x.
    return TransformOp{TransformOp::Matrix{v[0], v[1], v[2], v[3], css_px_to_pt(v[4]), css_px_to_pt(v[5])}};
  }
  if (name == "matrix3d") {
    auto m = parse_numeric_components(arg, 16);
    if (!m) return std::nullopt;
    const auto& v = *m;
    // The 16 values are column-major; these entries are the z row, the z column, the z translation
    // and the perspective row, and with 10 and 15 equal to 1 the matrix is 2D, so a, b, c, d come
    // from 0, 1, 4, 5 and the translation from 12 and 13.
    for (std::size_t i : {2, 3, 6, 7, 8, 9, 11, 14}) {
      if (!(std::fabs(v[i]) <= kMatrixTolerance)) return std::nullopt;
    }
    for (std::size_t i : {10, 15}) {
      if (!(std::fabs(v[i] - 1.0f) <= kMatrixTolerance)) return std::nullopt;
    }
    return TransformOp{TransformOp::Matrix{v[0], v[1], v[4], v[5], css_px_to_pt(v[12]), css_px_to_pt(v[13])}};
  }
  // Any other name, including 3D-only ones such as translate3d or perspective, is absent, and the
  // caller then rejects the whole list.
  return std::nullopt;
}

// Letters, digits and hyphen only; a blank or any other byte ends the name, so "rotate (10deg)"
// fails the '(' check.
bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// Trims, then "none" gives the empty list and anything else goes to `read`.
template <class F>
std::optional<Ops> single_property(std::string_view text, F read) {
  std::string_view t = detail::trim(text);
  if (t.empty()) return std::nullopt;
  if (base::ascii_iequals(t, "none")) return Ops{};
  auto op = read(t);
  if (!op) return std::nullopt;
  return Ops{*op};
}

}  // namespace

std::optional<float> parse_single_scale_factor(std::string_view text) {
  std::string_view t = detail::trim(text);
  if (t.empty()) return std::nullopt;
  // A trailing percent sign gives the factor as a fraction: "150%" reads as 1.5.
  if (t.back() == '%') {
    auto n = finite_number(t.substr(0, t.size() - 1));
    if (!n) return std::nullopt;
    return *n / 100.0f;
  }
  return finite_number(t);
}

std::optional<std::pair<LengthSpec, LengthSpec>> parse_translate_components(std::string_view text) {
  auto parts = one_or_two_parts(text);
  if (!parts) return std::nullopt;
  auto x = one_length((*parts)[0]);
  // A single length translates along x only; y is zero points.
  auto y = parts->size() > 1 ? one_length((*parts)[1]) : std::optional<LengthSpec>(LengthSpec::Points({}));
  if (!x || !y) return std::nullopt;
  return std::pair{*x, *y};
}

std::optional<std::pair<float, float>> parse_scale_components(std::string_view text) {
  auto parts = one_or_two_parts(text);
  if (!parts) return std::nullopt;
  auto x = parse_single_scale_factor((*parts)[0]);
  // One factor scales both axes equally; if x failed, y copies that failure and the pair is
  // absent.
  auto y = parts->size() > 1 ? parse_single_scale_factor((*parts)[1]) : x;
  if (!x || !y) return std::nullopt;
  return std::pair{*x, *y};
}

std::optional<std::vector<float>> parse_numeric_components(std::string_view text, std::size_t count) {
  std::string_view t = detail::trim(text);
  if (t.empty()) return std::nullopt;
  auto parts = split_top_level_delimited(t);
  // A comma split with two or more parts is final even when its size is wrong, so "1, 2 3, 4, 5,
  // 6" gives five parts and fails rather than trying blanks.
  if (parts.size() < 2) parts = split_top_level_whitespace(t);
  if (parts.size() != count) return std::nullopt;
  std::vector<float> out;
  for (const auto& p : parts) {
    auto n = finite_number(p);
    if (!n) return std::nullopt;
    out.push_back(*n);
  }
  return out;
}

std::optional<Ops> transform_ops_from_string(std::string_view text) {
  std::string_view t = detail::trim(text);
  if (t.empty()) return std::nullopt;
  if (base::ascii_iequals(t, "none")) return Ops{};
  Ops ops;
  std::size_t i = 0;
  while (true) {
    while (i < t.size() && is_ascii_blank(t[i])) ++i;
    if (i == t.size()) break;
    std::size_t start = i;
    while (i < t.size() && is_name_char(t[i])) ++i;
    // The name must be non-empty and followed directly by '('; text that ends after a name also
    // fails.
    if (i == t.size() || i == start || t[i] != '(') return std::nullopt;
    // Lower-cased so that "translateX" and "ROTATE" match the names in function_op.
    std::string name = base::ascii_lower(t.substr(start, i - start));
    std::size_t open = ++i;
    // Depth counting carries nested parentheses, such as a calc() inside an argument, through to
    // the argument text; the loop stops at the parenthesis that closes the function.
    int depth = 1;
    for (; i < t.size(); ++i) {
      if (t[i] == '(') ++depth;
      if (t[i] == ')' && --depth == 0) break;
    }
    // An unclosed function rejects the whole value.
    if (i == t.size()) return std::nullopt;
    auto op = function_op(name, t.substr(open, i - open));
    // One unreadable function drops the whole list rather than keeping the operations read so far.
    if (!op) return std::nullopt;
    ops.push_back(*op);
    // Steps past the closing parenthesis; "translateX(10px) rotate(45deg)" yields a Translate,
    // then a Rotate, in written order.
    ++i;
  }
  return ops;
}

std::optional<Ops> transform_ops_from_translate_string(std::string_view text) {
  return single_property(text, [](std::string_view t) -> std::optional<TransformOp> {
    auto c = parse_translate_components(t);
    if (!c) return std::nullopt;
    return translate_op(c->first, c->second);
  });
}

std::optional<Ops> transform_ops_from_scale_string(std::string_view text) {
  return single_property(text, [](std::string_view t) -> std::optional<TransformOp> {
    auto c = parse_scale_components(t);
    if (!c) return std::nullopt;
    return TransformOp{TransformOp::Scale{c->first, c->second}};
  });
}

std::optional<Ops> transform_ops_from_rotate_string(std::string_view text) {
  return single_property(text, [](std::string_view t) -> std::optional<TransformOp> {
    auto a = parse_angle_radians(t);
    if (!a) return std::nullopt;
    return TransformOp{TransformOp::Rotate{*a}};
  });
}

std::optional<TransformOrigin> transform_origin_from_string(std::string_view text) {
  std::string_view t = detail::trim(text);
  if (t.empty()) return std::nullopt;
  auto parts = split_top_level_whitespace(t);
  // At most two blank-separated words; a third part, such as a z offset, rejects the value.
  if (parts.empty() || parts.size() > 2) return std::nullopt;
  std::optional<LengthSpec> x, y;
  const LengthSpec start = LengthSpec::Percent(0.0f), mid = LengthSpec::Percent(0.5f),
                   end = LengthSpec::Percent(1.0f);
  for (const auto& part : parts) {
    std::string w = detail::trim_lower(part);
    // left and right fix x at 0% or 100%, and top and bottom fix y; naming an axis twice, as in
    // "left right", is absent.
    if (w == "left" || w == "right") {
      if (x) return std::nullopt;
      x = w == "left" ? start : end;
    } else if (w == "top" || w == "bottom") {
      if (y) return std::nullopt;
      y = w == "top" ? start : end;
    } else if (w == "center") {
      // center and plain lengths fill x first, then y: "center top" gives (50%, 0%), "top center"
      // gives y 0% and then x 50%.
      if (!x) {
        x = mid;
      } else {
        if (y) return std::nullopt;
        y = mid;
      }
    } else {
      // The word is already lower-cased, so "10PX" is read as "10px"; "10px left" fails because
      // the length took x first.
      auto l = length_spec_from_string(w);
      if (!l) return std::nullopt;
      if (!x) {
        x = l;
      } else {
        if (y) return std::nullopt;
        y = l;
      }
    }
  }
  // A missing axis is the centre: "left" gives (0%, 50%).
  return TransformOrigin{x.value_or(mid), y.value_or(mid)};
}

}  // namespace vellora::style
