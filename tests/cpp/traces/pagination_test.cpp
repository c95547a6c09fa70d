// The pagination walk over hand-built documents: events, attribution, tallies, owners and page diagnostics.
#include "traces/pagination.h"

#include <gtest/gtest.h>

#include "base/base64.h"
#include "font/registry.h"
#include "trace_test_support.h"

namespace vellora::traces {
namespace {

using namespace testing;  // NOLINT(google-build-using-namespace)

// A single empty registry shared by every test; it is static, so the returned reference stays
// valid.
const font::FontRegistry& no_fonts() {
  static const font::FontRegistry registry;
  return registry;
}

// Each inner vector is the command list of one page, in order.
TraceValue trace(std::vector<std::vector<canvas::Command>> pages) {
  return build_render_time_pagination_trace(document(std::move(pages)), no_fonts());
}

// The value is pipe-separated key=value fields that the trace builder parses into one event.
canvas::Command event(const std::string& fields) { return meta("__vlr_pagination_event", fields); }
// The leading pipe lets the result be appended to an event's field string; the value is
// base64url-encoded under the key owner_<name>_b64.
std::string owner_field(const std::string& name, const std::string& value) {
  return "|owner_" + name + "_b64=" + base::base64url_encode(value);
}
// The value takes the same four thousandths-of-a-point integers that parse_bbox_meta reads.
canvas::Command bbox(const std::string& v) { return meta("__vlr_bbox", v); }
// A visible command, so that a page is not judged empty.
canvas::Command ink() { return canvas::Fill{}; }

// With no pages, every list is empty, every summary counter other than the boolean is zero, and
// the top-level keys keep this fixed order.
TEST(PaginationTrace, EmptyDocument) {
  TraceValue t = trace({});
  EXPECT_EQ(keys(t), (std::vector<std::string>{"schema", "schema_version", "extractor", "source", "ok", "page_size",
                                               "pages", "events", "page_break_attribution", "text_overlap_samples",
                                               "summary", "layout_collapse_diagnostics", "dominant_break_triggers",
                                               "suspect_flowables", "warnings"}));
  for (const char* k : {"pages", "events", "page_break_attribution", "text_overlap_samples", "dominant_break_triggers",
                        "suspect_flowables", "warnings"}) {
    EXPECT_EQ(len(at(t, k)), 0u) << k;
  }
  EXPECT_EQ(at(at(t, "summary"), "layout_collapse_detected"), b(false));
  EXPECT_EQ(at(at(t, "layout_collapse_diagnostics"), "detected"), b(false));
  EXPECT_EQ(len(at(at(t, "layout_collapse_diagnostics"), "pages")), 0u);
  for (const auto& [k, v] : at(t, "summary").as_dict()->items) {
    if (k.view() != "layout_collapse_detected") {
      EXPECT_EQ(v, u(0)) << k.view();
    }
  }
  // The page size reported when the document has no pages.
  EXPECT_EQ(at(t, "page_size"), TraceValue::dict({{"width", f(595.28f)}, {"height", f(841.89f)}}));
}

// Four markers on one page check what the builder assumes when fields are missing or unreadable.
TEST(PaginationTrace, EventKindsAndDefaults) {
  TraceValue t = trace({{ink(), event("source_order=1"), event("event=transition|reason=frame_exhausted"),
                         event("event=layout|result=overflow|flowable=Para|placed_x=5|placed_y=6|placed_w=0"),
                         event("event=layout|result=overflow|flowable=Para|overflow_severity=fatal_unplaceable|"
                               "placed_w=2000|placed_h=500|source_order=-3|frame_index=x|avail_w=12345")}});
  const TraceValue& events = at(t, "events");
  ASSERT_EQ(len(events), 4u);
  // A marker without an event field becomes an event of type "unknown" carrying only the common
  // keys.
  EXPECT_EQ(keys(at(events, 0)),
            (std::vector<std::string>{"event_index", "event_type", "page_index", "page", "owner", "owner_label"}));
  EXPECT_EQ(at(at(events, 0), "event_type"), s("unknown"));
  // Without pages a transition is a frame change on the marker's page: no attribution, no tally.
  EXPECT_EQ(at(at(events, 1), "from_page"), u(1));
  EXPECT_EQ(at(at(events, 1), "to_page"), u(1));
  EXPECT_EQ(at(at(events, 1), "flowable_name"), s("unknown"));
  EXPECT_TRUE(at(at(events, 1), "from_frame_index").is_none());
  EXPECT_EQ(len(at(t, "page_break_attribution")), 0u);
  EXPECT_EQ(len(at(t, "dominant_break_triggers")), 0u);
  // A layout overflow without a severity counts as recoverable. This one gets no placed_rect
  // although x, y and w are given.
  const TraceValue& recoverable = at(events, 2);
  EXPECT_EQ(at(recoverable, "overflow_severity"), s("none"));
  EXPECT_TRUE(at(recoverable, "placed_rect").is_none());
  EXPECT_EQ(at(recoverable, "reason"), s("unknown"));
  EXPECT_EQ(at(recoverable, "is_last_frame"), b(false));
  // Geometry fields are in thousandths of a point, so 2000 and 500 become 2 and 0.5. A negative
  // source_order and a non-numeric frame_index both come out as null rather than failing the
  // event.
  const TraceValue& fatal = at(events, 3);
  EXPECT_EQ(at(fatal, "placed_rect"),
            TraceValue::dict({{"x", TraceValue::none()}, {"y", TraceValue::none()}, {"w", f(2)}, {"h", f(0.5f)}}));
  EXPECT_TRUE(at(fatal, "source_order").is_none());
  EXPECT_TRUE(at(fatal, "frame_index").is_none());
  // The available width is 12345 / 1000. With no avail_h, the height is null.
  EXPECT_EQ(at(at(fatal, "available_before"), "width"), f(12.345f));
  EXPECT_TRUE(at(at(fatal, "available_before"), "height").is_none());
  // event_index counts every marker on the page from zero, including the unknown one.
  EXPECT_EQ(at(fatal, "event_index"), u(3));

  // The one transition counts as a frame transition, and the two overflows split into one
  // recoverable and one fatal.
  const TraceValue& summary = at(t, "summary");
  EXPECT_EQ(at(summary, "event_count"), u(4));
  EXPECT_EQ(at(summary, "transition_count"), u(1));
  EXPECT_EQ(at(summary, "frame_transition_count"), u(1));
  EXPECT_EQ(at(summary, "page_transition_count"), u(0));
  EXPECT_EQ(at(summary, "overflow_event_count"), u(2));
  EXPECT_EQ(at(summary, "recoverable_overflow_count"), u(1));
  EXPECT_EQ(at(summary, "fatal_overflow_count"), u(1));
  // Only the two layout events count as layout events; all four count as events of the page.
  const TraceValue& page = at(at(t, "pages"), 0);
  EXPECT_EQ(at(page, "layout_event_count"), u(2));
  EXPECT_EQ(at(page, "event_count"), u(4));
  // Both overflow events name Para, so it is listed once with a count of 2.
  EXPECT_EQ(at(t, "suspect_flowables"), TraceValue::list({TraceValue::dict({{"flowable_name", s("Para")},
                                                                             {"count", u(2)}})}));
}

TEST(PaginationTrace, PageTransitionsAttributeAndHintTheirTargetPage) {
  // Two owner fields; the expectations below show the label taken from the selector.
  const std::string owner = owner_field("selector", "p#a:nth-of-type(1)") + owner_field("tag", "p");
  // The marker lies on page 1 but names pages 3 to 4; page 4 (no content) takes its owner from the hint.
  TraceValue t = trace({{ink(), event("event=transition|from_page=3|to_page=4|reason=break_before_page|"
                                      "flowable=Para|source_order=0|segment_index=1|from_frame_index=0|"
                                      "to_frame_index=0" + owner)},
                        {ink()}, {ink()}, {}});
  // Exactly one attribution entry is made. It records the page the marker lies on (1), not the
  // pages it names.
  const TraceValue& attribution = at(t, "page_break_attribution");
  ASSERT_EQ(len(attribution), 1u);
  EXPECT_EQ(keys(at(attribution, 0)),
            (std::vector<std::string>{"page", "from_page", "to_page", "reason", "flowable_name", "owner",
                                      "owner_label", "source_order", "segment_index", "from_frame_index",
                                      "to_frame_index"}));
  EXPECT_EQ(at(at(attribution, 0), "page"), u(1));
  EXPECT_EQ(at(at(attribution, 0), "to_page"), u(4));
  EXPECT_EQ(at(at(attribution, 0), "owner_label"), s("p#a:nth-of-type(1)"));
  EXPECT_EQ(at(at(attribution, 0), "segment_index"), u(1));
  // Page 4 has no commands and no boxes, so its only owner candidate is the transition hint,
  // scored 1.0. Its emptiness also gives it the collapsed-region cause.
  const TraceValue& page4 = at(at(t, "pages"), 3);
  EXPECT_EQ(at(page4, "dominant_owner_source"), s("page_transition_hint"));
  EXPECT_EQ(at(page4, "dominant_owner_score"), TraceValue::f64(1.0));
  EXPECT_EQ(at(page4, "dominant_owner_label"), s("p#a:nth-of-type(1)"));
  ASSERT_EQ(len(at(page4, "owner_candidates")), 1u);
  EXPECT_EQ(at(at(at(page4, "owner_candidates"), 0), "source"), s("page_transition_hint"));
  EXPECT_EQ(at(page4, "suspect_cause_codes"), TraceValue::list({s("content_collapsed_into_small_region")}));
  // The marker's own page carries the tallies.
  const TraceValue& page1 = at(at(t, "pages"), 0);
  EXPECT_EQ(at(page1, "transition_reasons"),
            TraceValue::list({TraceValue::dict({{"reason", s("break_before_page")}, {"count", u(1)}})}));
  // Page 1 has ink but no boxes and is not the hint's target, so it has no owner and no cause
  // code.
  EXPECT_EQ(at(page1, "dominant_owner_source"), s("none"));
  EXPECT_TRUE(at(page1, "dominant_owner").is_none());
  EXPECT_EQ(len(at(page1, "owner_candidates")), 0u);
  EXPECT_EQ(at(page1, "suspect_cause_codes"), TraceValue::list());
}

// The collapse diagnostics hold one entry per page with a subset of the page keys. Their four list
// fields must equal those of the matching page entry.
TEST(PaginationTrace, CollapseEntriesShareThePageEntrysLists) {
  TraceValue t = trace({{ink(), event("event=transition|from_page=1|to_page=2|reason=frame_overflow|flowable=T")},
                        {}});
  const TraceValue& collapse = at(at(t, "layout_collapse_diagnostics"), "pages");
  ASSERT_EQ(len(collapse), 2u);
  EXPECT_EQ(at(at(t, "layout_collapse_diagnostics"), "page_count"), u(2));
  EXPECT_EQ(keys(at(collapse, 0)),
            (std::vector<std::string>{"page", "occupied_area_ratio", "visible_command_count", "flowable_bbox_count",
                                      "transition_reasons", "suspect_flowables", "dominant_owner",
                                      "dominant_owner_label", "dominant_owner_source", "owner_candidates",
                                      "suspect_cause_codes"}));
  for (size_t p = 0; p < 2; ++p) {
    for (const char* k : {"transition_reasons", "suspect_flowables", "owner_candidates", "suspect_cause_codes"}) {
      // Lists are compared item by item, one page and key at a time.
      EXPECT_EQ(at(at(collapse, p), k).as_list(), at(at(at(t, "pages"), p), k).as_list()) << k;
    }
  }
  // A frame_overflow transition on page 1 gives it the overflow cause, even though the marker
  // names page 2.
  EXPECT_EQ(at(at(collapse, 0), "suspect_cause_codes"),
            TraceValue::list({s("overflow_clipping_or_unbreakable_flowable")}));
  // Only page 2, which has no commands at all, warns of low coverage; page 1 has ink and does not.
  EXPECT_EQ(at(t, "warnings"),
            TraceValue::list({TraceValue::dict({{"code", s("LOW_COVERAGE_PAGE")},
                                                {"page", u(2)},
                                                {"visible_command_count", u(0)},
                                                {"flowable_bbox_count", u(0)},
                                                {"occupied_area_ratio", TraceValue::f64(0.0)}})}));
}

TEST(PaginationTrace, CoverageCausesAndWarnings) {
  // Page 1: boxes but nothing visible, covering more than the threshold: low coverage, neither size cause.
  // Page 2: a background rectangle only. Page 3: visible ink and a tiny box. Page 4: two overprinting boxes.
  TraceValue t = trace({{bbox("0,0,100000,100000")},
                        {canvas::DrawRect{}},
                        {ink(), bbox("0,0,1000,1000")},
                        {ink(), bbox("0,0,100000,100000"), bbox("50000,50000,100000,100000")}});
  // Page 1 and page 4 share the same large first box; only page 4, which also has ink, is not low
  // coverage.
  const TraceValue& pages = at(t, "pages");
  EXPECT_EQ(at(at(pages, 0), "low_coverage"), b(true));
  EXPECT_EQ(at(at(pages, 0), "suspect_cause_codes"), TraceValue::list());
  // The DrawRect is not counted as a visible command.
  EXPECT_EQ(at(at(pages, 1), "visible_command_count"), u(0));
  EXPECT_EQ(at(at(pages, 1), "suspect_cause_codes"), TraceValue::list({s("content_collapsed_into_small_region")}));
  // A box of 1 by 1 point draws both the collapsed-region cause and the sizing cause.
  EXPECT_EQ(at(at(pages, 2), "low_coverage"), b(true));
  EXPECT_EQ(at(at(pages, 2), "suspect_cause_codes"),
            TraceValue::list({s("content_collapsed_into_small_region"), s("root_or_wrapper_sizing_mismatch")}));
  EXPECT_EQ(at(at(pages, 3), "low_coverage"), b(false));
  // The two 100-point boxes share a 50 by 50 corner, which makes one overlap.
  EXPECT_EQ(at(at(pages, 3), "flowable_overlap_count"), u(1));
  EXPECT_EQ(at(at(pages, 3), "suspect_cause_codes"), TraceValue::list({s("absolute_or_out_of_flow_overlap")}));
  // Pages 1 to 3 are low coverage; page 4 alone holds the overlap.
  EXPECT_EQ(at(at(t, "summary"), "low_coverage_page_count"), u(3));
  EXPECT_EQ(at(at(t, "summary"), "flowable_overlap_count"), u(1));
  const TraceValue& warnings = at(t, "warnings");
  // Four warnings are expected, with the overprint warning last.
  ASSERT_EQ(len(warnings), 4u);
  EXPECT_EQ(at(warnings, 3),
            TraceValue::dict({{"code", s("FLOWABLE_OVERPRINT")}, {"page", u(4)}, {"overlap_count", u(1)}}));
}

TEST(PaginationTrace, TemplatesOwnersAndTheirScores) {
  TraceValue t = trace({{meta("vlr.page_template", "First"), meta("vlr.page_template", "Later"), ink(),
                         scope_begin(), meta("vlr.owner.selector", "b"), scope_begin(), meta("vlr.owner.selector", "x"),
                         scope_end(), bbox("0,0,10000,10000"), scope_end(), scope_begin(),
                         meta("vlr.owner.selector", "a"), scope_end(), bbox("0,0,10000,10000")}});
  const TraceValue& page = at(at(t, "pages"), 0);
  // The later of two template markers on a page wins.
  EXPECT_EQ(at(page, "template_name"), s("Later"));
  // The box after "x"'s scope end goes to the enclosing owner "b"; the one at top level to nobody.
  EXPECT_EQ(at(page, "dominant_owner_label"), s("b"));
  // The score is the area of one 10 by 10 point box; the unowned top-level box adds nothing.
  EXPECT_EQ(at(page, "dominant_owner_score"), TraceValue::f64(100.0));
  // "x" owns no box, so "b" is the only candidate.
  EXPECT_EQ(len(at(page, "owner_candidates")), 1u);
}

// Each of "m" and "z" receives one 2 by 2 box (score 4) after a nested scope closes. The box goes
// to the owner whose scope is still open.
TEST(PaginationTrace, EqualScoresLastKeyDominatesCandidatesAscend) {
  TraceValue t = trace({{ink(), scope_begin(), meta("vlr.owner.selector", "m"), scope_begin(),
                         meta("vlr.owner.selector", "a"), scope_end(), bbox("0,0,2000,2000"), scope_end(),
                         scope_begin(), meta("vlr.owner.selector", "z"), scope_begin(), scope_end(),
                         bbox("0,0,2000,2000"), scope_end()}});
  const TraceValue& page = at(at(t, "pages"), 0);
  // With equal scores, "z", the later key, becomes the dominant owner.
  EXPECT_EQ(at(page, "dominant_owner_label"), s("z"));
  EXPECT_EQ(at(page, "dominant_owner_source"), s("content_bbox"));
  const TraceValue& candidates = at(page, "owner_candidates");
  // The candidates come in ascending order, so "m" precedes "z" even though "z" dominates.
  ASSERT_EQ(len(candidates), 2u);
  EXPECT_EQ(at(at(candidates, 0), "label"), s("m"));
  EXPECT_EQ(at(at(candidates, 1), "label"), s("z"));
  EXPECT_EQ(keys(at(candidates, 0)), (std::vector<std::string>{"owner", "label", "score"}));
}

// Each page has four identical text blocks, so 6 pairs. Samples are capped at 4 per page and 8 for
// the document, while the counts add up fully: 3 * 6 = 18.
TEST(PaginationTrace, TextOverlapSamplesStopAtFourPerPageAndEightOverall) {
  std::vector<canvas::Command> page = {ink()};
  for (int i = 0; i < 4; ++i) page.push_back(text(10, 10, "same"));  // six pairs
  TraceValue t = trace({page, page, page});
  EXPECT_EQ(at(at(at(t, "pages"), 0), "text_overlap_count"), u(6));
  EXPECT_EQ(len(at(at(at(t, "pages"), 0), "text_overlap_samples")), 4u);
  EXPECT_EQ(len(at(t, "text_overlap_samples")), 8u);
  EXPECT_EQ(at(at(t, "summary"), "text_overlap_count"), u(18));
  const TraceValue& sample = at(at(t, "text_overlap_samples"), 0);
  EXPECT_EQ(keys(sample), (std::vector<std::string>{"page", "overlap_bbox", "a", "b"}));
  // command_index is 1 because the ink command sits at index 0 on the page.
  EXPECT_EQ(at(sample, "a"), TraceValue::dict({{"index", u(0)},
                                               {"command_index", u(1)},
                                               {"top_role", TraceValue::none()},
                                               {"text", s("same")}}));
  // Page 1 gives the first four document samples, so sample 4 is page 2's first.
  EXPECT_EQ(at(at(at(t, "text_overlap_samples"), 4), "page"), u(2));
  EXPECT_EQ(at(at(at(at(t, "pages"), 0), "suspect_cause_codes"), 0), s("text_collision"));
}

// Eleven split events name ten flowables; "a" appears twice.
TEST(PaginationTrace, SuspectFlowablesByAscendingName) {
  std::vector<canvas::Command> page = {ink()};
  for (const char* name : {"j", "i", "h", "g", "f", "e", "d", "c", "b", "a", "a"}) {
    page.push_back(event(std::string("event=layout|result=split|flowable=") + name));
  }
  TraceValue t = trace({page});
  const TraceValue& doc = at(t, "suspect_flowables");
  // The document list is capped at 8 names in ascending order: "a" (count 2) through "h".
  ASSERT_EQ(len(doc), 8u);
  EXPECT_EQ(at(doc, 0), TraceValue::dict({{"flowable_name", s("a")}, {"count", u(2)}}));
  EXPECT_EQ(at(at(doc, 7), "flowable_name"), s("h"));
  const TraceValue& per_page = at(at(at(t, "pages"), 0), "suspect_flowables");
  // The page list is capped at 5, ending at "e".
  ASSERT_EQ(len(per_page), 5u);
  EXPECT_EQ(at(at(per_page, 4), "flowable_name"), s("e"));
  // Every split counts in the summary, including those left out of both lists.
  EXPECT_EQ(at(at(t, "summary"), "split_count"), u(11));
}

// A NaN scale makes the geometry of the later text NaN; the walk must still finish and count all
// three blocks.
TEST(PaginationTrace, NaNGeometryCompletes) {
  TraceValue t = trace({{ink(), canvas::Scale{NAN, NAN}, text(0, 0, "a"), text(0, 0, "b"),
                         canvas::ConcatMatrix{1, 0, 0, 1, Pt(), Pt()}, scope_begin(), meta("vlr.owner.id", "n"),
                         text(1, 1, "c"), scope_end()}});
  EXPECT_EQ(at(at(at(t, "pages"), 0), "text_block_count"), u(3));
  EXPECT_EQ(at(at(at(t, "pages"), 0), "dominant_owner_label"), TraceValue::none());
}

}  // namespace
}  // namespace vellora::traces
