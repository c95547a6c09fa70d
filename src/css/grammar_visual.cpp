// Typed grammars of the paint-related families: backgrounds (CSS Backgrounds 3), shadows, clip paths and
// filters (Filter Effects 1, Masking 1), transforms (Transforms 1 and 2) and SVG 2 painting.
#include <cmath>
#include <functional>

#include "css/detail/grammar.h"

namespace vellora::css::detail::grammar {
namespace {

const Keywords kImageFunctions = {"linear-gradient", "radial-gradient", "conic-gradient",
                                  "repeating-linear-gradient", "repeating-radial-gradient",
                                  "repeating-conic-gradient", "-webkit-linear-gradient", "-webkit-radial-gradient",
                                  "-webkit-repeating-linear-gradient", "-webkit-repeating-radial-gradient",
                                  "image-set", "-webkit-image-set", "cross-fade", "image"};

const Keywords kPositionKeywords = {"left", "right", "top", "bottom", "center"};

}  // namespace

// ---- background ----

Part image_part(const Reader& r, std::size_t k) {
  // Tries the none keyword, then a url, then one of the function names in kImageFunctions, and
  // returns the first that matches; an empty Part means the component is not an image.
  if (Part p = r.kw(k, {"none"})) return p;
  if (Part p = r.url(k)) return p;
  return r.function(k, kImageFunctions);
}

Part position_part(const Reader& r, std::size_t k) {
  // One component of a position: one of the five position keywords, otherwise whatever r.lp reads
  // at k.
  if (Part p = r.kw(k, kPositionKeywords)) return p;
  return r.lp(k, true, false);
}

// One background layer [b, e); `last` allows a colour.
bool background_layer(const Reader& r, std::size_t b, std::size_t e, bool last, std::vector<ValuePart>& out,
                      std::optional<ValuePart>& color) {
  // Each flag lets its sub-value appear at most once in a layer, in any order; boxes allows up to
  // two box keywords.
  bool image = false, position = false, repeat = false, attachment = false;
  int boxes = 0;
  for (std::size_t k = b; k < e;) {
    // The assignment inside the condition sets image only when image_part succeeds, and image_part
    // is then called a second time to copy out the part.
    if (!image && (image = bool(image_part(r, k)))) {
      out.push_back(*image_part(r, k++));
      continue;
    }
    // A position takes up to four consecutive position components and may be followed by '/' and a
    // size, e.g. "center / cover" gives center, a separator and cover with m = 1.
    if (!position && position_part(r, k)) {
      position = true;
      std::size_t n = 0;
      while (k < e && n < 4 && position_part(r, k)) out.push_back(*position_part(r, k++)), ++n;
      if (k < e && r.is_delim(k, '/')) {
        out.push_back(*r.separator(k++));
        std::size_t m = 0;
        // cover or contain must stand alone as the size.
        if (k < e && r.kw(k, {"cover", "contain"})) {
          out.push_back(*r.kw(k++, {"cover", "contain"}));
          m = 1;
        } else {
          // Otherwise up to two auto or length-percentage sizes are read, e.g. "50% auto" gives m
          // = 2.
          while (k < e && m < 2) {
            Part s = r.kw(k, {"auto"});
            if (!s) s = r.lp(k, true, true);
            if (!s) break;
            out.push_back(std::move(*s));
            ++k, ++m;
          }
        }
        // A '/' with no size after it rejects the whole layer, and with it the whole background.
        if (m == 0) return false;
      }
      continue;
    }
    // repeat-x and repeat-y are single keywords and never take a second value.
    if (!repeat && r.kw(k, {"repeat-x", "repeat-y"})) {
      repeat = true;
      out.push_back(*r.kw(k++, {"repeat-x", "repeat-y"}));
      continue;
    }
    static const Keywords kRepeat = {"repeat", "space", "round", "no-repeat"};
    if (!repeat && r.kw(k, kRepeat)) {
      repeat = true;
      out.push_back(*r.kw(k++, kRepeat));
      // A second repeat keyword is the two-value form, e.g. "repeat no-repeat" pushes both.
      if (k < e && r.kw(k, kRepeat)) out.push_back(*r.kw(k++, kRepeat));
      continue;
    }
    if (!attachment && r.kw(k, {"scroll", "fixed", "local"})) {
      attachment = true;
      out.push_back(*r.kw(k++, {"scroll", "fixed", "local"}));
      continue;
    }
    static const Keywords kBoxes = {"border-box", "padding-box", "content-box", "text"};
    if (boxes < 2 && r.kw(k, kBoxes)) {
      ++boxes;
      out.push_back(*r.kw(k++, kBoxes));
      continue;
    }
    // A colour is accepted only in the final layer and only once. It goes into `color` rather than
    // `out` so that background() can append it after everything else.
    if (last && !color && r.color(k)) {
      color = r.color(k++);
      continue;
    }
    // A component that matches no sub-value still allowed in this layer rejects the layer.
    return false;
  }
  return true;
}

std::optional<TypedValue> background(const Reader& r) {
  std::vector<ValuePart> parts;
  std::optional<ValuePart> color;
  std::size_t b = 0;
  // Splits the value at commas. k runs up to r.size() inclusive, so the final layer is handled
  // when k reaches the end.
  for (std::size_t k = 0; k <= r.size(); ++k) {
    if (k < r.size() && !r.is_comma(k)) continue;
    // An empty layer rejects the value. This covers a leading, trailing or doubled comma, and also
    // an empty value, because k == b == 0 on the first pass.
    if (k == b) return std::nullopt;
    if (!background_layer(r, b, k, k == r.size(), parts, color)) return std::nullopt;
    // The comma itself is kept as a separator part between the parts of two layers.
    if (k < r.size()) parts.push_back(*r.separator(k));
    b = k + 1;
  }
  // Without a colour, transparent black is added, so the parts always end in exactly one colour
  // part. For example, "url(a.png), red" gives [url, separator, red].
  if (!color) {
    color.emplace();
    color->kind = PK::Color;
    color->color = Color::from_rgba8(0, 0, 0, 0);
    color->text = "transparent";
  }
  parts.push_back(std::move(*color));
  return typed(std::move(parts));
}

// ---- effects ----

std::optional<TypedValue> box_shadow(const Reader& r) {
  // none is accepted only as the whole value, never inside a list of shadows.
  if (r.size() == 1 && r.ident(0) == "none") return typed(*r.kw(0, {"none"}));
  std::vector<ValuePart> parts;
  std::size_t b = 0;
  for (std::size_t k = 0; k <= r.size(); ++k) {
    if (k < r.size() && !r.is_comma(k)) continue;
    // Per-shadow state is reset for every comma-separated segment [b, k).
    bool inset = false, has_color = false;
    std::size_t lengths = 0;
    bool lengths_done = false;
    for (std::size_t j = b; j < k; ++j) {
      // inset may come before or after the lengths. Once a length has been seen, inset ends the
      // run of lengths, so "2px inset 3px" is rejected when it reaches 3px.
      if (!inset && r.ident(j) == "inset") {
        inset = true;
        parts.push_back(*r.kw(j, {"inset"}));
        if (lengths) lengths_done = true;
      } else if (Part l = r.length(j, lengths == 2)) {
        // A fifth length, or a length after the run was ended by inset or a colour, rejects the
        // value.
        if (lengths_done || lengths == 4) return std::nullopt;
        ++lengths;
        parts.push_back(std::move(*l));
      } else if (!has_color && r.color(j)) {
        has_color = true;
        parts.push_back(*r.color(j));
        if (lengths) lengths_done = true;
      } else {
        return std::nullopt;
      }
    }
    // Fewer than two lengths rejects the value. This also rejects an empty segment, and so an
    // empty value or a stray comma.
    if (lengths < 2) return std::nullopt;
    if (k < r.size()) parts.push_back(*r.separator(k));
    b = k + 1;
  }
  return typed(std::move(parts));
}

std::optional<TypedValue> clip_path(const Reader& r) {
  if (r.size() == 1) {
    // none and a url are accepted only as the sole component.
    if (Part p = r.kw(0, {"none"})) return typed(std::move(*p));
    if (Part p = r.url(0)) return typed(std::move(*p));
  }
  static const Keywords kShapes = {"inset", "circle", "ellipse", "polygon", "path", "rect", "xywh"};
  static const Keywords kBoxes = {"margin-box", "border-box", "padding-box", "content-box",
                                  "fill-box", "stroke-box", "view-box"};
  // Any other value goes to any_order with one shape-function reader and one box-keyword reader;
  // if any_order fails, the value is rejected.
  auto parts = any_order(0, r.size(),
                         {[&](std::size_t k) { return r.function(k, kShapes); },
                          [&](std::size_t k) { return r.kw(k, kBoxes); }});
  if (!parts) return std::nullopt;
  return typed(std::move(*parts));
}

std::optional<TypedValue> filter(const Reader& r) {
  if (r.size() == 1 && r.ident(0) == "none") return typed(*r.kw(0, {"none"}));
  // An empty value is rejected here, because the loop below would otherwise accept it as an empty
  // list.
  if (r.size() == 0) return std::nullopt;
  static const Keywords kFilters = {"blur", "brightness", "contrast", "drop-shadow", "grayscale", "hue-rotate",
                                    "invert", "opacity", "saturate", "sepia"};
  std::vector<ValuePart> parts;
  for (std::size_t k = 0; k < r.size(); ++k) {
    Part p = r.url(k);
    // A filter function is accepted by its lowercased name only. The part records that name and
    // the source text, with no typed arguments.
    if (!p && r.kind(k) == TokenKind::Function && in(base::ascii_lower(r.ctx().value(r.at(k))), kFilters)) {
      ValuePart f;
      f.kind = PK::Function;
      f.keyword = base::ascii_lower(r.ctx().value(r.at(k)));
      f.text = r.text(k);
      p = std::move(f);
    }
    // Any component that is neither a url nor a listed filter function rejects the whole list.
    if (!p) return std::nullopt;
    parts.push_back(std::move(*p));
  }
  return typed(std::move(parts));
}

// ---- transforms ----

Part number_or_percent(const Reader& r, std::size_t k) {
  // A number is tried before a percentage.
  if (Part p = r.number(k, false)) return p;
  return r.percentage(k);
}

// One transform function with typed arguments.
Part transform_function(const Reader& r, std::size_t k) {
  // Only a function token can be a transform function. The name is lowercased so that "translateX"
  // matches "translatex" below.
  if (r.kind(k) != TokenKind::Function) return std::nullopt;
  std::string name = base::ascii_lower(r.ctx().value(r.at(k)));
  auto args = r.args(k);
  std::vector<ValuePart> typed_args;
  // Each argument must be exactly one component read by the given reader.
  auto take = [&](std::size_t count_lo, std::size_t count_hi,
                  const std::function<Part(const Reader&, std::size_t index)>& f) -> bool {
    // take checks that the argument count is within [count_lo, count_hi] and that each argument is
    // exactly one component. Typed arguments are appended in order; leftovers from a failed take
    // are discarded because ok stays false.
    if (args.size() < count_lo || args.size() > count_hi) return false;
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (args[i].size() != 1) return false;
      Part p = f(args[i], i);
      if (!p) return false;
      typed_args.push_back(std::move(*p));
    }
    return true;
  };
  // Readers for one argument each. Every reader looks only at component 0 of its argument's
  // Reader, and only translate3d and rotate3d use the index.
  auto num = [](const Reader& a, std::size_t) { return a.number(0, false); };
  auto nump = [](const Reader& a, std::size_t) { return number_or_percent(a, 0); };
  auto ang = [](const Reader& a, std::size_t) { return a.angle(0, true); };
  auto lpv = [](const Reader& a, std::size_t) { return a.lp(0, true, false); };
  auto len = [](const Reader& a, std::size_t) { return a.length(0, false); };
  bool ok = false;
  // The function is chosen by its lowercased name, and an unlisted name leaves ok false. In
  // translate3d(10px, 20%, 5px) the first two arguments go through lp and the third through
  // length, so a percentage there fails.
  if (name == "matrix") ok = take(6, 6, num);
  else if (name == "matrix3d") ok = take(16, 16, num);
  else if (name == "translate") ok = take(1, 2, lpv);
  else if (name == "translatex" || name == "translatey") ok = take(1, 1, lpv);
  else if (name == "translatez") ok = take(1, 1, len);
  else if (name == "translate3d") ok = take(3, 3, [](const Reader& a, std::size_t i) {
    return i == 2 ? a.length(0, false) : a.lp(0, true, false);
  });
  else if (name == "scale") ok = take(1, 2, nump);
  else if (name == "scalex" || name == "scaley" || name == "scalez") ok = take(1, 1, nump);
  else if (name == "scale3d") ok = take(3, 3, nump);
  else if (name == "rotate" || name == "rotatex" || name == "rotatey" || name == "rotatez") ok = take(1, 1, ang);
  else if (name == "rotate3d") ok = take(4, 4, [](const Reader& a, std::size_t i) {
    // rotate3d takes three numbers for the axis, then an angle.
    return i == 3 ? a.angle(0, true) : a.number(0, false);
  });
  else if (name == "skew") ok = take(1, 2, ang);
  else if (name == "skewx" || name == "skewy") ok = take(1, 1, ang);
  else if (name == "perspective") ok = take(1, 1, [](const Reader& a, std::size_t) {
    // perspective also accepts none as its single argument.
    if (Part p = a.kw(0, {"none"})) return p;
    return a.length(0, true);
  });
  if (!ok) return std::nullopt;
  // The resulting function part carries the lowercased name, the source text and the typed
  // arguments.
  ValuePart p;
  p.kind = PK::Function;
  p.keyword = std::move(name);
  p.text = r.text(k);
  p.args = std::move(typed_args);
  return p;
}

std::optional<TypedValue> transform(const Reader& r) {
  if (r.size() == 1 && r.ident(0) == "none") return typed(*r.kw(0, {"none"}));
  // An empty value is rejected; otherwise every component must be a transform function.
  if (r.size() == 0) return std::nullopt;
  std::vector<ValuePart> parts;
  for (std::size_t k = 0; k < r.size(); ++k) {
    Part p = transform_function(r, k);
    if (!p) return std::nullopt;
    parts.push_back(std::move(*p));
  }
  return typed(std::move(parts));
}

std::optional<TypedValue> translate(const Reader& r) {
  if (r.size() == 1 && r.ident(0) == "none") return typed(*r.kw(0, {"none"}));
  if (r.size() < 1 || r.size() > 3) return std::nullopt;
  std::vector<ValuePart> parts;
  for (std::size_t k = 0; k < r.size(); ++k) {
    // The first two components go through lp, but the third must be a plain length.
    Part p = k == 2 ? r.length(k, false) : r.lp(k, true, false);
    if (!p) return std::nullopt;
    parts.push_back(std::move(*p));
  }
  // The missing components are padded with a length part that has only its kind and text set, so
  // "10px" becomes [10px, 0px, 0px].
  ValuePart zero;
  zero.kind = PK::Length;
  zero.text = "0px";
  while (parts.size() < 3) parts.push_back(zero);
  return typed(std::move(parts));
}

std::optional<TypedValue> rotate(const Reader& r) {
  if (r.size() == 1 && r.ident(0) == "none") return typed(*r.kw(0, {"none"}));
  // The result always has four parts, [x, y, z, angle]; number_part builds the axis numbers.
  auto axis_num = number_part;
  if (r.size() == 1) {
    // A lone angle rotates about z, so "45deg" gives [0, 0, 1, 45deg].
    Part a = r.angle(0, false);
    if (!a) return std::nullopt;
    return typed({axis_num(0), axis_num(0), axis_num(1), std::move(*a)});
  }
  if (r.size() == 2) {
    // With two components the angle may come first or second, and the other must be the axis name
    // x, y or z. For example, "y 90deg" gives ai = 1 and [0, 1, 0, 90deg].
    std::size_t ai = r.angle(0, false) ? 0 : 1;
    Part a = r.angle(ai, false);
    std::string axis = r.ident(1 - ai);
    if (!a || (axis != "x" && axis != "y" && axis != "z")) return std::nullopt;
    return typed({axis_num(axis == "x"), axis_num(axis == "y"), axis_num(axis == "z"), std::move(*a)});
  }
  if (r.size() == 4) {
    // With four components the angle is either first or last, and the other three must be numbers.
    // For example, "1 0 0 45deg" reads numbers at 0 to 2 and the angle at 3.
    bool angle_first = bool(r.angle(0, false));
    std::size_t ai = angle_first ? 0 : 3;
    Part a = r.angle(ai, false);
    if (!a) return std::nullopt;
    std::vector<ValuePart> parts;
    for (std::size_t k = angle_first ? 1 : 0; parts.size() < 3; ++k) {
      Part n = r.number(k, false);
      if (!n) return std::nullopt;
      parts.push_back(std::move(*n));
    }
    parts.push_back(std::move(*a));
    return typed(std::move(parts));
  }
  // Every other component count (0, 3, or 5 and more) is rejected.
  return std::nullopt;
}

std::optional<TypedValue> scale(const Reader& r) {
  if (r.size() == 1 && r.ident(0) == "none") return typed(*r.kw(0, {"none"}));
  // Unlike translate, an empty value is rejected here by the size check.
  if (r.size() < 1 || r.size() > 3) return std::nullopt;
  std::vector<ValuePart> parts;
  for (std::size_t k = 0; k < r.size(); ++k) {
    Part p = number_or_percent(r, k);
    if (!p) return std::nullopt;
    parts.push_back(std::move(*p));
  }
  // One value also scales y, and z defaults to the number 1. So "2" gives [2, 2, 1] and "2 50%"
  // gives [2, 50%, 1].
  if (parts.size() == 1) parts.push_back(parts[0]);
  if (parts.size() == 2) {
    parts.push_back(number_part(1.0f));
  }
  return typed(std::move(parts));
}

std::optional<TypedValue> transform_origin(const Reader& r) {
  std::vector<ValuePart> parts;
  auto pos = [&](std::size_t k) { return position_part(r, k); };
  std::size_t n = r.size();
  // The four-component form is keyword, offset, keyword, offset, with center excluded. One keyword
  // must be horizontal and the other vertical, so "right 10px bottom 5px" passes and "left 1px
  // right 2px" fails.
  if (n == 4) {
    // keyword offset keyword offset
    for (std::size_t k = 0; k < 4; ++k) {
      Part p = k % 2 == 0 ? r.kw(k, {"left", "right", "top", "bottom"}) : r.lp(k, true, false);
      if (!p) return std::nullopt;
      parts.push_back(std::move(*p));
    }
    bool horizontal0 = parts[0].keyword == "left" || parts[0].keyword == "right";
    bool horizontal2 = parts[2].keyword == "left" || parts[2].keyword == "right";
    if (horizontal0 == horizontal2) return std::nullopt;
    return typed(std::move(parts));
  }
  if (n < 1 || n > 3) return std::nullopt;
  // xy is the number of position components; with three, the last one is the z length.
  std::size_t xy = n == 3 ? 2 : n;
  // When the second of two components is not a position but is a length, xy drops to 1, and the xy
  // != n check below then rejects the value.
  if (n == 2 && !pos(1) && r.length(1, false)) xy = 1;  // x and z is not a form; keep strict below
  for (std::size_t k = 0; k < xy; ++k) {
    Part p = pos(k);
    if (!p) return std::nullopt;
    parts.push_back(std::move(*p));
  }
  if (xy == 2) {
    auto vertical = [](const ValuePart& p) { return p.keyword == "top" || p.keyword == "bottom"; };
    auto horizontal = [](const ValuePart& p) { return p.keyword == "left" || p.keyword == "right"; };
    // Two keywords on the same axis, such as "left right" or "top bottom", are rejected.
    if ((vertical(parts[0]) && vertical(parts[1])) || (horizontal(parts[0]) && horizontal(parts[1]))) {
      return std::nullopt;
    }
    if (parts[0].kind != PK::Keyword && vertical(parts[0])) return std::nullopt;
    if (parts[1].kind != PK::Keyword && horizontal(parts[1])) return std::nullopt;
    // A non-keyword first component followed by left or right is rejected, e.g. "10px left".
    if (parts[0].kind != PK::Keyword && horizontal(parts[1])) return std::nullopt;
    // top or bottom followed by a non-keyword is rejected, e.g. "top 10px".
    if (vertical(parts[0]) && parts[1].kind != PK::Keyword) return std::nullopt;
  }
  if (n == 3) {
    // The third component must be a length and becomes the z part.
    Part z = r.length(2, false);
    if (!z) return std::nullopt;
    parts.push_back(std::move(*z));
  } else if (xy != n) {
    return std::nullopt;
  }
  return typed(std::move(parts));
}

// ---- SVG ----

std::optional<TypedValue> paint(const Reader& r) {
  if (r.size() == 1) {
    // A single component may be one of these keywords, a colour or a url.
    if (Part p = r.kw(0, {"none", "context-fill", "context-stroke"})) return typed(std::move(*p));
    if (Part p = r.color(0)) return typed(std::move(*p));
    if (Part p = r.url(0)) return typed(std::move(*p));
    return std::nullopt;
  }
  if (r.size() == 2) {
    // Two components must be a url followed by a fallback of none or a colour, e.g. "url(#g) red";
    // any other pair is rejected.
    Part u = r.url(0);
    Part f = r.kw(1, {"none"});
    if (!f) f = r.color(1);
    if (u && f) return typed({std::move(*u), std::move(*f)});
  }
  return std::nullopt;
}

std::optional<TypedValue> dash_array(const Reader& r) {
  if (r.size() == 1 && r.ident(0) == "none") return typed(*r.kw(0, {"none"}));
  std::vector<ValuePart> parts;
  // expect is true whenever the next component must be a value. It starts true, so a leading comma
  // is rejected, and it is set again after each comma, so ",," is rejected.
  bool expect = true;
  for (std::size_t k = 0; k < r.size(); ++k) {
    if (r.is_comma(k)) {
      // Commas only separate values and are not stored, so "5, 10 2" gives three parts.
      if (expect) return std::nullopt;
      expect = true;
      continue;
    }
    // A length-percentage is tried before a plain number.
    Part p = r.lp(k, true, true);
    if (!p) p = r.number(k, true);
    if (!p) return std::nullopt;
    parts.push_back(std::move(*p));
    expect = false;
  }
  // An empty value is rejected, and so is a trailing comma, which leaves expect true.
  if (parts.empty() || (expect && !parts.empty())) return std::nullopt;
  return typed(std::move(parts));
}



}  // namespace vellora::css::detail::grammar
