// The computed style of one element: one plain record with a field per supported property, and its initial values.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "layout_values/background.h"
#include "layout_values/layout_modes.h"
#include "layout_values/length.h"
#include "layout_values/pagination.h"
#include "layout_values/text_style.h"
#include "layout_values/style_values.h"
#include "types/pt.h"
#include "types/values.h"

namespace vellora::style {

// A font family name shared between styles and text settings; never changed once made.
using SharedName = flowable::SharedString;
// Font family names, the first preferred.
using FontStack = std::vector<SharedName>;

// Custom-property maps, keyed by the lower-cased name with its leading "--".
using CustomLengthMap = std::unordered_map<std::string, flowable::LengthSpec>;
using CustomColorMap = std::unordered_map<std::string, types::Color>;
using CustomAlphaMap = std::unordered_map<std::string, float>;
using CustomTextMap = std::unordered_map<std::string, std::string>;
using CustomFontStackMap = std::unordered_map<std::string, FontStack>;

// A new shared family name.
SharedName make_shared_name(std::string name);

// line-height as declared or computed; a computed style holds only Normal, Number or Length.
struct LineHeightSpec {
  enum class Kind : uint8_t { Normal, Number, Length, Inherit, Initial };
  Kind kind = Kind::Normal;
  float number = 0.0f;  // Number: a multiple of the font size
  types::Pt length;     // Length: an absolute line height

  static LineHeightSpec Normal() { return {}; }
  static LineHeightSpec Number(float n) { return {Kind::Number, n, {}}; }
  static LineHeightSpec Length(types::Pt p) { return {Kind::Length, 0.0f, p}; }
  static LineHeightSpec Inherit() { return {Kind::Inherit, 0.0f, {}}; }
  static LineHeightSpec Initial() { return {Kind::Initial, 0.0f, {}}; }
  bool operator==(const LineHeightSpec&) const = default;
};

// The three text-decoration lines.
struct TextDecorationLines {
  bool underline = false;
  bool overline = false;
  bool line_through = false;
  bool operator==(const TextDecorationLines&) const = default;
};

// Four lengths in CSS edge order: top, right, bottom, left.
struct BoxEdges {
  flowable::LengthSpec top;
  flowable::LengthSpec right;
  flowable::LengthSpec bottom;
  flowable::LengthSpec left;

  // Edge i in the order top, right, bottom, left.
  flowable::LengthSpec& operator[](size_t i) { return i == 0 ? top : i == 1 ? right : i == 2 ? bottom : left; }
  const flowable::LengthSpec& operator[](size_t i) const {
    return i == 0 ? top : i == 1 ? right : i == 2 ? bottom : left;
  }
  static BoxEdges all(const flowable::LengthSpec& l) { return {l, l, l, l}; }
  bool operator==(const BoxEdges&) const = default;
};

// The pending var() expressions of a style or a delta: lower-cased value texts holding "var(", or referenced
// names, kept per property until the cascade resolves them after all declarations.
struct PendingVarSlots {
  std::optional<std::string> color_var;
  std::optional<std::string> background_var;
  std::optional<std::string> border_color_var;
  std::optional<std::string> border_top_color_var;
  std::optional<std::string> border_right_color_var;
  std::optional<std::string> border_bottom_color_var;
  std::optional<std::string> border_left_color_var;
  std::optional<std::string> font_family_var;
  std::optional<std::string> width_var;
  std::optional<std::string> height_var;
  std::optional<std::string> min_width_var;
  std::optional<std::string> min_height_var;
  std::optional<std::string> max_width_var;
  std::optional<std::string> max_height_var;
  std::optional<std::string> translate_var;
  std::optional<std::string> rotate_var;
  std::optional<std::string> scale_var;
  std::optional<std::string> transform_var;
  std::optional<std::string> inset_left_var;
  std::optional<std::string> inset_top_var;
  std::optional<std::string> inset_right_var;
  std::optional<std::string> inset_bottom_var;
  std::optional<std::string> flex_basis_var;
  std::optional<std::string> gap_var;
  bool operator==(const PendingVarSlots&) const = default;
};

// The six custom-property maps of a style or a delta; in a computed style a name is in at most one of lengths,
// colours, var refs and font stacks.
struct CustomPropertyMaps {
  CustomLengthMap custom_lengths;
  CustomColorMap custom_colors;
  CustomAlphaMap custom_color_alphas;
  CustomTextMap custom_var_refs;
  CustomTextMap custom_raw_texts;
  CustomFontStackMap custom_font_stacks;
  bool operator==(const CustomPropertyMaps&) const = default;
};

// The resolved style of one element; copied whole, owns its lists, texts and maps.
struct ComputedStyle : PendingVarSlots, CustomPropertyMaps {
  // Fields printed by the style debug output, in the order of its keys.
  DisplayMode display = DisplayMode::Inline;
  PositionMode position = PositionMode::Static;
  types::Pt font_size;
  LineHeightSpec line_height;
  uint16_t font_weight = 400;
  FontStyleMode font_style = FontStyleMode::Normal;
  TextTransformMode text_transform = TextTransformMode::None;
  std::vector<TransformOp> transform;
  TransformOrigin transform_origin;
  TextDecorationLines text_decoration;
  TextOverflowMode text_overflow = TextOverflowMode::Clip;
  TextAlignMode text_align = TextAlignMode::Left;
  VerticalAlignMode vertical_align = VerticalAlignMode::Top;
  WhiteSpaceMode white_space = WhiteSpaceMode::Normal;
  ListStyleTypeMode list_style_type = ListStyleTypeMode::Auto;
  types::Color color;
  std::optional<types::Color> background;
  std::optional<flowable::BackgroundPaint> background_paint;
  std::optional<ClipPathSpec> clip_path_inset;
  std::optional<types::PaintFilterSpec> paint_filter;
  std::optional<types::PaintFilterSpec> backdrop_filter;
  types::MixBlendMode mix_blend_mode = types::MixBlendMode::Normal;
  BoxEdges border_width = BoxEdges::all(flowable::LengthSpec::Points({}));
  std::optional<types::Color> border_color;
  std::optional<types::Color> border_top_color;
  std::optional<types::Color> border_right_color;
  std::optional<types::Color> border_bottom_color;
  std::optional<types::Color> border_left_color;
  flowable::BorderCollapseMode border_collapse = flowable::BorderCollapseMode::Separate;
  CaptionSideMode caption_side = CaptionSideMode::Top;
  // Horizontal, then vertical.
  std::array<flowable::LengthSpec, 2> border_spacing = {flowable::LengthSpec::Points({}),
                                                        flowable::LengthSpec::Points({})};
  flowable::TableLayoutMode table_layout = flowable::TableLayoutMode::Auto;
  // Top-left, top-right, bottom-right, bottom-left.
  std::array<flowable::LengthSpec, 4> border_radius = {
      flowable::LengthSpec::Points({}), flowable::LengthSpec::Points({}), flowable::LengthSpec::Points({}),
      flowable::LengthSpec::Points({})};
  BoxEdges margin = BoxEdges::all(flowable::LengthSpec::Points({}));
  BoxEdges padding = BoxEdges::all(flowable::LengthSpec::Points({}));
  flowable::LengthSpec width;
  flowable::LengthSpec max_width;
  flowable::LengthSpec min_width;
  flowable::LengthSpec height;
  flowable::LengthSpec min_height;
  flowable::LengthSpec max_height;
  types::BoxSizingMode box_sizing = types::BoxSizingMode::ContentBox;
  flowable::LengthSpec inset_left;
  flowable::LengthSpec inset_top;
  flowable::LengthSpec inset_right;
  flowable::LengthSpec inset_bottom;
  flowable::LengthSpec gap = flowable::LengthSpec::Points({});
  std::optional<uint64_t> grid_columns;
  std::optional<uint64_t> grid_rows;
  std::optional<uint64_t> grid_column_start;
  std::optional<uint64_t> grid_row_start;
  FlexDirectionMode flex_direction = FlexDirectionMode::Row;
  FlexWrapMode flex_wrap = FlexWrapMode::NoWrap;
  AlignContentMode justify_content = AlignContentMode::FlexStart;
  AlignItemsMode align_items = AlignItemsMode::Stretch;
  AlignSelfMode align_self = AlignSelfMode::Auto;
  AlignContentMode align_content = AlignContentMode::FlexStart;
  flowable::LengthSpec flex_basis;
  int32_t order = 0;
  float flex_grow = 0.0f;
  float flex_shrink = 1.0f;
  OverflowMode overflow = OverflowMode::Visible;

  // Fields the debug output does not print.
  FontStack font_stack;
  SharedName font_name;
  types::Pt letter_spacing;
  types::Pt root_font_size;
  flowable::WordBreakMode word_break = flowable::WordBreakMode::Normal;
  // Top, right, bottom, left: whether the side's declared line style is a visible one.
  std::array<bool, 4> border_style_visible = {false, false, false, false};
  std::optional<BoxShadowSpec> box_shadow;
  int32_t z_index = 0;
  std::optional<std::string> content;
  flowable::PaginationSpec pagination;
  std::vector<TransformOp> transform_ops;
  std::vector<TransformOp> translate_ops;
  std::vector<TransformOp> rotate_ops;
  std::vector<TransformOp> scale_ops;

  // Rebuilds `transform` as translate, rotate, scale, then transform operations.
  void rebuild_transform();

  // The text settings of this style: the font stack split into name and fallbacks, a numeric line height.
  flowable::TextStyle to_text_style() const;
  // Top, right, bottom, left border colours: each side's own, else `border_color`, else `fallback`.
  std::array<types::Color, 4> resolved_border_colors(types::Color fallback) const;

  // Field by field; family names compare by the shared text they point to, not by its value.
  bool operator==(const ComputedStyle&) const = default;
};

// The initial style for a base font size (12 pt for every resolver): it is both font_size and root_font_size.
ComputedStyle default_style(types::Pt base_font_size);

// The base font size of every style resolver.
inline constexpr int32_t kBaseFontSizePt = 12;

}  // namespace vellora::style
