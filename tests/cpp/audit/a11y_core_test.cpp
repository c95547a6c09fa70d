/*
 * Tests verify_accessibility_html_core by running it on short HTML texts and comparing its
 * findings word for word. Under the strict profile every rule reports, even on empty input, in the
 * fixed order kept in kStrictOrder. That input is checked finding by finding. A table of RuleCase
 * rows each picks one finding through only(), which records a failure when the rule appears zero
 * or several times. The run helper fills in the profile and the engine's lang and title. The last
 * test instead passes a built engine, so those values come from its PDF options.
 */
#include <gtest/gtest.h>

#include <string>

#include "audit/a11y_core.h"
#include "lib/vellora.h"

namespace vellora::audit {
namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

// Rule ids in the order strict reports them, 21 in all. Tests index findings by position, so
// inserting a rule here shifts every r.findings[i] check below.
const char* const kStrictOrder[] = {
    "vlr.a11y.html.lang_present_valid",
    "vlr.a11y.language.parts_declared_valid_seed",
    "vlr.a11y.html.title_present_nonempty",
    "vlr.a11y.structure.single_main",
    "vlr.a11y.headings_labels.present_nonempty",
    "vlr.a11y.images.alt_or_decorative",
    "vlr.a11y.figure.alt_length_budget_seed",
    "vlr.a11y.figure.caption_redundancy_seed",
    "vlr.a11y.figure.missing_effective_text_seed",
    "vlr.a11y.dl.fragmentation_seed",
    "vlr.a11y.dl.group_consistency_seed",
    "vlr.a11y.forms.labels_or_instructions_present",
    "vlr.a11y.forms.error_identification_present",
    "vlr.a11y.focus.order_seed",
    "vlr.a11y.links.purpose_in_context",
    "vlr.a11y.instructions.sensory_characteristics_seed",
    "vlr.a11y.ids.duplicate_id",
    "vlr.a11y.aria.reference_target_exists",
    "vlr.a11y.aria.redundant_role_native_seed",
    "vlr.a11y.aria.redundant_state_native_seed",
    "vlr.a11y.claim.non_interference_seed",
};

// Defaults are the strict profile and no engine lang or title, so a case sets them only when it
// tests metadata mismatch. value() unwraps the result, and every case here expects success.
A11yVerifierCoreReport run(std::string_view html, std::string_view profile = "strict",
                           std::optional<std::string> lang = std::nullopt,
                           std::optional<std::string> title = std::nullopt) {
  return verify_accessibility_html_core(lang, title, html, profile).value();
}

// Scans all findings rather than stopping at the first. A second match records a failure and the
// later match is returned. No match records a failure and returns a shared default-built finding,
// so the caller can still read its fields.
const A11yVerifierFinding& only(const A11yVerifierCoreReport& r, std::string_view rule_id) {
  const A11yVerifierFinding* found = nullptr;
  for (const A11yVerifierFinding& f : r.findings)
    if (f.rule_id == rule_id) {
      EXPECT_EQ(found, nullptr) << "more than one finding of " << rule_id;
      found = &f;
    }
  if (found == nullptr) {
    ADD_FAILURE() << "no finding of " << rule_id;
    static const A11yVerifierFinding none;
    return none;
  }
  return *found;
}

// A document meant to pass every strict rule: lang, a title, one main, a heading and text.
const std::string kClean =
    "<!doctype html><html lang=en><head><title>Report</title></head><body><main><h1>A</h1><p>Text.</p></main>"
    "</body></html>";

// Wraps the body inside the main of the clean document, so a case triggers only the rule its body
// aims at.
std::string clean_with(const std::string& body) {
  return "<!doctype html><html lang=en><head><title>Report</title></head><body><main>" + body + "</main></body></html>";
}

TEST(A11yCore, EmptyTextUnderStrict) {
  const A11yVerifierCoreReport r = run("", "strict");
  ASSERT_EQ(r.findings.size(), std::size(kStrictOrder));
  for (size_t i = 0; i < r.findings.size(); ++i) EXPECT_EQ(r.findings[i].rule_id, kStrictOrder[i]) << i;
  const A11yVerifierFinding& lang = r.findings[0];
  EXPECT_EQ(lang.verdict, "fail");
  EXPECT_EQ(lang.message, "HTML lang attribute is missing.");
  ASSERT_EQ(lang.evidence.size(), 1u);
  EXPECT_EQ(lang.evidence[0].selector, "html");
  // With no html element the lang evidence still carries all four keys, each empty except the
  // failure kind "missing".
  EXPECT_EQ(lang.evidence[0].values,
            (Values{{"lang", ""}, {"observed_lang", ""}, {"expected_document_lang", ""}, {"failure_kind", "missing"}}));
  EXPECT_EQ((std::vector<std::string>{lang.applicability, lang.verification_mode, lang.confidence, lang.stage,
                                      lang.source}),
            (std::vector<std::string>{"applicable", "machine", "certain", "post-emit", "vellora"}));
  EXPECT_EQ(r.findings[1].verdict, "not_applicable");
  EXPECT_EQ(r.findings[1].applicability, "not_applicable");
  // Finding 2 is the title rule. The fourth value of its evidence is the failure kind, laid out as
  // for lang.
  EXPECT_EQ(r.findings[2].evidence[0].values[3].second, "missing");
  EXPECT_EQ(r.findings[3].message, "Expected exactly one <main>; found 0.");
  EXPECT_EQ(r.findings[4].verdict, "pass");
  EXPECT_EQ(r.findings[5].verdict, "not_applicable");
  EXPECT_TRUE(r.findings[5].evidence.empty());
  // Finding 6 is the alt-length budget rule. It reports the informative figure count even when
  // there are none.
  EXPECT_EQ(r.findings[6].evidence[0].values[0], (std::pair<std::string, std::string>{"figure_informative_count", "0"}));
  // Finding 7 is caption redundancy. Its second value is the 0.8 threshold, and its fourth is the
  // highest similarity found, printed with three decimals, so no figures gives 0.000.
  EXPECT_EQ(r.findings[7].evidence[0].values[1].second, "0.8");
  EXPECT_EQ(r.findings[7].evidence[0].values[3].second, "0.000");
  EXPECT_EQ(r.findings[9].verdict, "pass");
  EXPECT_EQ(r.findings[10].verdict, "pass");
  EXPECT_TRUE(r.findings[11].evidence.empty());
  EXPECT_TRUE(r.findings[12].evidence.empty());
  const A11yVerifierFinding& focus = r.findings[13];
  EXPECT_EQ(focus.verdict, "not_applicable");
  EXPECT_EQ(focus.severity, "medium");
  ASSERT_EQ(focus.evidence.size(), 1u);
  ASSERT_EQ(focus.evidence[0].values.size(), 6u);
  // All six focus counters are zero on empty input, and the rule reports not_applicable rather
  // than pass.
  for (const auto& [name, value] : focus.evidence[0].values) EXPECT_EQ(value, "0") << name;
  EXPECT_EQ(r.findings[14].verdict, "not_applicable");
  // Indices 15 to 19 are the sensory-phrase rule, the duplicate-id rule and the three ARIA rules.
  // Each passes when it finds nothing.
  for (size_t i = 15; i < 20; ++i) EXPECT_EQ(r.findings[i].verdict, "pass") << kStrictOrder[i];
  // Non-interference is the one finding here with stage and source "adapter" and confidence
  // "high", unlike the post-emit vellora findings.
  const A11yVerifierFinding& interference = r.findings[20];
  EXPECT_EQ(interference.verdict, "pass");
  EXPECT_EQ(interference.confidence, "high");
  EXPECT_EQ(interference.stage, "adapter");
  EXPECT_EQ(interference.source, "adapter");
}

// CAV and Transactional insert the signature rule just before non-interference, making 22
// findings. The profile name is echoed exactly as given.
TEST(A11yCore, EmptyTextUnderCavAddsSignatureRule) {
  for (const char* profile : {"CAV", "Transactional"}) {
    const A11yVerifierCoreReport r = run("", profile);
    EXPECT_EQ(r.profile, profile);
    ASSERT_EQ(r.findings.size(), 22u);
    const A11yVerifierFinding& sig = r.findings[20];
    EXPECT_EQ(sig.rule_id, "vlr.a11y.signatures.text_semantics_present");
    EXPECT_EQ(sig.verdict, "not_applicable");
    // Unlike findings[1] under strict, this finding keeps applicability "applicable" while its
    // verdict is not_applicable.
    EXPECT_EQ(sig.applicability, "applicable");
    EXPECT_EQ(sig.evidence[0].values,
              (Values{{"signature_semantic_count", "0"}, {"signature_cue_text_present", "false"}}));
    EXPECT_EQ(r.findings[21].rule_id, "vlr.a11y.claim.non_interference_seed");
  }
}

// One expectation for one rule. A nullptr severity or confidence, or an empty values list, skips
// that check. Verdict and message are always compared.
struct RuleCase {
  const char* name;
  std::string html;
  const char* profile;
  std::optional<std::string> lang;
  std::optional<std::string> title;
  const char* rule_id;
  const char* verdict;
  const char* severity;    // nullptr: not checked
  const char* confidence;  // nullptr: not checked
  std::string message;
  Values values;  // empty: not checked
};

class A11yRules : public testing::TestWithParam<RuleCase> {};

TEST_P(A11yRules, Finding) {
  const RuleCase& c = GetParam();
  const A11yVerifierCoreReport r = run(c.html, c.profile, c.lang, c.title);
  const A11yVerifierFinding& f = only(r, c.rule_id);
  EXPECT_EQ(f.verdict, c.verdict);
  if (c.severity) {
    EXPECT_EQ(f.severity, c.severity);
  }
  if (c.confidence) {
    EXPECT_EQ(f.confidence, c.confidence);
  }
  EXPECT_EQ(f.message, c.message);
  if (!c.values.empty()) {
    // When values are given, the finding must carry exactly one evidence item.
    ASSERT_EQ(f.evidence.size(), 1u);
    EXPECT_EQ(f.evidence[0].values, c.values);
  }
}

// Traced examples. The DOM's en-us is valid, yet it fails against engine metadata en-US because
// the two differ in case; with no engine value the same DOM passes with an empty expected value. A
// duplicate id's quote is escaped in the message but kept raw in the evidence. "see above" twice
// plus "red button" counts 2, since each phrase is matched without case and counted once. Skipped
// heading levels still pass. The lowercase "cav" profile enables the signature rule.
INSTANTIATE_TEST_SUITE_P(
    Cases, A11yRules,
    testing::Values(
        RuleCase{"img_without_alt", clean_with("<img src=a.png>"), "strict", {}, {},
                 "vlr.a11y.images.alt_or_decorative", "fail", "high", "high",
                 "Image text alternative errors detected.",
                 {{"image_count", "1"}, {"image_missing_alt_count", "1"}, {"image_title_only_count", "0"},
                  {"image_semantic_conflict_count", "0"}}},
        RuleCase{"img_title_only", clean_with("<img src=a.png title=Chart>"), "strict", {}, {},
                 "vlr.a11y.images.alt_or_decorative", "warn", "medium", "high",
                 "Some images rely on title without alt/ARIA text alternatives.", {}},
        RuleCase{"lang_missing", "<html><head><title>T</title></head><body><main></main></body></html>", "strict",
                 {}, {}, "vlr.a11y.html.lang_present_valid", "fail", "high", "certain",
                 "HTML lang attribute is missing.", {}},
        RuleCase{"lang_invalid", "<html lang=en_US><body></body></html>", "strict", std::string("en_US"), {},
                 "vlr.a11y.html.lang_present_valid", "fail", nullptr, nullptr,
                 "HTML lang attribute is present but invalid.", {}},
        RuleCase{"lang_metadata_mismatch", "<html lang=en-us><body></body></html>", "strict", std::string("en-US"),
                 {}, "vlr.a11y.html.lang_present_valid", "fail", nullptr, nullptr,
                 "HTML lang attribute is present and valid in the emitted DOM, but engine metadata persistence "
                 "mismatched (observed DOM=en-us, expected metadata=en-US).",
                 {{"lang", "en-us"}, {"observed_lang", "en-us"}, {"expected_document_lang", "en-US"},
                  {"failure_kind", "metadata_mismatch"}}},
        RuleCase{"lang_without_engine_value", "<html lang=en-us><body></body></html>", "strict", {}, {},
                 "vlr.a11y.html.lang_present_valid", "pass", nullptr, nullptr,
                 "HTML lang attribute is present and valid.",
                 {{"lang", "en-us"}, {"observed_lang", "en-us"}, {"expected_document_lang", ""},
                  {"failure_kind", "none"}}},
        RuleCase{"title_blank", "<title>   </title>", "strict", {}, {}, "vlr.a11y.html.title_present_nonempty",
                 "fail", nullptr, nullptr, "Document title is missing or empty.", {}},
        RuleCase{"title_mismatch", "<title>Report</title>", "strict", {}, std::string("Other"),
                 "vlr.a11y.html.title_present_nonempty", "fail", nullptr, nullptr,
                 "Document title is present in the emitted DOM, but engine metadata persistence mismatched "
                 "(observed DOM=Report, expected metadata=Other).",
                 {}},
        RuleCase{"two_mains", "<main></main><main></main>", "strict", {}, {}, "vlr.a11y.structure.single_main",
                 "fail", "medium", "certain", "Expected exactly one <main>; found 2.", {{"count", "2"}}},
        RuleCase{"heading_levels_skipped", clean_with("<h3>B</h3>"), "strict", {}, {},
                 "vlr.a11y.headings_labels.present_nonempty", "pass", "medium", "medium",
                 "No empty headings/labels or unlabeled regions detected.", {}},
        RuleCase{"heading_with_only_image", clean_with("<h2><img alt=Logo></h2>"), "strict", {}, {},
                 "vlr.a11y.headings_labels.present_nonempty", "fail", "high", "high",
                 "Empty heading/label naming signals detected.", {}},
        RuleCase{"heading_blank", clean_with("<h2> </h2>"), "strict", {}, {},
                 "vlr.a11y.headings_labels.present_nonempty", "fail", "high", "high",
                 "Empty heading/label naming signals detected.", {}},
        RuleCase{"unnamed_region", clean_with("<section role=region>x</section>"), "strict", {}, {},
                 "vlr.a11y.headings_labels.present_nonempty", "warn", "medium", "high",
                 "Headings/labels are non-empty, but some region landmarks are unlabeled.", {}},
        RuleCase{"duplicate_id_quoted", clean_with("<p id='a\"b'></p><p id='a\"b'></p>"), "strict", {}, {},
                 "vlr.a11y.ids.duplicate_id", "fail", "critical", "certain", "Duplicate id \"a\\\"b\" detected.",
                 {{"id", "a\"b"}}},
        RuleCase{"missing_reference", clean_with("<p aria-labelledby='nope x'></p><p id=x></p>"), "strict", {}, {},
                 "vlr.a11y.aria.reference_target_exists", "fail", "critical", "certain",
                 "aria-labelledby references missing id \"nope\".",
                 {{"attr", "aria-labelledby"}, {"target_id", "nope"}}},
        RuleCase{"sensory_phrases", clean_with("<p>SEE ABOVE and press the RED BUTTON, see above.</p>"), "strict",
                 {}, {}, "vlr.a11y.instructions.sensory_characteristics_seed", "warn", "medium", "medium",
                 "Potential sensory-characteristics instruction phrases detected; manual review required.",
                 {{"sensory_phrase_hit_count", "2"}, {"sensory_phrase_hits", "see above|red button"}}},
        RuleCase{"signed_without_semantics", clean_with("<p>SIGNED by the clerk</p>"), "cav", {}, {},
                 "vlr.a11y.signatures.text_semantics_present", "fail", "medium", "certain",
                 "No text-first signature semantics detected.",
                 {{"signature_semantic_count", "0"}, {"signature_cue_text_present", "true"}}},
        RuleCase{"signed_with_semantics", clean_with("<p data-vlr-a11y-signature-status=signed>Signed</p>"), "cav",
                 {}, {}, "vlr.a11y.signatures.text_semantics_present", "pass", nullptr, nullptr,
                 "Signature fields include text-first semantics.", {}},
        RuleCase{"one_script", clean_with("<script>1</script>"), "strict", {}, {},
                 "vlr.a11y.claim.non_interference_seed", "warn", "medium", "medium",
                 "Potential non-interference risk signals detected; manual review required.",
                 {{"script_element_count", "1"}, {"embedded_active_content_count", "0"}, {"autoplay_media_count", "0"},
                  {"blink_marquee_count", "0"}, {"inline_event_handler_attr_count", "0"},
                  {"meta_refresh_count", "0"}}},
        RuleCase{"positive_and_invalid_tabindex", clean_with("<a href=/x tabindex=2>x</a><p tabindex=q></p>"),
                 "strict", {}, {}, "vlr.a11y.focus.order_seed", "warn", "medium", "medium",
                 "Positive tabindex values detected; focus order may diverge from DOM order and requires manual "
                 "review.",
                 {}},
        RuleCase{"caption_redundancy",
                 clean_with("<figure><img alt='q3 Sales \xe2\x80\x94 Report'><figcaption>Q3 sales report</figcaption>"
                            "</figure>"),
                 "strict", {}, {}, "vlr.a11y.figure.caption_redundancy_seed", "warn", "medium", "high",
                 "Figure alt and figcaption content appear near-duplicate; announce-once optimization recommended.",
                 {{"figure_informative_count", "1"}, {"figure_caption_redundancy_threshold", "0.8"},
                  {"figure_caption_redundancy_count", "1"}, {"figure_max_caption_similarity", "1.000"}}}),
    [](const testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

// A table with header cells, skipped heading levels and a clean page give only pass or
// not_applicable. No table-header rule appears under strict.
TEST(A11yCore, CleanDocumentAndTablesAddNothing) {
  const A11yVerifierCoreReport r =
      run(clean_with("<h1>A</h1><h3>B</h3><table><tr><th>Item</th></tr><tr><td>1</td></tr></table>"));
  ASSERT_EQ(r.findings.size(), std::size(kStrictOrder));
  for (const A11yVerifierFinding& f : r.findings)
    EXPECT_TRUE(f.verdict == "pass" || f.verdict == "not_applicable") << f.rule_id << " " << f.message;
  for (const A11yVerifierFinding& f : r.findings) EXPECT_NE(f.rule_id, "vlr.a11y.tables.semantic_headers");
}

// With an engine, lang and title come from its PDF options. "en-US" differs from the document's
// "en", so lang reports metadata_mismatch, while the title "Report" matches and passes.
TEST(A11yCore, EngineOptionsAreRead) {
  VelloraBuilder b;
  b.pdf_options.lang = "en-US";
  b.pdf_options.title = "Report";
  auto engine = std::move(b).build();
  ASSERT_TRUE(engine.ok());
  const A11yVerifierCoreReport r = verify_accessibility_html_core(*engine, kClean, "strict").value();
  EXPECT_EQ(only(r, "vlr.a11y.html.lang_present_valid").evidence[0].values[3].second, "metadata_mismatch");
  EXPECT_EQ(only(r, "vlr.a11y.html.title_present_nonempty").verdict, "pass");
}

}  // namespace
}  // namespace vellora::audit
