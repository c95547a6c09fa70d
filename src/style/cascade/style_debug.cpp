// Style debug texts: number printers, lengths, filters, transforms and the computed-style JSON object.
#include "style/cascade/style_debug.h"

#include <cmath>
#include <string_view>

#include "base/number_text.h"
#include "debug/json.h"

namespace vellora::style {

namespace {

using flowable::LengthSpec;

// Widens the float to double and prints it with a fixed count of decimals through
// base::append_fixed: three here, six in append_dec6. Points go through the same three-decimal
// path after to_f32.
void append_dec3(std::string& out, float v) { base::append_fixed(out, static_cast<double>(v), 3); }
void append_dec6(std::string& out, float v) { base::append_fixed(out, static_cast<double>(v), 6); }
void append_pt(std::string& out, types::Pt p) { append_dec3(out, p.to_f32()); }

// Adds the opening and closing double quotes itself. debug::append_json_escaped only escapes the
// body, so every JSON string key and value in this file goes through here.
void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  debug::append_json_escaped(out, text);
  out += '"';
}

// Each kind prints its own unit. Percent factors are stored as fractions and scaled by 100, so a
// factor of 0.25 prints as 25 with three decimals, then "%". Calc always prints all four terms in
// the fixed order pt, %, em, rem, even when a term is zero.
void append_length(std::string& out, const LengthSpec& l) {
  switch (l.kind) {
    case LengthSpec::Kind::Auto:
      out += "auto";
      break;
    case LengthSpec::Kind::Points:
      append_pt(out, l.pt);
      out += "pt";
      break;
    case LengthSpec::Kind::Percent:
      append_dec3(out, l.factor * 100.0f);
      out += '%';
      break;
    case LengthSpec::Kind::Em:
      append_dec3(out, l.factor);
      out += "em";
      break;
    case LengthSpec::Kind::Rem:
      append_dec3(out, l.factor);
      out += "rem";
      break;
    case LengthSpec::Kind::Calc:
      out += "calc(";
      append_pt(out, l.calc.pt);
      out += "pt + ";
      append_dec3(out, l.calc.percent * 100.0f);
      out += "% + ";
      append_dec3(out, l.calc.em);
      out += "em + ";
      append_dec3(out, l.calc.rem);
      out += "rem)";
      break;
    case LengthSpec::Kind::Inherit:
      out += "inherit";
      break;
    case LengthSpec::Kind::Initial:
      out += "initial";
      break;
  }
}

// Maps a colour channel to 0..255. NaN becomes 0, values outside [0, 1] are clamped, and the
// scaled value is rounded half away from zero. For example, 0.5 gives 127.5, which rounds to 128,
// and 1.7 clamps to 1 and gives 255.
int channel_byte(float c) {
  if (std::isnan(c)) return 0;
  float clamped = c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
  return static_cast<int>(std::round(static_cast<double>(clamped * 255.0f)));
}

// Prints the stops in a struct-like debug form, separated by ", ". Only the offset and the r, g
// and b channels of each stop's colour are written, each through base::format_debug_float.
void append_stops(std::string& out, const std::vector<types::ShadingStop>& stops) {
  out += "stops: [";
  for (size_t i = 0; i < stops.size(); ++i) {
    if (i > 0) out += ", ";
    const auto& s = stops[i];
    out += "ShadingStop { offset: " + base::format_debug_float(s.offset) +
           ", color: Color { r: " + base::format_debug_float(s.color.r) +
           ", g: " + base::format_debug_float(s.color.g) + ", b: " + base::format_debug_float(s.color.b) + " } }";
  }
  out += ']';
}

// Gives the printed name of each enum value. An unlisted MixBlendMode value yields "?". The
// two-valued overloads below test a single value and treat anything else as the other name.
std::string_view variant_name(types::MixBlendMode m) {
  switch (m) {
    case types::MixBlendMode::Normal:
      return "Normal";
    case types::MixBlendMode::Multiply:
      return "Multiply";
    case types::MixBlendMode::Screen:
      return "Screen";
  }
  return "?";
}
std::string_view variant_name(types::BoxSizingMode m) {
  return m == types::BoxSizingMode::BorderBox ? "BorderBox" : "ContentBox";
}
std::string_view variant_name(flowable::BorderCollapseMode m) {
  return m == flowable::BorderCollapseMode::Collapse ? "Collapse" : "Separate";
}
std::string_view variant_name(flowable::TableLayoutMode m) {
  return m == flowable::TableLayoutMode::Fixed ? "Fixed" : "Auto";
}

// Member helpers of the style object: key, colon, value.
class Members {
 public:
  // Writes the key and then the value text verbatim, with no quoting. It is used for numbers and
  // for the JSON literal null.
  void raw(std::string_view key, std::string_view value) {
    open(key);
    out_ += value;
  }
  void string(std::string_view key, std::string_view value) {
    open(key);
    append_json_string(out_, value);
  }
  template <class E>
  void mode(std::string_view key, E m) {
    string(key, variant_name(m));
  }
  void pt(std::string_view key, types::Pt p) {
    open(key);
    append_pt(out_, p);
  }
  void dec3(std::string_view key, float v) {
    open(key);
    debug::append_json_fixed(out_, static_cast<double>(v), 3);
  }
  // A length is emitted as a quoted JSON string holding length_spec_debug's text, not as a number.
  void length(std::string_view key, const LengthSpec& l) { string(key, length_spec_debug(l)); }
  // When the colour is present it is written as a quoted hex string; when absent it is written as
  // an unquoted null.
  void opt_color(std::string_view key, const std::optional<types::Color>& c) {
    if (c) {
      string(key, color_hex_debug(*c));
    } else {
      raw(key, "null");
    }
  }
  // A present value is written as an unquoted decimal number; an absent one as null.
  void opt_u64(std::string_view key, const std::optional<uint64_t>& v) {
    raw(key, v ? std::to_string(*v) : std::string("null"));
  }
  void opt_filter(std::string_view key, const std::optional<types::PaintFilterSpec>& f) {
    if (f) {
      string(key, filter_spec_debug(*f));
    } else {
      raw(key, "null");
    }
  }
  // Returns a closed copy and leaves out_ open. A second call gives the same text, but members
  // added after a call will not appear in the earlier result.
  std::string finish() { return out_ + "}"; }

 private:
  // A comma is needed before every key except the first. out_ holds just "{" (size 1) only until
  // the first member is opened. Keys are not checked for duplicates.
  void open(std::string_view key) {
    out_ += out_.size() == 1 ? "" : ",";
    append_json_string(out_, key);
    out_ += ':';
  }
  // Starts as "{" and only grows; open relies on this starting size.
  std::string out_ = "{";
};

// Resolves line height to points. A Number multiplies the font size, and a Length is used as
// given. Any other kind falls back to scaling the font size by 6/5, so a 10pt font gives 12pt. The
// result is printed without a unit and emitted raw.
std::string line_height_text(const ComputedStyle& s) {
  types::Pt h;
  switch (s.line_height.kind) {
    case LineHeightSpec::Kind::Number:
      h = s.font_size * s.line_height.number;
      break;
    case LineHeightSpec::Kind::Length:
      h = s.line_height.length;
      break;
    default:
      h = s.font_size.mul_ratio(6, 5);
      break;
  }
  std::string out;
  append_pt(out, h);
  return out;
}

// An empty list prints "none"; otherwise the operations are joined by single spaces in list order.
std::string transform_list_text(const std::vector<TransformOp>& ops) {
  if (ops.empty()) return "none";
  std::string out;
  for (size_t i = 0; i < ops.size(); ++i) {
    if (i > 0) out += ' ';
    out += transform_op_debug(ops[i]);
  }
  return out;
}

// Words always appear in the fixed order underline, overline, line-through, whatever order they
// were set in. When no flag is on, the text is "none".
std::string decoration_text(const TextDecorationLines& d) {
  std::string out;
  auto add = [&](bool on, std::string_view word) {
    if (!on) return;
    if (!out.empty()) out += ' ';
    out += word;
  };
  add(d.underline, "underline");
  add(d.overline, "overline");
  add(d.line_through, "line-through");
  return out.empty() ? "none" : out;
}

// Prints all N lengths, separated by single spaces, in array order.
template <size_t N>
std::string lengths_text(const std::array<LengthSpec, N>& lengths) {
  std::string out;
  for (size_t i = 0; i < N; ++i) {
    if (i > 0) out += ' ';
    append_length(out, lengths[i]);
  }
  return out;
}

}  // namespace

std::string length_spec_debug(const LengthSpec& length) {
  std::string out;
  append_length(out, length);
  return out;
}

// Prints the edges in the order top, right, bottom, left, as in a four-value CSS shorthand.
std::string edges_debug(const BoxEdges& edges) {
  return lengths_text(std::array<LengthSpec, 4>{edges.top, edges.right, edges.bottom, edges.left});
}

// Blur is printed only when its raw value is positive, so a zero or negative radius prints
// nothing. Saturate is printed only when it differs from 1 by more than 1e-6. When both appear
// they are space-separated; when neither does, the text is "none".
std::string filter_spec_debug(const types::PaintFilterSpec& filter) {
  std::string out;
  if (filter.blur_radius.raw() > 0) {
    out += "blur(";
    append_pt(out, filter.blur_radius);
    out += "pt)";
  }
  // NaN compares false, so a NaN factor adds nothing.
  if (std::fabs(filter.saturate - 1.0f) > 1e-6f) {
    if (!out.empty()) out += ' ';
    out += "saturate(";
    append_dec3(out, filter.saturate);
    out += ')';
  }
  return out.empty() ? "none" : out;
}

// Translate prints its two lengths with units. Scale prints unitless six-decimal factors, while
// rotate and skew print angles in radians. Any alternative not tested earlier falls through to the
// last branch and is printed as a matrix.
std::string transform_op_debug(const TransformOp& op) {
  std::string out;
  std::visit(
      [&out](const auto& o) {
        using T = std::decay_t<decltype(o)>;
        if constexpr (std::is_same_v<T, TransformOp::Translate>) {
          out += "translate(";
          append_length(out, o.x);
          out += ", ";
          append_length(out, o.y);
          out += ')';
        } else if constexpr (std::is_same_v<T, TransformOp::Scale>) {
          out += "scale(";
          append_dec6(out, o.x);
          out += ", ";
          append_dec6(out, o.y);
          out += ')';
        } else if constexpr (std::is_same_v<T, TransformOp::Rotate>) {
          out += "rotate(";
          append_dec6(out, o.angle);
          out += "rad)";
        } else if constexpr (std::is_same_v<T, TransformOp::Skew>) {
          out += "skew(";
          append_dec6(out, o.x);
          out += "rad, ";
          append_dec6(out, o.y);
          out += "rad)";
        } else {
          out += "matrix(";
          // Each of a through d is followed by ", ", so the loop also supplies the separator
          // before e. The translation terms e and f are printed in points.
          for (float v : {o.a, o.b, o.c, o.d}) {
            append_dec6(out, v);
            out += ", ";
          }
          append_pt(out, o.e);
          out += "pt, ";
          append_pt(out, o.f);
          out += "pt)";
        }
      },
      op.op);
  return out;
}

// Produces lowercase "#rrggbb" with two hex digits per channel and no alpha. For example, r = 1, g
// = 0.5, b = 0 gives 255, 128 and 0, which prints "#ff8000".
std::string color_hex_debug(const types::Color& color) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "#";
  for (float c : {color.r, color.g, color.b}) {
    int b = channel_byte(c);
    // channel_byte keeps b within 0..255, so b >> 4 and b & 15 both index within the sixteen
    // digits.
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

// Each gradient kind writes its header fields and then its stops. The final branch covers every
// alternative not matched before it, so each alternative must have a stops member.
std::string background_paint_debug(const flowable::BackgroundPaint& paint) {
  std::string out;
  std::visit(
      [&out](const auto& g) {
        using T = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<T, flowable::LinearGradient>) {
          out += "LinearGradient { angle_deg: " + base::format_debug_float(g.angle_deg) + ", ";
        } else if constexpr (std::is_same_v<T, flowable::RadialGradient>) {
          out += "RadialGradient { center_x_pct: " + base::format_debug_float(g.center_x_pct) +
                 ", center_y_pct: " + base::format_debug_float(g.center_y_pct) + ", ";
        } else {
          out += "ConicGradient { start_angle_deg: " + base::format_debug_float(g.start_angle_deg) +
                 ", center_x_pct: " + base::format_debug_float(g.center_x_pct) +
                 ", center_y_pct: " + base::format_debug_float(g.center_y_pct) + ", ";
        }
        append_stops(out, g.stops);
        out += " }";
      },
      paint.kind);
  return out;
}

// Elements are escaped and quoted, then joined with a bare comma and no space.
std::string json_array(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += ',';
    append_json_string(out, texts[i]);
  }
  return out + "]";
}

// An absent value yields the unquoted literal null rather than an empty string.
std::string json_opt_string(std::optional<std::string> text) {
  if (!text) return "null";
  std::string out;
  append_json_string(out, *text);
  return out;
}

// Keys appear in exactly this call order, since Members appends them in sequence. Any consumer
// that compares texts depends on that order.
std::string debug_style_json(const ComputedStyle& s) {
  Members m;
  m.mode("display", s.display);
  m.mode("position", s.position);
  m.pt("font_size", s.font_size);
  m.raw("line_height", line_height_text(s));
  m.raw("font_weight", std::to_string(s.font_weight));
  m.mode("font_style", s.font_style);
  m.mode("text_transform", s.text_transform);
  m.string("transform", transform_list_text(s.transform));
  m.string("transform_origin", length_spec_debug(s.transform_origin.x) + " " + length_spec_debug(s.transform_origin.y));
  m.string("text_decoration", decoration_text(s.text_decoration));
  m.mode("text_overflow", s.text_overflow);
  m.mode("text_align", s.text_align);
  m.mode("vertical_align", s.vertical_align);
  m.mode("white_space", s.white_space);
  m.mode("list_style_type", s.list_style_type);
  m.string("color", color_hex_debug(s.color));
  m.opt_color("background", s.background);
  // Unlike the other optional fields, background_paint is left out of the object entirely when
  // absent, rather than written as null.
  if (s.background_paint) m.string("background_paint", background_paint_debug(*s.background_paint));
  // The inset is printed as four lengths in the order top, right, bottom, left; when there is no
  // inset the key is written as null.
  if (s.clip_path_inset) {
    const auto& c = *s.clip_path_inset;
    m.string("clip_path_inset", lengths_text(std::array<LengthSpec, 4>{c.top, c.right, c.bottom, c.left}));
  } else {
    m.raw("clip_path_inset", "null");
  }
  m.opt_filter("paint_filter", s.paint_filter);
  m.opt_filter("backdrop_filter", s.backdrop_filter);
  m.mode("mix_blend_mode", s.mix_blend_mode);
  m.string("border_width", edges_debug(s.border_width));
  m.opt_color("border_color", s.border_color);
  m.opt_color("border_top_color", s.border_top_color);
  m.opt_color("border_right_color", s.border_right_color);
  m.opt_color("border_bottom_color", s.border_bottom_color);
  m.opt_color("border_left_color", s.border_left_color);
  m.mode("border_collapse", s.border_collapse);
  m.mode("caption_side", s.caption_side);
  m.string("border_spacing", lengths_text(s.border_spacing));
  m.mode("table_layout", s.table_layout);
  m.string("border_radius", lengths_text(s.border_radius));
  m.string("margin", edges_debug(s.margin));
  m.string("padding", edges_debug(s.padding));
  m.length("width", s.width);
  m.length("max_width", s.max_width);
  m.length("min_width", s.min_width);
  m.length("height", s.height);
  m.length("min_height", s.min_height);
  m.length("max_height", s.max_height);
  m.mode("box_sizing", s.box_sizing);
  m.length("inset_left", s.inset_left);
  m.length("inset_top", s.inset_top);
  m.length("inset_right", s.inset_right);
  m.length("inset_bottom", s.inset_bottom);
  m.length("gap", s.gap);
  m.opt_u64("grid_columns", s.grid_columns);
  m.opt_u64("grid_rows", s.grid_rows);
  m.opt_u64("grid_column_start", s.grid_column_start);
  m.opt_u64("grid_row_start", s.grid_row_start);
  m.mode("flex_direction", s.flex_direction);
  m.mode("flex_wrap", s.flex_wrap);
  m.mode("justify_content", s.justify_content);
  m.mode("align_items", s.align_items);
  m.mode("align_self", s.align_self);
  m.mode("align_content", s.align_content);
  m.length("flex_basis", s.flex_basis);
  m.raw("order", std::to_string(s.order));
  m.dec3("flex_grow", s.flex_grow);
  m.dec3("flex_shrink", s.flex_shrink);
  m.mode("overflow", s.overflow);
  return m.finish();
}

// Builds a selector-like label: the tag, then "#id" when an id is set, then ".class" for each
// class. ":nth-child(child_index)" is added only when sibling_count is non-zero, with child_index
// printed as stored.
std::string format_element_segment(const ElementInfo& element) {
  std::string out = element.tag;
  if (element.id) out += "#" + *element.id;
  for (const std::string& c : element.classes) out += "." + c;
  if (element.sibling_count != 0) out += ":nth-child(" + std::to_string(element.child_index) + ")";
  return out;
}

}  // namespace vellora::style
