// The compiler's walk: the document parsed once, its style sheets, gradients and ids collected, the root
// fitted into the box by its viewBox, then every drawable element compiled in document order (the items of a
// `use` target where the `use` stands). Depth and `use` expansion are capped so hostile documents stay cheap.
#include <cmath>
#include <unordered_map>

#include "css/stylesheet.h"
#include "svg/detail/compile.h"
#include "svg/detail/paint.h"
#include "svg/detail/paths.h"
#include "svg/detail/style.h"
#include "svg/detail/text.h"
#include "svg/limits.h"
#include "xml/dom.h"

namespace vellora::svg {

namespace {

// State shared by the whole walk. compile_svg fills sheet, gradients and ids before
// compile_element runs, because cascading, gradient fills and href lookups all read them; items
// grow in the order elements are visited.
struct Compiler {
  const xml::Document& doc;
  SvgStylesheet sheet;
  GradientTable gradients;
  // The views point into the document's attribute text, which must outlive the compiler.
  std::unordered_map<std::string_view, xml::NodeId> ids;
  std::vector<CompiledItem> items;
  // Elements on the current walk or clip path, so a `use` of one of them (a cycle) draws nothing.
  std::vector<bool> in_progress;
  // One counter shared by the drawing walk and every clip walk and never reset, so kMaxUseElements
  // caps the document's total expansion.
  std::size_t use_elements = 0;  // elements compiled on behalf of `use`

  explicit Compiler(const xml::Document& d) : doc(d), in_progress(d.size(), false) {}

  // A plain href is tried before xlink:href. Only a local fragment that names a collected id
  // resolves.
  std::optional<xml::NodeId> href_target(xml::NodeId el) const {
    auto href = doc.attribute(el, "href");
    if (!href) href = doc.attribute(el, xml::kXLinkNamespace, "href");
    if (!href) return std::nullopt;
    auto id = detail::local_fragment(*href);
    if (!id) return std::nullopt;
    auto it = ids.find(*id);
    if (it == ids.end()) return std::nullopt;
    return it->second;
  }

  // The target of a `use` and its placement, when it may be expanded now.
  std::optional<xml::NodeId> use_target(xml::NodeId el, const Matrix& ctm, Matrix& placed) const {
    auto target = href_target(el);
    // An expansion is refused when the target is still being walked (a use inside its own target)
    // or when the cap is reached; `placed` is then left unset.
    if (!target || in_progress[*target] || use_elements >= kMaxUseElements) return std::nullopt;
    const float x = parse_number(doc.attribute(el, "x").value_or("0")).value_or(0.0f);
    const float y = parse_number(doc.attribute(el, "y").value_or("0")).value_or(0.0f);
    // The use's x/y translation applies before the current transform: with ctm scale(2) and x = 5,
    // the target's origin lands at 10.
    placed = ctm.mul(Matrix::translate(x, y));
    return target;
  }

  // A path without d yields no segments; the other shapes are delegated to the readers in paths.h.
  static std::optional<std::vector<PathSeg>> shape_segments(const xml::Document& doc, xml::NodeId el,
                                                             std::string_view name) {
    if (name == "path") {
      auto d = doc.attribute(el, "d");
      if (!d) return std::nullopt;
      return parse_path_data(*d);
    }
    if (name == "rect") return rect_to_path(doc, el);
    if (name == "line") return line_to_path(doc, el);
    if (name == "circle") return circle_to_path(doc, el);
    if (name == "ellipse") return ellipse_to_path(doc, el);
    if (name == "polygon") return poly_points_to_path(doc, el, true);
    if (name == "polyline") return poly_points_to_path(doc, el, false);
    return std::nullopt;
  }

  static bool is_shape(std::string_view n) {
    return n == "path" || n == "rect" || n == "line" || n == "circle" || n == "ellipse" || n == "polygon" ||
           n == "polyline";
  }

  void compile_element(xml::NodeId el, Matrix ctm, const SvgStyle& parent, std::size_t depth, bool for_use) {
    // The root enters at depth 1, so kMaxDepth bounds element nesting and use expansion together.
    if (!doc.is_element(el) || depth > kMaxDepth) return;
    const std::string_view name = doc.local_name(el);
    const bool group = name == "g" || name == "svg";
    // Elements that draw nothing (defs, text, symbol, clipPath, gradients ...) skip their cascade too.
    if (!group && name != "use" && name != "image" && !is_shape(name)) return;
    // Each element reached through a use is counted, its descendants included, so a use of a large
    // group spends as many units as the group has drawable elements.
    if (for_use) ++use_elements;
    SvgStyle style = parent;
    cascade_element(doc, el, sheet, style);
    // The element's transform is multiplied on the right, so it acts in the element's own
    // coordinates before the inherited ctm.
    if (auto t = doc.attribute(el, "transform")) ctm = ctm.mul(parse_transform(*t));
    // The flag is cleared once the subtree is done, so a later sibling may still use this element;
    // only a use inside its own target is cut off.
    in_progress[el] = true;
    if (group) {
      for (xml::NodeId c = doc.first_child(el); c != xml::kNoNode; c = doc.next_sibling(c)) {
        compile_element(c, ctm, style, depth + 1, for_use);
      }
    } else if (name == "use") {
      Matrix placed;
      // The use's cascaded style becomes the target's parent style, and the use's own transform is
      // already in ctm before the x/y placement.
      if (auto target = use_target(el, ctm, placed)) compile_element(*target, placed, style, depth + 1, true);
    } else if (name == "image") {
      compile_image(el, ctm);
    } else if (auto segments = shape_segments(doc, el, name)) {
      // The clip is computed before push_compiled_path decides whether the shape paints, so its
      // use expansions count toward the cap either way.
      push_compiled_path(items, *segments, style, ctm, gradients, clip_for(el, ctm, depth));
    }
    in_progress[el] = false;
  }

  // Images are placed only under an axis-aligned ctm (b and c within 0.0001 of 0); mirroring is
  // allowed because the corners are re-ordered with fmin and fabs.
  void compile_image(xml::NodeId el, const Matrix& ctm) {
    auto href = doc.attribute(el, "href");
    if (!href) href = doc.attribute(el, xml::kXLinkNamespace, "href");
    if (!href || href->empty()) return;
    auto num = [&](std::string_view n) { return parse_number(doc.attribute(el, n).value_or("0")).value_or(0.0f); };
    const float x = num("x"), y = num("y"), w = num("width"), h = num("height");
    // The negated comparisons also reject NaN sizes and NaN matrix entries.
    if (!(w > 0.0f) || !(h > 0.0f) || !(std::fabs(ctm.b) <= 0.0001f) || !(std::fabs(ctm.c) <= 0.0001f)) return;
    const float x0 = ctm.map_x(x, y), y0 = ctm.map_y(x, y);
    const float x1 = ctm.map_x(x + w, y + h), y1 = ctm.map_y(x + w, y + h);
    // Example: ctm scale(0.75) with a 100 by 40 image at (0, 0) gives a 75 by 30 rectangle at (e,
    // f).
    const float bw = std::fabs(x1 - x0), bh = std::fabs(y1 - y0);
    if (!(bw > 0.0f) || !(bh > 0.0f)) return;
    auto grid = [](float v) { return types::Pt::from_f32(v).to_f32(); };
    items.push_back(CompiledItem{CompiledImage{std::string(*href), grid(std::fmin(x0, x1)), grid(std::fmin(y0, y1)),
                                               grid(bw), grid(bh)}});
  }

  // The clip-path reference must name a clipPath element. Its shapes are mapped by the referring
  // shape's ctm, plus the clipPath's own transform read inside clip_subtree, and clip-rule is read
  // only from the clipPath element.
  std::optional<CompiledClip> clip_for(xml::NodeId el, const Matrix& ctm, std::size_t depth) {
    auto attr = doc.attribute(el, "clip-path");
    if (!attr) return std::nullopt;
    auto id = parse_url_ref(*attr);
    if (!id) return std::nullopt;
    auto it = ids.find(*id);
    if (it == ids.end() || doc.local_name(it->second) != "clipPath") return std::nullopt;
    CompiledClip clip;
    auto rule = doc.attribute(it->second, "clip-rule");
    clip.evenodd = rule && base::ascii_iequals(detail::trim(*rule), "evenodd");
    clip_subtree(clip.segments, it->second, ctm, depth + 1, false);
    // A clip path that holds no shapes gives no clip at all.
    if (clip.segments.empty()) return std::nullopt;
    return clip;
  }

  // Mirrors compile_element but collects bare geometry: no cascade and no images, and defs and
  // clipPath also count as containers. Points are mapped but not snapped to the grid.
  void clip_subtree(std::vector<PathSeg>& out, xml::NodeId el, Matrix ctm, std::size_t depth, bool for_use) {
    if (!doc.is_element(el) || depth > kMaxDepth) return;
    const std::string_view name = doc.local_name(el);
    const bool container = name == "g" || name == "svg" || name == "defs" || name == "clipPath";
    if (!container && name != "use" && !is_shape(name)) return;
    if (for_use) ++use_elements;
    if (auto t = doc.attribute(el, "transform")) ctm = ctm.mul(parse_transform(*t));
    in_progress[el] = true;
    if (container) {
      for (xml::NodeId c = doc.first_child(el); c != xml::kNoNode; c = doc.next_sibling(c)) {
        clip_subtree(out, c, ctm, depth + 1, for_use);
      }
    } else if (name == "use") {
      Matrix placed;
      if (auto target = use_target(el, ctm, placed)) clip_subtree(out, *target, placed, depth + 1, true);
    } else if (auto segments = shape_segments(doc, el, name)) {
      std::vector<PathSeg> mapped = transform_path_segs(*segments, ctm);
      // Every shape's segments are joined into one list, so the clip's fill rule decides how
      // overlapping shapes combine.
      out.insert(out.end(), mapped.begin(), mapped.end());
    }
    in_progress[el] = false;
  }
};

// The transform that fits a valid viewBox into the box, centred. Without one, a user unit is a CSS pixel from the
// box's top-left corner, as the box's own size reads the width and height; the box still clips the drawing.
Matrix fit(const xml::Document& doc, xml::NodeId root, types::Pt width, types::Pt height) {
  // A CSS pixel is 0.75 pt.
  constexpr Matrix css_pixels{0.75f, 0, 0, 0.75f, 0, 0};
  auto vb = doc.attribute(root, "viewBox");
  if (!vb) return css_pixels;
  // Pieces are cut at white space and commas; any beyond the first four are ignored.
  const std::vector<std::string_view> pieces = detail::split_pieces(*vb, true);
  if (pieces.size() < 4) return css_pixels;
  float v[4];
  for (int i = 0; i < 4; ++i) {
    auto n = parse_float_text(pieces[i]);
    if (!n) return css_pixels;
    v[i] = *n;
  }
  // A zero, negative or NaN viewBox width or height falls back to CSS pixels.
  if (!(v[2] > 0.0f) || !(v[3] > 0.0f)) return css_pixels;
  const float W = width.to_f32(), H = height.to_f32();
  // One uniform scale that fits both sides, centred: a 200 by 100 box with viewBox "0 0 100 100"
  // gives s = 1, e = 50 and f = 0.
  const float s = std::fmin(W / v[2], H / v[3]);
  return {s, 0, 0, s, (W - v[2] * s) / 2.0f - v[0] * s, (H - v[3] * s) / 2.0f - v[1] * s};
}

}  // namespace

// An empty list means the text did not parse or held no svg element.
std::vector<CompiledItem> compile_svg(std::string_view text, types::Pt width, types::Pt height) {
  const std::optional<xml::Document> parsed = xml::Document::parse(text);
  if (!parsed) return {};
  const xml::Document& doc = *parsed;
  xml::NodeId root = xml::kNoNode;
  // The root is the first svg element in node order, with its name compared case-insensitively.
  for (xml::NodeId n = 0; n < doc.size() && root == xml::kNoNode; ++n) {
    if (doc.is_element(n) && base::ascii_iequals(doc.local_name(n), "svg")) root = n;
  }
  if (root == xml::kNoNode) return {};
  Compiler c(doc);
  uint32_t order = 0;
  // Style elements anywhere in the document are read, but only from their first child text node;
  // the shared order counter keeps source order across several style elements.
  for (xml::NodeId n = 0; n < doc.size(); ++n) {
    if (!doc.is_element(n) || !base::ascii_iequals(doc.local_name(n), "style")) continue;
    const xml::NodeId child = doc.first_child(n);
    if (child == xml::kNoNode || doc.kind(child) != xml::NodeKind::Text) continue;
    const std::string_view css_text = detail::trim(doc.text(child));
    if (css_text.empty()) continue;
    if (auto sheet = css::parse_stylesheet(css_text)) collect_svg_style_rules(*sheet, c.sheet, order);
  }
  // The gradient table is built after indexing because stop colours are resolved through
  // sheet.matching.
  c.sheet.index();
  c.gradients = build_gradient_table(doc, c.sheet);
  for (xml::NodeId n = 0; n < doc.size(); ++n) {
    if (!doc.is_element(n)) continue;
    // emplace keeps the first element that carries an id; later duplicates are ignored.
    if (auto id = doc.attribute(n, "id")) c.ids.emplace(*id, n);
  }
  c.compile_element(root, fit(doc, root, width, height), SvgStyle{}, 1, false);
  return std::move(c.items);
}

}  // namespace vellora::svg
