/*
 * Tests a11y_dedup_and_correlate_findings, which folds pre-render findings into the post-emit
 * finding of the same rule. A finding from source vellora is a canonical candidate even at the
 * pre-render stage. A rule with two candidates, or with only pre-render findings, is left alone,
 * and duplicate_id never merges. A merged finding keeps the canonical's position and takes the
 * worst verdict and severity and the weakest confidence. It also gains tagged evidence per origin
 * plus a summary item. The result carries a correlation index and stage and source counts, which
 * expect_invariants checks against one another.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audit/dedup.h"

namespace vellora::audit {
namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

constexpr const char* kHeadings = "vlr.a11y.headings_labels.present_nonempty";

// Sets every field, so a finding passed through unchanged compares equal to its input.
A11yVerifierFinding finding(std::string rule, std::string stage, std::string source, std::string verdict = "fail",
                            std::string severity = "high", std::string confidence = "high",
                            std::vector<A11yVerifierEvidence> evidence = {}) {
  A11yVerifierFinding f;
  f.rule_id = std::move(rule);
  f.applicability = "applicable";
  f.verification_mode = "machine";
  f.verdict = std::move(verdict);
  f.severity = std::move(severity);
  f.confidence = std::move(confidence);
  f.stage = std::move(stage);
  f.source = std::move(source);
  f.message = "m";
  f.evidence = std::move(evidence);
  return f;
}

// post and pre are the two sides of a merge: the canonical post-emit finding from vellora, and a
// pre-render a11y_contract finding folded into it.
A11yVerifierFinding post(std::string rule = kHeadings) { return finding(std::move(rule), "post-emit", "vellora"); }
A11yVerifierFinding pre(std::string rule = kHeadings) {
  return finding(std::move(rule), "pre-render", "a11y_contract");
}

// Counts that must agree after any call. Reported equals original minus merged, there is one
// correlated finding per dedup event, the report length equals the reported count, and each index
// entry's merged count equals its pre-render count.
void expect_invariants(const A11yDedupResult& r) {
  const auto& o = r.observability;
  EXPECT_EQ(o.reported_finding_count, o.original_finding_count - o.dedup_merged_finding_count);
  EXPECT_EQ(o.correlated_finding_count, o.dedup_event_count);
  EXPECT_EQ(o.reported_finding_count, r.findings.size());
  for (const auto& e : r.correlation_index) EXPECT_EQ(e.merged_pre_render_count, e.merged_finding_count);
}

TEST(Dedup, EmptyListGivesEmptyCountsAndMaps) {
  const A11yDedupResult r = a11y_dedup_and_correlate_findings({});
  EXPECT_TRUE(r.findings.empty());
  EXPECT_TRUE(r.correlation_index.empty());
  // Compared with a default-built summary, so all counts are zero and all maps empty.
  EXPECT_EQ(r.observability, A11yObservabilitySummaryRs{});
}

struct NoMergeCase {
  const char* name;
  std::vector<A11yVerifierFinding> input;
};

class DedupNoMerge : public testing::TestWithParam<NoMergeCase> {};

TEST_P(DedupNoMerge, EveryFindingIsReportedUnchanged) {
  // Kept as a copy so the output can be compared with the exact input.
  const std::vector<A11yVerifierFinding> input = GetParam().input;
  const A11yDedupResult r = a11y_dedup_and_correlate_findings(input);
  EXPECT_EQ(r.findings, input);
  EXPECT_TRUE(r.correlation_index.empty());
  EXPECT_EQ(r.observability.dedup_event_count, 0u);
  expect_invariants(r);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DedupNoMerge,
    testing::Values(NoMergeCase{"only_pre_render", {pre(), pre()}},
                    NoMergeCase{"two_canonical_candidates", {post(), post(), pre()}},
                    NoMergeCase{"duplicate_id_never_merges",
                                {post("vlr.a11y.ids.duplicate_id"), pre("vlr.a11y.ids.duplicate_id")}},
                    NoMergeCase{"pre_render_stage_from_vellora_is_a_candidate",
                                {post(), finding(kHeadings, "pre-render", "vellora"), pre()}},
                    NoMergeCase{"single_finding", {post()}}),
    [](const auto& info) { return std::string(info.param.name); });

// Traced: pass against fail gives fail, medium against high gives high, certain against high gives
// the weaker high. The trailing newline of the canonical message is dropped before the correlation
// note is appended.
TEST(Dedup, MergedFindingTakesWorstVerdictAndSeverityAndWeakestConfidence) {
  std::vector<A11yVerifierFinding> in{post(), pre()};
  in[0].verdict = "pass";
  in[0].severity = "medium";
  in[0].confidence = "certain";
  in[0].message = "Canonical text.\n";
  in[1].verdict = "fail";
  in[1].severity = "high";
  in[1].confidence = "high";
  const A11yDedupResult r = a11y_dedup_and_correlate_findings(in);
  ASSERT_EQ(r.findings.size(), 1u);
  const A11yVerifierFinding& m = r.findings[0];
  EXPECT_EQ(m.verdict, "fail");
  EXPECT_EQ(m.severity, "high");
  EXPECT_EQ(m.confidence, "high");
  EXPECT_EQ(m.message,
            "Canonical text. (Correlated 1 pre-render diagnostic(s) into canonical post-emit finding.)");
  ASSERT_EQ(r.correlation_index.size(), 1u);
  EXPECT_EQ(r.correlation_index[0].canonical_verdict, "fail");
  // The canonical's own verdict survives only in its evidence.
  ASSERT_GE(m.evidence.size(), 1u);
  EXPECT_EQ(m.evidence[0].values[2], (std::pair<std::string, std::string>{"correlated_origin_verdict", "pass"}));
  expect_invariants(r);
}

// Unknown words rank alike. A verdict tie picks the later finding's word, "odd", and a confidence
// tie keeps the earlier one, "x".
TEST(Dedup, TiesOfUnknownWordsGoToTheLaterVerdictAndTheEarlierConfidence) {
  std::vector<A11yVerifierFinding> in{post(), pre()};
  in[0].verdict = "Fail";
  in[1].verdict = "odd";
  in[0].confidence = "x";
  in[1].confidence = "y";
  const A11yDedupResult r = a11y_dedup_and_correlate_findings(in);
  EXPECT_EQ(r.findings[0].verdict, "odd");
  EXPECT_EQ(r.findings[0].confidence, "x");
}

TEST(Dedup, MergeOfTwoPreRenderFindingsKeepsPositionsAndBuildsCorrelationEvidence) {
  std::vector<A11yVerifierFinding> in;
  // 32 distinct rule ids, so only the findings placed at 5, 30 and 31 share a rule.
  for (int i = 0; i < 32; ++i) in.push_back(post("vlr.other." + std::to_string(i)));
  in[5] = finding(kHeadings, "post-emit", "vellora", "fail", "high", "high",
                  {A11yVerifierEvidence{std::nullopt, Values{{"empty_heading_count", "1"}}}});
  in[30] = finding(kHeadings, "pre-render", "a11y_contract", "fail", "high", "high",
                   {A11yVerifierEvidence{"h2", Values{{"code", "HEADING_EMPTY"}}}});
  in[31] = pre();  // no evidence: contributes one item of its own
  const A11yDedupResult r = a11y_dedup_and_correlate_findings(in);
  // 32 inputs minus 2 merged leaves 30, and the canonical stays at index 5.
  ASSERT_EQ(r.findings.size(), 30u);
  const A11yVerifierFinding& m = r.findings[5];
  EXPECT_EQ(m.rule_id, kHeadings);
  // Four items: the canonical's own, the one from index 30, one made for index 31 since it had no
  // evidence, and the summary.
  ASSERT_EQ(m.evidence.size(), 4u);
  // Each origin item appends stage, source, verdict, a primary flag and a ref of
  // rule:stage:source:input index to its own values.
  EXPECT_EQ(m.evidence[0].values,
            (Values{{"empty_heading_count", "1"},
                    {"correlated_origin_stage", "post-emit"},
                    {"correlated_origin_source", "vellora"},
                    {"correlated_origin_verdict", "fail"},
                    {"correlated_primary", "true"},
                    {"correlated_origin_ref", std::string(kHeadings) + ":post-emit:vellora:5"}}));
  EXPECT_EQ(m.evidence[1].selector, std::optional<std::string>("h2"));
  EXPECT_EQ(m.evidence[1].values.back().second, std::string(kHeadings) + ":pre-render:a11y_contract:30");
  EXPECT_EQ(m.evidence[1].values[4], (std::pair<std::string, std::string>{"correlated_primary", "false"}));
  EXPECT_FALSE(m.evidence[2].selector.has_value());
  // With no evidence of its own, the item holds only the five correlation values and no selector.
  EXPECT_EQ(m.evidence[2].values.size(), 5u);
  EXPECT_EQ(m.evidence[2].values.back().second, std::string(kHeadings) + ":pre-render:a11y_contract:31");
  // Summary counts include the canonical, so post-emit is 1 and pre-render is 2, with keys in name
  // order.
  EXPECT_EQ(m.evidence[3].values, (Values{{"correlation_role", "summary"},
                                          {"merged_pre_render_count", "2"},
                                          {"stage_count:post-emit", "1"},
                                          {"stage_count:pre-render", "2"},
                                          {"source_count:a11y_contract", "2"},
                                          {"source_count:vellora", "1"}}));
  EXPECT_TRUE(m.message.ends_with(" (Correlated 2 pre-render diagnostic(s) into canonical post-emit finding.)"));
  ASSERT_EQ(r.correlation_index.size(), 1u);
  const A11yCorrelationIndexEntryRs& e = r.correlation_index[0];
  EXPECT_EQ(e.merged_finding_count, 2u);
  EXPECT_EQ(e.merged_stage_counts, (CountMap{{"post-emit", 1}, {"pre-render", 2}}));
  EXPECT_EQ(e.merged_source_counts, (CountMap{{"a11y_contract", 2}, {"vellora", 1}}));
  // Original counts cover all 32 inputs. Stage counts after the merge cover only the 30 reported
  // findings.
  EXPECT_EQ(r.observability.original_stage_counts, (CountMap{{"post-emit", 30}, {"pre-render", 2}}));
  EXPECT_EQ(r.observability.stage_counts, (CountMap{{"post-emit", 30}}));
  EXPECT_EQ(r.observability.dedup_merged_finding_count, 2u);
  expect_invariants(r);
}

// The pre-render finding sits before its canonical and still merges. Its ref keeps input index 0,
// and the canonical moves to output position 1.
TEST(Dedup, PreRenderFindingBeforeItsCanonicalIsStillMerged) {
  const A11yDedupResult r = a11y_dedup_and_correlate_findings({pre(), post("x"), post()});
  ASSERT_EQ(r.findings.size(), 2u);
  EXPECT_EQ(r.findings[0].rule_id, "x");
  EXPECT_EQ(r.findings[1].evidence[1].values.back().second, std::string(kHeadings) + ":pre-render:a11y_contract:0");
}

// Applicability prefers applicable, then unknown, then not_applicable. An unrecognised word loses
// to not_applicable.
TEST(Dedup, ApplicabilityIsApplicableThenUnknownThenNotApplicable) {
  std::vector<A11yVerifierFinding> in{post(), pre()};
  in[0].applicability = "not_applicable";
  in[1].applicability = "unknown";
  EXPECT_EQ(a11y_dedup_and_correlate_findings(in).findings[0].applicability, "unknown");
  in[1].applicability = "other";
  EXPECT_EQ(a11y_dedup_and_correlate_findings(in).findings[0].applicability, "not_applicable");
}

}  // namespace
}  // namespace vellora::audit
