// The block container: a CSS block box (margins, borders, padding, sizes, decoration, transform, clipping) that
// stacks its child flowables vertically, with its box model, cached layout, drawing and splitting.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "flowable/background.h"
#include "flowable/flowable.h"
#include "flowable/length.h"
#include "style/values.h"
#include "types/values.h"

namespace vellora::flowable {

// Four lengths of a box edge in CSS order.
struct BoxEdges {
  LengthSpec top = LengthSpec::Points({});
  LengthSpec right = LengthSpec::Points({});
  LengthSpec bottom = LengthSpec::Points({});
  LengthSpec left = LengthSpec::Points({});
  bool operator==(const BoxEdges&) const = default;
};

// The box edges resolved at one available width, with the content and border-box widths.
struct ResolvedBox {
  types::Pt margin_top, margin_right, margin_bottom, margin_left;
  types::Pt border_top, border_right, border_bottom, border_left;
  types::Pt padding_top, padding_right, padding_bottom, padding_left;
  types::Pt content_width;
  types::Pt border_box_width;
  bool operator==(const ResolvedBox&) const = default;
};

// A child's place in a layout: none for an out-of-flow child (never measured), else its wrapped size.
using Placement = std::optional<types::Size>;

// The layout of a container at one available size.
struct ContainerLayout {
  std::vector<Placement> placements;
  int64_t key_width = 0;   // available width in whole milli-points
  int64_t key_height = 0;  // available height in whole milli-points
  ResolvedBox box;
  types::Pt content_height;
  types::Pt border_box_height;
  types::Pt outer_width;
  types::Pt outer_height;
  types::Pt child_avail_height;
};

// The single-entry layout memo, shared by a container and its copies.
struct ContainerLayoutCache {
  std::mutex mutex;
  std::optional<ContainerLayout> layout;
};

// A block box holding child flowables stacked top to bottom (vertical margins do not collapse).
class ContainerFlowable : public Flowable {
 public:
  std::vector<BoxedFlowable> children;
  BoxEdges margin;
  BoxEdges border_width;
  std::array<types::Color, 4> border_color{};  // top, right, bottom, left
  std::array<LengthSpec, 4> border_radius{LengthSpec::Points({}), LengthSpec::Points({}), LengthSpec::Points({}),
                                          LengthSpec::Points({})};
  BoxEdges padding;
  LengthSpec width;
  LengthSpec max_width;
  LengthSpec height;
  std::optional<types::Color> background_color;
  types::BoxSizingMode box_sizing = types::BoxSizingMode::ContentBox;
  std::optional<BackgroundPaint> background_paint;
  std::optional<style::ClipPathSpec> clip_path_inset;
  std::optional<style::BoxShadowSpec> box_shadow;
  std::optional<types::PaintFilterSpec> paint_filter;
  std::optional<types::PaintFilterSpec> backdrop_filter;
  types::MixBlendMode mix_blend_mode = types::MixBlendMode::Normal;
  std::vector<style::TransformOp> transform;
  style::TransformOrigin transform_origin;
  style::OverflowMode overflow = style::OverflowMode::Visible;
  std::shared_ptr<const std::string> tag_role;
  bool establishes_containing_block = false;
  types::Pt em_base;
  types::Pt rem_base;
  PaginationSpec pagination_spec;
  std::shared_ptr<ContainerLayoutCache> layout_cache = std::make_shared<ContainerLayoutCache>();

  // A box with the given children and font-size bases and every other field at its default.
  static ContainerFlowable new_pt(std::vector<BoxedFlowable> children, types::Pt em_base, types::Pt rem_base);
  // The box with a new shared copy of the role.
  ContainerFlowable with_tag_role(std::string_view role) &&;
  // The box with its gradient background replaced.
  ContainerFlowable with_background_paint(std::optional<BackgroundPaint> paint) &&;

  ContainerFlowable() = default;
  ContainerFlowable(const ContainerFlowable& other);
  ContainerFlowable& operator=(const ContainerFlowable& other);
  ContainerFlowable(ContainerFlowable&&) = default;
  ContainerFlowable& operator=(ContainerFlowable&&) = default;

  // The horizontal box model at an available width.
  ResolvedBox resolve_box(types::Pt avail_w) const;
  // The layout at an available size, from the shared single-entry cache when its key matches.
  ContainerLayout cached_layout(types::Pt avail_w, types::Pt avail_h) const;
  // The outline of a rectangle with round corners (a DrawRect when the radius is not positive).
  static void rounded_rect_path(canvas::Canvas& canvas, types::Pt x, types::Pt y, types::Pt width,
                                types::Pt height, types::Pt radius);

  BoxedFlowable clone_box() const override;
  WrapSize wrap(types::Pt avail_w, types::Pt avail_h) const override;
  std::optional<SplitPair> split(types::Pt avail_w, types::Pt avail_h) const override;
  // As split, but a first child that refuses to be cut is asked for its forced split.
  std::optional<SplitPair> forced_split(types::Pt avail_w, types::Pt avail_h) const override;
  void draw(canvas::Canvas& canvas, types::Pt x, types::Pt y, types::Pt avail_w, types::Pt avail_h) const override;
  std::optional<types::Pt> intrinsic_width() const override;
  PaginationSpec pagination() const override { return pagination_spec; }
  std::string_view debug_name() const override { return "vellora::flowable::ContainerFlowable"; }

 private:
  std::optional<SplitPair> split_children(types::Pt avail_w, types::Pt avail_h, bool forced) const;
  ContainerLayout compute_layout(types::Pt avail_w, types::Pt avail_h) const;
  void draw_children(canvas::Canvas& canvas, const ContainerLayout& layout, types::Pt cx, types::Pt cy,
                     types::Pt pw, types::Pt ph) const;
};

}  // namespace vellora::flowable
