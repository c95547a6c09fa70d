// Applying a style delta to a computed style, step by step in a fixed order.
#include "style/declarations/apply_delta.h"

#include <algorithm>
#include <cmath>

#include "style/values/custom_resolve.h"

namespace vellora::style {

namespace {

using flowable::LengthSpec;
using Kind = LengthSpec::Kind;
using types::Pt;

// A fixed-point factor times a length, as Pt.
Pt fixed_times(int64_t factor, Pt length) { return Pt::from_raw(fixed_mul(factor, length.raw())); }

// Copies a pending expression of the delta into the style when the delta holds one.
void copy_pending(std::optional<std::string>& to, const std::optional<std::string>& from) {
  // An absent pending text in the delta leaves the style's pending text as it was; this never
  // clears a slot.
  if (from) to = *from;
}

// Sizes, insets and flex-basis: Inherit takes the parent's value, Initial gives Auto; declared clears the slot.
void apply_size(LengthSpec& field, std::optional<std::string>& pending, const std::optional<LengthSpec>& declared,
                const LengthSpec& parent_value) {
  // With no declaration, both the field and its pending expression stay untouched.
  if (!declared) return;
  if (declared->kind == Kind::Inherit) {
    field = parent_value;
  } else if (declared->kind == Kind::Initial) {
    field = LengthSpec::Auto();
  } else {
    field = *declared;
  }
  // A declared value drops any earlier pending var() text for the slot. Callers run copy_pending
  // for the same slot after this, so a pending text in the same delta is kept next to the declared
  // value.
  pending.reset();
}

// A colour that resolves `currentcolor` against the element's own colour.
std::optional<types::Color> side_color(const ColorSpec& spec, const std::optional<types::Color>& parent_side,
                                       const ComputedStyle& parent, const types::Color& current) {
  // Inherit tries the parent's own side colour, then the parent's shorthand border colour, then
  // the parent's text colour. Initial gives a default-constructed colour. CurrentColor gives
  // `current`, which apply_delta passes as s.color after step 3.
  switch (spec.kind) {
    case ColorSpec::Kind::Value:
      return spec.color;
    case ColorSpec::Kind::Inherit:
      if (parent_side) return parent_side;
      if (parent.border_color) return parent.border_color;
      return parent.color;
    case ColorSpec::Kind::Initial:
      return types::Color{};
    case ColorSpec::Kind::CurrentColor:
      return current;
  }
  // Reached only for a kind outside the four listed ones, and gives an absent colour.
  return std::nullopt;
}

// A declared list replaces the operations and drops the pending text. The delta's own pending text
// is then not copied, so a declared list wins over a pending one from the same delta. This differs
// from apply_size. Without a declaration, only the delta's pending text is carried over, and the
// operations stay as they were.
void apply_transform_list(std::vector<TransformOp>& ops, std::optional<std::string>& pending,
                          const std::optional<TransformListSpec>& declared,
                          const std::optional<std::string>& declared_pending, const std::vector<TransformOp>& parent) {
  if (declared) {
    pending.reset();
    switch (declared->kind) {
      case TransformListSpec::Kind::Ops:
        ops = declared->ops;
        break;
      case TransformListSpec::Kind::Inherit:
        ops = parent;
        break;
      case TransformListSpec::Kind::Initial:
        ops.clear();
        break;
    }
  } else {
    copy_pending(pending, declared_pending);
  }
}

template <class T>
void copy_if(T& field, const std::optional<T>& declared) {
  if (declared) field = *declared;
}

// Value takes the declared value, Inherit the parent's, and Initial the given initial value. No
// declaration leaves the field unchanged.
template <class T>
void apply_keyword_or(T& field, const std::optional<KeywordOr<T>>& declared, const T& parent_value,
                      const T& initial) {
  if (!declared) return;
  switch (declared->kind) {
    case KeywordOr<T>::Kind::Value:
      field = declared->value;
      break;
    case KeywordOr<T>::Kind::Inherit:
      field = parent_value;
      break;
    case KeywordOr<T>::Kind::Initial:
      field = initial;
      break;
  }
}

// Custom properties: each entry replaces the same name in the same map and removes it from the maps of the
// other kinds, so that a name lives in one typed map only.
void merge_custom_maps(CustomPropertyMaps& s, const CustomPropertyMaps& d) {
  // Length, colour, var-ref and font-stack entries each erase the same name from the other of
  // those maps. For example, "--a" held as a length and redeclared as a colour ends up only in
  // custom_colors. A colour entry keeps any alpha already stored for the name, while the length,
  // var-ref and font-stack entries erase it. Alpha and raw-text entries erase nothing, and raw
  // texts are never erased here.
  for (const auto& [name, v] : d.custom_lengths) {
    s.custom_lengths[name] = v;
    s.custom_colors.erase(name);
    s.custom_color_alphas.erase(name);
    s.custom_var_refs.erase(name);
    s.custom_font_stacks.erase(name);
  }
  for (const auto& [name, v] : d.custom_colors) {
    s.custom_colors[name] = v;
    s.custom_lengths.erase(name);
    s.custom_var_refs.erase(name);
    s.custom_font_stacks.erase(name);
  }
  for (const auto& [name, v] : d.custom_color_alphas) s.custom_color_alphas[name] = v;
  for (const auto& [name, v] : d.custom_var_refs) {
    s.custom_var_refs[name] = v;
    s.custom_lengths.erase(name);
    s.custom_colors.erase(name);
    s.custom_color_alphas.erase(name);
    s.custom_font_stacks.erase(name);
  }
  for (const auto& [name, v] : d.custom_raw_texts) s.custom_raw_texts[name] = v;
  for (const auto& [name, v] : d.custom_font_stacks) {
    s.custom_font_stacks[name] = v;
    s.custom_lengths.erase(name);
    s.custom_colors.erase(name);
    s.custom_color_alphas.erase(name);
    s.custom_var_refs.erase(name);
  }
}

// A length counts as zero width when it can only resolve to 0.
bool is_zero_width(const LengthSpec& l) {
  // The single-precision epsilon. Factors at or below it in magnitude count as zero.
  constexpr float kEps = 1.1920929e-7f;
  switch (l.kind) {
    // Auto, Inherit and Initial are treated as zero width for the border colour check.
    case Kind::Auto:
    case Kind::Inherit:
    case Kind::Initial:
      return true;
    case Kind::Points:
      return l.pt.raw() == 0;
    case Kind::Percent:
    case Kind::Em:
    case Kind::Rem:
      return std::fabs(l.factor) <= kEps;
    // A calc length counts as zero only when its point, percent, em and rem parts are all zero.
    case Kind::Calc:
      return l.calc.pt.raw() == 0 && std::fabs(l.calc.percent) <= kEps && std::fabs(l.calc.em) <= kEps &&
             std::fabs(l.calc.rem) <= kEps;
  }
  return true;
}

}  // namespace

// Adds the point part to each fixed-point factor times its base: em against the parent font size,
// rem against the root size, and the viewport sizes for vw, vh, vmin and vmax. For example,
// calc(2pt + 1.5em) with a 12 pt parent gives 2 + 18 = 20 pt.
types::Pt resolve_font_calc(const FontCalc& c, Pt parent_font_size, Pt root_font_size, Pt viewport_width,
                            Pt viewport_height) {
  // vmin and vmax are the smaller and larger of the two viewport sides.
  Pt vmin = std::min(viewport_width, viewport_height);
  Pt vmax = std::max(viewport_width, viewport_height);
  Pt sum = c.pt;
  sum = sum + fixed_times(c.em, parent_font_size);
  sum = sum + fixed_times(c.rem, root_font_size);
  sum = sum + fixed_times(c.vw, viewport_width);
  sum = sum + fixed_times(c.vh, viewport_height);
  sum = sum + fixed_times(c.vmin, vmin);
  sum = sum + fixed_times(c.vmax, vmax);
  return sum;
}

// Only sides with a declared length change. Initial gives 0 pt, not Auto as in apply_size. Var
// references on the sides are left for apply_edge_var_delta.
void apply_edge_delta(BoxEdges& edges, const EdgeDelta& delta, const BoxEdges& parent) {
  for (size_t i = 0; i < 4; ++i) {
    const auto& declared = delta.sides[i].length;
    if (!declared) continue;
    if (declared->kind == Kind::Inherit) {
      edges[i] = parent[i];
    } else if (declared->kind == Kind::Initial) {
      edges[i] = LengthSpec::Points({});
    } else {
      edges[i] = *declared;
    }
  }
}

// Each side holding a reference is resolved by name through the merged maps. A name that does not
// resolve leaves the side as it was. The result is scaled by the reference's factor. For example,
// a factor of 2 on a name holding 1.5em gives 3em, and a factor of -1 on 4pt gives -4pt.
void apply_edge_var_delta(BoxEdges& edges, const EdgeDelta& delta, const BoxEdges& parent,
                          const CustomLengthMap& lengths, const CustomTextMap& var_refs) {
  for (size_t i = 0; i < 4; ++i) {
    const auto& ref = delta.sides[i].reference;
    if (!ref) continue;
    auto resolved = resolve_custom_length_from_maps(lengths, var_refs, ref->name);
    if (!resolved) continue;
    const float f = ref->factor;
    LengthSpec out = *resolved;
    switch (resolved->kind) {
      // Auto has no number to scale, so it is kept as it is.
      case Kind::Auto:
        break;
      case Kind::Points:
        out.pt = resolved->pt * f;
        break;
      case Kind::Percent:
      case Kind::Em:
      case Kind::Rem:
        out.factor = resolved->factor * f;
        break;
      case Kind::Calc:
        out.calc.pt = resolved->calc.pt * f;
        out.calc.percent = resolved->calc.percent * f;
        out.calc.em = resolved->calc.em * f;
        out.calc.rem = resolved->calc.rem * f;
        break;
      // Inherit and Initial ignore the factor: they give the parent's side or 0 pt.
      case Kind::Inherit:
        out = parent[i];
        break;
      case Kind::Initial:
        out = LengthSpec::Points({});
        break;
    }
    edges[i] = out;
  }
}

// The steps run in a fixed order that later steps rely on. Colour (3) comes before the border
// colours (20, 21), which read s.color for currentcolor. Custom maps (31) are merged before the
// edge references (32), so those references see this delta's own custom properties. The invariants
// (33) come last, so nothing overwrites them.
void apply_delta(ComputedStyle& s, const StyleDelta& d, const ComputedStyle& parent, Pt parent_font_size,
                 const LineHeightSpec& parent_line_height, Pt root_font_size, Pt viewport_width,
                 Pt viewport_height) {
  // 1. Font size.
  if (d.font_size) {
    // Scale multiplies the parent's size; for example, a scale of 2 on a 12 pt parent gives 24 pt.
    // Initial takes root_font_size, not a fixed number.
    const FontSizeSpec& fs = *d.font_size;
    switch (fs.kind) {
      case FontSizeSpec::Kind::Points:
        s.font_size = fs.points;
        break;
      case FontSizeSpec::Kind::Scale:
        s.font_size = fixed_times(fs.scale, parent_font_size);
        break;
      case FontSizeSpec::Kind::Calc:
        s.font_size = resolve_font_calc(fs.calc, parent_font_size, root_font_size, viewport_width, viewport_height);
        break;
      case FontSizeSpec::Kind::Inherit:
        s.font_size = parent_font_size;
        break;
      case FontSizeSpec::Kind::Initial:
        s.font_size = root_font_size;
        break;
    }
  }
  // 2. Line height.
  if (d.line_height) {
    // Inherit and Initial are resolved here and never stored, so the computed style holds only
    // Normal, Number or Length. Inherit copies parent_line_height, which the caller passes
    // separately from `parent`.
    switch (d.line_height->kind) {
      case LineHeightSpec::Kind::Normal:
      case LineHeightSpec::Kind::Initial:
        s.line_height = LineHeightSpec::Normal();
        break;
      case LineHeightSpec::Kind::Number:
      case LineHeightSpec::Kind::Length:
        s.line_height = *d.line_height;
        break;
      case LineHeightSpec::Kind::Inherit:
        s.line_height = parent_line_height;
        break;
    }
  }
  // 3. Colour; currentcolor leaves it as it is.
  if (d.color) {
    // CurrentColor keeps the colour that s held before this delta.
    switch (d.color->kind) {
      case ColorSpec::Kind::Value:
        s.color = d.color->color;
        break;
      case ColorSpec::Kind::Inherit:
        s.color = parent.color;
        break;
      case ColorSpec::Kind::Initial:
        s.color = types::Color{};
        break;
      case ColorSpec::Kind::CurrentColor:
        break;
    }
    // The declared value replaces any pending var() text. The delta's own pending text is copied
    // back right after.
    s.color_var.reset();
  }
  copy_pending(s.color_var, d.color_var);
  // 4. Background colour; currentcolor is the parent's colour, not the element's.
  if (d.background) {
    // Initial removes the background entirely. Currentcolor takes the parent's text colour,
    // because this element's own colour may already have changed in step 3.
    switch (d.background->kind) {
      case ColorSpec::Kind::Value:
        s.background = d.background->color;
        break;
      case ColorSpec::Kind::Inherit:
        s.background = parent.background;
        break;
      case ColorSpec::Kind::Initial:
        s.background.reset();
        break;
      case ColorSpec::Kind::CurrentColor:
        s.background = parent.color;
        break;
    }
    s.background_var.reset();
  }
  copy_pending(s.background_var, d.background_var);
  // 5. Background paint.
  if (d.background_paint) s.background_paint = *d.background_paint;
  // 6. Font family.
  if (d.font_family) {
    switch (d.font_family->kind) {
      case FontSpec::Kind::Families:
        // An empty family list leaves the stack and name unchanged, but the pending text is still
        // cleared below.
        if (!d.font_family->families.empty()) {
          s.font_stack = d.font_family->families;
          s.font_name = s.font_stack.front();
        }
        break;
      case FontSpec::Kind::Inherit:
        s.font_stack = parent.font_stack;
        s.font_name = parent.font_name;
        break;
      case FontSpec::Kind::Initial:
        // Initial makes new shared names, as default_style does, rather than reusing existing
        // ones.
        s.font_stack = {make_shared_name("Helvetica")};
        s.font_name = make_shared_name("Helvetica");
        break;
    }
    s.font_family_var.reset();
  }
  copy_pending(s.font_family_var, d.font_family_var);
  // 7.
  copy_if(s.font_weight, d.font_weight);
  copy_if(s.font_style, d.font_style);
  copy_if(s.text_transform, d.text_transform);
  // 8. Transform lists, then the combined list.
  apply_transform_list(s.translate_ops, s.translate_var, d.translate, d.translate_var, parent.translate_ops);
  apply_transform_list(s.rotate_ops, s.rotate_var, d.rotate, d.rotate_var, parent.rotate_ops);
  apply_transform_list(s.scale_ops, s.scale_var, d.scale, d.scale_var, parent.scale_ops);
  apply_transform_list(s.transform_ops, s.transform_var, d.transform, d.transform_var, parent.transform_ops);
  s.rebuild_transform();
  // 9. Transform origin.
  apply_keyword_or(s.transform_origin, d.transform_origin, parent.transform_origin, TransformOrigin{});
  // 10. Text decoration: a declaration names all three lines.
  if (d.text_decoration) {
    // A Lines declaration replaces all three lines at once, so declaring only underline turns off
    // overline and line-through.
    switch (d.text_decoration->kind) {
      case TextDecorationSpec::Kind::Lines:
        s.text_decoration = d.text_decoration->lines;
        break;
      case TextDecorationSpec::Kind::Inherit:
        s.text_decoration = parent.text_decoration;
        break;
      case TextDecorationSpec::Kind::Initial:
        s.text_decoration = TextDecorationLines{};
        break;
    }
  }
  // 11.
  apply_keyword_or(s.text_overflow, d.text_overflow, parent.text_overflow, TextOverflowMode::Clip);
  // 12. Content.
  if (d.content) {
    // None and Initial both clear the content.
    switch (d.content->kind) {
      case ContentSpec::Kind::Text:
        s.content = d.content->text;
        break;
      case ContentSpec::Kind::None:
      case ContentSpec::Kind::Initial:
        s.content.reset();
        break;
      case ContentSpec::Kind::Inherit:
        s.content = parent.content;
        break;
    }
  }
  // 13.
  copy_if(s.word_break, d.word_break);
  copy_if(s.list_style_type, d.list_style_type);
  // 14. Letter spacing, against the parent's font size.
  if (d.letter_spacing) {
    // Percent and em are measured against the parent's font size, not the size set in step 1. For
    // example, 0.1em under a 12 pt parent gives 1.2 pt even if this delta sets font-size to 20 pt.
    // Calc uses the parent size for both its percent and em bases.
    const LengthSpec& ls = *d.letter_spacing;
    switch (ls.kind) {
      case Kind::Auto:
      case Kind::Initial:
        s.letter_spacing = Pt();
        break;
      case Kind::Points:
        s.letter_spacing = ls.pt;
        break;
      case Kind::Percent:
      case Kind::Em:
        s.letter_spacing = parent_font_size * ls.factor;
        break;
      case Kind::Rem:
        s.letter_spacing = root_font_size * ls.factor;
        break;
      case Kind::Calc:
        s.letter_spacing = ls.calc.resolve(parent_font_size, parent_font_size, root_font_size);
        break;
      case Kind::Inherit:
        s.letter_spacing = parent.letter_spacing;
        break;
    }
  }
  // 15. Pagination.
  copy_if(s.pagination.break_before, d.break_before);
  // Break and widow/orphan counts are copied raw here. Step 33 adjusts AvoidPage and zero counts.
  copy_if(s.pagination.break_after, d.break_after);
  copy_if(s.pagination.break_inside, d.break_inside);
  copy_if(s.pagination.orphans, d.orphans);
  copy_if(s.pagination.widows, d.widows);
  // 16. Margin and padding lengths.
  apply_edge_delta(s.margin, d.margin, parent.margin);
  // Padding follows the same rules as margin. References on either wait for step 32.
  apply_edge_delta(s.padding, d.padding, parent.padding);
  // 17. Sizes.
  apply_size(s.width, s.width_var, d.width, parent.width);
  apply_size(s.min_width, s.min_width_var, d.min_width, parent.min_width);
  apply_size(s.max_width, s.max_width_var, d.max_width, parent.max_width);
  apply_size(s.height, s.height_var, d.height, parent.height);
  apply_size(s.min_height, s.min_height_var, d.min_height, parent.min_height);
  apply_size(s.max_height, s.max_height_var, d.max_height, parent.max_height);
  // The pending texts are copied after the declared values, so a pending text from this delta
  // survives a declared value for the same property.
  copy_pending(s.width_var, d.width_var);
  copy_pending(s.min_width_var, d.min_width_var);
  copy_pending(s.max_width_var, d.max_width_var);
  copy_pending(s.height_var, d.height_var);
  copy_pending(s.min_height_var, d.min_height_var);
  copy_pending(s.max_height_var, d.max_height_var);
  // 18.
  copy_if(s.text_align, d.text_align);
  copy_if(s.vertical_align, d.vertical_align);
  // 19. Border widths; references wait for step 32.
  apply_edge_delta(s.border_width, d.border_width, parent.border_width);
  // 20. Shorthand border colour: one colour for the shorthand and all four sides.
  if (d.border_color) {
    // Every case assigns c, so its default value is never used as it stands.
    types::Color c;
    switch (d.border_color->kind) {
      case ColorSpec::Kind::Value:
        c = d.border_color->color;
        break;
      case ColorSpec::Kind::Inherit:
        // Inherit takes the parent's shorthand colour, or the parent's text colour when the parent
        // has none.
        c = parent.border_color ? *parent.border_color : parent.color;
        break;
      case ColorSpec::Kind::Initial:
        c = types::Color{};
        break;
      case ColorSpec::Kind::CurrentColor:
        // Currentcolor uses the element's colour as set in step 3.
        c = s.color;
        break;
    }
    // The shorthand sets all four sides. Side declarations in step 21 run later and so override
    // it.
    s.border_color = c;
    s.border_top_color = c;
    s.border_right_color = c;
    s.border_bottom_color = c;
    s.border_left_color = c;
    s.border_color_var.reset();
    s.border_top_color_var.reset();
    s.border_right_color_var.reset();
    s.border_bottom_color_var.reset();
    s.border_left_color_var.reset();
  }
  // A pending shorthand text fills all five slots. Side pending texts copied in step 21 can then
  // replace single sides.
  if (d.border_color_var) {
    s.border_color_var = *d.border_color_var;
    s.border_top_color_var = *d.border_color_var;
    s.border_right_color_var = *d.border_color_var;
    s.border_bottom_color_var = *d.border_color_var;
    s.border_left_color_var = *d.border_color_var;
  }
  // 21. Side colours.
  struct SideColor {
    std::optional<types::Color>& field;
    std::optional<std::string>& pending;
    const std::optional<ColorSpec>& declared;
    const std::optional<std::string>& declared_pending;
    const std::optional<types::Color>& parent_side;
  };
  // Each entry binds the style's side field and pending slot to the delta's declaration, the
  // delta's pending text and the parent's side colour.
  SideColor sides[] = {
      {s.border_top_color, s.border_top_color_var, d.border_top_color, d.border_top_color_var,
       parent.border_top_color},
      {s.border_right_color, s.border_right_color_var, d.border_right_color, d.border_right_color_var,
       parent.border_right_color},
      {s.border_bottom_color, s.border_bottom_color_var, d.border_bottom_color, d.border_bottom_color_var,
       parent.border_bottom_color},
      {s.border_left_color, s.border_left_color_var, d.border_left_color, d.border_left_color_var,
       parent.border_left_color},
  };
  for (auto& side : sides) {
    if (!side.declared) continue;
    // A side's currentcolor uses the element's colour after step 3. Inherit falls back through the
    // parent's side colour, shorthand colour and text colour.
    side.field = side_color(*side.declared, side.parent_side, parent, s.color);
    side.pending.reset();
  }
  // Pending side texts are copied in a second loop, after every declared side has cleared its own
  // slot.
  for (auto& side : sides) copy_pending(side.pending, side.declared_pending);
  // 22.
  for (size_t i = 0; i < 4; ++i) copy_if(s.border_style_visible[i], d.border_style_visible[i]);
  // Border style visibility is only recorded here; apply_border_style_mask applies it to the
  // widths.
  copy_if(s.border_collapse, d.border_collapse);
  copy_if(s.caption_side, d.caption_side);
  copy_if(s.border_spacing, d.border_spacing);
  copy_if(s.border_radius, d.border_radius);
  copy_if(s.table_layout, d.table_layout);
  // 23., 24.
  if (d.box_shadow) s.box_shadow = *d.box_shadow;
  // Shadows and filters are copied whole. A delta can set them but never clear them here.
  if (d.paint_filter) s.paint_filter = *d.paint_filter;
  if (d.backdrop_filter) s.backdrop_filter = *d.backdrop_filter;
  copy_if(s.mix_blend_mode, d.mix_blend_mode);
  // 25. Clip path.
  if (d.clip_path) {
    // Only an inset shape is stored. None and Initial both remove it.
    switch (d.clip_path->kind) {
      case ClipPathValue::Kind::Inset:
        s.clip_path_inset = d.clip_path->inset;
        break;
      case ClipPathValue::Kind::None:
      case ClipPathValue::Kind::Initial:
        s.clip_path_inset.reset();
        break;
      case ClipPathValue::Kind::Inherit:
        s.clip_path_inset = parent.clip_path_inset;
        break;
    }
  }
  // 26., 27.
  apply_keyword_or(s.white_space, d.white_space, parent.white_space, WhiteSpaceMode::Normal);
  // Initial display is Inline, matching the default of the field.
  apply_keyword_or(s.display, d.display, parent.display, DisplayMode::Inline);
  // 28.
  copy_if(s.position, d.position);
  copy_if(s.z_index, d.z_index);
  copy_if(s.box_sizing, d.box_sizing);
  // 29. Insets.
  apply_size(s.inset_left, s.inset_left_var, d.inset_left, parent.inset_left);
  // Insets follow the size rules: Inherit takes the parent's inset, and Initial gives Auto.
  apply_size(s.inset_top, s.inset_top_var, d.inset_top, parent.inset_top);
  apply_size(s.inset_right, s.inset_right_var, d.inset_right, parent.inset_right);
  apply_size(s.inset_bottom, s.inset_bottom_var, d.inset_bottom, parent.inset_bottom);
  copy_pending(s.inset_left_var, d.inset_left_var);
  copy_pending(s.inset_top_var, d.inset_top_var);
  copy_pending(s.inset_right_var, d.inset_right_var);
  copy_pending(s.inset_bottom_var, d.inset_bottom_var);
  // 30. Flex and grid.
  copy_if(s.flex_direction, d.flex_direction);
  copy_if(s.flex_wrap, d.flex_wrap);
  // Only gap reads the parent's value for inherit; the other flex settings are not inherited.
  apply_size(s.flex_basis, s.flex_basis_var, d.flex_basis, LengthSpec::Auto());
  // flex_basis's Inherit gives Auto, because Auto is passed as the parent's value.
  copy_pending(s.flex_basis_var, d.flex_basis_var);
  copy_if(s.order, d.order);
  copy_if(s.justify_content, d.justify_content);
  copy_if(s.align_items, d.align_items);
  copy_if(s.align_self, d.align_self);
  copy_if(s.align_content, d.align_content);
  // Grid counts and starts are only set here; a delta never clears them.
  if (d.grid_columns) s.grid_columns = *d.grid_columns;
  if (d.grid_rows) s.grid_rows = *d.grid_rows;
  if (d.grid_column_start) s.grid_column_start = *d.grid_column_start;
  if (d.grid_row_start) s.grid_row_start = *d.grid_row_start;
  // Unlike the sizes, gap's Initial gives 0 pt, not Auto.
  if (d.gap) {
    if (d.gap->kind == Kind::Inherit) {
      s.gap = parent.gap;
    } else if (d.gap->kind == Kind::Initial) {
      s.gap = LengthSpec::Points({});
    } else {
      s.gap = *d.gap;
    }
    s.gap_var.reset();
  }
  copy_pending(s.gap_var, d.gap_var);
  copy_if(s.flex_grow, d.flex_grow);
  copy_if(s.flex_shrink, d.flex_shrink);
  copy_if(s.overflow, d.overflow);
  // 31. Custom properties.
  merge_custom_maps(s, d);
  // 32. Edge references, against the maps as just merged.
  apply_edge_var_delta(s.margin, d.margin, parent.margin, s.custom_lengths, s.custom_var_refs);
  // The same factor scaling and fallbacks as margin apply to padding and border widths. A side
  // whose reference does not resolve keeps the length from step 16 or 19.
  apply_edge_var_delta(s.padding, d.padding, parent.padding, s.custom_lengths, s.custom_var_refs);
  apply_edge_var_delta(s.border_width, d.border_width, parent.border_width, s.custom_lengths, s.custom_var_refs);
  // 33. Invariants.
  if (s.pagination.break_inside == flowable::BreakInside::AvoidPage) {
    // AvoidPage is stored as plain Avoid.
    s.pagination.break_inside = flowable::BreakInside::Avoid;
  }
  // Zero orphans or widows become 1, so at least one line is always required.
  if (s.pagination.orphans == 0) s.pagination.orphans = 1;
  if (s.pagination.widows == 0) s.pagination.widows = 1;
  // A zero or negative font size falls back to the root size. For example, calc(2pt - 1em) with a
  // 12 pt parent gives -10 pt, which becomes 12 pt with a 12 pt root.
  if (s.font_size <= Pt()) s.font_size = root_font_size;
}

// Sets the width of every side whose line style is not visible to zero. Then, if no shorthand
// colour is set, takes the common colour of the non-zero-width sides as the shorthand. For
// example, top and bottom at 1 pt red with zero-width left and right gives a red border_color.
void apply_border_style_mask(ComputedStyle& s) {
  for (size_t i = 0; i < 4; ++i) {
    if (!s.border_style_visible[i]) s.border_width[i] = LengthSpec::Points({});
  }
  // An existing shorthand colour is never replaced.
  if (s.border_color) return;
  const std::optional<types::Color>* colors[] = {&s.border_top_color, &s.border_right_color,
                                                 &s.border_bottom_color, &s.border_left_color};
  std::optional<types::Color> candidate;
  for (size_t i = 0; i < 4; ++i) {
    // Zero-width sides do not vote, so their colours may differ or be absent.
    if (is_zero_width(s.border_width[i])) continue;
    const auto& c = *colors[i];
    // A visible side with no colour of its own leaves the shorthand absent.
    if (!c) return;
    if (!candidate) {
      candidate = c;
    } else if (!(*candidate == *c)) {
      return;
    }
  }
  // If every side has zero width, there is no candidate and the shorthand stays absent.
  if (candidate) s.border_color = candidate;
}

}  // namespace vellora::style
