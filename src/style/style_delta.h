// Declared values of one declaration block: one optional slot per property, merged into computed styles later.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "layout_values/background.h"
#include "layout_values/layout_modes.h"
#include "layout_values/length.h"
#include "layout_values/pagination.h"
#include "style/computed_style.h"
#include "layout_values/style_values.h"
#include "types/pt.h"
#include "types/values.h"

namespace vellora::style {

// A value or one of the two CSS-wide keyword marks, for slots whose type has no marks of its own.
template <class T>
struct KeywordOr {
  enum class Kind : uint8_t { Value, Inherit, Initial };
  Kind kind = Kind::Value;
  T value{};

  static KeywordOr Of(T v) { return {Kind::Value, std::move(v)}; }
  static KeywordOr Inherit() { return {Kind::Inherit, T{}}; }
  static KeywordOr Initial() { return {Kind::Initial, T{}}; }
  bool operator==(const KeywordOr&) const = default;
};

// A font size still to be resolved: pt plus factors (fixed point, 32 fraction bits) of the parent's font size,
// the root font size, the viewport width and height, and the smaller and the larger viewport side.
struct FontCalc {
  types::Pt pt;
  int64_t em = 0;
  int64_t rem = 0;
  int64_t vw = 0;
  int64_t vh = 0;
  int64_t vmin = 0;
  int64_t vmax = 0;
  bool operator==(const FontCalc&) const = default;
};

// The declared font size.
struct FontSizeSpec {
  enum class Kind : uint8_t { Points, Scale, Calc, Inherit, Initial };
  Kind kind = Kind::Points;
  types::Pt points;
  int64_t scale = 0;  // Scale: factor of the parent's font size, 32 fraction bits
  FontCalc calc;

  static FontSizeSpec Points(types::Pt p) { return {Kind::Points, p, 0, {}}; }
  static FontSizeSpec Scale(int64_t fixed) { return {Kind::Scale, {}, fixed, {}}; }
  static FontSizeSpec Calc(const FontCalc& c) { return {Kind::Calc, {}, 0, c}; }
  static FontSizeSpec Inherit() { return {Kind::Inherit, {}, 0, {}}; }
  static FontSizeSpec Initial() { return {Kind::Initial, {}, 0, {}}; }
  bool operator==(const FontSizeSpec&) const = default;
};

// A declared colour: an opaque value or a keyword.
struct ColorSpec {
  enum class Kind : uint8_t { Value, Inherit, Initial, CurrentColor };
  Kind kind = Kind::Value;
  types::Color color;

  static ColorSpec Value(types::Color c) { return {Kind::Value, c}; }
  static ColorSpec Inherit() { return {Kind::Inherit, {}}; }
  static ColorSpec Initial() { return {Kind::Initial, {}}; }
  static ColorSpec CurrentColor() { return {Kind::CurrentColor, {}}; }
  bool operator==(const ColorSpec&) const = default;
};

// The declared font family.
struct FontSpec {
  enum class Kind : uint8_t { Families, Inherit, Initial };
  Kind kind = Kind::Families;
  FontStack families;

  static FontSpec Families(FontStack f) { return {Kind::Families, std::move(f)}; }
  static FontSpec Inherit() { return {Kind::Inherit, {}}; }
  static FontSpec Initial() { return {Kind::Initial, {}}; }
  bool operator==(const FontSpec&) const = default;
};

// The declared text decoration.
struct TextDecorationSpec {
  enum class Kind : uint8_t { Lines, Inherit, Initial };
  Kind kind = Kind::Lines;
  TextDecorationLines lines;

  static TextDecorationSpec Lines(TextDecorationLines l) { return {Kind::Lines, l}; }
  static TextDecorationSpec Inherit() { return {Kind::Inherit, {}}; }
  static TextDecorationSpec Initial() { return {Kind::Initial, {}}; }
  bool operator==(const TextDecorationSpec&) const = default;
};

// The declared content of a ::before or ::after box.
struct ContentSpec {
  enum class Kind : uint8_t { None, Text, Inherit, Initial };
  Kind kind = Kind::None;
  std::string text;

  static ContentSpec None() { return {}; }
  static ContentSpec Text(std::string t) { return {Kind::Text, std::move(t)}; }
  static ContentSpec Inherit() { return {Kind::Inherit, {}}; }
  static ContentSpec Initial() { return {Kind::Initial, {}}; }
  bool operator==(const ContentSpec&) const = default;
};

// A declared transform, translate, rotate or scale list; an empty list means none.
struct TransformListSpec {
  enum class Kind : uint8_t { Ops, Inherit, Initial };
  Kind kind = Kind::Ops;
  std::vector<TransformOp> ops;

  static TransformListSpec Ops(std::vector<TransformOp> o) { return {Kind::Ops, std::move(o)}; }
  static TransformListSpec Inherit() { return {Kind::Inherit, {}}; }
  static TransformListSpec Initial() { return {Kind::Initial, {}}; }
  bool operator==(const TransformListSpec&) const = default;
};

// A declared clip-path: an inset, none, or a keyword mark (initial and unset give Initial).
struct ClipPathValue {
  enum class Kind : uint8_t { Inset, None, Inherit, Initial };
  Kind kind = Kind::None;
  ClipPathSpec inset;

  static ClipPathValue Inset(const ClipPathSpec& s) { return {Kind::Inset, s}; }
  static ClipPathValue None() { return {}; }
  static ClipPathValue Inherit() { return {Kind::Inherit, {}}; }
  static ClipPathValue Initial() { return {Kind::Initial, {}}; }
  bool operator==(const ClipPathValue&) const = default;
};

// A length that a var() reference stands for: the referenced name times a constant factor.
struct LengthVarExpr {
  std::string name;
  float factor = 1.0f;
  bool operator==(const LengthVarExpr&) const = default;
};

// The var() reference of one edge of an edge delta.
using EdgeVar = LengthVarExpr;

// The declared values of one four-edge property (margin, padding, border width).
struct EdgeDelta {
  // One edge: a declared length (marks included) and a reference applied after the lengths.
  struct Side {
    std::optional<flowable::LengthSpec> length;
    std::optional<EdgeVar> reference;
    bool operator==(const Side&) const = default;
  };
  // Top, right, bottom, left.
  std::array<Side, 4> sides;
  bool operator==(const EdgeDelta&) const = default;
};

// Edge indices of edge deltas and box edges.
inline constexpr size_t kTop = 0;
inline constexpr size_t kRight = 1;
inline constexpr size_t kBottom = 2;
inline constexpr size_t kLeft = 3;

// The declared values of one declaration block; a default-made delta declares nothing. Copies are deep
// (shared family names stay shared). Its pending expressions and custom properties are those declared here.
struct StyleDelta : PendingVarSlots, CustomPropertyMaps {
  // Font and text.
  std::optional<FontSizeSpec> font_size;
  std::optional<LineHeightSpec> line_height;
  std::optional<FontSpec> font_family;
  std::optional<uint16_t> font_weight;
  std::optional<FontStyleMode> font_style;
  std::optional<TextTransformMode> text_transform;
  std::optional<TextDecorationSpec> text_decoration;
  std::optional<KeywordOr<TextOverflowMode>> text_overflow;
  std::optional<TextAlignMode> text_align;
  std::optional<VerticalAlignMode> vertical_align;
  std::optional<KeywordOr<WhiteSpaceMode>> white_space;
  std::optional<flowable::WordBreakMode> word_break;
  std::optional<ListStyleTypeMode> list_style_type;
  std::optional<flowable::LengthSpec> letter_spacing;
  std::optional<ColorSpec> color;
  std::optional<ContentSpec> content;

  // Box, border and paint.
  std::optional<KeywordOr<DisplayMode>> display;
  std::optional<PositionMode> position;
  std::optional<types::BoxSizingMode> box_sizing;
  std::optional<OverflowMode> overflow;
  std::optional<int32_t> z_index;
  std::optional<flowable::LengthSpec> width;
  std::optional<flowable::LengthSpec> height;
  std::optional<flowable::LengthSpec> min_width;
  std::optional<flowable::LengthSpec> min_height;
  std::optional<flowable::LengthSpec> max_width;
  std::optional<flowable::LengthSpec> max_height;
  std::optional<flowable::LengthSpec> inset_left;
  std::optional<flowable::LengthSpec> inset_top;
  std::optional<flowable::LengthSpec> inset_right;
  std::optional<flowable::LengthSpec> inset_bottom;
  EdgeDelta margin;
  EdgeDelta padding;
  EdgeDelta border_width;
  std::optional<std::array<flowable::LengthSpec, 4>> border_radius;
  std::optional<std::array<flowable::LengthSpec, 2>> border_spacing;
  std::optional<flowable::BorderCollapseMode> border_collapse;
  std::optional<CaptionSideMode> caption_side;
  std::optional<flowable::TableLayoutMode> table_layout;
  // Top, right, bottom, left: unset, visible line, or no line.
  std::array<std::optional<bool>, 4> border_style_visible;
  std::optional<ColorSpec> background;
  std::optional<ColorSpec> border_color;
  std::optional<ColorSpec> border_top_color;
  std::optional<ColorSpec> border_right_color;
  std::optional<ColorSpec> border_bottom_color;
  std::optional<ColorSpec> border_left_color;
  std::optional<flowable::BackgroundPaint> background_paint;
  std::optional<BoxShadowSpec> box_shadow;
  std::optional<types::PaintFilterSpec> paint_filter;
  std::optional<types::PaintFilterSpec> backdrop_filter;
  std::optional<types::MixBlendMode> mix_blend_mode;
  std::optional<ClipPathValue> clip_path;
  std::optional<KeywordOr<TransformOrigin>> transform_origin;
  std::optional<TransformListSpec> transform;
  std::optional<TransformListSpec> translate;
  std::optional<TransformListSpec> rotate;
  std::optional<TransformListSpec> scale;

  // Flex, grid and pagination.
  std::optional<FlexDirectionMode> flex_direction;
  std::optional<FlexWrapMode> flex_wrap;
  std::optional<AlignContentMode> justify_content;
  std::optional<AlignContentMode> align_content;
  std::optional<AlignItemsMode> align_items;
  std::optional<AlignSelfMode> align_self;
  std::optional<flowable::LengthSpec> flex_basis;
  std::optional<flowable::LengthSpec> gap;
  std::optional<int32_t> order;
  std::optional<float> flex_grow;
  std::optional<float> flex_shrink;
  std::optional<uint64_t> grid_columns;
  std::optional<uint64_t> grid_rows;
  std::optional<uint64_t> grid_column_start;
  std::optional<uint64_t> grid_row_start;
  std::optional<flowable::BreakAfter> break_before;
  std::optional<flowable::BreakAfter> break_after;
  std::optional<flowable::BreakInside> break_inside;
  std::optional<uint64_t> orphans;
  std::optional<uint64_t> widows;

  // True when the block declares nothing at all: every slot absent and every map empty.
  bool is_empty() const;

  bool operator==(const StyleDelta&) const = default;
};

// A float factor as 32-bit fixed point (nearest, ties to even); refuses NaN, infinities and magnitudes of 2^31
// and more, which the representation cannot hold.
std::optional<int64_t> fixed_from_f32(float v);

// The fixed-point product a x b: the exact product shifted right by 32 (towards minus infinity), clamped to the
// signed 64-bit range.
int64_t fixed_mul(int64_t a, int64_t b);

}  // namespace vellora::style
