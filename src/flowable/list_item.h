// The list item: a marker paragraph beside the item's body, sharing its top edge.
#pragma once

#include "flowable/flowable.h"
#include "flowable/paragraph.h"

namespace vellora::flowable {

// Moves whole (split answers nothing); only a forced split cuts it, through its body. Copies copy the marker
// (sharing what a paragraph copy shares) and clone the body.
class ListItemFlowable final : public Flowable {
 public:
  ListItemFlowable(Paragraph marker_paragraph, BoxedFlowable body_box, types::Pt gap_width);
  ListItemFlowable(const ListItemFlowable& o);
  ListItemFlowable(ListItemFlowable&&) noexcept = default;

  BoxedFlowable clone_box() const override;
  // (avail_w, the taller of marker and body); the body gets what the marker and gap leave, at least 1 pt.
  WrapSize wrap(types::Pt avail_w, types::Pt avail_h) const override;
  std::optional<SplitPair> split(types::Pt, types::Pt) const override { return std::nullopt; }
  // The body cut like a block box (its split, else its forced split); the marker stays with the first piece.
  std::optional<SplitPair> forced_split(types::Pt avail_w, types::Pt avail_h) const override;
  // The item with its body truncated.
  BoxedFlowable top_truncated(const TopCut& cut) const override;
  // The body's, as far as the body reaches below the marker.
  types::Pt trailing_margin(types::Pt avail_w, types::Pt avail_h) const override;
  void draw(canvas::Canvas& canvas, types::Pt x, types::Pt y, types::Pt avail_w, types::Pt avail_h) const override;
  // The whole marker, the gap and the body's unwrapped width; nothing when the body has none.
  std::optional<types::Pt> intrinsic_width() const override;
  // The whole marker, the gap and the body's minimum (0 when it has none).
  std::optional<types::Pt> min_content_width() const override;
  PaginationSpec pagination() const override { return pagination_spec; }
  std::string_view debug_name() const override { return "vellora::flowable::ListItemFlowable"; }

  Paragraph marker;
  PaginationSpec pagination_spec;
  BoxedFlowable body;
  types::Pt gap;
  // A later piece of a cut item: the marker is neither drawn nor counted in the height, but its width still
  // indents the body so the pieces line up.
  bool continued = false;

 private:
  types::Pt body_width(types::Pt avail_w, types::Pt marker_w) const;
};

}  // namespace vellora::flowable
