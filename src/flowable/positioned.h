// Positioned wrappers: absolutely or fixed positioned boxes placed against their containing block when drawn,
// and relatively positioned boxes drawn shifted from their place in the flow.
#pragma once

#include <cstdint>
#include <optional>

#include "flowable/flowable.h"
#include "types/values.h"
#include "layout_values/length.h"

namespace vellora::flowable {

// CSS position absolute (and fixed, with `fixed`): takes no room in the flow and never splits.
class AbsolutePositionedFlowable : public Flowable {
 public:
  LengthSpec left, top, right, bottom;  // Auto: not set
  LengthSpec width, height;             // Auto: not set
  PaginationSpec pagination_spec;
  BoxedFlowable inner;
  types::Pt em_base, rem_base;
  int32_t z = 0;  // CSS z-index, answered by z_index()
  bool fixed = false;

  AbsolutePositionedFlowable() = default;
  AbsolutePositionedFlowable(const AbsolutePositionedFlowable& o);
  AbsolutePositionedFlowable(AbsolutePositionedFlowable&&) = default;

  BoxedFlowable clone_box() const override;
  WrapSize wrap(types::Pt, types::Pt) const override { return {}; }
  std::optional<SplitPair> split(types::Pt, types::Pt) const override { return std::nullopt; }
  // Resolves offsets and size against the innermost containing block (the page when there is none).
  void draw(canvas::Canvas& canvas, types::Pt x, types::Pt y, types::Pt avail_w, types::Pt avail_h) const override;
  bool out_of_flow() const override { return true; }
  int32_t z_index() const override { return z; }
  PaginationSpec pagination() const override { return pagination_spec; }
  bool is_fixed_positioned() const override { return fixed; }
  std::string_view debug_name() const override { return "vellora::flowable::AbsolutePositionedFlowable"; }
};

// CSS position relative: lays out as its inner box and draws it shifted by the offsets.
class RelativePositionedFlowable : public Flowable {
 public:
  LengthSpec left, top, right, bottom;  // Auto: not set
  PaginationSpec pagination_spec;
  BoxedFlowable inner;
  types::Pt em_base, rem_base;

  RelativePositionedFlowable() = default;
  RelativePositionedFlowable(const RelativePositionedFlowable& o);
  RelativePositionedFlowable(RelativePositionedFlowable&&) = default;

  BoxedFlowable clone_box() const override;
  WrapSize wrap(types::Pt avail_w, types::Pt avail_h) const override;
  // The inner box's split, each piece wrapped again with the same offsets.
  std::optional<SplitPair> split(types::Pt avail_w, types::Pt avail_h) const override;
  // The inner box's forced split, rewrapped the same way.
  std::optional<SplitPair> forced_split(types::Pt avail_w, types::Pt avail_h) const override;
  // The inner box truncated, rewrapped the same way.
  BoxedFlowable top_truncated(const TopCut& cut) const override;
  types::Pt trailing_margin(types::Pt avail_w, types::Pt avail_h) const override;
  void draw(canvas::Canvas& canvas, types::Pt x, types::Pt y, types::Pt avail_w, types::Pt avail_h) const override;
  std::optional<types::Pt> intrinsic_width() const override;
  std::optional<types::Pt> min_content_width() const override;
  bool out_of_flow() const override;
  int32_t z_index() const override;
  PaginationSpec pagination() const override { return pagination_spec; }
  bool prefers_containing_block_draw_space() const override { return true; }
  std::string_view debug_name() const override { return "vellora::flowable::RelativePositionedFlowable"; }

 private:
  std::optional<SplitPair> split_inner(types::Pt avail_w, types::Pt avail_h, bool forced) const;
  // A box with these offsets around another inner box.
  BoxedFlowable with_inner(BoxedFlowable piece) const;
};

}  // namespace vellora::flowable
