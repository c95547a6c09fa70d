// The block container: a CSS block box (margins, borders, padding, sizes, decoration, transform, clipping) that
// stacks its child flowables vertically, with its box model, cached layout, drawing and splitting.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "layout_values/background.h"
#include "flowable/flowable.h"
#include "flowable/index_iterator.h"
#include "flowable/lazy_shared.h"
#include "layout_values/length.h"
#include "flowable/shared_optional.h"
#include "flowable/shared_value.h"
#include "layout_values/style_values.h"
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

// A box's margins, border widths, padding, corner radii, border colours and transform origin: kept in one record
// that boxes built from one style share (it is most of a box's size).
struct BoxSides {
  BoxEdges margin;
  BoxEdges border_width;
  BoxEdges padding;
  std::array<LengthSpec, 4> border_radius{LengthSpec::Points({}), LengthSpec::Points({}), LengthSpec::Points({}),
                                          LengthSpec::Points({})};
  std::array<types::Color, 4> border_color{};  // top, right, bottom, left
  style::TransformOrigin transform_origin;
  bool operator==(const BoxSides&) const = default;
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

struct ChildStore;
struct ChildSizes;

// The children of a block box. The list a builder hands over is kept once and shared, read-only, by the box, its
// copies and every piece its splits cut from it, so a cut copies no child. A piece sees a contiguous slice of the
// list in source order, whose first and last in-flow children may stand in for shared ones (a cut child's pieces,
// a box with its top margin dropped), then the children positioned against the page that lie outside the slice.
class ChildList {
 public:
  ChildList() = default;
  // The boxes in source order; in-flow and out-of-flow boxes may be mixed (implicit: builders hand a list).
  ChildList(std::vector<BoxedFlowable> boxes);  // NOLINT(google-explicit-constructor)

  size_t size() const;
  bool empty() const { return size() == 0; }
  // Child i, or null where the builder's list held none.
  const Flowable* operator[](size_t i) const;
  // Child i; throws std::out_of_range past the end, as a vector's at() does.
  const Flowable* at(size_t i) const;

  // The in-flow children in order (never null): the sequence a split walks.
  size_t in_flow_count() const;
  const Flowable* in_flow(size_t j) const;

  // Walks the children in order, yielding each as a const pointer.
  using Iterator = IndexIterator<ChildList>;
  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, size()); }

 private:
  friend class ContainerFlowable;
  friend class ChildPlacements;

  // Where a child of the list comes from: a cut piece, or a position in the shared boxes (with its rank among
  // the in-flow ones, or kNone for an out-of-flow or missing box).
  struct Source {
    const Flowable* box = nullptr;
    bool piece = false;     // the lead or trail piece
    bool lead = false;      // which piece
    size_t rank = 0;        // in-flow rank in the shared boxes, when not a piece
    bool in_flow = false;   // a shared in-flow box
  };
  Source source(size_t i) const;
  Source in_flow_source(size_t j) const;
  // The shared position of in-flow child j (ChildList::in_flow order), or of the child its piece stands for.
  size_t in_flow_position(size_t j) const;
  // The piece made of in-flow children [0, n), then `last` when given, with the out-of-flow children that come
  // before them in source order: an out-of-flow child goes with the in-flow child after it. At a forced break
  // (`at_break`: in-flow child n starts a new page by its own or its neighbour's rule) those standing before
  // child n stay on the page where their place is, with this piece.
  ChildList first_part(size_t n, BoxedFlowable last, bool at_break) const;
  // The piece made of `first` when given, then in-flow children [from, end), with the out-of-flow children that
  // come before them (but for those kept before a forced break) and, in the last piece, after them.
  ChildList rest_part(BoxedFlowable first, size_t from, bool at_break) const;
  // The list with its first in-flow child replaced (there must be one).
  ChildList with_first_in_flow(BoxedFlowable box) const;
  size_t window_size() const { return last_ - first_; }
  // How many children positioned against the page lie outside the slice, and the shared position of the k-th.
  size_t fixed_outside_count() const;
  size_t fixed_outside_position(size_t k) const;

  std::shared_ptr<const ChildStore> store_;
  bool piece_ = false;      // a slice (with stand-ins and the page-positioned children) rather than the whole list
  size_t first_ = 0;        // window of shared in-flow ranks [first_, last_)
  size_t last_ = 0;
  size_t begin_ = 0;        // slice of shared positions [begin_, end_); the trail stands at end_ - 1
  size_t end_ = 0;
  size_t lead_position_ = 0;
  std::shared_ptr<const Flowable> lead_;
  std::shared_ptr<const Flowable> trail_;
};

// A child's place in a layout: none for an out-of-flow child (never measured), else its wrapped size.
using Placement = std::optional<types::Size>;

// The wrapped sizes of a box's children in one layout, by child index; the sizes of the shared children are kept
// once per width and height and shared with every piece cut from the box.
class ChildPlacements {
 public:
  size_t size() const { return children_.size(); }
  Placement operator[](size_t i) const;
  // The height of in-flow child j (ChildList::in_flow order).
  types::Pt in_flow_height(size_t j) const;

 private:
  friend class ContainerFlowable;
  Placement of(const ChildList::Source& s) const;

  ChildList children_;
  std::shared_ptr<const ChildSizes> sizes_;
  types::Size lead_;
  types::Size trail_;
};

// The layout of a container at one available size.
struct ContainerLayout {
  ChildPlacements placements;
  int64_t key_width = 0;   // available width in whole milli-points
  int64_t key_height = 0;  // available height in whole milli-points
  ResolvedBox box;
  types::Pt content_height;
  types::Pt border_box_height;
  types::Pt outer_width;
  types::Pt outer_height;
  types::Pt child_avail_height;
};

// The single-entry layout memo, shared by a container and its copies, with the box edges and the trailing margin
// at one available width (neither depends on the height): a page's cut asks both at every level it passes.
// Each is kept with its available width in whole milli-points.
struct ContainerLayoutCache {
  std::mutex mutex;
  std::optional<ContainerLayout> layout;
  std::optional<std::pair<int64_t, ResolvedBox>> box;
  std::optional<std::pair<int64_t, types::Pt>> trailing;
  // The last size, frame slack and waiver of bottom edges at which a split cut nothing: a frame
  // asks the split, then the forced split, which asks the split again of every level it passes.
  std::optional<std::array<int64_t, 5>> refused;
};

// A block box holding child flowables stacked top to bottom (vertical margins do not collapse). A copy shares the
// children (read-only) and the layout cache with its source.
class ContainerFlowable : public Flowable {
 public:
  ChildList children;
  SharedValue<BoxSides> sides;  // read through ->, changed through edit()
  LengthSpec width;
  LengthSpec max_width;
  LengthSpec height;
  std::optional<types::Color> background_color;
  types::BoxSizingMode box_sizing = types::BoxSizingMode::ContentBox;
  std::optional<BackgroundPaint> background_paint;
  // Rare and large: behind a shared pointer so that a plain box and its split pieces do not carry them inline.
  SharedOptional<style::ClipPathSpec> clip_path_inset;
  SharedOptional<style::BoxShadowSpec> box_shadow;
  std::optional<types::PaintFilterSpec> paint_filter;
  std::optional<types::PaintFilterSpec> backdrop_filter;
  types::MixBlendMode mix_blend_mode = types::MixBlendMode::Normal;
  std::vector<style::TransformOp> transform;
  style::OverflowMode overflow = style::OverflowMode::Visible;
  std::shared_ptr<const std::string> tag_role;
  bool establishes_containing_block = false;
  // Made by a flex row's cut to stack the rest of a line over the lines after it: no edges, paint, tag or height of
  // its own, so where a piece of it would hold only another such box, that box stands for the piece.
  bool stacks_row_rest = false;
  types::Pt em_base;
  types::Pt rem_base;
  PaginationSpec pagination_spec;
  LazyShared<ContainerLayoutCache> layout_cache;  // made on first layout: most of a story waits unmeasured

  // A box with the given children and font-size bases and every other field at its default.
  static ContainerFlowable new_pt(std::vector<BoxedFlowable> children, types::Pt em_base, types::Pt rem_base);
  // The box with a new shared copy of the role.
  ContainerFlowable with_tag_role(std::string_view role) &&;
  // The box with its gradient background replaced.
  ContainerFlowable with_background_paint(std::optional<BackgroundPaint> paint) &&;

  ContainerFlowable() = default;

  // The horizontal box model at an available width (kept per width in the layout cache).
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
  // A copy without its top margin and, when no top border or padding separates them or the cut is forced, with its
  // first in-flow child truncated too.
  BoxedFlowable top_truncated(const TopCut& cut) const override;
  // Its bottom margin and, when no bottom border or padding stands between and its height is auto, its last in-flow
  // child's.
  types::Pt trailing_margin(types::Pt avail_w, types::Pt avail_h) const override;
  void draw(canvas::Canvas& canvas, types::Pt x, types::Pt y, types::Pt avail_w, types::Pt avail_h) const override;
  std::optional<types::Pt> intrinsic_width() const override;
  // A set width (with its margins), else the widest minimum of the in-flow children with the box's horizontal
  // margins, borders and padding.
  std::optional<types::Pt> min_content_width() const override;
  PaginationSpec pagination() const override { return pagination_spec; }
  std::string_view debug_name() const override { return "vellora::flowable::ContainerFlowable"; }

 private:
  ResolvedBox compute_box(types::Pt avail_w) const;
  // A content width with the horizontal margins, borders and padding around it (percentages of that width).
  types::Pt around_content(types::Pt content) const;
  // The least width W whose content box, with the horizontal margins, borders and padding resolved against W,
  // holds `content`: percentages of the width the box produces.
  types::Pt around_content_in_own_width(types::Pt content) const;
  // A piece of this box holding these children: the head loses its bottom edges, the tail its top edges. A row's
  // stacked rest whose piece would hold only another such box gives that box instead.
  BoxedFlowable piece(ChildList kids, bool is_head) const;
  std::optional<SplitPair> split_children(types::Pt avail_w, types::Pt avail_h, bool forced) const;
  // The head (in-flow children [0, whole), then the cut child's head) and the tail (the cut child's rest, then the
  // children after it; its first child truncated when it moved whole).
  SplitPair pieces(size_t whole, std::optional<SplitPair> cut, bool moved_whole) const;
  ContainerLayout compute_layout(types::Pt avail_w, types::Pt avail_h) const;
  // Fills the layout's child sizes (at its content width and child height) and answers the stacked height of
  // the in-flow children with the number of forced breaks between them.
  std::pair<types::Pt, int64_t> measure_children(ContainerLayout& layout, bool deep) const;
  void draw_children(canvas::Canvas& canvas, const ContainerLayout& layout, types::Pt cx, types::Pt cy,
                     types::Pt pw, types::Pt ph) const;
};

}  // namespace vellora::flowable
