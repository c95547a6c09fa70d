// The pagination loop of one layout pass.
#include "doc_template/doc_template.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "base/number_text.h"
#include "doc_template/events.h"
#include "flowable/container.h"
#include "flowable/flex.h"
#include "flowable/inline_block.h"
#include "flowable/leaf.h"
#include "flowable/meta.h"
#include "flowable/positioned.h"
#include "frame/frame.h"

namespace vellora::doc_template {

namespace {

using flowable::BoxedFlowable;
using types::Pt;

const char* break_inside_name(flowable::BreakInside v) {
  switch (v) {
    case flowable::BreakInside::Auto:
      return "Auto";
    case flowable::BreakInside::Avoid:
      return "Avoid";
    case flowable::BreakInside::AvoidPage:
      return "AvoidPage";
  }
  return "Auto";
}

const char* break_after_name(flowable::BreakAfter v) { return v == flowable::BreakAfter::Page ? "Page" : "Auto"; }

uint64_t saturating_inc(uint64_t v) { return v == std::numeric_limits<uint64_t>::max() ? v : v + 1; }

// The text of the failure for a flowable that fits no frame: its size wrapped in the whole frame, the frame's
// size and its break settings.
std::string last_chance_text(const flowable::Flowable& f, std::string_view name, const frame::Frame& fr,
                             const flowable::PaginationSpec& spec) {
  const auto [w, h] = f.wrap(fr.width, fr.height);
  std::string s(name);
  s += " size=";
  base::append_shortest(s, w.to_f32());
  s += 'x';
  base::append_shortest(s, h.to_f32());
  s += "pt frame=";
  base::append_shortest(s, fr.width.to_f32());
  s += 'x';
  base::append_shortest(s, fr.height.to_f32());
  s += "pt break_inside=";
  s += break_inside_name(spec.break_inside);
  s += " break_before=";
  s += break_after_name(spec.break_before);
  s += " break_after=";
  s += break_after_name(spec.break_after);
  return s;
}

// The place an empty element's metadata anchor takes: a spacer no taller asks for no space.
const Pt kAnchorHeight = Pt::from_milli(10);

bool has_border_or_background(const flowable::ContainerFlowable& c) {
  if (c.background_color || c.background_paint || c.box_shadow) return true;
  const flowable::BoxEdges& b = c.sides->border_width;
  for (const flowable::LengthSpec* l : {&b.top, &b.right, &b.bottom, &b.left}) {
    if (l->kind != flowable::LengthSpec::Kind::Points || l->pt != Pt::zero()) return true;
  }
  return false;
}

// What a box draws of its own: something (text, a picture, a border, a background, the space a line break asks
// for), nothing (the anchor of an empty element), or only what the boxes it holds draw.
enum class OwnDrawing : uint8_t { Something, Nothing, Inside };

template <class Kind>
bool is(const flowable::Flowable& f) {
  return dynamic_cast<const Kind*>(&f) != nullptr;
}

OwnDrawing own_drawing(const flowable::Flowable& f) {
  using namespace flowable;
  if (is<MetaFlowable>(f) || is<RelativePositionedFlowable>(f) || is<AbsolutePositionedFlowable>(f) ||
      is<FlexFlowable>(f) || is<InlineBlockLayoutFlowable>(f)) {
    return OwnDrawing::Inside;
  }
  if (const auto* s = dynamic_cast<const flowable::Spacer*>(&f)) {
    return s->height > kAnchorHeight ? OwnDrawing::Something : OwnDrawing::Nothing;
  }
  if (const auto* c = dynamic_cast<const flowable::ContainerFlowable*>(&f)) {
    return has_border_or_background(*c) ? OwnDrawing::Something : OwnDrawing::Inside;
  }
  return OwnDrawing::Something;
}

// How many boxes a box of OwnDrawing::Inside holds, and box i of them (which may be null).
size_t held_count(const flowable::Flowable& f) {
  if (const auto* c = dynamic_cast<const flowable::ContainerFlowable*>(&f)) return c->children.size();
  if (const auto* x = dynamic_cast<const flowable::FlexFlowable*>(&f)) return x->items.size();
  if (const auto* run = dynamic_cast<const flowable::InlineBlockLayoutFlowable*>(&f)) return run->box_count();
  return 1;  // a wrapper
}

const flowable::Flowable* held(const flowable::Flowable& f, size_t i) {
  if (const auto* m = dynamic_cast<const flowable::MetaFlowable*>(&f)) return &m->inner();
  if (const auto* r = dynamic_cast<const flowable::RelativePositionedFlowable*>(&f)) return r->inner.get();
  if (const auto* a = dynamic_cast<const flowable::AbsolutePositionedFlowable*>(&f)) return a->inner.get();
  if (const auto* c = dynamic_cast<const flowable::ContainerFlowable*>(&f)) return c->children[i];
  if (const auto* x = dynamic_cast<const flowable::FlexFlowable*>(&f)) return x->items[i].flowable.get();
  if (const auto* run = dynamic_cast<const flowable::InlineBlockLayoutFlowable*>(&f)) {
    return run->box(i);
  }
  return nullptr;
}

// Whether the box puts something on the page. Metadata anchors of empty elements and boxes holding only such
// things draw nothing. Walks in order without recursion, taking the boxes a box holds one at a time, so a box of
// many children is answered at its first drawn one (the page driver asks this of the rest of a long box on every
// page).
bool draws_something(const flowable::Flowable& box) {
  struct Open {
    const flowable::Flowable* box;
    size_t next, count;
  };
  std::vector<Open> open;
  const flowable::Flowable* f = &box;
  while (true) {
    if (f) {
      const OwnDrawing own = own_drawing(*f);
      if (own == OwnDrawing::Something) return true;
      if (own == OwnDrawing::Inside) open.push_back({f, 0, held_count(*f)});
    }
    while (!open.empty() && open.back().next == open.back().count) open.pop_back();
    if (open.empty()) return false;
    Open& top = open.back();
    f = held(*top.box, top.next++);
  }
}

// Whether the box fits the room left in the frame.
bool fits_rest_of(const frame::Frame& fr, const flowable::Flowable& f) {
  const Pt remaining = fr.height - fr.cursor;
  return remaining > Pt::zero() && f.wrap(fr.width, remaining).second <= remaining;
}

void draw_positioned(canvas::Canvas& canvas, const std::vector<BoxedFlowable>& list) {
  const types::Size page = canvas.page_size();
  for (const BoxedFlowable& f : list) f->draw(canvas, Pt::zero(), Pt::zero(), page.width, page.height);
}

// The cursor of a pass and the steps that move it between frames and pages.
class Pass {
 public:
  Pass(const page_template::PageTemplates& templates, std::optional<uint64_t> doc_id,
       const debug::DebugLogger* debug, canvas::Canvas& canvas)
      : templates_(templates), doc_id_(doc_id), debug_(debug), canvas_(canvas) {}

  std::vector<BoxedFlowable> fixed_below, fixed_above, absolute_below, absolute_above;

  void start_page(const page_template::PageTemplate& t) {
    if (t.on_page && *t.on_page) (*t.on_page)(canvas_, doc_context::DocContext{t.id, page_});
    canvas_.meta("vlr.page_template", t.id);
    draw_positioned(canvas_, fixed_below);
    frames_ = t.frames;
    for (frame::Frame& f : frames_) f.cursor = Pt::zero();
    frame_index_ = 0;
    placed_on_page_ = false;
    drawn_on_page_ = false;
  }

  void finish_page() { DocTemplate::build_with_metrics(canvas_, page_, fixed_above, absolute_above); }

  void change_page() {
    finish_page();
    page_ = saturating_inc(page_);
    start_page(templates_.for_page(page_));
  }

  void transition(std::string_view reason, uint64_t to_page, uint64_t from_frame, uint64_t to_frame,
                  std::string_view name, const MetadataPairs& meta, uint64_t source_order, uint64_t segment) {
    emit_pagination_transition_event(canvas_, debug_, doc_id_, page_, to_page, from_frame, to_frame, reason, name,
                                     meta, source_order, segment);
  }

  // Places one in-flow flowable and every remainder of it. `drawn_after` says whether a later in-flow flowable
  // draws something: a forced break that nothing drawn follows starts no page.
  base::Result<void> place(BoxedFlowable f, uint64_t source_order, bool drawn_after) {
    uint64_t segment = 0;
    bool continuation = false;
    while (true) {
      const std::string name(f->debug_name());
      const MetadataPairs meta = f->diagnostic_metadata();
      const flowable::PaginationSpec spec = f->pagination();

      if (!continuation && spec.break_before == flowable::BreakAfter::Page &&
          (frame_index_ != 0 || drawn_on_page_) && (drawn_after || draws_something(*f))) {
        transition("break_before_page", page_ + 1, frame_index_, 0, name, meta, source_order, segment);
        change_page();
      }
      while (frame_index_ >= frames_.size()) {
        const uint64_t from = frames_.empty() ? 0 : frames_.size() - 1;
        transition("frame_exhausted", page_ + 1, from, 0, name, meta, source_order, segment);
        change_page();
        if (frames_.empty()) return base::make_error(error::VelloraError::no_page_template());
      }

      const size_t i = frame_index_;
      const bool last = i + 1 >= frames_.size();
      std::string last_chance;
      if (last && !placed_on_page_) last_chance = last_chance_text(*f, name, frames_[i], spec);

      const bool placed_before = placed_on_page_;
      const bool draws = drawn_on_page_ || draws_something(*f);
      frame::Placement pl = frames_[i].add(std::move(f), canvas_);
      const uint64_t next_page = last ? page_ + 1 : page_;
      const uint64_t next_frame = last ? 0 : i + 1;

      switch (pl.outcome) {
        case frame::Placement::Outcome::Placed:
          emit_pagination_layout_event(canvas_, source_order, segment, name, meta, i, last, placed_before, pl.record,
                                       "none");
          placed_on_page_ = true;
          drawn_on_page_ = draws;
          if (spec.break_after == flowable::BreakAfter::Page && drawn_after) {
            transition("break_after_page", page_ + 1, i, 0, name, meta, source_order, segment);
            change_page();
          }
          return {};
        case frame::Placement::Outcome::Split: {
          emit_pagination_layout_event(canvas_, source_order, segment, name, meta, i, last, placed_before, pl.record,
                                       "none");
          // A box cut at a forced break whose rest draws nothing, with nothing drawn after it, goes on in this
          // frame: the rest fits where the cut left room, and the break starts no page.
          const bool stays = !drawn_after && fits_rest_of(frames_[i], *pl.rest) && !draws_something(*pl.rest);
          if (!stays) transition("flowable_split", next_page, i, next_frame, name, meta, source_order, segment);
          segment = saturating_inc(segment);
          continuation = true;
          placed_on_page_ = true;
          drawn_on_page_ = draws;
          if (!stays) frame_index_ = i + 1;
          f = std::move(pl.rest);
          break;
        }
        case frame::Placement::Outcome::Deferred: {
          const char* severity = !last ? "frame_advance" : placed_on_page_ ? "page_advance" : "fatal_unplaceable";
          emit_pagination_layout_event(canvas_, source_order, segment, name, meta, i, last, placed_before, pl.record,
                                       severity);
          transition("frame_overflow", next_page, i, next_frame, name, meta, source_order, segment);
          if (!last || placed_on_page_) {
            frame_index_ = i + 1;
            f = std::move(pl.rest);
            // It starts the next frame after an unforced break: the margins that adjoin the break go.
            if (spec.break_before != flowable::BreakAfter::Page) {
              if (BoxedFlowable truncated = f->top_truncated(flowable::TopCut{})) f = std::move(truncated);
            }
            break;
          }
          return base::make_error(error::VelloraError::flowable_too_large(std::move(last_chance)));
        }
      }
    }
  }

 private:
  const page_template::PageTemplates& templates_;
  std::optional<uint64_t> doc_id_;
  const debug::DebugLogger* debug_;
  canvas::Canvas& canvas_;
  uint64_t page_ = 1;
  std::vector<frame::Frame> frames_;
  size_t frame_index_ = 0;
  bool placed_on_page_ = false;
  // Whether the page holds something drawn: a forced break below anchors of empty elements alone starts no page,
  // so a document opening with one does not begin with a blank page.
  bool drawn_on_page_ = false;
};

}  // namespace

DocTemplate::DocTemplate(std::optional<uint64_t> doc_id, const page_template::PageTemplates& templates,
                         std::vector<flowable::BoxedFlowable> story, std::optional<debug::DebugLogger> debug)
    : doc_id_(doc_id), templates_(templates), story_(std::move(story)), debug_(std::move(debug)) {}

void DocTemplate::build_with_metrics(canvas::Canvas& canvas, uint64_t page,
                                     const std::vector<flowable::BoxedFlowable>& fixed_above,
                                     const std::vector<flowable::BoxedFlowable>& absolute_above) {
  if (page == 1) draw_positioned(canvas, absolute_above);
  draw_positioned(canvas, fixed_above);
  if (!canvas.commands.empty()) canvas.show_page();
}

base::Result<canvas::Document> DocTemplate::build() {
  if (templates_.empty()) return base::make_error(error::VelloraError::no_page_template());
  const page_template::PageTemplate first = templates_.at(0);
  canvas::Canvas canvas(first.page_size.width, first.page_size.height);
  Pass pass(templates_, doc_id_, debug_ ? &*debug_ : nullptr, canvas);

  std::deque<BoxedFlowable> queue;
  for (BoxedFlowable& f : story_) {
    if (f->is_fixed_positioned()) {
      (f->z_index() < 0 ? pass.fixed_below : pass.fixed_above).push_back(std::move(f));
    } else if (f->out_of_flow()) {
      (f->z_index() < 0 ? pass.absolute_below : pass.absolute_above).push_back(std::move(f));
    } else {
      queue.push_back(std::move(f));
    }
  }
  story_.clear();
  for (auto* list : {&pass.fixed_below, &pass.fixed_above, &pass.absolute_below, &pass.absolute_above}) {
    std::stable_sort(list->begin(), list->end(),
                     [](const BoxedFlowable& a, const BoxedFlowable& b) { return a->z_index() < b->z_index(); });
  }

  pass.start_page(first);
  draw_positioned(canvas, pass.absolute_below);

  // How many in-flow flowables, from the front, reach the last one that draws something.
  size_t drawn_end = queue.size();
  while (drawn_end > 0 && !draws_something(*queue[drawn_end - 1])) --drawn_end;

  uint64_t source_order = 0;
  for (size_t taken = 1; !queue.empty(); ++taken) {
    BoxedFlowable f = std::move(queue.front());
    queue.pop_front();
    const uint64_t s = source_order;
    source_order = saturating_inc(source_order);
    if (auto r = pass.place(std::move(f), s, taken < drawn_end); !r) return base::make_error(std::move(r).error());
  }
  pass.finish_page();
  return std::move(canvas).finish_without_show();
}

}  // namespace vellora::doc_template
