/*
 * Tests the coverage summaries that map rule verdicts onto the WCAG 2.0 AA and Section 508 HTML
 * registries. worst_verdict picks one verdict per registry entry by rank, and the two summary
 * functions count entries by mapping status and tally the chosen verdicts of implemented entries.
 * The parameterised cases feed the same verdict list to both summaries and check the evaluated and
 * pending figures together. The synthetic-registry tests use the _over variants to show how
 * wrong-typed fields, missing totals and odd mapping rows fall back.
 */
#include <gtest/gtest.h>

#include "audit_contract/coverage.h"

namespace vellora::audit_contract {
namespace {

TEST(WorstVerdict, RanksAndTies) {
  // Warn outranks manual_needed, pass and not_applicable.
  EXPECT_EQ(worst_verdict({"pass", "not_applicable", "warn", "manual_needed"}), "warn");
  // Unknown verdicts tie with each other, and the first one is kept.
  EXPECT_EQ(worst_verdict({"x", "y"}), "x");
  EXPECT_EQ(worst_verdict({}), std::nullopt);
  EXPECT_EQ(worst_verdict({"pass", "fail", "warn"}), "fail");
  // Matching is case-sensitive: "FAIL" is unknown and loses even to not_applicable.
  EXPECT_EQ(worst_verdict({"FAIL", "not_applicable"}), "not_applicable");
}

TEST(Coverage, EmptyInputFigures) {
  const Wcag20AaCoverageSummary w = wcag20aa_coverage_from_rule_verdicts({});
  EXPECT_EQ(w.registry_id, "wcag20aa_registry.v1");
  EXPECT_EQ(w.registry_version, 1u);
  EXPECT_EQ(w.wcag_version, "2.0");
  EXPECT_EQ(w.target_level, "AA");
  // With no verdicts the registry totals show through: 43 entries, made of 38 success criteria and
  // 5 conformance requirements, all mapped and implemented, so all 43 are pending.
  EXPECT_EQ(w.total_entries, 43u);
  EXPECT_EQ(w.success_criteria_total, 38u);
  EXPECT_EQ(w.conformance_requirements_total, 5u);
  EXPECT_EQ(w.mapped_entry_count, 43u);
  EXPECT_EQ(w.mapped_success_criteria_count, 38u);
  EXPECT_EQ(w.mapped_conformance_requirement_count, 5u);
  EXPECT_EQ(w.implemented_mapped_entry_count, 43u);
  EXPECT_EQ(w.implemented_mapped_entry_evaluated_count, 0u);
  EXPECT_EQ(w.implemented_mapped_entry_pending_count, 43u);
  EXPECT_EQ(w.supporting_only_mapped_entry_count, 0u);
  EXPECT_EQ(w.planned_only_mapped_entry_count, 0u);
  EXPECT_EQ(w.unmapped_entry_count, 0u);
  EXPECT_EQ(w.implemented_mapped_result_counts, VerdictCounts{});

  const Section508HtmlCoverageSummary s = section508_html_coverage_from_rule_verdicts({});
  EXPECT_EQ(s.registry_id, "section508_html_registry.v1");
  EXPECT_EQ(s.registry_version, 1u);
  EXPECT_EQ(s.profile_id, "section508.revised.e205.html");
  // The 49 entries are the 6 Section 508 specific entries plus the 43 inherited WCAG entries.
  EXPECT_EQ(s.total_entries, 49u);
  EXPECT_EQ(s.specific_entries_total, 6u);
  EXPECT_EQ(s.inherited_wcag_entries_total, 43u);
  EXPECT_EQ(s.mapped_entry_count, 49u);
  EXPECT_EQ(s.implemented_mapped_entry_count, 49u);
  EXPECT_EQ(s.implemented_mapped_entry_evaluated_count, 0u);
  EXPECT_EQ(s.implemented_mapped_entry_pending_count, 49u);
  EXPECT_EQ(s.unmapped_entry_count, 0u);
  EXPECT_EQ(s.specific_mapped_entry_count, 6u);
  EXPECT_EQ(s.specific_implemented_mapped_entry_count, 6u);
  EXPECT_EQ(s.specific_implemented_mapped_entry_evaluated_count, 0u);
  EXPECT_EQ(s.specific_implemented_mapped_entry_pending_count, 6u);
  EXPECT_EQ(s.specific_unmapped_entry_count, 0u);
  EXPECT_EQ(s.inherited_wcag_registry_id, "wcag20aa_registry.v1");
  EXPECT_EQ(s.inherited_wcag_implemented_mapped_entry_count, 43u);
  EXPECT_EQ(s.inherited_wcag_implemented_mapped_entry_evaluated_count, 0u);
  EXPECT_EQ(s.inherited_wcag_unmapped_entry_count, 0u);
  EXPECT_EQ(s.implemented_mapped_result_counts, VerdictCounts{});
}

// One case: the verdict input, the expected WCAG evaluated count and tally, the evaluated count of
// the Section 508 specific entries, and the tally over both parts combined.
struct CoverageCase {
  const char* name;
  RuleVerdicts input;
  uint64_t wcag_evaluated;
  VerdictCounts wcag_counts;
  uint64_t specific_evaluated;
  VerdictCounts combined_counts;
};

// Argument order follows the VerdictCounts fields: pass, fail, warn, manual_needed,
// not_applicable, unknown.
VerdictCounts counts(uint64_t pass, uint64_t fail, uint64_t warn, uint64_t manual, uint64_t na, uint64_t unknown) {
  return VerdictCounts{pass, fail, warn, manual, na, unknown};
}

class CoverageCases : public testing::TestWithParam<CoverageCase> {};

TEST_P(CoverageCases, Figures) {
  const CoverageCase& c = GetParam();
  const Wcag20AaCoverageSummary w = wcag20aa_coverage_from_rule_verdicts(c.input);
  EXPECT_EQ(w.implemented_mapped_entry_evaluated_count, c.wcag_evaluated);
  // Pending is the rest of the 43 implemented WCAG entries.
  EXPECT_EQ(w.implemented_mapped_entry_pending_count, 43 - c.wcag_evaluated);
  EXPECT_EQ(w.implemented_mapped_result_counts, c.wcag_counts);
  const Section508HtmlCoverageSummary s = section508_html_coverage_from_rule_verdicts(c.input);
  EXPECT_EQ(s.specific_implemented_mapped_entry_evaluated_count, c.specific_evaluated);
  EXPECT_EQ(s.specific_implemented_mapped_entry_pending_count, 6 - c.specific_evaluated);
  // The Section 508 evaluated figure adds its specific entries to the inherited WCAG ones.
  EXPECT_EQ(s.implemented_mapped_entry_evaluated_count, c.wcag_evaluated + c.specific_evaluated);
  EXPECT_EQ(s.inherited_wcag_implemented_mapped_entry_evaluated_count, c.wcag_evaluated);
  EXPECT_EQ(s.implemented_mapped_result_counts, c.combined_counts);
}

// A rule reaching three entries counts three times; ASCII blanks and tabs around an id are
// ignored, and an all-blank id counts nothing; a rule mapped only as planned evaluates nothing;
// warn and pass on shared entries give warn; verdicts are not trimmed or case-folded, so "FAIL", "
// fail" and "" are unknown yet still evaluate; a known verdict beats an unknown one; a repeated id
// keeps the worse verdict; the readiness rule hits one WCAG and one specific entry, giving two
// passes combined; the shared rule hits two specific entries only.
INSTANTIATE_TEST_SUITE_P(
    Cases, CoverageCases,
    testing::Values(
        CoverageCase{"duplicate_id_fail", {{"vlr.a11y.ids.duplicate_id", "fail"}}, 3, counts(0, 3, 0, 0, 0, 0), 0,
                     counts(0, 3, 0, 0, 0, 0)},
        CoverageCase{"blank_padded_id", {{" vlr.a11y.ids.duplicate_id\t", "fail"}}, 3, counts(0, 3, 0, 0, 0, 0), 0,
                     counts(0, 3, 0, 0, 0, 0)},
        CoverageCase{"blank_id_skipped", {{" \u3000 ", "fail"}}, 0, counts(0, 0, 0, 0, 0, 0), 0,
                     counts(0, 0, 0, 0, 0, 0)},
        CoverageCase{"planned_only_rule", {{"vlr.a11y.tables.semantic_headers", "fail"}}, 0,
                     counts(0, 0, 0, 0, 0, 0), 0, counts(0, 0, 0, 0, 0, 0)},
        CoverageCase{"worst_per_entry",
                     {{"vlr.a11y.structure.single_main", "warn"}, {"pmr.tables.semantic_table_headers", "pass"}},
                     2, counts(0, 0, 2, 0, 0, 0), 0, counts(0, 0, 2, 0, 0, 0)},
        CoverageCase{"unknown_verdicts",
                     {{"vlr.a11y.html.lang_present_valid", "FAIL"},
                      {"vlr.a11y.html.title_present_nonempty", " fail"},
                      {"vlr.a11y.focus.visible_seed", ""}},
                     3, counts(0, 0, 0, 0, 0, 3), 0, counts(0, 0, 0, 0, 0, 3)},
        CoverageCase{"unknown_loses_to_known",
                     {{"vlr.a11y.html.lang_present_valid", "error"}, {"pmr.doc.lang_present_valid", "not_applicable"}},
                     1, counts(0, 0, 0, 0, 1, 0), 0, counts(0, 0, 0, 0, 1, 0)},
        CoverageCase{"later_worse_wins",
                     {{"vlr.a11y.ids.duplicate_id", "pass"}, {"vlr.a11y.ids.duplicate_id", "fail"}}, 3,
                     counts(0, 3, 0, 0, 0, 0), 0, counts(0, 3, 0, 0, 0, 0)},
        CoverageCase{"readiness_pass", {{"vlr.a11y.claim.wcag20aa_level_readiness", "pass"}}, 1,
                     counts(1, 0, 0, 0, 0, 0), 1, counts(2, 0, 0, 0, 0, 0)},
        CoverageCase{"shared_section508_rule",
                     {{"vlr.a11y.claim.section508.non_web_document_exceptions_html_seed", "manual_needed"}}, 0,
                     counts(0, 0, 0, 0, 0, 0), 2, counts(0, 0, 0, 2, 0, 0)}),
    [](const testing::TestParamInfo<CoverageCase>& info) { return std::string(info.param.name); });

// Small synthetic registries exercise the classification and the fallbacks of the totals.
TEST(Coverage, SyntheticWcagRegistryFallbacks) {
  // Entries 3 and 4 are mapped but neither implemented nor supporting-only, so they land in the
  // planned-only count; the fifth entry's kind differs in case and counts as neither kind.
  const char* registry =
      "{\"schema\": 5, \"version\": -1, \"scope\": {\"total_entries\": 43.0, \"total_success_criteria\": -1},"
      " \"entries\": ["
      "{\"kind\": \"success_criterion\", \"vellora_rule_mapping\": [{\"id\": \"r1\", \"status\": \"implemented\"}]},"
      "{\"kind\": \"success_criterion\", \"vellora_rule_mapping\": [{\"id\": \"r2\", \"status\": \"supporting\"}]},"
      "{\"kind\": \"conformance_requirement\", \"vellora_rule_mapping\":"
      " [{\"id\": \"r3\", \"status\": \"supporting\"}, {\"id\": \"r3\", \"status\": \"planned\"}]},"
      "{\"kind\": \"success_criterion\", \"vellora_rule_mapping\": [{\"id\": \"r4\"}, 7]},"
      "{\"kind\": \"Success_Criterion\", \"vellora_rule_mapping\": [1, \"x\"]},"
      "{\"kind\": \"success_criterion\", \"vellora_rule_mapping\":"
      " [{\"id\": \"r5\", \"status\": \"planned\"}, {\"id\": 9, \"status\": \"implemented\"}]}"
      "]}";
  // r5 is mapped only as planned, so its fail is not tallied; only r1's pass on the first entry
  // counts.
  const Wcag20AaCoverageSummary w = wcag20aa_coverage_over(registry, {{"r1", "pass"}, {"r5", "fail"}});
  EXPECT_EQ(w.registry_id, "wcag20aa_registry.v1");
  // The wrong-typed schema and the negative version do not leak: the id and version stay at the
  // built-in values.
  EXPECT_EQ(w.registry_version, 1u);
  // Totals come from counting the six entries: the float 43.0 and the negative criteria total in
  // scope are not used.
  EXPECT_EQ(w.total_entries, 6u);
  EXPECT_EQ(w.success_criteria_total, 4u);
  EXPECT_EQ(w.conformance_requirements_total, 1u);
  // An entry is mapped once its list holds an object, even one without a status; [1, "x"] leaves
  // the fifth entry unmapped.
  EXPECT_EQ(w.mapped_entry_count, 5u);
  EXPECT_EQ(w.mapped_success_criteria_count, 4u);
  EXPECT_EQ(w.mapped_conformance_requirement_count, 1u);
  EXPECT_EQ(w.implemented_mapped_entry_count, 2u);
  // The last entry is implemented only through a mapping without a string id: it stays pending.
  EXPECT_EQ(w.implemented_mapped_entry_evaluated_count, 1u);
  EXPECT_EQ(w.implemented_mapped_entry_pending_count, 1u);
  EXPECT_EQ(w.supporting_only_mapped_entry_count, 1u);
  EXPECT_EQ(w.planned_only_mapped_entry_count, 2u);
  EXPECT_EQ(w.unmapped_entry_count, 1u);
  EXPECT_EQ(w.implemented_mapped_result_counts, counts(1, 0, 0, 0, 0, 0));

  // A registry that is not an object gives zero counts but keeps the fixed WCAG version and level.
  const Wcag20AaCoverageSummary none = wcag20aa_coverage_over("[1, 2]", {{"r1", "pass"}});
  EXPECT_EQ(none.total_entries, 0u);
  EXPECT_EQ(none.mapped_entry_count, 0u);
  EXPECT_EQ(none.wcag_version, "2.0");
  EXPECT_EQ(none.target_level, "AA");
}

TEST(Coverage, SyntheticSection508Fallbacks) {
  const char* wcag = "{\"scope\": {\"total_entries\": 10}, \"entries\": []}";
  const char* s508 =
      "{\"profile_id\": 1, \"entries\": [{\"vellora_rule_mapping\": [{\"id\": \"a\", \"status\": \"implemented\"}]},"
      " {}]}";
  // The numeric profile_id falls back to the built-in one; with no scope, the specific total
  // counts both entries, and the inherited total is the WCAG scope's 10, so unmapped is 10 + 1.
  const Section508HtmlCoverageSummary s = section508_html_coverage_over(wcag, s508, {{"a", "warn"}});
  EXPECT_EQ(s.profile_id, "section508.revised.e205.html");
  EXPECT_EQ(s.specific_entries_total, 2u);
  EXPECT_EQ(s.inherited_wcag_entries_total, 10u);
  EXPECT_EQ(s.total_entries, 12u);
  EXPECT_EQ(s.mapped_entry_count, 1u);
  EXPECT_EQ(s.unmapped_entry_count, 11u);
  EXPECT_EQ(s.specific_unmapped_entry_count, 1u);
  EXPECT_EQ(s.inherited_wcag_unmapped_entry_count, 10u);
  EXPECT_EQ(s.implemented_mapped_result_counts, counts(0, 0, 1, 0, 0, 0));

  const char* s508_scoped = "{\"scope\": {\"total_entries\": 0, \"total_specific_entries\": 0}, \"entries\": [{"
                            "\"vellora_rule_mapping\": [{\"id\": \"a\", \"status\": \"implemented\"}]}]}";
  // The declared totals of zero are used as is, and the unmapped figures stop at zero even though
  // one entry is mapped.
  const Section508HtmlCoverageSummary floored = section508_html_coverage_over(wcag, s508_scoped, {});
  EXPECT_EQ(floored.total_entries, 0u);
  EXPECT_EQ(floored.unmapped_entry_count, 0u);
  EXPECT_EQ(floored.specific_unmapped_entry_count, 0u);
}

}  // namespace
}  // namespace vellora::audit_contract
