// The interface every layout box implements (wrap, split, draw and the queries), the boxed pointer that owns a
// box, and the per-thread performance context through which boxes report timings and counts.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "layout_values/pagination.h"
#include "perf/perf_logger.h"
#include "types/pt.h"

namespace vellora::canvas {
class Canvas;
}

namespace vellora::flowable {

class Flowable;

// A uniquely owned flowable; a box that contains others owns theirs this way.
using BoxedFlowable = std::unique_ptr<Flowable>;

// The size a flowable takes: (width, height).
using WrapSize = std::pair<types::Pt, types::Pt>;

// The two halves of a cut flowable: (head, tail).
using SplitPair = std::pair<BoxedFlowable, BoxedFlowable>;

// Metadata pairs (key, value) in order.
using MetadataPairs = std::vector<std::pair<std::string, std::string>>;

// Where a box's top is truncated. At a frame's top reached through an unforced break, a top border or padding
// keeps the margins inside it. On an empty frame where the box is forced, the truncation goes on through them and
// into the cells of a table's first row and the items of a flex box's first line, so that no margin pushes the
// content below the frame; avail_w is then the width the box is laid out at, which decides that line.
struct TopCut {
  bool forced = false;
  types::Pt avail_w;
};

// The copy operation of every flowable: a new box equal to this one, sharing what the kind shares (caches,
// compiled items, pair lists) with its source.
class FlowableClone {
 public:
  virtual ~FlowableClone() = default;
  virtual BoxedFlowable clone_box() const = 0;
};

// One layout box. All operations are read-only; only the caches a kind keeps change behind them.
class Flowable : public FlowableClone {
 public:
  // The size at avail_w; an avail_h of kUnboundedHeight means no height limit.
  virtual WrapSize wrap(types::Pt avail_w, types::Pt avail_h) const = 0;
  // A head that fits avail_h and the rest, or nothing when the box cannot or need not be cut there.
  virtual std::optional<SplitPair> split(types::Pt avail_w, types::Pt avail_h) const = 0;
  // A cut asked for when the box would otherwise be forced whole into an empty frame and lose what lies below
  // it: unlike split, it ignores the box's wish to move whole. Nothing by default (the box is forced as it is).
  virtual std::optional<SplitPair> forced_split(types::Pt /*avail_w*/, types::Pt /*avail_h*/) const {
    return std::nullopt;
  }
  // The box as it stands at the top of a frame (see TopCut): without its top margin, nor the top margins that
  // adjoin it inside. Nothing when that changes nothing or the kind keeps its margins.
  virtual BoxedFlowable top_truncated(const TopCut& /*cut*/) const { return nullptr; }
  // The bottom margin the box, wrapped at this size, may drop when it ends at a frame's foot: its own and those
  // that adjoin it inside, down to its last content. 0 by default.
  virtual types::Pt trailing_margin(types::Pt /*avail_w*/, types::Pt /*avail_h*/) const { return types::Pt(); }
  // Records the box with its top-left corner at (x, y); avail_w is the width it was wrapped at.
  virtual void draw(canvas::Canvas& canvas, types::Pt x, types::Pt y, types::Pt avail_w,
                    types::Pt avail_h) const = 0;
  // The width without any wrapping; nothing when the kind has none.
  virtual std::optional<types::Pt> intrinsic_width() const { return std::nullopt; }
  // The narrowest width at which the box lays out without overflow (its widest word, a set width); nothing when
  // the kind has none. Table columns size from it; kinds that do not know better answer their intrinsic width.
  virtual std::optional<types::Pt> min_content_width() const { return intrinsic_width(); }
  // Whether the box takes no room in the normal flow (absolutely or fixed positioned).
  virtual bool out_of_flow() const { return false; }
  // Painting order among siblings.
  virtual int32_t z_index() const { return 0; }
  // A copy of the box's pagination record.
  virtual PaginationSpec pagination() const = 0;
  // Whether a block container should pass its own available height to draw instead of the wrapped height.
  virtual bool prefers_containing_block_draw_space() const { return false; }
  // Whether the box is positioned against the page.
  virtual bool is_fixed_positioned() const { return false; }
  // The kind's full type path, e.g. "vellora::flowable::Paragraph"; the same for every instance.
  virtual std::string_view debug_name() const = 0;
  // The metadata pairs of the box (the page driver reads the "vlr.owner.*" keys).
  virtual MetadataPairs diagnostic_metadata() const { return {}; }
};

// Supplies clone_box for a kind by copying it field by field (shared handles stay shared).
template <class Derived>
class CloneAsCopy : public Flowable {
 public:
  BoxedFlowable clone_box() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
};

// The available height that stands for "no limit".
inline const types::Pt kUnboundedHeight = types::Pt::from_milli(int64_t{1000000000} * 1000);

// The page driver's performance context for one document: its id and the shared performance log.
struct PerfContext {
  std::optional<uint64_t> doc_id;
  perf::PerfLogger logger;
};

// One slot per thread. The page driver fills it for a document's layout and puts the previous value back
// afterwards; flowables only read it, and time or count nothing while it is empty.
inline thread_local std::optional<PerfContext> PERF_CTX;

// Whether the current thread's context holds a logger.
inline bool perf_enabled() { return PERF_CTX.has_value(); }

// Writes counts under a name with the context's document id; nothing when the context is empty.
void perf_counts(std::string_view name, std::initializer_list<std::pair<std::string_view, uint64_t>> counts);

// A timed span: starts a monotonic clock only when the context holds a logger and, when finished (or
// destroyed), writes the elapsed milliseconds if the context still holds one. The name must outlive the span.
class PerfSpan {
 public:
  explicit PerfSpan(std::string_view name);
  ~PerfSpan() { finish(); }
  PerfSpan(const PerfSpan&) = delete;
  PerfSpan& operator=(const PerfSpan&) = delete;

  // Writes the span now; later calls do nothing.
  void finish();

 private:
  std::string_view name_;
  std::optional<int64_t> start_ns_;
};

}  // namespace vellora::flowable
