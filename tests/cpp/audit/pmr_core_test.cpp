/*
 * Tests the paged-media-rank core, mostly through run(), which fills in strict profile, error mode
 * and 12 CSS bytes. audit() then picks one audit out of a report by id. The checks cover audit
 * order against the contract table, the category scores, confidence, band and gate for a clean
 * page and single-defect variants, and how the gate mode and review-queue size change the result.
 * A parameterised suite asserts the verdict, message and evidence of single audits, with input
 * builders for overflow counts, page counts and empty CSS.
 */
#include <gtest/gtest.h>

#include <string>

#include "audit/pmr_core.h"
#include "audit_contract/gate_levels.h"

namespace vellora::audit {
namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

// A page with lang, title, a main landmark and text, the baseline for the clean scenario.
const std::string kClean =
    "<!doctype html><html lang=en><head><title>Report</title></head><body><main><p>Text.</p></main></body></html>";

// The lang argument is spliced into the html tag as is. Passing "" drops the attribute entirely.
std::string with_body(const std::string& body, const char* lang = " lang=en") {
  return std::string("<!doctype html><html") + lang + "><head><title>Report</title></head><body>" + body +
         "</body></html>";
}

// A nonzero CSS size. The empty_css case shows that 0 fails the CSS-emitted audit.
PmrCoreInputs css_inputs() {
  PmrCoreInputs in;
  in.css_bytes = 12;
  return in;
}

PmrCoreReport run(const std::string& html, const char* profile = "strict", const char* mode = "error",
                  PmrCoreInputs in = css_inputs(), std::optional<std::string> lang = std::nullopt,
                  std::optional<std::string> title = std::nullopt) {
  // lang and title are the expected metadata values, not values read from the HTML.
  return verify_paged_media_rank_html_core(lang, title, html, profile, mode, in).value();
}

// On a miss it records a non-fatal failure and returns a static default audit, so callers can keep
// reading fields without a dangling reference.
const PmrCoreAudit& audit(const PmrCoreReport& r, std::string_view id) {
  for (const PmrCoreAudit& a : r.audits)
    if (a.audit_id == id) return a;
  ADD_FAILURE() << "no audit " << id;
  static const PmrCoreAudit none;
  return none;
}

TEST(PmrCore, ThirteenAuditsInContractOrder) {
  // Even an unknown profile, upper-case "CAV" and empty HTML give every contract audit, in
  // contract order.
  for (const char* profile : {"strict", "CAV", "transactional", "other"}) {
    const PmrCoreReport r = run("", profile);
    // ASSERT so the index loop cannot run past the contract table.
    ASSERT_EQ(r.audits.size(), std::size(audit_contract::kPmrAuditDefs));
    for (size_t i = 0; i < r.audits.size(); ++i) {
      EXPECT_EQ(r.audits[i].audit_id, audit_contract::kPmrAuditDefs[i].id);
      EXPECT_NE(audit_contract::pmr_audit_def(r.audits[i].audit_id), nullptr);
    }
    EXPECT_EQ(r.evaluated_audit_count, 13u);
  }
}

TEST(PmrCore, CleanScenario) {
  const PmrCoreReport r = run(kClean);
  const double scores[] = {100.0, 100.0, 100.0, 100.0, 100.0};
  const double confidences[] = {90.0, 100.0, 90.0, 100.0, 97.0};
  ASSERT_EQ(r.categories.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(r.categories[i].score, scores[i]) << r.categories[i].id;
    EXPECT_EQ(r.categories[i].confidence, confidences[i]) << r.categories[i].id;
  }
  // Category 1 has no audits on this page, yet it still scores 100 with confidence 100.
  EXPECT_EQ(r.categories[1].audit_count, 0u);
  EXPECT_EQ(r.score, 100.0);
  EXPECT_EQ(r.raw_score, 100.0);
  EXPECT_EQ(r.band, "excellent");
  EXPECT_EQ(r.confidence, 95.05);
  EXPECT_TRUE(r.gate.ok);
  // The single warning is the linked-CSS audit, since kClean links no stylesheet.
  EXPECT_EQ(r.gate.warn_count, 1u);
  EXPECT_EQ(r.gate.error_count, 0u);
  EXPECT_EQ(r.mode, "error");
  const PmrCoreAudit& meta = audit(r, "pmr.doc.metadata_engine_persistence");
  EXPECT_EQ(meta.verification_mode, "manual");
  EXPECT_EQ(meta.verdict, "manual_needed");
  // A manual audit reports manual_needed and carries no score.
  EXPECT_FALSE(meta.score.has_value());
  const PmrCoreAudit& link = audit(r, "pmr.artifacts.linked_css_reference");
  EXPECT_EQ(link.verdict, "warn");
  // A warn verdict also leaves the score empty. The evidence lists an empty hrefs value.
  EXPECT_FALSE(link.score.has_value());
  EXPECT_EQ(link.fix_hint, "Enable CSS link injection packaging mode for standalone HTML artifacts.");
  EXPECT_EQ(link.evidence[0].values, (Values{{"hrefs", ""}}));
  EXPECT_EQ(link.audit_class, "opportunity");
  EXPECT_EQ(audit(r, "pmr.layout.overflow_none").weight, 6.0);
}

TEST(PmrCore, ReviewQueueCostsConfidence) {
  struct Case {
    int64_t items;
    double confidence;
    size_t debt;
  };
  // Worked numbers: 2 items lower confidence from 95.05 to 89.05, and 20 items lower it to 70.05.
  // A negative count leaves 95.05 and adds no debt entry. The score stays 100 in each case.
  for (const Case& c : {Case{2, 89.05, 1}, Case{20, 70.05, 1}, Case{-5, 95.05, 0}}) {
    PmrCoreInputs in = css_inputs();
    in.review_queue_items = c.items;
    const PmrCoreReport r = run(kClean, "strict", "error", in);
    EXPECT_EQ(r.confidence, c.confidence) << c.items;
    EXPECT_EQ(r.score, 100.0);
    ASSERT_EQ(r.manual_debt.size(), c.debt);
    if (c.debt) {
      // The reason text embeds the raw item count.
      EXPECT_EQ(r.manual_debt[0].reason, std::to_string(c.items) + " review-queue item(s) require human verification.");
      EXPECT_EQ(r.manual_debt[0].id, "manual.transcription_quality.review_queue");
    }
  }
}

TEST(PmrCore, MissingLangAndModes) {
  const std::string html = with_body("<main>x</main>", "");
  const PmrCoreReport r = run(html);
  // Without a lang, category 0 drops to 50, the total to 90 with band "good", and the error-mode
  // gate fails on the lang audit alone.
  EXPECT_EQ(r.categories[0].score, 50.0);
  EXPECT_EQ(r.categories[0].confidence, 85.0);
  EXPECT_EQ(r.score, 90.0);
  EXPECT_EQ(r.band, "good");
  EXPECT_EQ(r.confidence, 94.05);
  EXPECT_FALSE(r.gate.ok);
  EXPECT_EQ(r.gate.failed_audit_ids, std::vector<std::string>{"pmr.doc.lang_present_valid"});
  // The mode is trimmed and case-folded. In warn mode the lang failure becomes a second warning
  // next to the linked-CSS one.
  const PmrCoreReport warn = run(html, "strict", " WARN ");
  EXPECT_TRUE(warn.gate.ok);
  EXPECT_EQ(warn.gate.warn_count, 2u);
  EXPECT_EQ(warn.gate.mode, "warn");
  const PmrCoreReport off = run(html, "strict", "off");
  EXPECT_TRUE(off.gate.ok);
  EXPECT_EQ(off.gate.warn_count + off.gate.error_count, 0u);
  // A blank mode falls back to error.
  EXPECT_EQ(run(html, "strict", "  ").gate.mode, "error");
}

TEST(PmrCore, TableHeaders) {
  // A th with neither a scope nor a caption fails the header audit, and the evidence lists that
  // table's index and counts.
  const PmrCoreReport bare = run(with_body("<table><tr><th>Item</th></tr><tr><td>1</td></tr></table>"));
  const PmrCoreAudit& a = audit(bare, "pmr.tables.semantic_table_headers");
  EXPECT_EQ(a.verdict, "fail");
  EXPECT_EQ(a.message, "Semantic table header checks failed.");
  ASSERT_EQ(a.evidence.size(), 1u);
  EXPECT_EQ(a.evidence[0].values,
            (Values{{"table_index", "0"}, {"has_caption", "false"}, {"th_count", "1"}, {"th_scope_count", "0"}}));
  EXPECT_EQ(a.score, 0.0);
  EXPECT_EQ(bare.categories[3].score, 50.0);
  EXPECT_EQ(bare.categories[3].confidence, 95.0);
  EXPECT_EQ(bare.score, 90.0);
  EXPECT_EQ(bare.band, "good");
  EXPECT_EQ(bare.confidence, 94.05);
  EXPECT_EQ(bare.gate.failed_audit_ids, std::vector<std::string>{"pmr.tables.semantic_table_headers"});
  // Either a caption or a scope on a th is enough to pass.
  for (const char* table : {"<table><caption>C</caption><tr><th>Item</th></tr></table>",
                            "<table><tr><th scope=col>Item</th></tr></table>"})
    EXPECT_EQ(audit(run(with_body(table)), "pmr.tables.semantic_table_headers").verdict, "pass") << table;
  // A table with no th cells passes, and its evidence holds only the table count.
  const PmrCoreReport no_headers = run(with_body("<table><tr><td>1</td></tr></table>"));
  const PmrCoreAudit& plain = audit(no_headers, "pmr.tables.semantic_table_headers");
  EXPECT_EQ(plain.verdict, "pass");
  EXPECT_EQ(plain.evidence[0].values, (Values{{"table_count", "1"}}));
}

// One expected audit outcome per row. lang is the expected metadata lang passed to the core, and
// an empty values list skips the evidence checks.
struct AuditCase {
  const char* name;
  std::string html;
  const char* profile;
  PmrCoreInputs inputs;
  std::optional<std::string> lang;
  const char* audit_id;
  const char* verdict;
  std::string message;
  std::optional<std::string> diagnostic_ref;  // checked when values are given
  Values values;                              // empty: not checked
};

// count fills overflow_count. A trace summary is created only when events is given.
PmrCoreInputs summary_overflow(std::optional<int64_t> count, std::optional<int64_t> events) {
  PmrCoreInputs in = css_inputs();
  in.overflow_count = count;
  if (events) {
    in.pagination_trace_summary = traces::PaginationTraceSummary{};
    in.pagination_trace_summary->overflow_event_count = events;
  }
  return in;
}

// Sets the source and runtime render page counts and a trace summary page count.
PmrCoreInputs pages(int64_t source, int64_t render, int64_t traced) {
  PmrCoreInputs in = css_inputs();
  in.source_page_count = source;
  in.render_page_count = render;
  in.pagination_trace_summary = traces::PaginationTraceSummary{};
  in.pagination_trace_summary->page_count = traced;
  return in;
}

// Built from scratch so that the CSS size is exactly zero.
PmrCoreInputs empty_css() {
  PmrCoreInputs in;
  in.css_bytes = 0;
  return in;
}

class PmrAudits : public testing::TestWithParam<AuditCase> {};

TEST_P(PmrAudits, Result) {
  const AuditCase& c = GetParam();
  // Every case runs in error mode with no expected title.
  const PmrCoreReport r =
      verify_paged_media_rank_html_core(c.lang, std::nullopt, c.html, c.profile, "error", c.inputs).value();
  const PmrCoreAudit& a = audit(r, c.audit_id);
  EXPECT_EQ(a.verdict, c.verdict);
  EXPECT_EQ(a.message, c.message);
  if (!c.values.empty()) {
    ASSERT_EQ(a.evidence.size(), 1u);
    EXPECT_EQ(a.evidence[0].diagnostic_ref, c.diagnostic_ref);
    EXPECT_EQ(a.evidence[0].values, c.values);
  }
}

// The rows show that the trace-summary overflow count (2) wins over a component count of 0, and
// that a negative count still fails. The traced page count 4 wins over render 3 against source 3.
// An expected lang "EN" against DOM "en" is a mismatch. "review\nqueue" matches across a line
// break. A transactional page with "Signed" text but no signature markup fails. An empty HTML
// string fails the emitted audit, and two stylesheet links are listed trimmed and comma-joined.
INSTANTIATE_TEST_SUITE_P(
    Cases, PmrAudits,
    testing::Values(
        AuditCase{"summary_overflow_wins", kClean, "strict", summary_overflow(0, 2), {}, "pmr.layout.overflow_none",
                  "fail", "Overflow placements detected (2).",
                  std::string("pagination_trace_summary.overflow_event_count"),
                  {{"overflow_count", "2"}, {"pagination_overflow_event_count", "2"},
                   {"component_validation_overflow_count", "0"}}},
        AuditCase{"negative_overflow", kClean, "strict", summary_overflow(-1, std::nullopt), {},
                  "pmr.layout.overflow_none", "fail", "Overflow placements detected (-1).",
                  std::string("component_validation.overflow_count"),
                  {{"overflow_count", "-1"}, {"component_validation_overflow_count", "-1"}}},
        AuditCase{"page_parity_summary_wins", kClean, "strict", pages(3, 3, 4), {}, "pmr.layout.page_count_target",
                  "fail", "Page-count parity mismatch (source=3, render=4).",
                  std::string("pagination_trace_summary.page_count"),
                  {{"source_page_count", "3"}, {"render_page_count", "4"}, {"pagination_trace_page_count", "4"},
                   {"runtime_render_page_count", "3"}}},
        AuditCase{"lang_case_mismatch", kClean, "strict", css_inputs(), std::string("EN"),
                  "pmr.doc.lang_present_valid", "fail",
                  "HTML lang is present and valid in the emitted DOM, but engine metadata persistence mismatched "
                  "(observed DOM=en, expected metadata=EN).",
                  {}, {}},
        AuditCase{"lang_invalid", with_body("", " lang=en_US"), "strict", css_inputs(), {},
                  "pmr.doc.lang_present_valid", "fail", "HTML lang attribute is present but invalid.", {}, {}},
        AuditCase{"cav_leakage", with_body("<p>Debug Log</p><p>the review\nqueue</p>"), "CAV", css_inputs(), {},
                  "pmr.cav.document_only_content", "fail",
                  "Potential remediation/provenance note leakage detected in CAV deliverable body.", std::nullopt,
                  {{"hits", "review queue, debug log"}}},
        AuditCase{"signed_transactional", with_body("<p>Signed by A. Clerk</p>"), "transactional", css_inputs(), {},
                  "pmr.signatures.text_semantics_present", "fail", "No text signature semantics detected.",
                  std::nullopt, {{"signature_semantic_count", "0"}, {"signature_cue_text_present", "true"}}},
        AuditCase{"signature_strict_not_applicable", with_body("<p>Signed</p>"), "strict", css_inputs(), {},
                  "pmr.signatures.text_semantics_present", "not_applicable", "Not applicable for this profile.", {},
                  {}},
        AuditCase{"empty_html", "", "strict", css_inputs(), {}, "pmr.artifacts.html_emitted", "fail",
                  "HTML artifact missing or empty.", {}, {}},
        AuditCase{"empty_css", kClean, "strict", empty_css(), {}, "pmr.artifacts.css_emitted", "fail",
                  "CSS artifact missing or empty.", {}, {}},
        AuditCase{"two_stylesheets",
                  "<html lang=en><head><title>T</title><link rel=stylesheet href=a.css>"
                  "<link rel=stylesheet href=' b.css '></head></html>",
                  "strict", css_inputs(), {}, "pmr.artifacts.linked_css_reference", "pass",
                  "HTML artifact includes linked CSS reference.", std::nullopt, {{"hrefs", "a.css, b.css"}}}),
    [](const testing::TestParamInfo<AuditCase>& info) { return std::string(info.param.name); });

TEST(PmrCore, CavGatesPageCount) {
  const PmrCoreInputs in = pages(3, 3, 4);
  // A page-count mismatch fails the gate only under the cav profile.
  EXPECT_EQ(run(kClean, "cav", "error", in).gate.failed_audit_ids,
            std::vector<std::string>{"pmr.layout.page_count_target"});
  // The same mismatch leaves the strict and transactional gates passing.
  EXPECT_TRUE(run(kClean, "strict", "error", in).gate.ok);
  EXPECT_TRUE(run(kClean, "transactional", "error", in).gate.ok);
}

TEST(PmrCore, UnknownAuditIdAppendsNothing) {
  std::vector<PmrCoreAudit> audits;
  // Ids not found in the PMR contract, including the upper-case spelling of a real id, append
  // nothing.
  pmr_push_contract_audit(audits, "pmr.layout.collapse_guard", "machine", "fail", true, "x", {});
  pmr_push_contract_audit(audits, "PMR.DOC.LANG_PRESENT_VALID", "machine", "fail", true, "x", {});
  EXPECT_TRUE(audits.empty());
}

}  // namespace
}  // namespace vellora::audit
