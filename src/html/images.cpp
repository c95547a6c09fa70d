// Pictures: img elements (an image, or an SVG picture when the source is SVG) and inline svg elements written
// back out as SVG text; both sized in points, img elements by their given sides and the picture's own size, and
// given the role "Figure".
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "assets/image_source.h"
#include "base/ascii.h"
#include "css/stylesheet.h"
#include "css/values.h"
#include "flowable/leaf.h"
#include "flowable/svg_flowable.h"
#include "html/detail/structures.h"
#include "style/values/value_length.h"
#include "svg/svg.h"
#include "xml/dom.h"

namespace vellora::html::detail {

using types::Pt;

// A picture's own size in points and its proportions (width : height).
struct NaturalSize {
  Pt width;
  Pt height;
  int32_t ratio_width = 0;
  int32_t ratio_height = 0;
};

// One picture source as read for this conversion: its SVG text or drawing source, and its own size when it can
// be read.
struct Picture {
  std::optional<std::string> svg_text;
  std::optional<std::string> renderable;
  std::optional<NaturalSize> natural;
};

namespace {

// The default size of a picture without any size: 300 x 150 CSS pixels.
const Pt kDefaultWidth = Pt::from_milli(225000);
const Pt kDefaultHeight = Pt::from_milli(112500);
// The font size an SVG file's own em and rem sizes are of: the file stands apart from the page's styles.
const Pt kFileFontSize = Pt::from_milli(12000);

// A number as strtof reads it, the whole text consumed; none for anything else.
std::optional<float> parse_f32(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::string s(text);
  char* end = nullptr;
  float v = std::strtof(s.c_str(), &end);
  if (end != s.c_str() + s.size()) return std::nullopt;
  // strtof also reads hexadecimal, "inf" and "nan"; only decimal forms count here.
  for (char ch : s) {
    if (!(ch == '+' || ch == '-' || ch == '.' || ch == 'e' || ch == 'E' || (ch >= '0' && ch <= '9'))) {
      return std::nullopt;
    }
  }
  return v;
}

bool is_ascii_space(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f'; }

std::string_view trim_ascii(std::string_view s) {
  while (!s.empty() && is_ascii_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_ascii_space(s.back())) s.remove_suffix(1);
  return s;
}

// A width or height attribute: every trailing "px" removed, then white space; the number x 0.75 in points.
std::optional<Pt> attribute_size(std::optional<std::string_view> value) {
  if (!value) return std::nullopt;
  std::string_view v = *value;
  while (v.size() >= 2 && v.substr(v.size() - 2) == "px") v.remove_suffix(2);
  auto n = parse_f32(trim_ascii(v));
  if (!n) return std::nullopt;
  float product = *n * 0.75f;
  return std::isfinite(product) ? Pt::from_f32(product) : Pt::zero();
}

// n em or rem in points against the font sizes given; none for any other unit. A product that is not finite gives
// 0 pt, as a bare number's does.
std::optional<Pt> font_relative_size(float n, css::LengthUnit unit, Pt font_size, Pt root_font_size) {
  if (unit == css::LengthUnit::Em) return font_size * n;
  if (unit == css::LengthUnit::Rem) return root_font_size * n;
  return std::nullopt;
}

// A declaration whose value is one em or rem length, in points against the style's font sizes; none otherwise.
std::optional<Pt> font_relative_declaration(const css::Declaration& d, const style::ComputedStyle& s) {
  if (d.form != css::DeclarationForm::Typed || d.typed.parts.size() != 1) return std::nullopt;
  const css::ValuePart& part = d.typed.parts[0];
  if (part.kind != css::ValuePart::Kind::Length || part.lp.kind != css::LengthPercentage::Kind::Length ||
      part.lp.length.calc) {
    return std::nullopt;
  }
  return font_relative_size(part.lp.length.value, part.lp.length.unit, s.font_size, s.root_font_size);
}

// An svg element's width or height attribute: a bare number or "px" as `attribute_size` reads it, else a number
// and a CSS length unit of any case, nothing between them: absolute units, em and rem against the font sizes given.
// Percentages, ex, ch, viewport units and calc() stay unread.
std::optional<Pt> svg_attribute_size(std::optional<std::string_view> value, Pt font_size, Pt root_font_size) {
  if (auto bare = attribute_size(value)) return bare;
  if (!value) return std::nullopt;
  const std::string_view v = trim_ascii(*value);
  size_t split = v.size();
  auto is_letter = [](char ch) { return base::ascii_lower(ch) != base::ascii_upper(ch); };
  while (split > 0 && is_letter(v[split - 1])) --split;
  const std::optional<css::LengthUnit> unit = css::length_unit_from_name(v.substr(split));
  const std::optional<float> n = unit ? parse_f32(v.substr(0, split)) : std::nullopt;
  if (!n) return std::nullopt;
  if (auto pt = style::absolute_length_to_pt(*n, *unit)) return pt;
  return font_relative_size(*n, *unit, font_size, root_font_size);
}

// A computed width or height that counts: definite and resolving above 0.
std::optional<Pt> style_size(const flowable::LengthSpec& l, Pt percent_base, const style::ComputedStyle& s) {
  if (!is_definite(l)) return std::nullopt;
  Pt v = l.resolve_height(percent_base, s.font_size, s.root_font_size);
  if (v > Pt::zero()) return v;
  return std::nullopt;
}

void append_escaped(std::string& out, std::string_view text, bool attribute) {
  for (char ch : text) {
    switch (ch) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        if (attribute) {
          out += "&quot;";
        } else {
          out.push_back(ch);
        }
        break;
      case '\'':
        if (attribute) {
          out += "&apos;";
        } else {
          out.push_back(ch);
        }
        break;
      default:
        out.push_back(ch);
    }
  }
}

// Iterative, so an svg subtree at the document's depth limit costs no deep recursion of its own.
void write_svg_xml(const Dom& dom, NodeId root, std::string& out) {
  struct Frame {
    NodeId node;
    size_t next_child;
  };
  auto open = [&](NodeId n) {
    std::string_view name = dom.source_name(n);
    out.push_back('<');
    out.append(name);
    bool has_xmlns = false;
    for (const Attribute& a : dom.attributes(n)) {
      out.push_back(' ');
      out.append(a.name);
      out += "=\"";
      append_escaped(out, a.value, true);
      out.push_back('"');
      if (base::ascii_iequals(a.name, "xmlns")) has_xmlns = true;
    }
    if (base::ascii_iequals(name, "svg") && !has_xmlns) out += " xmlns=\"http://www.w3.org/2000/svg\"";
    out.push_back('>');
  };
  std::vector<Frame> stack;
  open(root);
  stack.push_back({root, 0});
  while (!stack.empty()) {
    Frame& f = stack.back();
    auto children = dom.children(f.node);
    if (f.next_child >= children.size()) {
      out += "</";
      out.append(dom.source_name(f.node));
      out.push_back('>');
      stack.pop_back();
      continue;
    }
    NodeId ch = children[f.next_child++];
    switch (dom.kind(ch)) {
      case NodeKind::Element:
        open(ch);
        stack.push_back({ch, 0});
        break;
      case NodeKind::Text:
        append_escaped(out, dom.text(ch), false);
        break;
      default:
        break;
    }
  }
}

std::optional<std::string> attr_string(const Dom& dom, NodeId n, std::string_view name) {
  if (auto v = dom.attribute(n, name)) return std::string(*v);
  return std::nullopt;
}

// The picture as an SVG flowable: compiled once for its size, role "Figure", the engine's form switch.
LayoutItem svg_item(Converter& c, Pt width, Pt height, std::string text, std::optional<std::string> alt,
                    const style::ComputedStyle& style, flowable::PictureFit fit = {}) {
  // Asked so the question is answered where the engine's switch is on; this layer draws the same picture
  // either way.
  if (c.svg_raster_fallback) (void)svg::svg_needs_raster_fallback(text);
  SpanTimer t(c.timing());
  const std::uint64_t bytes = text.size();
  flowable::SvgFlowable f = flowable::SvgFlowable::new_pt(width, height, std::move(text));
  f.pagination_spec = style.pagination;
  f.draw_as_form = c.svg_form_xobjects;
  f = std::move(f).with_tag_role("Figure").with_alt(std::move(alt)).with_fit(std::move(fit));
  if (c.perf) {
    c.perf->log_span_ms("svg.compile", std::nullopt, t.elapsed_ms());
    c.perf->log_counts("svg.compile", std::nullopt, {{"bytes", bytes}});
  }
  return block_item(std::make_unique<flowable::SvgFlowable>(std::move(f)), definite_basis(style.flex_basis));
}

}  // namespace

std::string serialize_svg_node(const Dom& dom, NodeId svg) {
  std::string out;
  write_svg_xml(dom, svg, out);
  return out;
}

std::pair<std::optional<Pt>, std::optional<Pt>> inline_dimensions(std::optional<std::string_view> style_attribute,
                                                                  const style::ComputedStyle* em_style) {
  std::pair<std::optional<Pt>, std::optional<Pt>> out;
  if (!style_attribute) return out;
  auto block = css::parse_declaration_list(*style_attribute);
  if (!block) return out;
  auto visit = [&](const css::Declaration& d) {
    std::string name = base::ascii_lower(d.name);
    std::optional<Pt>* target = name == "width" ? &out.first : name == "height" ? &out.second : nullptr;
    if (!target) return;
    *target = std::nullopt;
    if (css::is_plain_absolute_length(d)) {
      const css::Length& l = d.typed.parts[0].lp.length;
      *target = style::absolute_length_to_pt(l.value, l.unit).value_or(Pt::zero());
    } else if (em_style) {
      *target = font_relative_declaration(d, *em_style);
    }
  };
  for (const auto& d : block->normal) visit(d);
  for (const auto& d : block->important) visit(d);
  return out;
}

namespace {

// The size of an SVG picture from its sizes in order of precedence (inline, attribute, CSS) and its viewBox.
std::pair<Pt, Pt> svg_size(std::optional<Pt> inline_width, std::optional<Pt> inline_height,
                           std::optional<std::string_view> width_attribute,
                           std::optional<std::string_view> height_attribute, std::optional<std::string_view> view_box,
                           std::optional<Pt> css_w, std::optional<Pt> css_h, Pt font_size, Pt root_font_size) {
  std::optional<std::pair<Pt, Pt>> vb_size;
  std::optional<float> ratio;
  if (view_box) {
    std::vector<float> nums;
    std::string_view v = trim_ascii(*view_box);
    size_t i = 0;
    while (i < v.size() && nums.size() < 4) {
      while (i < v.size() && (is_ascii_space(v[i]) || v[i] == ',')) ++i;
      size_t start = i;
      while (i < v.size() && !is_ascii_space(v[i]) && v[i] != ',') ++i;
      if (i > start) {
        if (auto n = parse_f32(v.substr(start, i - start))) nums.push_back(*n);
      }
    }
    if (nums.size() == 4 && std::isfinite(nums[2]) && std::isfinite(nums[3]) && nums[2] > 0 && nums[3] > 0) {
      Pt w = Pt::from_f32(nums[2] * 0.75f);
      Pt h = Pt::from_f32(nums[3] * 0.75f);
      vb_size = std::make_pair(w, h);
      if (h != Pt::zero()) ratio = w.to_f32() / h.to_f32();
    }
  }
  std::optional<Pt> width =
      inline_width ? inline_width : svg_attribute_size(width_attribute, font_size, root_font_size);
  if (!width) width = css_w;
  std::optional<Pt> height =
      inline_height ? inline_height : svg_attribute_size(height_attribute, font_size, root_font_size);
  if (!height) height = css_h;

  auto from_product = [](float v) { return std::isfinite(v) ? Pt::from_f32(v) : Pt::zero(); };
  Pt w, h;
  const bool ratio_ok = ratio && std::isfinite(*ratio) && *ratio > 0.0f;
  if (ratio && !width && height) {
    if (ratio_ok) {
      w = from_product(*ratio * height->to_f32());
      h = *height;
    } else {
      w = kDefaultWidth;
      h = kDefaultHeight;
    }
  } else if (ratio && width && !height) {
    if (ratio_ok) {
      w = *width;
      h = from_product(width->to_f32() / *ratio);
    } else {
      w = kDefaultWidth;
      h = kDefaultHeight;
    }
  } else if (!width && !height) {
    w = vb_size ? vb_size->first : kDefaultWidth;
    h = vb_size ? vb_size->second : kDefaultHeight;
  } else {
    w = width.value_or(kDefaultWidth);
    h = height.value_or(kDefaultHeight);
  }
  const Pt one = Pt::from_milli(1000);
  if (w < one) w = one;
  if (h < one) h = one;
  return {w, h};
}

bool is_percent(const flowable::LengthSpec& l) { return l.kind == flowable::LengthSpec::Kind::Percent; }

// An SVG document's own size: its root's width, height and viewBox as an inline svg element of no style and a
// 12 pt font takes them; none when the text is no SVG document.
std::optional<NaturalSize> svg_natural_size(std::string_view text) {
  const std::optional<xml::Document> doc = xml::Document::parse(text);
  if (!doc) return std::nullopt;
  xml::NodeId root = 0;
  while (root < doc->size() && !doc->is_element(root)) ++root;
  if (root >= doc->size() || doc->local_name(root) != "svg") return std::nullopt;
  const auto [w, h] = svg_size(std::nullopt, std::nullopt, doc->attribute(root, "width"),
                               doc->attribute(root, "height"), doc->attribute(root, "viewBox"), std::nullopt,
                               std::nullopt, kFileFontSize, kFileFontSize);
  // Proportions are kept as milli-point integers; a side past that range is left to today's fixed size.
  if (w.to_milli() > INT32_MAX || h.to_milli() > INT32_MAX) return std::nullopt;
  return NaturalSize{w, h, static_cast<int32_t>(w.to_milli()), static_cast<int32_t>(h.to_milli())};
}

Picture read_picture(Converter& c, std::string_view source) {
  assets::PictureSource read = assets::resolve_picture_source(c.bundle.get(), source);
  Picture p{std::move(read.svg_text), std::move(read.renderable), std::nullopt};
  if (p.svg_text) {
    p.natural = svg_natural_size(*p.svg_text);
  } else if (read.pixel_size) {
    // 1 px = 0.75 pt, exactly 750 milli-points.
    const auto [pw, ph] = *read.pixel_size;
    p.natural = NaturalSize{Pt::from_milli(int64_t{pw} * 750), Pt::from_milli(int64_t{ph} * 750),
                            static_cast<int32_t>(pw), static_cast<int32_t>(ph)};
  }
  return p;
}

const Picture& picture_of(Converter& c, const std::string& source) {
  std::shared_ptr<const Picture>& slot = c.pictures[source];
  if (!slot) slot = std::make_shared<const Picture>(read_picture(c, source));
  return *slot;
}

// The box of a picture with its own proportions when not both sides are given: a missing side follows the
// given one, a percentage width is of the width offered, and with no side the picture's own size is taken and
// narrowed to the width offered. width and height become the box's size when nothing is offered.
flowable::PictureFit fitted_size(const NaturalSize& natural, bool given_width, bool given_height,
                                 float width_fraction, Pt& width, Pt& height) {
  flowable::PictureFit fit = width_fraction > 0.0f ? flowable::PictureFit::of_fraction(width_fraction)
                                                   : flowable::PictureFit{};
  fit.ratio_width = natural.ratio_width;
  fit.ratio_height = natural.ratio_height;
  if (width_fraction > 0.0f) {
    fit.height_from_width = !given_height;
    if (!given_height) height = width.mul_ratio(natural.ratio_height, natural.ratio_width);
  } else if (given_width) {
    height = width.mul_ratio(natural.ratio_height, natural.ratio_width);
  } else if (given_height) {
    width = height.mul_ratio(natural.ratio_width, natural.ratio_height);
  } else {
    width = natural.width;
    height = natural.height;
    fit.shrink_to_width = true;
  }
  return fit;
}

}  // namespace

std::pair<Pt, Pt> resolve_svg_dimensions(std::optional<Pt> inline_width, std::optional<Pt> inline_height,
                                         std::optional<std::string_view> width_attribute,
                                         std::optional<std::string_view> height_attribute,
                                         std::optional<std::string_view> view_box,
                                         const style::ComputedStyle& style) {
  return svg_size(inline_width, inline_height, width_attribute, height_attribute, view_box,
                  style_size(style.width, kDefaultWidth, style), style_size(style.height, kDefaultHeight, style),
                  style.font_size, style.root_font_size);
}

std::vector<LayoutItem> image_items(Converter& c, ElementParts& parts) {
  const style::ComputedStyle& style = parts.style;
  const NodeId n = parts.node;
  auto [inline_w, inline_h] = inline_dimensions(c.dom.attribute(n, "style"));
  std::optional<Pt> style_w = style_size(style.width, Pt::from_milli(300000), style);
  std::optional<Pt> style_h = style_size(style.height, Pt::from_milli(150000), style);
  std::optional<Pt> attr_w = attribute_size(c.dom.attribute(n, "width"));
  std::optional<Pt> attr_h = attribute_size(c.dom.attribute(n, "height"));
  Pt width = inline_w ? *inline_w : attr_w ? *attr_w : style_w ? *style_w : style.font_size * 4.0f;
  Pt height = inline_h ? *inline_h : attr_h ? *attr_h : style_h ? *style_h : style.font_size * 3.0f;

  std::string source = attr_string(c.dom, n, "src").value_or("image");
  std::optional<std::string> alt = attr_string(c.dom, n, "alt");
  if (!alt) alt = attr_string(c.dom, n, "aria-label");
  if (!alt) alt = attr_string(c.dom, n, "title");

  const Picture& picture = picture_of(c, source);
  flowable::PictureFit fit;
  if (picture.natural) {
    const bool width_given = inline_w || attr_w || (style_w && !is_percent(style.width));
    const bool width_fraction = !inline_w && !attr_w && style_w && is_percent(style.width);
    // A percentage height has no height to be a part of, so it follows the width like a missing one.
    const bool height_given = inline_h || attr_h || (style_h && !is_percent(style.height));
    if (!(width_given && height_given)) {
      fit = fitted_size(*picture.natural, width_given, height_given, width_fraction ? style.width.factor : 0.0f,
                        width, height);
    }
  }

  std::vector<LayoutItem> out;
  if (picture.svg_text) {
    out.push_back(svg_item(c, width, height, *picture.svg_text, std::move(alt), style, std::move(fit)));
    return out;
  }
  flowable::ImageFlowable img;
  img.source = picture.renderable.value_or(source);
  img.pagination_spec = style.pagination;
  img.width = width;
  img.height = height;
  img.fit = std::move(fit);
  img = std::move(img).with_tag_role("Figure").with_alt(std::move(alt));
  out.push_back(block_item(std::make_unique<flowable::ImageFlowable>(std::move(img)), definite_basis(style.flex_basis)));
  return out;
}

std::vector<LayoutItem> inline_svg_items(Converter& c, ElementParts& parts) {
  const NodeId n = parts.node;
  std::string text = serialize_svg_node(c.dom, n);
  // The style attribute stays above the width and height attributes for every length those can hold.
  auto [inline_w, inline_h] = inline_dimensions(c.dom.attribute(n, "style"), &parts.style);
  std::optional<std::string_view> view_box = c.dom.attribute(n, "viewBox");
  if (!view_box) view_box = c.dom.attribute(n, "viewbox");
  auto [w, h] = resolve_svg_dimensions(inline_w, inline_h, c.dom.attribute(n, "width"), c.dom.attribute(n, "height"),
                                       view_box, parts.style);
  std::optional<std::string> alt = attr_string(c.dom, n, "aria-label");
  if (!alt) alt = attr_string(c.dom, n, "title");
  std::vector<LayoutItem> out;
  out.push_back(svg_item(c, w, h, std::move(text), std::move(alt), parts.style));
  return out;
}

}  // namespace vellora::html::detail
