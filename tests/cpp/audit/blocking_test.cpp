/*
 * Tests the blocking summary, which picks from accessibility findings and paged-media audits the
 * entries that should block a result and orders them worst first. The rank functions turn verdict
 * and severity words into numbers by exact match. select_a11y_blocking_entries sorts with those
 * ranks and adds rule ids named as gate-failed. It counts duplicates against a limit and reads the
 * page, paths and values from evidence. It attaches a fixed remediation hint for certain rule ids
 * and failure kinds. select_pmr_blocking_entries does the same for paged-media audits, grouping
 * them by diagnostic reference.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audit/blocking.h"

namespace vellora::audit {
namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

// Builds a finding with only the fields selection reads: rule id, verdict, severity and evidence.
A11yVerifierFinding finding(std::string rule, std::string verdict, std::string severity = "high",
                            std::vector<A11yVerifierEvidence> evidence = {}) {
  A11yVerifierFinding f;
  f.rule_id = std::move(rule);
  f.verdict = std::move(verdict);
  f.severity = std::move(severity);
  f.evidence = std::move(evidence);
  return f;
}

A11yVerifierEvidence values(Values v, std::optional<std::string> selector = std::nullopt) {
  return A11yVerifierEvidence{std::move(selector), std::move(v)};
}

TEST(BlockingRanks, VerdictAndSeverityWordsAreExact) {
  // Matching is case-sensitive, so "Fail", "High" and the empty string rank 0 like any unknown
  // word.
  const std::pair<const char*, int> verdicts[] = {{"fail", 5}, {"warn", 4}, {"manual_needed", 3}, {"pass", 2},
                                                  {"not_applicable", 1}, {"Fail", 0}, {"", 0}};
  for (const auto& [w, rank] : verdicts) EXPECT_EQ(a11y_verdict_rank(w), rank) << w;
  const std::pair<const char*, int> severities[] = {{"critical", 5}, {"high", 4}, {"medium", 3}, {"low", 2},
                                                    {"info", 1}, {"High", 0}};
  for (const auto& [w, rank] : severities) EXPECT_EQ(a11y_severity_rank(w), rank) << w;
}

TEST(BlockingSummary, CandidatesAreGateFailedIdsOrBlockingVerdictsSortedWorstFirst) {
  // "pass" ranks too low to block and "Fail" is unknown, so with no gate ids nothing is chosen.
  EXPECT_TRUE(select_a11y_blocking_entries({finding("a", "pass"), finding("b", "Fail")}, {}).empty());
  const std::vector<A11yVerifierFinding> f{finding("z", "warn", "low"),      finding("p", "pass"),
                                           finding("b", "fail", "medium"),   finding("a", "fail", "medium"),
                                           finding("c", "manual_needed"),    finding("d", "fail", "critical")};
  // Traced order: every fail comes before warn, warn before manual_needed, and manual_needed
  // before pass, so z's warn outranks c's higher severity. Among fails, critical d comes first,
  // and the medium pair ties and falls back to rule id, a before b. p passes but is gate-failed,
  // so it is kept, flagged, and placed last.
  const std::vector<BlockingEntry> e = select_a11y_blocking_entries(f, {"p"});
  std::vector<std::string> ids;
  for (const BlockingEntry& x : e) ids.push_back(f[x.index].rule_id);
  EXPECT_EQ(ids, (std::vector<std::string>{"d", "a", "b", "z", "c", "p"}));
  EXPECT_TRUE(e.back().gate_failed);
  EXPECT_FALSE(e[3].gate_failed);
}

// 25 failing findings in id order, but the first two share rule id and evidence. The duplicate
// takes one of the first twenty places without adding an entry, giving 19, and the last five never
// enter.
TEST(BlockingSummary, DuplicatesUseUpPlacesAmongTheFirstTwenty) {
  std::vector<A11yVerifierFinding> f;
  for (int i = 0; i < 25; ++i) {
    char id[8];
    // Zero-padded ids compare in the same order as i.
    std::snprintf(id, sizeof id, "r%02d", i);
    f.push_back(finding(id, "fail", "high", {values({{"dom_path", "x"}}, "s")}));
  }
  f[1].rule_id = "r00";
  EXPECT_EQ(select_a11y_blocking_entries(f, {}).size(), 19u);
}

TEST(BlockingSummary, PageNumbersAreUnsignedDecimalsAndAnUnreadableOneStopsTheSearch) {
  const std::pair<const char*, std::optional<uint64_t>> cases[] = {
      {"3", 3}, {"+3", 3}, {"18446744073709551615", UINT64_MAX}, {"18446744073709551616", std::nullopt},
      {" 3", std::nullopt}, {"-3", std::nullopt}, {"3a", std::nullopt}, {"+", std::nullopt}};
  for (const auto& [text, page] : cases) {
    // The second evidence item has a readable page 7, yet unreadable text still gives no page. The
    // first page value found ends the search whether or not it parses.
    const auto e = select_a11y_blocking_entries(
        {finding("r", "fail", "high", {values({{"page", text}}), values({{"page", "7"}})})}, {});
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].page, page) << text;
  }
}

TEST(BlockingSummary, LookupsSkipBlankValuesAndReportFoundValuesUntrimmed) {
  // The first item's dom_path and selector are blank, so they come from the second item.
  // observed_title is non-blank in the first and is taken from there with its spaces kept.
  const auto e = select_a11y_blocking_entries(
      {finding("vlr.a11y.html.title_present_nonempty", "fail", "high",
               {values({{"dom_path", "  "}, {"observed_title", " T "}}, " "),
                values({{"dom_path", " main > p "}, {"expected_document_lang", "en"},
                        {"suspect_cause_codes", " a , ,b,c "}, {"failure_kind", "metadata_mismatch "}},
                       "p")})},
      {});
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].selector, std::optional<std::string>("p"));
  EXPECT_EQ(e[0].dom_path, std::optional<std::string>(" main > p "));
  EXPECT_EQ(e[0].observed_value, std::optional<std::string>(" T "));
  EXPECT_EQ(e[0].expected_value, std::optional<std::string>("en"));
  // The list splits on commas, trims each item and drops the empty ones.
  EXPECT_EQ(e[0].suspect_cause_codes, (std::optional<std::vector<std::string>>{{"a", "b", "c"}}));
  EXPECT_EQ(e[0].failure_kind, std::optional<std::string>("metadata_mismatch "));
  EXPECT_FALSE(e[0].remediation_hint.has_value());  // the hint compares the kind exactly
  // A list whose items are all empty gives none, the same as an absent value.
  EXPECT_FALSE(evidence_list_value(std::string(",")).has_value());
  EXPECT_FALSE(evidence_list_value(std::nullopt).has_value());
}

TEST(BlockingSummary, RemediationHintsOfTheAccessibilityRules) {
  const A11yVerifierEvidence mismatch = values({{"failure_kind", "metadata_mismatch"}});
  // Hints depend on the rule id, and for lang also on failure_kind being metadata_mismatch. The
  // same kind on single_main gives no hint, and "missing" on lang gives none.
  const std::pair<A11yVerifierFinding, const char*> cases[] = {
      {finding("vlr.a11y.ids.duplicate_id", "fail"),
       "Make IDs unique and update any aria-labelledby/aria-describedby references."},
      {finding("vlr.a11y.aria.reference_target_exists", "fail"),
       "Ensure every ARIA id reference resolves to an emitted element ID."},
      {finding("vlr.a11y.html.lang_present_valid", "fail", "high", {mismatch}),
       "Set document metadata on the Document/PdfEngine path instead of mutating only emitted HTML."},
      {finding("vlr.a11y.html.lang_present_valid", "fail", "high", {values({{"failure_kind", "missing"}})}), nullptr},
      {finding("vlr.a11y.structure.single_main", "fail", "high", {mismatch}), nullptr},
  };
  for (const auto& [f, hint] : cases) {
    const auto e = select_a11y_blocking_entries({f}, {});
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].remediation_hint, hint ? std::optional<std::string>(hint) : std::nullopt) << f.rule_id;
  }
}

TEST(BlockingSummary, PagedMediaEntriesKeyOnTheDiagnosticReference) {
  // Three audits with the same id and verdict. The first two share ref-1 and differ only in page,
  // so they become one entry, and the ref-2 audit stays separate.
  std::vector<PmrCoreAudit> audits(3);
  for (auto& a : audits) {
    a.audit_id = "pmr.layout.page_count_target";
    a.verdict = "manual_needed";
    a.evidence.push_back(PmrCoreEvidence{"body", "ref-1", {{"page", "2"}}});
  }
  audits[2].evidence[0].diagnostic_ref = "ref-2";
  audits[1].evidence[0].values = {{"page", "9"}};  // the page is no part of the paged-media key
  const auto e = select_pmr_blocking_entries(audits, {});
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].diagnostic_ref, std::optional<std::string>("ref-1"));
  EXPECT_EQ(e[1].diagnostic_ref, std::optional<std::string>("ref-2"));
  EXPECT_EQ(e[0].remediation_hint,
            std::optional<std::string>("Inspect pagination trace ownership and page-break attribution to find the "
                                       "first overflowing authored region."));
  // The paged-media title hint reads "patching" where the accessibility lang hint reads
  // "mutating".
  audits.resize(1);
  audits[0].audit_id = "pmr.doc.title_present_nonempty";
  audits[0].evidence[0].values = {{"failure_kind", "metadata_mismatch"}};
  EXPECT_EQ(select_pmr_blocking_entries(audits, {})[0].remediation_hint,
            std::optional<std::string>(
                "Set document metadata on the Document/PdfEngine path instead of patching only emitted HTML."));
}

}  // namespace
}  // namespace vellora::audit
