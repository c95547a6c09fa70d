// Pagination trace: one walk per page over its top-level commands (events, boxes, owners, template), then the
// page diagnostics; owner hints from page transitions live for the document, keyed by the page they lead to.
#include "traces/pagination.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "traces/dict_parts.h"
#include "traces/fields.h"
#include "traces/limits.h"
#include "traces/order.h"
#include "traces/owner.h"
#include "traces/page_diagnostics.h"
#include "traces/text_blocks.h"

namespace vellora::traces {

namespace {

using Tally = std::map<std::string, uint64_t>;

// Tallies are std::map, so tally_list later emits names in key order, not by count.
void tally(Tally& t, const std::string& key) { sat_add(t[key]); }

// Document-wide totals, each raised with sat_add. event_index also serves as the running index of
// the next event.
struct Counters {
  uint64_t event_index = 0;
  uint64_t transitions = 0, page_transitions = 0, frame_transitions = 0;
  uint64_t placements = 0, splits = 0, overflows = 0, recoverable = 0, fatal = 0;
  uint64_t low_coverage_pages = 0, flowable_overlaps = 0, text_overlaps = 0;
};

// State for one page, built fresh in page(). owner is the owner set by the markers met so far, and
// saved_owners is its scope stack. scores, reasons and flowables feed only this page's entry.
struct PageWalk {
  TraceOwnerContext owner;
  std::vector<TraceOwnerContext> saved_owners;
  std::vector<TraceFlowableRect> rects;
  OwnerScores scores;
  std::optional<std::string> template_name;
  Tally reasons;
  Tally flowables;
  uint64_t visible = 0, layout_events = 0, events = 0;
};

// An absent field gives the fallback, but a present empty field is returned as it is.
std::string text_or(const TraceFields& f, const char* name, const char* fallback) {
  auto it = f.find(name);
  return it != f.end() ? it->second : std::string(fallback);
}

// Absent, unparsable or negative values become None, so a count is never shown as negative.
TraceValue opt_count(const TraceFields& f, const char* name) {
  std::optional<int64_t> v = trace_i64(f, name);
  return v && *v >= 0 ? TraceValue::u64(static_cast<uint64_t>(*v)) : TraceValue::none();
}

float milli_to_f32(int64_t milli) { return static_cast<float>(static_cast<double>(milli) / 1000.0); }

// Unlike opt_count, negative lengths are kept. For example, -2500 becomes -2.5.
TraceValue opt_length(const TraceFields& f, const char* name) {
  std::optional<int64_t> v = trace_i64(f, name);
  return v ? TraceValue::f32(milli_to_f32(*v)) : TraceValue::none();
}

// Walks the tally in key order and stops once `limit` entries are taken, so a limit keeps the
// first names by key, not the highest counts. SIZE_MAX keeps them all.
TraceValue tally_list(const Tally& t, const char* key, size_t limit) {
  TraceValue out = TraceValue::list();
  for (const auto& [name, count] : t) {
    if (out.as_list()->size() == limit) break;
    out.push(trace_dict(key, TraceValue::text(name), "count", TraceValue::u64(count)));
  }
  return out;
}

// Only these command types count as visible. A DrawForm counts once as a top-level command; the
// form's own contents are not walked here.
template <class T>
constexpr bool is_visible_command =
    std::is_same_v<T, canvas::ApplyBackdropFilter> || std::is_same_v<T, canvas::ShadingFill> ||
    std::is_same_v<T, canvas::Fill> || std::is_same_v<T, canvas::FillEvenOdd> || std::is_same_v<T, canvas::Stroke> ||
    std::is_same_v<T, canvas::FillStroke> || std::is_same_v<T, canvas::FillStrokeEvenOdd> ||
    std::is_same_v<T, canvas::DrawString> || std::is_same_v<T, canvas::DrawStringTransformed> ||
    std::is_same_v<T, canvas::DrawGlyphRun> || std::is_same_v<T, canvas::DrawImage> ||
    std::is_same_v<T, canvas::DrawForm>;

TraceValue sample_dict(uint64_t page, const TraceTextOverlapSample& s) {
  auto side = [](const TraceTextOverlapSide& b) {
    return trace_dict(
        "index", TraceValue::u64(b.index),
        "command_index", TraceValue::u64(b.command_index),
        "top_role", TraceValue::opt_text(b.top_role),
        "text", TraceValue::text(b.text));
  };
  return trace_dict(
      "page", TraceValue::u64(page),
      "overlap_bbox", trace_rect_dict(s.x, s.y, s.w, s.h),
      "a", side(s.a),
      "b", side(s.b));
}

TraceValue candidate_dict(const TraceOwnerContext& owner, double score, bool from_hint) {
  TraceValue d = trace_dict(
      "owner", trace_owner_value(owner),
      "label", TraceValue::opt_text(owner.label()),
      "score", TraceValue::f64(score));
  // Only candidates from hints are marked with a source, so a candidate without one came from
  // content scores.
  if (from_hint) d.set("source", TraceValue::text("page_transition_hint"));
  return d;
}

class PaginationBuilder {
 public:
  // A fresh builder is made for each call of build_render_time_pagination_trace; all lists and
  // tallies start empty.
  PaginationBuilder(const canvas::Document& document, const font::FontRegistry& registry)
      : document_(document), registry_(registry) {
    width_ = document.page_size.width.to_f32();
    height_ = document.page_size.height.to_f32();
    // Negative sizes count as 0 in the area. trace_occupied_area_ratio then returns 0 for every
    // page, since it requires a positive area.
    page_area_ = std::max(static_cast<double>(width_), 0.0) * std::max(static_cast<double>(height_), 0.0);
  }

  TraceValue build() {
    TraceValue trace = trace_head("vellora.pagination_trace.v1", false, "render_time_layout", "engine_doc_template");
    // Pages are walked in order. This matters because hints_ for a page are read when that page's
    // diagnostics run.
    for (size_t i = 0; i < document_.pages.size(); ++i) page(i);
    // The collapse flag reflects only low-coverage pages, even though collapse_ also lists pages
    // with overlaps or transition reasons.
    const bool collapsed = c_.low_coverage_pages > 0;
    TraceValue summary = trace_dict(
        "page_count", TraceValue::u64(document_.pages.size()),
        "event_count", TraceValue::u64(c_.event_index),
        "transition_count", TraceValue::u64(c_.transitions),
        "page_transition_count", TraceValue::u64(c_.page_transitions),
        "frame_transition_count", TraceValue::u64(c_.frame_transitions),
        "placement_count", TraceValue::u64(c_.placements),
        "split_count", TraceValue::u64(c_.splits),
        "overflow_event_count", TraceValue::u64(c_.overflows),
        "recoverable_overflow_count", TraceValue::u64(c_.recoverable),
        "fatal_overflow_count", TraceValue::u64(c_.fatal),
        "low_coverage_page_count", TraceValue::u64(c_.low_coverage_pages),
        "flowable_overlap_count", TraceValue::u64(c_.flowable_overlaps),
        "text_overlap_count", TraceValue::u64(c_.text_overlaps),
        "layout_collapse_detected", TraceValue::boolean(collapsed));
    // The size is taken in its own statement, before collapse_ is moved into the trace below.
    // Reading it inside the same chained expression would depend on the order in which arguments
    // are evaluated.
    const uint64_t collapse_count = collapse_.size();
    trace.set("ok", TraceValue::boolean(true))
        .set("page_size", trace_dict("width", TraceValue::f32(width_), "height", TraceValue::f32(height_)))
        .set("pages", TraceValue::list(std::move(pages_)))
        .set("events", TraceValue::list(std::move(events_)))
        .set("page_break_attribution", TraceValue::list(std::move(attribution_)))
        .set("text_overlap_samples", TraceValue::list(std::move(samples_)))
        .set("summary", std::move(summary))
        .set("layout_collapse_diagnostics", trace_dict(
            "detected", TraceValue::boolean(collapsed),
            "page_count", TraceValue::u64(collapse_count),
            "pages", TraceValue::list(std::move(collapse_))))
        .set("dominant_break_triggers", tally_list(reasons_, "reason", SIZE_MAX))
        .set("suspect_flowables", tally_list(flowables_, "flowable_name", kSuspectFlowablesPerDocument))
        .set("warnings", TraceValue::list(std::move(warnings_)));
    return trace;
  }

 private:
  void page(size_t index) {
    const uint64_t number = index + 1;
    PageWalk w;
    // The text blocks are collected once from the page's commands. They are used only by
    // diagnostics, for text overlaps and owner credits.
    TracePageTextCollection text = collect_render_time_text_blocks_for_page(document_.pages[index].commands, registry_);
    // Only the page's top-level commands are visited. Every type other than the visible ones and
    // Meta is passed over.
    for (const canvas::Command& c : document_.pages[index].commands) {
      std::visit(
          [&](const auto& cmd) {
            using T = std::decay_t<decltype(cmd)>;
            if constexpr (is_visible_command<T>) {
              sat_add(w.visible);
            } else if constexpr (std::is_same_v<T, canvas::Meta>) {
              meta(w, index, cmd);
            }
          },
          c.as_variant());
    }
    diagnostics(w, index, number, text);
  }

  void meta(PageWalk& w, size_t index, const canvas::Meta& m) {
    // The box credits the owner current at this marker, so owner markers must come before the
    // boxes they claim.
    if (m.key == "__vlr_bbox") {
      if (std::optional<TraceFlowableRect> r = parse_bbox_meta(m.value)) {
        accumulate_owner_score(w.scores, w.owner, trace_rect_credit(*r));
        w.rects.push_back(*r);
      }
    } else if (m.key == "vlr.page_template") {
      w.template_name = m.value;
    } else if (m.key == "__vlr_diag_scope_begin") {
      w.saved_owners.push_back(w.owner);
    } else if (m.key == "__vlr_diag_scope_end") {
      // An end without a matching begin resets the owner to empty instead of failing.
      if (w.saved_owners.empty()) {
        w.owner = TraceOwnerContext{};
      } else {
        w.owner = std::move(w.saved_owners.back());
        w.saved_owners.pop_back();
      }
    } else if (m.key == "__vlr_pagination_event") {
      event(w, index, m.value);
    } else {
      // Every other key is handed to apply_meta, which changes nothing unless the key names an
      // owner field.
      w.owner.apply_meta(m.key, m.value);
    }
  }

  void event(PageWalk& w, size_t index, const std::string& value) {
    const uint64_t number = index + 1;
    const TraceFields f = parse_trace_fields(value);
    // The event's owner comes from its own fields and does not depend on the marker owner of the
    // walk.
    const TraceOwnerContext owner = owner_from_trace_fields(f);
    const std::string type = text_or(f, "event", "unknown");
    // event_index is read before it is raised, so the first event of the document has index 0.
    TraceValue e = trace_dict(
        "event_index", TraceValue::u64(c_.event_index),
        "event_type", TraceValue::text(type),
        "page_index", TraceValue::u64(index),
        "page", TraceValue::u64(number),
        "owner", trace_owner_value(owner),
        "owner_label", TraceValue::opt_text(owner.label()));
    // Any other event type keeps only the common fields but is still listed and counted.
    if (type == "transition") {
      transition(w, number, f, owner, e);
    } else if (type == "layout") {
      layout(w, f, e);
    }
    events_.push_back(std::move(e));
    sat_add(c_.event_index);
    sat_add(w.events);
  }

  void transition(PageWalk& w, uint64_t number, const TraceFields& f, const TraceOwnerContext& owner, TraceValue& e) {
    sat_add(c_.transitions);
    // A missing or negative page number falls back to the page being walked.
    auto page_field = [&](const char* name) {
      std::optional<int64_t> v = trace_i64(f, name);
      return v && *v >= 0 ? static_cast<uint64_t>(*v) : number;
    };
    const uint64_t from = page_field("from_page");
    const uint64_t to = page_field("to_page");
    const std::string reason = text_or(f, "reason", "unknown");
    const std::string flowable = text_or(f, "flowable", "unknown");
    e.set("from_page", TraceValue::u64(from))
        .set("to_page", TraceValue::u64(to))
        .set("from_frame_index", opt_count(f, "from_frame_index"))
        .set("to_frame_index", opt_count(f, "to_frame_index"))
        .set("flowable_name", TraceValue::text(flowable))
        .set("source_order", opt_count(f, "source_order"))
        .set("segment_index", opt_count(f, "segment_index"))
        .set("reason", TraceValue::text(reason));
    // A move within one page counts as a frame transition only. It adds nothing to the reason or
    // flowable tallies, hints or attribution.
    if (from == to) {
      sat_add(c_.frame_transitions);
      return;
    }
    sat_add(c_.page_transitions);
    tally(reasons_, reason);
    tally(w.reasons, reason);
    tally(w.flowables, flowable);
    tally(flowables_, flowable);
    // The hint is stored under the destination page. It affects that page only if it is recorded
    // no later than that page's own walk: on an earlier page, or on that page itself.
    accumulate_owner_hint(hints_[to], owner);
    attribution_.push_back(trace_dict(
        "page", TraceValue::u64(number),
        "from_page", TraceValue::u64(from),
        "to_page", TraceValue::u64(to),
        "reason", TraceValue::text(reason),
        "flowable_name", TraceValue::text(flowable),
        "owner", trace_owner_value(owner),
        "owner_label", TraceValue::opt_text(owner.label()),
        "source_order", opt_count(f, "source_order"),
        "segment_index", opt_count(f, "segment_index"),
        "from_frame_index", opt_count(f, "from_frame_index"),
        "to_frame_index", opt_count(f, "to_frame_index")));
  }

  void layout(PageWalk& w, const TraceFields& f, TraceValue& e) {
    sat_add(w.layout_events);
    const std::string flowable = text_or(f, "flowable", "unknown");
    const std::string result = text_or(f, "result", "unknown");
    const std::string severity = text_or(f, "overflow_severity", "none");
    auto positive = [&](const char* name) {
      std::optional<int64_t> v = trace_i64(f, name);
      // Values below 1 milli-point, absent values and unparsable values all become 0, which leaves
      // the placed rect out.
      return v && *v >= 1 ? *v : int64_t(0);
    };
    const int64_t placed_w = positive("placed_w");
    const int64_t placed_h = positive("placed_h");
    TraceValue placed = TraceValue::none();
    // For example, placed_w 12500 and placed_h 8000 give a rect 12.5 × 8 with optional x and y. A
    // zero in either size gives None.
    if (placed_w >= 1 && placed_h >= 1) {
      placed = trace_dict(
          "x", opt_length(f, "placed_x"),
          "y", opt_length(f, "placed_y"),
          "w", TraceValue::f32(milli_to_f32(placed_w)),
          "h", TraceValue::f32(milli_to_f32(placed_h)));
    }
    e.set("source_order", opt_count(f, "source_order"))
        .set("segment_index", opt_count(f, "segment_index"))
        .set("flowable_name", TraceValue::text(flowable))
        .set("frame_index", opt_count(f, "frame_index"))
        .set("is_last_frame", TraceValue::boolean(trace_flag(f, "is_last_frame")))
        .set("placed_on_page_before", TraceValue::boolean(trace_flag(f, "placed_on_page_before")))
        .set("result", TraceValue::text(result))
        .set("reason", TraceValue::text(text_or(f, "reason", "unknown")))
        .set("overflow_severity", TraceValue::text(severity))
        .set("available_before", trace_dict(
            "width", opt_length(f, "avail_w"),
            "height", opt_length(f, "avail_h"),
            "cursor_y", opt_length(f, "cursor_y_before")))
        .set("frame_rect", trace_dict(
            "x", opt_length(f, "frame_x"),
            "y", opt_length(f, "frame_y"),
            "w", opt_length(f, "frame_w"),
            "h", opt_length(f, "frame_h")))
        .set("wrapped_size", trace_dict("width", opt_length(f, "wrapped_w"), "height", opt_length(f, "wrapped_h")))
        .set("placed_rect", std::move(placed));
    // Splits and overflows mark the flowable as a suspect, while placements only count. Any other
    // result adds to nothing but layout_events.
    if (result == "split") {
      sat_add(c_.splits);
      tally(w.flowables, flowable);
      tally(flowables_, flowable);
    } else if (result == "placed") {
      sat_add(c_.placements);
    } else if (result == "overflow") {
      sat_add(c_.overflows);
      tally(w.flowables, flowable);
      tally(flowables_, flowable);
      // Every severity other than fatal_unplaceable counts as recoverable, including the default
      // "none".
      sat_add(severity == "fatal_unplaceable" ? c_.fatal : c_.recoverable);
    }
  }

  void diagnostics(PageWalk& w, size_t index, uint64_t number, const TracePageTextCollection& text) {
    const uint64_t flowable_overlaps = count_rect_overlaps(w.rects);
    sat_add(c_.flowable_overlaps, flowable_overlaps);
    TraceTextOverlaps overlaps = collect_text_overlap_samples(text.blocks);
    sat_add(c_.text_overlaps, overlaps.count);
    TraceValue page_samples = TraceValue::list();
    for (const TraceTextOverlapSample& s : overlaps.samples) {
      TraceValue d = sample_dict(number, s);
      // The document keeps the first kTextOverlapSamplesPerDocument samples across all pages,
      // while each page keeps its own, up to the per-page cap.
      if (samples_.size() < kTextOverlapSamplesPerDocument) samples_.push_back(d);
      page_samples.push(std::move(d));
    }
    // Text blocks credit their own row owner rather than the marker owner, so a page with text but
    // no boxes still has scores.
    for (const TraceTextBlockRow& row : text.blocks) {
      accumulate_owner_score(w.scores, row.owner, trace_text_block_credit(row));
    }
    // For example, on a 600 × 800 page (area 480000), boxes covering less than 240 square points
    // in total fall below kLowCoverageRatio.
    const double ratio = trace_occupied_area_ratio(w.rects, page_area_);
    // A page with no visible commands is always low coverage. A page with no boxes but some
    // visible commands is never low coverage.
    const bool low = w.visible == 0 || (!w.rects.empty() && ratio < kLowCoverageRatio);
    if (low) {
      sat_add(c_.low_coverage_pages);
      warnings_.push_back(trace_dict(
          "code", TraceValue::text("LOW_COVERAGE_PAGE"),
          "page", TraceValue::u64(number),
          "visible_command_count", TraceValue::u64(w.visible),
          "flowable_bbox_count", TraceValue::u64(w.rects.size()),
          "occupied_area_ratio", TraceValue::f64(ratio)));
    }
    if (flowable_overlaps > 0) {
      warnings_.push_back(trace_dict(
          "code", TraceValue::text("FLOWABLE_OVERPRINT"),
          "page", TraceValue::u64(number),
          "overlap_count", TraceValue::u64(flowable_overlaps)));
    }
    if (overlaps.count > 0) {
      warnings_.push_back(trace_dict(
          "code", TraceValue::text("TEXT_OVERLAP"),
          "page", TraceValue::u64(number),
          "overlap_count", TraceValue::u64(overlaps.count)));
    }

    // Dominant owner: the content's heaviest owner, else the page-transition hints that lead to this page.
    const OwnerHints* hints = nullptr;
    // An empty hint map is treated as no hints at all.
    if (auto it = hints_.find(number); it != hints_.end() && !it->second.empty()) hints = &it->second;
    TraceOwnerContext dominant;
    double score = 0.0;
    const char* source = "none";
    // Content scores take precedence; hints are used only when the page produced no score at all.
    if (!w.scores.empty()) {
      const OwnerScore* best = nullptr;
      for (const auto& [key, entry] : w.scores) {
        // Ties go to the key that sorts last; a NaN score never wins.
        if (best == nullptr || std::isnan(best->score) || entry.score >= best->score) {
          best = &entry;
        }
      }
      dominant = best->owner;
      score = best->score;
      source = "content_bbox";
    } else if (hints != nullptr) {
      const OwnerHint* best = nullptr;
      for (const auto& [key, entry] : *hints) {
        // As with scores, ties go to the key that sorts last.
        if (best == nullptr || entry.count >= best->count) best = &entry;
      }
      dominant = best->owner;
      score = static_cast<double>(best->count);
      source = "page_transition_hint";
    }

    TraceValue candidates = TraceValue::list();
    if (!w.scores.empty()) {
      std::vector<const OwnerScore*> sorted;
      for (const auto& [key, entry] : w.scores) sorted.push_back(&entry);
      // The stable sort leaves tied scores in key order, with the first key first. On a tie, the
      // first candidate can therefore differ from the dominant owner, which goes to the last key.
      std::stable_sort(sorted.begin(), sorted.end(),
                       [](const OwnerScore* a, const OwnerScore* b) {
                         return trace_double_greater(a->score, b->score);
                       });
      for (size_t k = 0; k < sorted.size() && k < kOwnerCandidatesPerPage; ++k) {
        candidates.push(candidate_dict(sorted[k]->owner, sorted[k]->score, false));
      }
    } else if (hints != nullptr) {
      std::vector<const OwnerHint*> sorted;
      for (const auto& [key, entry] : *hints) sorted.push_back(&entry);
      std::stable_sort(sorted.begin(), sorted.end(),
                       [](const OwnerHint* a, const OwnerHint* b) { return a->count > b->count; });
      for (size_t k = 0; k < sorted.size() && k < kOwnerCandidatesPerPage; ++k) {
        candidates.push(candidate_dict(sorted[k]->owner, static_cast<double>(sorted[k]->count), true));
      }
    }

    TraceValue causes = TraceValue::list();
    // This also holds for an empty page, whose ratio is 0; such a page gets no sizing-mismatch
    // cause because it has no visible commands.
    if (low && ratio < kLowCoverageRatio) causes.push(TraceValue::text("content_collapsed_into_small_region"));
    if (low && w.visible != 0) causes.push(TraceValue::text("root_or_wrapper_sizing_mismatch"));
    // w.reasons holds only reasons from transitions between pages, so a frame_overflow between
    // frames of one page does not add this cause.
    if (w.reasons.count("frame_overflow") > 0) {
      causes.push(TraceValue::text("overflow_clipping_or_unbreakable_flowable"));
    }
    if (flowable_overlaps > 0) causes.push(TraceValue::text("absolute_or_out_of_flow_overlap"));
    if (overlaps.count > 0) causes.push(TraceValue::text("text_collision"));

    TraceValue reasons = tally_list(w.reasons, "reason", SIZE_MAX);
    // The page lists all transition reasons, but only the first kSuspectFlowablesPerPage suspect
    // names in key order.
    TraceValue suspects = tally_list(w.flowables, "flowable_name", kSuspectFlowablesPerPage);
    pages_.push_back(trace_dict(
        "page_index", TraceValue::u64(index),
        "page", TraceValue::u64(number),
        "width", TraceValue::f32(width_),
        "height", TraceValue::f32(height_),
        "template_name", TraceValue::opt_text(w.template_name),
        "layout_event_count", TraceValue::u64(w.layout_events),
        "event_count", TraceValue::u64(w.events),
        "visible_command_count", TraceValue::u64(w.visible),
        "flowable_bbox_count", TraceValue::u64(w.rects.size()),
        "flowable_overlap_count", TraceValue::u64(flowable_overlaps),
        "text_block_count", TraceValue::u64(text.blocks.size()),
        "text_overlap_count", TraceValue::u64(overlaps.count),
        "text_overlap_samples", std::move(page_samples),
        "occupied_area_ratio", TraceValue::f64(ratio),
        "low_coverage", TraceValue::boolean(low),
        "dominant_owner", trace_owner_value(dominant),
        "dominant_owner_label", TraceValue::opt_text(dominant.label()),
        "dominant_owner_score", TraceValue::f64(score),
        "dominant_owner_source", TraceValue::text(source),
        "transition_reasons", reasons,
        "suspect_flowables", suspects,
        "owner_candidates", candidates,
        "suspect_cause_codes", causes));
    // The collapse diagnostics list every page with any finding, not only the low-coverage ones.
    if (low || flowable_overlaps > 0 || !w.reasons.empty() || overlaps.count > 0) {
      // The entry holds the page entry's own lists, not copies.
      collapse_.push_back(trace_dict(
          "page", TraceValue::u64(number),
          "occupied_area_ratio", TraceValue::f64(ratio),
          "visible_command_count", TraceValue::u64(w.visible),
          "flowable_bbox_count", TraceValue::u64(w.rects.size()),
          "transition_reasons", reasons,
          "suspect_flowables", suspects,
          "dominant_owner", trace_owner_value(dominant),
          "dominant_owner_label", TraceValue::opt_text(dominant.label()),
          "dominant_owner_source", TraceValue::text(source),
          "owner_candidates", candidates,
          "suspect_cause_codes", causes));
    }
  }

  const canvas::Document& document_;
  const font::FontRegistry& registry_;
  float width_ = 0, height_ = 0;
  double page_area_ = 0;
  Counters c_;
  Tally reasons_;
  Tally flowables_;
  // Owner hints keyed by destination page number. They live for the whole document, so an earlier
  // page can hint at a later one.
  std::map<uint64_t, OwnerHints> hints_;
  TraceList pages_, events_, attribution_, samples_, collapse_, warnings_;
};

}  // namespace

TraceValue build_render_time_pagination_trace(const canvas::Document& document, const font::FontRegistry& registry) {
  return PaginationBuilder(document, registry).build();
}

}  // namespace vellora::traces
