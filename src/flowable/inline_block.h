// The inline-block run: boxes laid out side by side in lines like words, each aligned vertically in its line.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "flowable/align.h"
#include "flowable/flowable.h"
#include "types/values.h"

namespace vellora::flowable {

// One box placed on a line: its position in the run, x offset from the run's left edge, wrapped size, alignment.
struct InlinePlacement {
  size_t index = 0;
  types::Pt x;
  types::Pt width;
  types::Pt height;
  VerticalAlign align = VerticalAlign::Top;
};

// One line of a run.
struct InlineLineLayout {
  std::vector<InlinePlacement> items;
  types::Pt height;
};

// A run laid out at one width (key_width in whole milli-points): its lines, widest line end and total height.
struct InlineLayoutCache {
  std::vector<InlineLineLayout> lines;
  int64_t key_width = 0;
  types::Pt width;
  types::Pt height;
};

// A run laid out at one width, with per line the height of the lines before it and the widest line end from it
// on (one more entry than lines each): a piece holding some of the lines is measured without going through them.
struct InlineLines {
  InlineLayoutCache layout;
  std::vector<types::Pt> height_before;
  std::vector<types::Pt> widest_from;
};

// Lines [first, last) of a layout with their widest end and total height.
struct InlineLinesView {
  std::shared_ptr<const InlineLines> lines;
  size_t first = 0, last = 0;
  types::Pt width;
  types::Pt height;
};

// The width each box of a run is wrapped at, at most: none for a box wrapped at the whole width (a set width, a
// table, a picture), else the width its content asks for. It does not depend on the width offered.
using InlineContentWidths = std::vector<std::optional<types::Pt>>;

// The single-entry memo shared by a run and its copies, with the content widths once asked.
struct InlineCacheSlot {
  std::mutex mutex;
  std::shared_ptr<const InlineLines> entry;
  std::shared_ptr<const InlineContentWidths> content_widths;
};

// A run of consecutive inline-block boxes; only a forced split cuts it. The pieces of a cut hold no boxes of their
// own: each is a range of one copy of the run's boxes, shared by all of them, so a run cut over many pages is
// copied and measured once.
class InlineBlockLayoutFlowable : public Flowable {
 public:
  std::vector<std::pair<BoxedFlowable, VerticalAlign>> items;
  types::Pt gap;
  // Per box, the width of the white space the source put before it (0 where none); empty when none did. It
  // stands between two boxes when either is as wide as its content, as a space between words does.
  std::vector<types::Pt> spaces;
  std::optional<types::Pt> min_line_height;  // the height of a run laid out as one line, when it is shorter
  uint8_t text_align = 0;  // the parent's text-align, which places each line: 0 left, 1 centre, any other right
  PaginationSpec pagination_spec;
  std::shared_ptr<InlineCacheSlot> layout_cache = std::make_shared<InlineCacheSlot>();

  // A run of these boxes with default pagination and an empty cache.
  static InlineBlockLayoutFlowable new_pt(std::vector<std::pair<BoxedFlowable, VerticalAlign>> items, types::Pt gap,
                                          std::optional<types::Pt> min_line_height);

  InlineBlockLayoutFlowable() = default;
  InlineBlockLayoutFlowable(const InlineBlockLayoutFlowable& o);
  InlineBlockLayoutFlowable(InlineBlockLayoutFlowable&&) = default;

  // The lines at an available width, from the cache when the width matches; a piece's boxes are numbered from
  // its first.
  InlineLayoutCache cached_layout(types::Pt avail_w) const;
  // The boxes the run holds: its items, or a piece's range of the run it was cut from.
  size_t box_count() const { return run_ ? to_ - from_ : items.size(); }
  const Flowable* box(size_t i) const { return entry(first_box() + i).first.get(); }

  BoxedFlowable clone_box() const override;
  WrapSize wrap(types::Pt avail_w, types::Pt avail_h) const override;
  std::optional<SplitPair> split(types::Pt, types::Pt) const override { return std::nullopt; }
  // A run taller than the room is cut as a wrapping row: the whole lines that fit, else its first line cut
  // through every box at the box's place and width.
  std::optional<SplitPair> forced_split(types::Pt avail_w, types::Pt avail_h) const override;
  void draw(canvas::Canvas& canvas, types::Pt x, types::Pt y, types::Pt avail_w, types::Pt avail_h) const override;
  std::optional<types::Pt> intrinsic_width() const override;
  // The widest minimum of its boxes (a box without one counts 0): lines break between boxes.
  std::optional<types::Pt> min_content_width() const override;
  PaginationSpec pagination() const override { return pagination_spec; }
  std::string_view debug_name() const override { return "vellora::flowable::InlineBlockLayoutFlowable"; }

 private:
  // Boxes are numbered among the run's boxes: a piece holds [first_box(), end_box()).
  size_t first_box() const { return run_ ? from_ : 0; }
  size_t end_box() const { return run_ ? to_ : items.size(); }
  const std::pair<BoxedFlowable, VerticalAlign>& entry(size_t i) const { return run_ ? run_->items[i] : items[i]; }
  const std::vector<types::Pt>& space_list() const { return run_ ? run_->spaces : spaces; }
  // The lines at an available width: at the width of its cut, a piece's share of the run's lines.
  InlineLinesView layout_view(types::Pt avail_w) const;
  InlineLayoutCache compute_layout(types::Pt avail_w) const;
  // How far text_align moves a line drawn in avail_w.
  types::Pt line_shift(const InlineLineLayout& line, types::Pt avail_w) const;
  // The content widths of the run's boxes, from the shared memo once asked.
  std::shared_ptr<const InlineContentWidths> content_widths() const;
  // The space between box i - 1 and box i (i > 0): the gap, and the source's white space when either box is as
  // wide as its content.
  types::Pt gap_before(size_t i, const InlineContentWidths& widths) const;
  // The run the pieces of a cut share: this run's, or a copy of this run when it is whole.
  std::shared_ptr<const InlineBlockLayoutFlowable> shared_run() const;
  // A piece holding the boxes [from, to) of the whole run, starting on a new line, and lines [first, last) of
  // these lines.
  BoxedFlowable piece(const std::shared_ptr<const InlineBlockLayoutFlowable>& whole, size_t from, size_t to,
                      const InlineLinesView& at, size_t first, size_t last, bool clear_break_after) const;

  // For a piece: the run it was cut from (a copy of the whole run, its boxes numbered as there), its boxes among
  // them, and the run's lines it takes at the width it was cut at.
  std::shared_ptr<const InlineBlockLayoutFlowable> run_;
  size_t from_ = 0, to_ = 0;
  std::shared_ptr<const InlineLines> cut_lines_;
  size_t line_from_ = 0, line_to_ = 0;
};

}  // namespace vellora::flowable
